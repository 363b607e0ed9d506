#include "RowFingerprint.h"
#include "Query.h"
#include "Value.h"
#include <QStringList>
#include <cmath>

namespace db {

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

} // namespace

QString csvText(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString s = text;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString csvCell(const Value &v)
{
    switch (v.type()) {
    case FieldType::Null: return {};
    case FieldType::Integer: return QString::number(v.toInt());
    case FieldType::Float: return number(v.toDouble());
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate)
                                        : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case FieldType::Text: return csvText(v.toText());
    case FieldType::Bytes: return QString::fromLatin1(v.toBytes().toBase64());
    }
    return {};
}

void RowFingerprint::addRow(const Query &q)
{
    addRow(q, q.fieldCount());
}

void RowFingerprint::addRow(const Query &q, int columns)
{
    QStringList cells;
    cells.reserve(columns);
    for (int i = 0; i < columns; ++i)
        cells << csvCell(q.currentValue(i));
    addLine(cells.join(QLatin1Char(',')));
}

void RowFingerprint::addRow(const std::vector<Value> &row)
{
    QStringList cells;
    cells.reserve(qsizetype(row.size()));
    for (const Value &v : row)
        cells << csvCell(v);
    addLine(cells.join(QLatin1Char(',')));
}

void RowFingerprint::addLine(const QString &line)
{
    m_lastLine = line.toUtf8();
    m_lastLine += '\n';
    m_hash.addData(m_lastLine);
    ++m_rows;
}

QString RowFingerprint::sha256() const
{
    return QString::fromLatin1(m_hash.result().toHex());
}

} // namespace db
