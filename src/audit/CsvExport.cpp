#include "CsvExport.h"

#include "db/Query.h"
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

} // namespace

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
