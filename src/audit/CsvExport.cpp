#include "CsvExport.h"

#include "db/Query.h"
#include "db/Value.h"
#include "db/RowFingerprint.h"
#include "io/Error.h"

namespace audit {

namespace {

// Writes one line, already in UTF-8 and ended by "\n".
void writeLine(QIODevice &out, const QByteArray &line)
{
    if (out.write(line) != line.size()) {
        const QString why = out.errorString();
        throw io::Error(why.isEmpty() ? QStringLiteral("Não foi possível gravar o arquivo CSV.") : why);
    }
}

// A cell of the spreadsheet CSV.
QString spreadsheetCell(const db::Value &v)
{
    switch (v.type()) {
    case db::FieldType::Null: return QString();
    case db::FieldType::Integer:
    case db::FieldType::Float: return db::csvCell(v).replace(QLatin1Char('.'), QLatin1Char(','));
    case db::FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.toString(dt.time() == QTime(0, 0) ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    default: break;
    }
    QString text = v.toText();
    if (text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\r')))
        text = QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return text;
}

} // namespace

qint64 writeSpreadsheetCsv(db::Query &q, QIODevice &out, const std::function<void(qint64)> &progress)
{
    QStringList cells;
    for (int i = 0; i < q.fieldCount(); ++i) cells << q.field(i).name();
    writeLine(out, QByteArray("\xEF\xBB\xBF") + cells.join(QLatin1Char(';')).toUtf8() + "\r\n");
    qint64 written = 0;
    for (; !q.eof(); q.next()) {
        cells.clear();
        for (int i = 0; i < q.fieldCount(); ++i) cells << spreadsheetCell(q.currentValue(i));
        writeLine(out, cells.join(QLatin1Char(';')).toUtf8() + "\r\n");
        if (++written % 10000 == 0 && progress) progress(written);
    }
    return written;
}

qint64 writeCsv(db::Query &q, QIODevice &out, const std::function<void(qint64)> &progress)
{
    QStringList header;
    for (int i = 0; i < q.fieldCount(); ++i) header << db::csvText(q.field(i).name());
    writeLine(out, header.join(QLatin1Char(',')).toUtf8() + '\n');
    db::RowFingerprint rows;   // its lines are the CSV lines
    for (; !q.eof(); q.next()) {
        rows.addRow(q);
        writeLine(out, rows.lastLine());
        if (rows.rows() % 10000 == 0 && progress) progress(rows.rows());
    }
    return rows.rows();
}

} // namespace audit
