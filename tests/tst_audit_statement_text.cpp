// The rendered text of every audit statement on every engine, compared byte for byte with
// the files in tests/golden/statements (<statement>.<engine>.sql). A change to a statement
// shows as a change of its file; a refactoring that must not change the SQL is checked here.
//
// To write the files from the current code (after a deliberate change of a statement):
//   AUDITORIA_UPDATE_GOLDEN=1 build/tests/tst_audit_statement_text
// then review the diff with git before committing it.
#include "audit/AuditStatements.h"

#include <QtTest>

namespace {

using StatementFunction = QStringList (*)(audit::Engine);

struct NamedStatement {
    const char *name;
    StatementFunction render;
};

const NamedStatement kStatements[] = {
    {"analitico", &audit::statementRelatorioAnalitico},
    {"sintetico", &audit::statementRelatorioSintetico},
    {"movimentos", &audit::statementRelatorioMovimentos},
    {"contagem_movimentos", &audit::statementContagemMovimentos},
    {"conciliacao", &audit::statementConciliacao},
};

struct NamedEngine {
    const char *name;
    audit::Engine engine;
};

const NamedEngine kEngines[] = {
    {"sqlite", audit::Engine::Sqlite},
    {"postgres", audit::Engine::Postgres},
};

QByteArray rendered(StatementFunction render, audit::Engine engine)
{
    return render(engine).join(QLatin1Char('\n')).toUtf8() + '\n';
}

bool updating() { return qEnvironmentVariableIntValue("AUDITORIA_UPDATE_GOLDEN") == 1; }

// Where the two texts first part, as one line each, for the failure message.
QString firstDifference(const QByteArray &expected, const QByteArray &actual)
{
    const QList<QByteArray> e = expected.split('\n');
    const QList<QByteArray> a = actual.split('\n');
    for (qsizetype i = 0; i < qMax(e.size(), a.size()); ++i) {
        const QByteArray el = i < e.size() ? e[i] : QByteArray("<end of file>");
        const QByteArray al = i < a.size() ? a[i] : QByteArray("<end of text>");
        if (el != al)
            return QStringLiteral("first difference at line %1:\n  golden:   %2\n  rendered: %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(el), QString::fromUtf8(al));
    }
    return QStringLiteral("the texts differ only in their line endings");
}

} // namespace

class TestAuditStatementText : public QObject {
    Q_OBJECT

private slots:
    void matchesGoldenFile_data();
    void matchesGoldenFile();
};

void TestAuditStatementText::matchesGoldenFile_data()
{
    QTest::addColumn<int>("statement");
    QTest::addColumn<int>("engine");
    for (int s = 0; s < int(std::size(kStatements)); ++s)
        for (int e = 0; e < int(std::size(kEngines)); ++e)
            QTest::addRow("%s.%s", kStatements[s].name, kEngines[e].name) << s << e;
}

void TestAuditStatementText::matchesGoldenFile()
{
    QFETCH(int, statement);
    QFETCH(int, engine);
    const NamedStatement &s = kStatements[statement];
    const NamedEngine &e = kEngines[engine];
    const QString fileName = QStringLiteral("%1.%2.sql").arg(QLatin1String(s.name), QLatin1String(e.name));
    const QString goldenPath = QStringLiteral(AUDITORIA_GOLDEN_STATEMENT_DIR "/") + fileName;
    const QByteArray actual = rendered(s.render, e.engine);

    if (updating()) {
        QFile out(goldenPath);
        QVERIFY2(out.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(out.errorString()));
        QCOMPARE(out.write(actual), actual.size());
        out.close();
        qInfo("wrote %s", qPrintable(goldenPath));
    }

    QFile golden(goldenPath);
    QVERIFY2(golden.open(QIODevice::ReadOnly),
             qPrintable(QStringLiteral("%1: %2 (AUDITORIA_UPDATE_GOLDEN=1 writes it)").arg(goldenPath, golden.errorString())));
    const QByteArray expected = golden.readAll();
    if (expected == actual) return;

    // Leave the rendered text beside the test program so that `diff -u` shows the whole change.
    const QString actualPath = QDir::current().absoluteFilePath(fileName + QStringLiteral(".rendered"));
    QFile out(actualPath);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(actual);
    QFAIL(qPrintable(QStringLiteral("%1 differs from the rendered statement; %2\n  see: diff -u %3 %4\n"
                                    "  if the change is meant: AUDITORIA_UPDATE_GOLDEN=1 %5")
                         .arg(fileName, firstDifference(expected, actual), goldenPath, actualPath,
                              QCoreApplication::applicationFilePath())));
}

QTEST_GUILESS_MAIN(TestAuditStatementText)
#include "tst_audit_statement_text.moc"
