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

// Whether a spreadsheet would take a text beginning so as a formula (or, for tab and
// carriage return, drop the character and read what follows).
bool startsLikeFormula(const QString &text)
{
    if (text.isEmpty()) return false;
    switch (text.front().unicode()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r': return true;
    default: return false;
    }
}

// Whether a cell must be quoted: it holds a character that some spreadsheet's default
// import splits at (";", ",", tab) or that ends a line, or a quote.
bool needsQuotes(const QString &cell)
{
    for (const QChar c : cell)
        switch (c.unicode()) {
        case ';': case ',': case '\t': case '"': case '\n': case '\r': return true;
        default: break;
        }
    return false;
}

QString quotedIfNeeded(QString cell)
{
    if (!needsQuotes(cell)) return cell;
    return QLatin1Char('"') + cell.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// A cell of the spreadsheet CSV. Numbers keep their sign and read as numbers; a text that
// a spreadsheet would run as a formula (=1+2, @SUM(A1), -2+3, +55…) gets a leading
// apostrophe, so every spreadsheet shows it as the text it is.
QString spreadsheetCell(const db::Value &v)
{
    QString text;
    switch (v.type()) {
    case db::FieldType::Null: return QString();
    case db::FieldType::Integer:
    case db::FieldType::Float: text = db::csvCell(v).replace(QLatin1Char('.'), QLatin1Char(',')); break;
    case db::FieldType::DateTime: {
        // ISO 8601: the one form every spreadsheet's default import reads as a date.
        const QDateTime dt = v.toDateTime();
        return dt.toString(dt.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    }
    default:
        text = v.toText();
        if (startsLikeFormula(text)) text.prepend(QLatin1Char('\''));
        break;
    }
    return quotedIfNeeded(text);
}

} // namespace

qint64 writeSpreadsheetCsv(db::Query &q, QIODevice &out, const std::function<void(qint64)> &progress)
{
    QStringList cells;
    for (int i = 0; i < q.fieldCount(); ++i) cells << quotedIfNeeded(q.field(i).name());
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
