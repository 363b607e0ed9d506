/*
 * Turns database values into printed text according to a format string. Outside quotes, any of the
 * letters d, m, y, h, n, s or z makes it a date format; otherwise it is a number format whose
 * first three sections serve positive, negative and zero values. Numbers go from the parsed
 * sections through Magnitude, which rounds the digits, to applySection(), which lays them out;
 * dates are written in one walk over the format. Parsed formats and date checks are kept in static
 * tables without a lock, so calls must not run on two threads at once.
 */
#include "DisplayFormat.h"
#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include "Error.h"
#include "platform/db/FormatSettings.h"
#include "platform/db/Value.h"
#include <QHash>
#include <QLocale>
#include <QVarLengthArray>
#include <cmath>

namespace report {

namespace {

// One section of a number format, e.g. "-#,0.00".
struct NumberSection {
    // Prefix and suffix hold the literal text around the digits, with its quotes removed.
    QString prefix;
    QString suffix;
    int integerZeros = 0;   // '0' placeholders before the decimal point
    bool grouping = false;
    // Reaches up to the last '0', so a '#' before it counts as well: "0.#0" gives 2, while "0.0##"
    // gives 1 with maxDecimals 3.
    int minDecimals = 0;    // '0' placeholders after the decimal point
    int maxDecimals = 0;    // '0' and '#' placeholders after the decimal point
};

// Anything else in a section is literal text without effect on the value: 5 with "0%" prints "5%".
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
            // The quotes stay in the section's text, because parseSection() needs them to tell
            // literals from placeholders. A ';' between quotes does not split.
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
    // Added even when empty, so there is at least one section and sections[0] exists for
    // formatNumber().
    sections << current;
    return sections;
}

// Reads a section as prefix, one block of digit placeholders and suffix. The whole format is
// passed only for the error message.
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
            // A quote ends the digit block just as plain text does, even when nothing stands
            // between the quotes.
            if (state == Digits)
                state = After;
            continue;
        }
        if (isDigitChar(c)) {
            // The placeholders must be one unbroken block: "0-0" is refused, because the second 0
            // comes after literal text.
            if (state == After)
                throw Error(QStringLiteral("Formato numérico não suportado: \"%1\"").arg(format));
            state = Digits;
            // A comma turns grouping on only before the decimal point, and a '#' there changes
            // nothing: whole digits are printed in full however few placeholders there are.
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
    // Zero or negative below 0.1: 1234.5 has 4, 0.5 has 0 and 0.05 has -1, for the one zero
    // between the point and its first digit.
    int pointPos = 0;  // digits before the decimal point
};

// Fifteen digits hide the binary error of a double: 1.005 is stored slightly below that value, but
// becomes 1.00500000000000 here and so rounds to 1.01 at two decimals.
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
    // Starts at e + 2 to step over the first digit and the point.
    for (const char *p = e + 2; p < ePos && d.count < 15; ++p)
        d.digits[d.count++] = *p;
    int exponent = 0;
    // from_chars() accepts a minus sign but no plus, so a '+' is skipped.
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
    // At least one whole digit, so that 0.5 gets its leading zero. The upper bound leaves 338
    // whole digits even with 60 decimals, more than the 309 of the largest double.
    const int whole = std::clamp(d.pointPos, 1, Rounded::kMax - 1 - decimals - 1);
    const int total = whole + decimals;
    // digits[0] is kept free for a carry out of the first digit.
    char *all = r.digits + 1;
    for (int k = 0; k < total; ++k) {
        // Positions outside the known digits become '0'. For 0.05 at two decimals pointPos is -1,
        // so i runs -2, -1, 0 and gives "005", read as 0.05.
        const int i = d.pointPos - whole + k;   // index into d's digits
        all[k] = i >= 0 && i < d.count ? d.digits[i] : '0';
    }
    // The first digit dropped decides the rounding. It is negative when the value is below a tenth
    // of the last place, as with 0.0004 at two decimals, and nothing is rounded up then.
    const int next = d.pointPos + decimals;
    if (next >= 0 && next < d.count && d.digits[next] >= '5') {
        int k = total - 1;
        while (k >= 0 && all[k] == '9')
            all[k--] = '0';
        if (k >= 0) {
            ++all[k];
        } else {
            // The carry ran through every digit: 9.95 at one decimal has "99", which turns to "00"
            // and takes the spare place in front, giving "100", that is 10.0.
            r.digits[0] = '1';
            all = r.digits;
        }
    }
    int wholeCount = whole + int(all == r.digits);
    int skip = 0;
    while (wholeCount - skip > 1 && all[skip] == '0')
        ++skip;
    // Source and target overlap in the same array, which memmove() allows and memcpy() does not.
    std::memmove(r.digits, all + skip, size_t(wholeCount - skip + decimals));
    r.wholeCount = wholeCount - skip;
    r.decimals = decimals;
}

// The same digits as toDecimal and roundDecimal give, straight from the binary value,
// where that is sure to agree: the value scaled to its decimals is well below 10^13
// (so its 15 significant decimal digits lie within a hundredth of the scaled value) and
// not near a half, where those digits decide the rounding. False otherwise.
bool roundDirect(double magnitude, int decimals, Rounded &r)
{
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    if (decimals < 0 || decimals > 6)
        return false;
    // For 1234.567 at two decimals this is about 123456.7; the fraction is above a half, so n
    // becomes 123457 and is split into "1234" and "57".
    const double scaled = magnitude * kScale[decimals];
    if (!(scaled < 1e13))
        return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    // Ties and near ties are left to the decimal digits: 1.005 scales to just under 100.5, and
    // rounding that directly would give 1.00.
    if (std::fabs(fraction - 0.5) < 0.02)
        return false;
    unsigned long long n = static_cast<unsigned long long>(whole) + (fraction > 0.5 ? 1 : 0);
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = char('0' + n % 10);
        n /= 10;
    } while (n);
    // Zeros are added until one whole digit stands before the decimals: 0.05 at two decimals has n
    // = 5, which is padded to "005".
    while (count < decimals + 1)
        reversed[count++] = '0';
    for (int i = 0; i < count; ++i)
        r.digits[i] = reversed[count - 1 - i];
    r.wholeCount = count - decimals;
    r.decimals = decimals;
    return true;
}

// A magnitude with its 15 significant digits, rounded once per section asked for.
class Magnitude {
public:
    explicit Magnitude(double value) : m_value(value) {}
    // The reference is to the one stored result, so asking for another number of decimals
    // overwrites what an earlier call returned.
    const Rounded &rounded(int decimals)
    {
        if (m_roundedTo == decimals)
            return m_rounded;
        if (!roundDirect(m_value, decimals, m_rounded)) {
            // The decimal digits do not depend on the rounding, so they are worked out at most
            // once, and only if the direct way declines.
            if (!m_hasDecimal) {
                m_decimal = toDecimal(m_value);
                m_hasDecimal = true;
            }
            roundDecimal(m_decimal, decimals, m_rounded);
        }
        m_roundedTo = decimals;
        return m_rounded;
    }

private:
    double m_value;
    Decimal m_decimal;
    bool m_hasDecimal = false;
    // No section asks for -1 decimals, so the first call cannot take the empty result for a
    // finished one.
    int m_roundedTo = -1;
    Rounded m_rounded;
};

// Judged after rounding, so that -0.001 with "0.00" counts as zero and gets no minus sign.
bool roundsToZero(Magnitude &m, const NumberSection &s)
{
    return m.rounded(s.maxDecimals).isZero();
}

QString applySection(Magnitude &m, const NumberSection &s, const db::FormatSettings &settings, bool minus = false)
{
    const Rounded &r = m.rounded(s.maxDecimals);
    int decimals = r.decimals;
    // Drops trailing zeros that only '#' asked for: 1.5 with "0.0##" is rounded to 1.500 and
    // shortened to 1.5.
    while (decimals > s.minDecimals && r.digits[r.wholeCount + decimals - 1] == '0')
        --decimals;
    // Without a '0' before the point a lone whole zero is left out: 0.5 with "#.00" prints no
    // digit before the separator, and 0 with "#" prints nothing.
    const bool bareZero = r.wholeCount == 1 && r.digits[0] == '0' && s.integerZeros == 0;
    const int count = bareZero ? 0 : std::max(r.wholeCount, s.integerZeros);
    const int separators = s.grouping && count > 0 ? (count - 1) / 3 : 0;
    // The length must match exactly what is written below, since the string starts uninitialised
    // and is filled through a bare pointer. Any new output needs its share in this sum.
    QString result(qsizetype(minus) + s.prefix.size() + count + separators + (decimals > 0 ? decimals + 1 : 0)
                       + s.suffix.size(),
                   Qt::Uninitialized);
    QChar *out = result.data();
    // The sign goes before the prefix, so -5 with "R$ 0" gives "-R$ 5".
    if (minus)
        *out++ = QLatin1Char('-');
    out = std::copy(s.prefix.cbegin(), s.prefix.cend(), out);
    for (int k = 0; k < count; ++k) {
        // Negative while the format's extra zeros are written: 7 with "000" has count 3, so i runs
        // -2, -1, 0 and gives "007".
        const int i = k - (count - r.wholeCount);   // leading zeros of the format first
        // A separator goes in wherever a multiple of three digits is still to come: with 1234567
        // that is before k = 1 and k = 4.
        if (s.grouping && k > 0 && (count - k) % 3 == 0)
            *out++ = settings.thousandSeparator;
        *out++ = QLatin1Char(i >= 0 ? r.digits[i] : '0');
    }
    if (decimals > 0) {
        *out++ = settings.decimalSeparator;
        for (int i = 0; i < decimals; ++i)
            *out++ = QLatin1Char(r.digits[r.wholeCount + i]);
    }
    std::copy(s.suffix.cbegin(), s.suffix.cend(), out);
    return result;
}

struct ParsedFormat {
    std::vector<NumberSection> sections;
    // Set only for a section with text in it. An empty one, as in "0.00;;'-'", leaves negative
    // values to the first section with a minus sign.
    bool hasNegative = false;
    bool hasZero = false;
};

// What a report's few formats resolve to, found first by the identity of the format's
// text (the elements of a layout share it), before hashing it. Holding the text keeps
// it alive and unchanged, so the same characters mean the same format.
template <typename T>
class RecentFormats {
public:
    const T *find(const QString &format) const
    {
        for (const Entry &e : m_entries)
            if (e.value && e.format.constData() == format.constData() && e.format.size() == format.size())
                return e.value;
        return nullptr;
    }
    // Overwrites the oldest of the eight entries. Only the pointer is kept, so the value must live
    // as long as this table.
    void add(const QString &format, const T *value)
    {
        m_entries[m_next] = Entry{format, value};
        m_next = (m_next + 1) % kSize;
    }

private:
    static constexpr int kSize = 8;
    struct Entry {
        QString format;
        const T *value = nullptr;
    };
    Entry m_entries[kSize];
    int m_next = 0;
};

// Formats are parsed once: a report prints thousands of values with a few formats.
const ParsedFormat &parsedFormat(const QString &format)
{
    static QHash<QString, std::shared_ptr<const ParsedFormat>> cache;   // shared: stays put when the table grows
    static RecentFormats<ParsedFormat> recent;
    if (const ParsedFormat *known = recent.find(format))
        return *known;
    std::shared_ptr<const ParsedFormat> &entry = cache[format];
    // An entry is empty when it is new, and also when parsing threw an earlier time, so an
    // unsupported format throws again on each use. Entries are not removed, which keeps the
    // pointers in the recent table valid.
    if (!entry) {
        auto parsed = std::make_shared<ParsedFormat>();
        const QStringList texts = splitSections(format);
        for (const QString &t : texts)
            parsed->sections.push_back(parseSection(t, format));
        parsed->hasNegative = texts.size() >= 2 && !texts.at(1).isEmpty();
        parsed->hasZero = texts.size() >= 3 && !texts.at(2).isEmpty();
        entry = std::move(parsed);
    }
    recent.add(format, entry.get());
    return *entry;
}

} // namespace

QString formatNumber(double value, const QString &format, const db::FormatSettings &settings)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const ParsedFormat &parsed = parsedFormat(format);
    const std::vector<NumberSection> &sections = parsed.sections;
    Magnitude magnitude(std::fabs(value));

    const bool hasNegative = parsed.hasNegative;
    const bool hasZero = parsed.hasZero;
    if (value < 0) {
        const NumberSection &s = hasNegative ? sections[1] : sections[0];
        // A negative value that rounds to zero goes on to the zero or first section: -0.001 with
        // "0.00;(0.00)" prints a plain zero, not one in parentheses.
        if (!roundsToZero(magnitude, s))
            return applySection(magnitude, s, settings, !hasNegative);
    }
    if (hasZero && roundsToZero(magnitude, sections[0])) {
        // A true zero replaces the value, because the third section may have more decimals: 0.4
        // with "0;;0.00" has to print zero with two decimals, not 0.40.
        Magnitude zero(0);
        return applySection(zero, sections[2], settings);
    }
    return applySection(magnitude, sections[0], settings);
}

namespace {

// A single such letter outside quotes is enough, so a unit in a number format must be quoted if it
// has one: "0 dias" is a date format, "0' dias'" is not.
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
    static constexpr bool kYes = true, kNo = false;
    static RecentFormats<bool> recent;
    if (const bool *answer = recent.find(format))
        return *answer;
    static QHash<QString, bool> known;
    const auto it = known.constFind(format);
    const bool dateTime = it != known.constEnd() ? *it : scanDateTimeFormat(format);
    // Beyond 1024 formats the answer is no longer stored here and is scanned again once the recent
    // table has dropped it.
    if (it == known.constEnd() && known.size() < 1024)
        known.insert(format, dateTime);
    recent.add(format, dateTime ? &kYes : &kNo);
    return dateTime;
}

namespace {

// Characters of a date text, gathered before one string is made of them.
class DateText {
public:
    void add(QChar c) { m_chars.append(c.unicode()); }
    void add(QStringView text)
    {
        for (const QChar c : text)
            m_chars.append(c.unicode());
    }
    void number(int n)
    {
        char digits[16];
        const auto [end, error] = std::to_chars(digits, digits + sizeof digits, n);
        for (const char *p = digits; p < end; ++p)
            m_chars.append(char16_t(*p));
    }
    // Keeps just the last two digits, with a leading zero for values under ten.
    void twoDigits(int n)
    {
        m_chars.append(char16_t('0' + (n / 10) % 10));
        m_chars.append(char16_t('0' + n % 10));
    }
    QString text() const { return QString(reinterpret_cast<const QChar *>(m_chars.constData()), m_chars.size()); }

private:
    QVarLengthArray<char16_t, 64> m_chars;
};

} // namespace

QString formatDateTime(const QDateTime &value, const QString &format)
{
    if (!value.isValid())
        return QString();
    const QDate date = value.date();
    const QTime time = value.time();
    const auto locale = [] { return db::FormatSettings::locale(); };   // only day and month names need it

    DateText out;
    // Tells whether an 'm' means minutes. It outlasts separators and quoted text, so "hh:mm" and
    // "hh'h'mm" both print minutes, while "dd/mm" prints the month.
    bool lastWasHour = false;
    const qsizetype size = format.size();
    for (qsizetype i = 0; i < size;) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(c, i + 1);
            // A quote that is not closed makes the rest of the format literal text.
            out.add(QStringView(format).mid(i + 1, (end < 0 ? size : end) - i - 1));
            i = end < 0 ? size : end + 1;
            continue;
        }
        const QChar lowerChar = c.toLower();
        const char16_t lower = lowerChar.unicode();
        int run = 1;
        // The length of a run selects the form and case is ignored: d gives 5, dd gives 05, ddd
        // the short day name and longer runs the full one.
        while (i + run < size && format.at(i + run).toLower() == lowerChar)
            ++run;
        bool isHour = false;
        switch (lower) {
        case 'd':
            if (run == 1)
                out.number(date.day());
            else if (run == 2)
                out.twoDigits(date.day());
            else
                out.add(locale().dayName(date.dayOfWeek(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
            break;
        case 'm':
            // Three or more letters mean a month name even after an hour.
            if (lastWasHour && run <= 2) {
                if (run == 1)
                    out.number(time.minute());
                else
                    out.twoDigits(time.minute());
            } else if (run == 1) {
                out.number(date.month());
            } else if (run == 2) {
                out.twoDigits(date.month());
            } else {
                out.add(locale().monthName(date.month(), run == 3 ? QLocale::ShortFormat : QLocale::LongFormat));
            }
            break;
        case 'y':
            // One or two letters give 24 for 2024, longer runs the full year.
            if (run <= 2)
                out.twoDigits(date.year() % 100);
            else
                out.number(date.year());
            break;
        case 'h':
            if (run == 1)
                out.number(time.hour());
            else
                out.twoDigits(time.hour());
            isHour = true;
            break;
        case 'n':
            if (run == 1)
                out.number(time.minute());
            else
                out.twoDigits(time.minute());
            break;
        case 's':
            if (run == 1)
                out.number(time.second());
            else
                out.twoDigits(time.second());
            break;
        case 'z':
            // Three or more letters pad to three digits, so 7 ms gives "007"; shorter runs give
            // "7".
            if (run >= 3) {
                const int ms = time.msec();
                out.add(QChar(char16_t('0' + ms / 100 % 10)));
                out.twoDigits(ms % 100);
            } else {
                out.number(time.msec());
            }
            break;
        default:
            for (int k = 0; k < run; ++k)
                out.add(c);
            i += run;
            continue;   // separators keep the hour context ("hh:mm")
        }
        // Any other field ends the hour context: in "hh:mm mm" the first mm is minutes and the
        // second the month.
        lastWasHour = isHour;
        i += run;
    }
    return out.text();
}

QString formatValue(const db::Value &value, const QString &format, const db::FormatSettings &settings)
{
    if (value.isNull())
        return QString();
    if (format.isEmpty())
        return value.toText();
    // The format's kind is settled before the value's type, since a number can be printed as a
    // date and a text as either.
    const bool dateFormat = isDateTimeFormat(format);
    switch (value.type()) {
    case db::FieldType::Integer:
    case db::FieldType::Float:
        // With a date format the number is taken as a count of days and converted first.
        return dateFormat ? formatDateTime(db::fromDays(value.toDouble()), format)
                          : formatNumber(value.toDouble(), format, settings);
    case db::FieldType::DateTime:
        return dateFormat ? formatDateTime(value.toDateTime(), format) : value.toText();
    case db::FieldType::Text: {
        const QString text = value.toText();
        if (dateFormat) {
            const QDateTime dt = db::parseCanonicalDateTime(text.trimmed());
            // Text that does not parse is printed unchanged, including the spaces that were
            // trimmed for the attempt.
            return dt.isValid() ? formatDateTime(dt, format) : text;
        }
        bool ok = false;
        // Read by the C locale, so the decimal sign in the data is a point whatever separators the
        // settings print.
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
