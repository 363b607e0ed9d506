#include "DisplayFormat.h"
#include <algorithm>
#include <charconv>
#include <cstring>
#include "Error.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Value.h"
#include <QHash>
#include <QLocale>
#include <cmath>

namespace report {

namespace {

// One section of a number format, e.g. "-#,0.00".
struct NumberSection {
    QString prefix;
    QString suffix;
    int integerZeros = 0;   // '0' placeholders before the decimal point
    bool grouping = false;
    int minDecimals = 0;    // '0' placeholders after the decimal point
    int maxDecimals = 0;    // '0' and '#' placeholders after the decimal point
};

bool isDigitChar(QChar c)
{
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',');
}

QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            current += c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

NumberSection parseSection(const QString &text, const QString &format)
{
    enum { Before, Digits, After } state = Before;
    NumberSection s;
    bool afterPoint = false;
    QChar quote;
    for (QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (state == Before ? s.prefix : s.suffix) += c;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            if (state == Digits)
                state = After;
            continue;
        }
        if (isDigitChar(c)) {
            if (state == After)
                throw Error(QStringLiteral("Formato numérico não suportado: \"%1\"").arg(format));
            state = Digits;
            if (c == QLatin1Char('.'))
                afterPoint = true;
            else if (c == QLatin1Char(','))
                s.grouping = s.grouping || !afterPoint;
            else if (afterPoint) {
                ++s.maxDecimals;
                if (c == QLatin1Char('0'))
                    s.minDecimals = s.maxDecimals;
            } else if (c == QLatin1Char('0')) {
                ++s.integerZeros;
            }
            continue;
        }
        if (state == Digits)
            state = After;
        (state == Before ? s.prefix : s.suffix) += c;
    }
    return s;
}

// A magnitude (>= 0) as its 15 significant decimal digits (the precision of a double).
struct Decimal {
    char digits[16] = {};
    int count = 0;     // 0 for zero
    int pointPos = 0;  // digits before the decimal point
};

Decimal toDecimal(double magnitude)
{
    Decimal d;
    if (magnitude == 0)
        return d;
    // d.dddddddddddddde+XX, correctly rounded (as QString::number, without its big
    // number arithmetic).
    char e[40];
    const auto [end, error] = std::to_chars(e, e + sizeof e, magnitude, std::chars_format::scientific, 14);
    if (error != std::errc())
        return d;
    const char *ePos = std::find(e, end, 'e');
    d.digits[d.count++] = e[0];
    for (const char *p = e + 2; p < ePos && d.count < 15; ++p)
        d.digits[d.count++] = *p;
    int exponent = 0;
    std::from_chars(ePos + (ePos[1] == '+' ? 2 : 1), end, exponent);
    d.pointPos = exponent + 1;
    return d;
}

// The digits of a magnitude rounded half away from zero to a number of decimals.
struct Rounded {
    static constexpr int kMax = 400;
    char digits[kMax];   // the whole part (at least one digit, no leading zeros), then the decimals
    int wholeCount = 0;
    int decimals = 0;
    bool isZero() const
    {
        for (int i = 0; i < wholeCount + decimals; ++i)
            if (digits[i] != '0')
                return false;
        return true;
    }
};

void roundDecimal(const Decimal &d, int decimals, Rounded &r)
{
    decimals = std::clamp(decimals, 0, 60);
    const int whole = std::clamp(d.pointPos, 1, Rounded::kMax - 1 - decimals - 1);
    const int total = whole + decimals;
    // digits[0] is kept free for a carry out of the first digit.
    char *all = r.digits + 1;
    for (int k = 0; k < total; ++k) {
        const int i = d.pointPos - whole + k;   // index into d's digits
        all[k] = i >= 0 && i < d.count ? d.digits[i] : '0';
    }
    const int next = d.pointPos + decimals;
    if (next >= 0 && next < d.count && d.digits[next] >= '5') {
        int k = total - 1;
        while (k >= 0 && all[k] == '9')
            all[k--] = '0';
        if (k >= 0) {
            ++all[k];
        } else {
            r.digits[0] = '1';
            all = r.digits;
        }
    }
    int wholeCount = whole + int(all == r.digits);
    int skip = 0;
    while (wholeCount - skip > 1 && all[skip] == '0')
        ++skip;
    std::memmove(r.digits, all + skip, size_t(wholeCount - skip + decimals));
    r.wholeCount = wholeCount - skip;
    r.decimals = decimals;
}

bool roundsToZero(const Decimal &d, const NumberSection &s)
{
    Rounded r;
    roundDecimal(d, s.maxDecimals, r);
    return r.isZero();
}

QString applySection(const Decimal &d, const NumberSection &s, const db::FormatSettings &settings)
{
    Rounded r;
    roundDecimal(d, s.maxDecimals, r);
    int decimals = r.decimals;
    while (decimals > s.minDecimals && r.digits[r.wholeCount + decimals - 1] == '0')
        --decimals;
    QString result;
    result.reserve(s.prefix.size() + s.suffix.size() + r.wholeCount + s.integerZeros + r.wholeCount / 3 + decimals + 2);
    result += s.prefix;
    const bool bareZero = r.wholeCount == 1 && r.digits[0] == '0' && s.integerZeros == 0;
    if (!bareZero) {
        const int count = std::max(r.wholeCount, s.integerZeros);
        for (int k = 0; k < count; ++k) {
            const int i = k - (count - r.wholeCount);   // leading zeros of the format first
            if (s.grouping && k > 0 && (count - k) % 3 == 0)
                result += settings.thousandSeparator;
            result += QLatin1Char(i >= 0 ? r.digits[i] : '0');
        }
    }
    if (decimals > 0) {
        result += settings.decimalSeparator;
        result += QLatin1StringView(r.digits + r.wholeCount, decimals);
    }
    result += s.suffix;
    return result;
}

struct ParsedFormat {
    std::vector<NumberSection> sections;
    bool hasNegative = false;
    bool hasZero = false;
};

// Formats are parsed once: a report prints thousands of values with a few formats.
const ParsedFormat &parsedFormat(const QString &format)
{
    static QHash<QString, ParsedFormat> cache;
    auto it = cache.constFind(format);
    if (it != cache.constEnd())
        return *it;
    ParsedFormat parsed;
    const QStringList texts = splitSections(format);
    for (const QString &t : texts)
        parsed.sections.push_back(parseSection(t, format));
    parsed.hasNegative = texts.size() >= 2 && !texts.at(1).isEmpty();
    parsed.hasZero = texts.size() >= 3 && !texts.at(2).isEmpty();
    return *cache.insert(format, std::move(parsed));
}

} // namespace

QString formatNumber(double value, const QString &format, const db::FormatSettings &settings)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const ParsedFormat &parsed = parsedFormat(format);
    const std::vector<NumberSection> &sections = parsed.sections;
    const Decimal magnitude = toDecimal(std::fabs(value));

    const bool hasNegative = parsed.hasNegative;
    const bool hasZero = parsed.hasZero;
    if (value < 0) {
        const NumberSection &s = hasNegative ? sections[1] : sections[0];
        if (!roundsToZero(magnitude, s))
            return hasNegative ? applySection(magnitude, s, settings)
                               : QLatin1Char('-') + applySection(magnitude, s, settings);
    }
    if (hasZero && roundsToZero(magnitude, sections[0]))
        return applySection(Decimal(), sections[2], settings);
    return applySection(magnitude, sections[0], settings);
}

namespace {

bool scanDateTimeFormat(const QString &format)
{
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        switch (c.toLower().unicode()) {
        case 'd': case 'm': case 'y': case 'h': case 'n': case 's': case 'z':
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

bool isDateTimeFormat(const QString &format)
{
    // Asked for every value printed, with a report's handful of formats.
    static QHash<QString, bool> known;
    const auto it = known.constFind(format);
    if (it != known.constEnd())
        return *it;
    const bool dateTime = scanDateTimeFormat(format);
    if (known.size() < 1024)
        known.insert(format, dateTime);
    return dateTime;
}

QString formatDateTime(const QDateTime &value, const QString &format)
{
    if (!value.isValid())
        return QString();
    const QDate date = value.date();
    const QTime time = value.time();
    const auto locale = [] { return db::FormatSettings::locale(); };   // only day and month names need it
    auto two = [](int n) {
        const char digits[2] = {char('0' + (n / 10) % 10), char('0' + n % 10)};
        return QString::fromLatin1(digits, 2);
    };

    QString out;
    bool lastWasHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? int(format.size()) : end + 1;
            continue;
        }
        const char16_t lower = c.toLower().unicode();
        int run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == c.toLower())
            ++run;
        bool isHour = false;
        switch (lower) {
        case 'd':
            out += run == 1 ? QString::number(date.day()) : run == 2 ? two(date.day())
                 : locale().dayName(date.dayOfWeek(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'm':
            if (lastWasHour && run <= 2)
                out += run == 1 ? QString::number(time.minute()) : two(time.minute());
            else
                out += run == 1 ? QString::number(date.month()) : run == 2 ? two(date.month())
                     : locale().monthName(date.month(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            break;
        case 'y':
            out += run <= 2 ? two(date.year() % 100) : QString::number(date.year());
            break;
        case 'h':
            out += run == 1 ? QString::number(time.hour()) : two(time.hour());
            isHour = true;
            break;
        case 'n':
            out += run == 1 ? QString::number(time.minute()) : two(time.minute());
            break;
        case 's':
            out += run == 1 ? QString::number(time.second()) : two(time.second());
            break;
        case 'z':
            out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                            : QString::number(time.msec());
            break;
        default:
            out += QString(run, c);
            i += run;
            continue;   // separators keep the hour context ("hh:mm")
        }
        lastWasHour = isHour;
        i += run;
    }
    return out;
}

QString formatValue(const db::Value &value, const QString &format, const db::FormatSettings &settings)
{
    if (value.isNull())
        return QString();
    if (format.isEmpty())
        return value.toText();
    const bool dateFormat = isDateTimeFormat(format);
    switch (value.type()) {
    case db::FieldType::Integer:
    case db::FieldType::Float:
        return dateFormat ? formatDateTime(db::fromDays(value.toDouble()), format)
                          : formatNumber(value.toDouble(), format, settings);
    case db::FieldType::DateTime:
        return dateFormat ? formatDateTime(value.toDateTime(), format) : value.toText();
    case db::FieldType::Text: {
        const QString text = value.toText();
        if (dateFormat) {
            const QDateTime dt = db::parseCanonicalDateTime(text.trimmed());
            return dt.isValid() ? formatDateTime(dt, format) : text;
        }
        bool ok = false;
        const double number = QLocale::c().toDouble(text.trimmed(), &ok);
        return ok ? formatNumber(number, format, settings) : text;
    }
    case db::FieldType::Bytes:
    case db::FieldType::Null:
        break;
    }
    return QString();
}

} // namespace report
