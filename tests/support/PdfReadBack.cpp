/*
 * Runs the external pdfinfo tool and picks values out of its text output with regular expressions.
 * The public readers all go through pdfinfo(), so each call starts a new process and throws when
 * the tool fails.
 */
#include "PdfReadBack.h"
#include <QProcess>
#include <QRegularExpression>
#include <stdexcept>

namespace testsupport {

namespace {

QString pdfinfo(const QStringList &args)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), args);
    // waitForFinished is also false when the program cannot be started or when 60 seconds pass.
    if (!info.waitForFinished(60000) || info.exitStatus() != QProcess::NormalExit || info.exitCode() != 0)
        throw std::runtime_error("pdfinfo: " + info.readAllStandardError().toStdString());
    return QString::fromUtf8(info.readAllStandardOutput());
}

} // namespace

QString pdfMetadata(const QString &path)
{
    return pdfinfo({QStringLiteral("-meta"), path});
}

int pdfPageCount(const QString &path)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(pdfinfo({path}));
    // -1 marks output without a "Pages:" line, which a real count cannot be mistaken for.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfProperty(const QString &path, const QString &element)
{
    // Inverted greediness ends the capture at the first closing tag, and the dot option lets a
    // value span several lines.
    const QRegularExpression e(QStringLiteral("<auditoria:%1>(.*)</auditoria:%1>").arg(element),
                               QRegularExpression::DotMatchesEverythingOption |
                                   QRegularExpression::InvertedGreedinessOption);
    QString text = e.match(pdfMetadata(path)).captured(1);
    // The ampersand is decoded last, so that an escaped ampersand followed by "lt;" ends as the
    // literal text of that entity and not as "<".
    text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&#39;"), QLatin1String("'"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

QString pdfInformation(const QString &path, const QString &key)
{
    const QRegularExpression line(QStringLiteral("^%1:\\s+(.*)$").arg(QRegularExpression::escape(key)),
                                  QRegularExpression::MultilineOption);
    return line.match(pdfinfo({QStringLiteral("-custom"), path})).captured(1).trimmed();
}

} // namespace testsupport
