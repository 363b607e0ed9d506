/*
 * Runs the auditoria executable in a controlled environment, collects its exit code and both
 * output streams, and splits its CSV lines for checks. The caller's changes are applied last, so
 * they override the fixed locale.
 */
#include "AuditoriaProgram.h"
#include <QProcess>
#include <QProcessEnvironment>

namespace testsupport {

ProgramRun runAuditoria(const QStringList &arguments, const QMap<QString, QString> &environment)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (auto it = environment.begin(); it != environment.end(); ++it) {
        // Only a null string removes the name; an empty but non-null one sets it to empty text.
        if (it.value().isNull())
            env.remove(it.key());
        else
            env.insert(it.key(), it.value());
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(AUDITORIA_EXE), arguments);
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Waits again so that the killed process has ended before p is destroyed.
        p.waitForFinished();
        return {-1, QString(), QStringLiteral("auditoria did not end within two minutes")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QStringList csvCells(const QString &line, QChar separator)
{
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // Two quotes inside a quoted cell stand for one, and the second is skipped:
            // "a,""b""",c gives the cells a,"b" and c.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == separator) {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    // No separator follows the last cell, so it is added here; an empty line gives one empty cell.
    cells << cell;
    return cells;
}

} // namespace testsupport
