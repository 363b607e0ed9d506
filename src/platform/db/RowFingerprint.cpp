#include "RowFingerprint.h"
#include "Figure.h"
#include "Query.h"
#include "Value.h"
#include <charconv>
#include <cmath>
#include <new>
#include <openssl/evp.h>

namespace db {

namespace {

// A figure rounded as every output rounds it (roundedFigure), with its decimals and no
// trailing zeros or full stop; "-0" never occurs. The rounded number is the binary number
// nearest to a decimal of at most fifteen significant digits, so writing it with those
// decimals gives that decimal back.
void appendNumber(QByteArray &out, double x)
{
    if (!std::isfinite(x)) {
        out += QString::number(x, 'f', 8).toLatin1();
        return;
    }
    const qsizetype start = out.size();
    const double r = roundedFigure(x);
    char digits[340];   // the largest double in full
    const auto written = std::to_chars(digits, digits + sizeof digits, r, std::chars_format::fixed, figureDecimals(r));
    out.append(digits, written.ptr - digits);
    if (out.indexOf('.', start) < 0) return;
    qsizetype end = out.size();
    while (end > start && out.at(end - 1) == '0') --end;
    if (end > start && out.at(end - 1) == '.') --end;
    out.truncate(end);
}

void appendInteger(QByteArray &out, qint64 v)
{
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr - digits);
}

void appendTwoDigits(QByteArray &out, char separator, int v)
{
    out += separator;
    out += char('0' + v / 10);
    out += char('0' + v % 10);
}

// YYYY-MM-DD, with " HH:mm:ss" when the time is not midnight.
void appendDateTime(QByteArray &out, const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (!dt.isValid() || d.year() < 1000 || d.year() > 9999) {   // Qt's own forms for the rare rest
        out += (t == QTime(0, 0) ? d.toString(Qt::ISODate) : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                   .toUtf8();
        return;
    }
    appendInteger(out, d.year());
    appendTwoDigits(out, '-', d.month());
    appendTwoDigits(out, '-', d.day());
    if (t == QTime(0, 0)) return;
    appendTwoDigits(out, ' ', t.hour());
    appendTwoDigits(out, ':', t.minute());
    appendTwoDigits(out, ':', t.second());
}

void appendText(QByteArray &out, const QByteArray &utf8)
{
    // The four bytes that call for quotes never occur inside a UTF-8 sequence.
    const bool quote = utf8.contains(',') || utf8.contains('"') || utf8.contains('\n') || utf8.contains('\r');
    if (!quote) {
        out += utf8;
        return;
    }
    out += '"';
    for (const char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// A value as one CSV cell in UTF-8 (see csvCell).
void appendCell(QByteArray &out, const Value &v)
{
    switch (v.type()) {
    case FieldType::Null: return;
    case FieldType::Integer: return appendInteger(out, v.toInt());
    case FieldType::Float: return appendNumber(out, v.toDouble());
    case FieldType::DateTime: return appendDateTime(out, v.toDateTime());
    case FieldType::Text: return appendText(out, v.toText().toUtf8());
    case FieldType::Bytes: out += v.toBytes().toBase64(); return;
    }
}

// The cells of a row, joined by commas, in place of what `line` held.
template <typename ValueAt>
void writeLine(QByteArray &line, int columns, ValueAt valueAt)
{
    line.clear();
    for (int i = 0; i < columns; ++i) {
        if (i > 0) line += ',';
        appendCell(line, valueAt(i));
    }
}

} // namespace

QString csvText(const QString &text)
{
    QByteArray cell;
    appendText(cell, text.toUtf8());
    return QString::fromUtf8(cell);
}

QString csvCell(const Value &v)
{
    QByteArray cell;
    appendCell(cell, v);
    return QString::fromUtf8(cell);
}

void RowFingerprint::HashDeleter::operator()(evp_md_ctx_st *ctx) const
{
    EVP_MD_CTX_free(ctx);
}

RowFingerprint::RowFingerprint() : m_hash(EVP_MD_CTX_new())
{
    if (!m_hash || EVP_DigestInit_ex(m_hash.get(), EVP_sha256(), nullptr) != 1)
        throw std::bad_alloc();
}

void RowFingerprint::addRow(const Query &q)
{
    addRow(q, q.fieldCount());
}

void RowFingerprint::addRow(const Query &q, int columns)
{
    writeLine(m_lastLine, columns, [&q](int i) -> const Value & { return q.currentValue(i); });
    addLastLine();
}

void RowFingerprint::addRow(const std::vector<Value> &row)
{
    writeLine(m_lastLine, int(row.size()), [&row](int i) -> const Value & { return row[size_t(i)]; });
    addLastLine();
}

void RowFingerprint::addLastLine()
{
    m_lastLine += '\n';
    if (EVP_DigestUpdate(m_hash.get(), m_lastLine.constData(), size_t(m_lastLine.size())) != 1)
        throw std::bad_alloc();
    ++m_rows;
}

QString RowFingerprint::sha256() const
{
    // The digest of a copy, so that rows can still be added after.
    const std::unique_ptr<evp_md_ctx_st, HashDeleter> copy(EVP_MD_CTX_new());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!copy || EVP_MD_CTX_copy_ex(copy.get(), m_hash.get()) != 1 || EVP_DigestFinal_ex(copy.get(), digest, &size) != 1)
        throw std::bad_alloc();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(size)).toHex());
}

} // namespace db
