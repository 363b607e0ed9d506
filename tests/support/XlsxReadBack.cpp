/*
 * Turns a workbook into JSON by running a Python script as a child process, then looks sheets and
 * cells up in that JSON. Only the reading step throws; the lookups answer an absent sheet or cell
 * with an empty array.
 */
#include "XlsxReadBack.h"
#include <QJsonDocument>
#include <QProcess>
#include <stdexcept>

namespace testsupport {

QJsonObject readXlsx(const QString &path)
{
    QProcess reader;
    // The system's Python, which has the distribution's openpyxl.
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(AUDITORIA_READ_XLSX), path});
    // The limit is in milliseconds, so two minutes; waitForFinished also returns false when the
    // process could not start.
    if (!reader.waitForFinished(120000) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        throw std::runtime_error("read_xlsx.py: " + reader.readAllStandardError().toStdString());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(reader.readAllStandardOutput(), &error);
    if (!doc.isObject())
        throw std::runtime_error("read_xlsx.py: " + error.errorString().toStdString());
    return doc.object();
}

QJsonArray xlsxCells(const QJsonObject &book, const QString &sheet)
{
    return book.value(QStringLiteral("cells")).toObject().value(sheet).toArray();
}

QJsonArray xlsxCell(const QJsonArray &cells, int row, int column)
{
    for (const QJsonValue &v : cells) {
        const QJsonArray c = v.toArray();
        if (c.at(0).toInt() == row && c.at(1).toInt() == column)
            return c;
    }
    return {};
}

QJsonArray xlsxTypedValue(const QJsonArray &cells, int row, int column)
{
    const QJsonArray c = xlsxCell(cells, row, column);
    // Positions 2 and 3 hold type and value; the number format at 4 is dropped.
    return c.isEmpty() ? c : QJsonArray{c.at(2), c.at(3)};
}

} // namespace testsupport
