/*
 * Converts a tagged column value between integers, doubles, date-times, texts and bytes, switching
 * on type(). The module's text form follows FormatSettings::module() and is read by
 * parseModuleNumber and parseModuleDateTime; the canonical form is fixed and is read by
 * parseCanonical. Date-times pass to and from numbers as day counts through toDays and fromDays,
 * and naiveDateTime builds the UTC ones that are stored. Unreadable text, and bytes asked for as a
 * number or date, throw db::Error.
 */
#include "Value.h"
#include "Error.h"
#include "FormatSettings.h"
#include <QLocale>
#include <charconv>
#include <cmath>

namespace db {

namespace {

constexpr qint64 kMsPerDay = 86400000;
const QDate kDayZero(1899, 12, 30);

Error notANumber(const QString &text)
{
    return Error(QStringLiteral("'%1' não é um número válido").arg(text));
}

} // namespace

// The module's decimal separator becomes '.', and a C locale then reads the text. With ',' as
// separator, "12,5" gives 12.5, while "1.234,5" fails because it then holds two dots. `out` is
// written only on success.
bool parseModuleNumber(const QString &text, double *out)
{
    QString t = text.trimmed();
    const QChar decimal = FormatSettings::module().decimalSeparator;
    if (decimal != QLatin1Char('.'))
        t.replace(decimal, QLatin1Char('.'));
    static const QLocale c = [] {
        QLocale l = QLocale::c();
        // Without this the C locale takes ',' as a group separator and reads "1,234" as 1234.
        l.setNumberOptions(QLocale::RejectGroupSeparator);
        return l;
    }();
    bool ok = false;
    const double d = c.toDouble(t, &ok);
    if (!ok || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. `shown` serves only the error message.
qint64 roundToInt(double d, const QString &shown)
{
    const double r = std::round(d);
    // The bounds are -2^63 and 2^63. The lower one fits a qint64 and the upper one does not, hence
    // `<` for one and `>=` for the other; casting a double outside them is undefined.
    if (!std::isfinite(r) || r < -9.2233720368547758e18 || r >= 9.2233720368547758e18)
        throw Error(QStringLiteral("'%1' está fora do intervalo dos números inteiros").arg(shown));
    return qint64(r);
}

// Shortest text that reads back as the same double, with '.' as decimal separator;
// fixed notation for ordinary magnitudes, exponent only for very large or small ones.
QString shortestDouble(double d)
{
    if (d == 0)
        return QStringLiteral("0");   // also for -0
    const double a = std::fabs(d);
    if (a >= 1e-4 && a < 1e15)
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// The first blank separates date and time. A date alone gives midnight, but a time part that fits
// none of the formats makes the whole result invalid instead of being dropped.
QDateTime parseModuleDateTime(const QString &text)
{
    const FormatSettings &fs = FormatSettings::module();
    const QString t = text.trimmed();
    const qsizetype space = t.indexOf(QLatin1Char(' '));
    const QString datePart = space < 0 ? t : t.left(space);
    const QString timePart = space < 0 ? QString() : t.mid(space + 1).trimmed();

    QDate d = QDate::fromString(datePart, fs.shortDateFormat);
    if (!d.isValid())
        d = QDate::fromString(datePart, QStringLiteral("d/M/yyyy"));
    if (!d.isValid())
        return {};
    if (timePart.isEmpty())
        return naiveDateTime(d);
    for (const QString &format : {fs.longTimeFormat, QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        const QTime tm = QTime::fromString(timePart, format);
        if (tm.isValid())
            return naiveDateTime(d, tm);
    }
    return {};
}

// The date and clock time are taken as they read, without conversion to UTC, so 14:30 stays 14:30.
// An invalid date-time leaves the value Null.
Value::Value(const QDateTime &v)
{
    if (v.isValid())
        m_v = naiveDateTime(v.date(), v.time());
}

Value::Value(const QDate &v)
{
    if (v.isValid())
        m_v = naiveDateTime(v);
}

// The case numbers follow the order of the alternatives of m_v, so a change to that order must be
// made here and in isNull() too.
FieldType Value::type() const
{
    switch (m_v.index()) {
    case 1: return FieldType::Integer;
    case 2: return FieldType::Float;
    case 3: return FieldType::DateTime;
    case 4: return FieldType::Text;
    case 5: return FieldType::Bytes;
    default: return FieldType::Null;
    }
}

qint64 Value::toInt() const
{
    switch (type()) {
    case FieldType::Null: return 0;
    case FieldType::Integer: return std::get<qint64>(m_v);
    case FieldType::Float: return roundToInt(std::get<double>(m_v), toText());
    // Goes to the nearest day, not down: 31/12/1899 18:00 is 1.75 and gives 2.
    case FieldType::DateTime: return roundToInt(toDays(std::get<QDateTime>(m_v)), toText());
    case FieldType::Text: {
        const QString &s = std::get<QString>(m_v);
        bool ok = false;
        // Whole numbers are read as integers first, since a double loses digits above 2^53:
        // "9007199254740993" would come back as 9007199254740992. Other number texts go through a
        // double and are rounded.
        const qint64 i = s.trimmed().toLongLong(&ok);
        if (ok)
            return i;
        double d = 0;
        if (!parseModuleNumber(s, &d))
            throw notANumber(s);
        return roundToInt(d, s);
    }
    case FieldType::Bytes: break;
    }
    throw Error(QStringLiteral("Um valor binário não pode ser convertido em número"));
}

double Value::toDouble() const
{
    switch (type()) {
    case FieldType::Null: return 0.0;
    case FieldType::Integer: return double(std::get<qint64>(m_v));
    case FieldType::Float: return std::get<double>(m_v);
    case FieldType::DateTime: return toDays(std::get<QDateTime>(m_v));
    case FieldType::Text: {
        double d = 0;
        if (!parseModuleNumber(std::get<QString>(m_v), &d))
            throw notANumber(std::get<QString>(m_v));
        return d;
    }
    case FieldType::Bytes: break;
    }
    throw Error(QStringLiteral("Um valor binário não pode ser convertido em número"));
}

// A number is taken as a day count, and one that fromDays refuses gives an invalid date-time
// without an error. A text is tried in the module's form first, then in the canonical one.
QDateTime Value::toDateTime() const
{
    switch (type()) {
    case FieldType::Null: return {};
    case FieldType::Integer:
    case FieldType::Float: return fromDays(toDouble());
    case FieldType::DateTime: return std::get<QDateTime>(m_v);
    case FieldType::Text: {
        const QString &s = std::get<QString>(m_v);
        QDateTime dt = parseModuleDateTime(s);
        if (!dt.isValid())
            dt = parseCanonicalDateTime(s.trimmed());
        if (!dt.isValid())
            throw Error(QStringLiteral("'%1' não é uma data válida").arg(s));
        return dt;
    }
    case FieldType::Bytes: break;
    }
    throw Error(QStringLiteral("Um valor binário não pode ser convertido em data"));
}

QString Value::toText() const
{
    const FormatSettings &fs = FormatSettings::module();
    switch (type()) {
    case FieldType::Null: return {};
    case FieldType::Integer: return QString::number(std::get<qint64>(m_v));
    case FieldType::Float: {
        QString s = shortestDouble(std::get<double>(m_v));
        if (fs.decimalSeparator != QLatin1Char('.'))
            s.replace(QLatin1Char('.'), fs.decimalSeparator);
        return s;
    }
    case FieldType::DateTime: {
        const QDateTime &dt = std::get<QDateTime>(m_v);
        const QTime t = dt.time();
        // Midnight shows the date alone. Milliseconds are not looked at, so 00:00:00.500 does too.
        if (t.hour() == 0 && t.minute() == 0 && t.second() == 0)
            return dt.toString(fs.shortDateFormat);
        return dt.toString(fs.shortDateFormat + QLatin1Char(' ') + fs.longTimeFormat);
    }
    case FieldType::Text: return std::get<QString>(m_v);
    case FieldType::Bytes: return QString::fromLatin1(std::get<QByteArray>(m_v));
    }
    return {};
}

QByteArray Value::toBytes() const
{
    switch (type()) {
    case FieldType::Null: return {};
    case FieldType::Bytes: return std::get<QByteArray>(m_v);
    default: return toText().toUtf8();
    }
}

// Integers and texts need no case of their own, as toText() applies no format settings to them.
// The milliseconds of a date-time are left out.
QString Value::toCanonicalText() const
{
    switch (type()) {
    case FieldType::Float: return shortestDouble(std::get<double>(m_v));
    case FieldType::DateTime:
        return std::get<QDateTime>(m_v).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: return toText();
    }
}

double toDays(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0.0;
    const double days = double(kDayZero.daysTo(dt.date()));
    const double fraction = double(dt.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // Before the day zero the whole part counts backwards but the fraction is still the
    // time of day: -1.25 is 29/12/1899 06:00.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime fromDays(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 1e8)
        return {};
    double whole = 0;
    const double fraction = std::modf(days, &whole);
    qint64 day = qint64(whole);
    qint64 ms = std::llround(std::fabs(fraction) * double(kMsPerDay));
    // Rounding can reach a full day, which QTime cannot hold: 1.999999999999 gives 86400000 ms and
    // becomes day 2 at 00:00.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        day += days < 0 ? -1 : 1;
    }
    return naiveDateTime(kDayZero.addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDateTime naiveDateTime(const QDate &d, const QTime &t)
{
    return QDateTime(d, t, Qt::UTC);
}

namespace {

template <typename Char>
bool isDigit(Char c)
{
    return c >= Char('0') && c <= Char('9');
}

// Returns -1 when one of the n characters is no digit. Callers ask for at most 4 digits, so the
// int cannot overflow.
template <typename Char>
int digits(const Char *s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (!isDigit(s[i]))
            return -1;
        v = v * 10 + int(s[i] - Char('0'));
    }
    return v;
}

// Read by hand rather than by a regular expression: a driver parses one or two of these
// for every row of a report, and a match cost more than the rest of the row.
template <typename Char>
QDateTime parseCanonical(const Char *s, qsizetype n)
{
    // The length is settled before any character is read, as the fixed positions below go up to
    // 18. Lengths 11 to 18 are refused, so "2024-03-05 14:30" is invalid.
    if (n != 10 && n < 19)
        return {};
    if (s[4] != Char('-') || s[7] != Char('-'))
        return {};
    const int year = digits(s, 4), month = digits(s + 5, 2), day = digits(s + 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return {};
    const QDate d(year, month, day);
    if (!d.isValid())
        return {};
    if (n == 10)
        return naiveDateTime(d);
    if ((s[10] != Char(' ') && s[10] != Char('T')) || s[13] != Char(':') || s[16] != Char(':'))
        return {};
    const int hour = digits(s + 11, 2), minute = digits(s + 14, 2), second = digits(s + 17, 2);
    if (hour < 0 || minute < 0 || second < 0)
        return {};
    const QTime t(hour, minute, second);
    if (!t.isValid())
        return {};
    QDateTime dt = naiveDateTime(d, t);
    if (n == 19)
        return dt;
    // A fraction of 1 to 9 digits, rounded to the millisecond; a carry moves to the next second.
    const qsizetype fractionDigits = n - 20;
    if (s[19] != Char('.') || fractionDigits < 1 || fractionDigits > 9)
        return {};
    // Has room for "0." and the 9 digits allowed above, 11 characters in all.
    char fraction[12] = {'0', '.'};
    for (qsizetype i = 0; i < fractionDigits; ++i) {
        if (!isDigit(s[20 + i]))
            return {};
        fraction[2 + i] = char(s[20 + i]);
    }
    double seconds = 0;
    std::from_chars(fraction, fraction + 2 + fractionDigits, seconds);
    // The carry can cross midnight: "2024-03-05 23:59:59.9996" adds 1000 ms and becomes 2024-03-06
    // 00:00:00.
    return dt.addMSecs(std::llround(seconds * 1000.0));
}

} // namespace

QDateTime parseCanonicalDateTime(const QString &text)
{
    return parseCanonical(text.utf16(), text.size());
}

QDateTime parseCanonicalDateTime(const char *utf8, qsizetype size)
{
    return parseCanonical(utf8, size);
}

QString fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::Null: return QStringLiteral("Null");
    case FieldType::Integer: return QStringLiteral("Integer");
    case FieldType::Float: return QStringLiteral("Float");
    case FieldType::DateTime: return QStringLiteral("DateTime");
    case FieldType::Text: return QStringLiteral("Text");
    case FieldType::Bytes: return QStringLiteral("Bytes");
    }
    return {};
}

} // namespace db
