#include "CsvExport.h"

#include "db/Query.h"
#include "db/Value.h"
#include "io/Error.h"

#include <cmath>

namespace audit {

namespace {

QString number(double x)
{
    if (!std::isfinite(x)) return QString::number(x);
    QString s = QString::number(x, 'f', 8);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

QString quoted(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString s = text;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

void writeLine(QIODevice &out, const QStringList &cells)
{
    const QByteArray line = cells.join(QLatin1Char(',')).toUtf8() + '\n';
    if (out.write(line) != line.size()) {
        const QString why = out.errorString();
        throw io::Error(why.isEmpty() ? QStringLiteral("Não foi possível gravar o arquivo CSV.") : why);
    }
}

} // namespace

QString csvCell(const db::Value &v)
{
    switch (v.type()) {
    case db::FieldType::Null: return {};
    case db::FieldType::Integer: return QString::number(v.toInt());
    case db::FieldType::Float: return number(v.toDouble());
    case db::FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate)
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case db::FieldType::Text: return quoted(v.toText());
    case db::FieldType::Bytes: return QString::fromLatin1(v.toBytes().toBase64());
    }
    return {};
}

qint64 writeCsv(db::Query &q, QIODevice &out, const std::function<void(qint64)> &progress)
{
    QStringList header;
    for (int i = 0; i < q.fieldCount(); ++i) header << quoted(q.field(i).name());
    writeLine(out, header);
    qint64 rows = 0;
    QStringList cells;
    for (; !q.eof(); q.next()) {
        cells.clear();
        for (int i = 0; i < q.fieldCount(); ++i) cells << csvCell(q.field(i).value());
        writeLine(out, cells);
        if (++rows % 10000 == 0 && progress) progress(rows);
    }
    return rows;
}

} // namespace audit
