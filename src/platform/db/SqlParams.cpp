/*
 * Rewrites SQL in one left-to-right pass, turning named parameters into numbered placeholders and
 * copying everything else unchanged. At each position the parser picks the end of a run to copy,
 * using the skip helpers for quoted text, or emits a placeholder and moves past the name. The
 * position in the name list fixes the placeholder number, so values must be bound in that order.
 */
#include "SqlParams.h"

namespace db {

namespace {

bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// ASCII only, so an accented letter ends a name.
bool isTagStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_';
}

// Index just past the quoted run that starts at `i` with `quote` (a doubled quote
// inside is part of the run); the end of the text when it never closes.
qsizetype skipQuoted(const QString &s, qsizetype i, QChar quote)
{
    // A doubled quote needs no special case: 'it''s' is skipped as two adjoining runs, 'it' and
    // 's'.
    for (++i; i < s.size(); ++i) {
        if (s.at(i) == quote)
            return i + 1;
    }
    return s.size();
}

// A dollar-quoted string ($$...$$ or $tag$...$tag$) starting at `i`: the index just past
// it, or -1 when `i` does not open one (for instance `$1`).
qsizetype skipDollarQuoted(const QString &s, qsizetype i)
{
    qsizetype j = i + 1;
    if (j < s.size() && isTagStart(s.at(j))) {
        while (j < s.size() && isNameChar(s.at(j)))
            ++j;
    }
    if (j >= s.size() || s.at(j) != QLatin1Char('$'))
        return -1;
    // The tag keeps both dollar signs, so a $$ inside $q$...$q$ does not close the string.
    const QString tag = s.mid(i, j - i + 1);
    const qsizetype end = s.indexOf(tag, j + 1);
    return end < 0 ? s.size() : end + tag.size();
}

} // namespace

ParsedStatement parseParameters(const QString &sql, PlaceholderStyle style)
{
    ParsedStatement out;
    out.text.reserve(sql.size());
    const QChar marker = style == PlaceholderStyle::SqliteNumbered ? QLatin1Char('?') : QLatin1Char('$');

    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        qsizetype end = i + 1;   // end of the run copied unchanged

        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            end = skipQuoted(sql, i, c);
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            end = sql.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            end = sql.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('$') && (i == 0 || !isNameChar(sql.at(i - 1)))) {
            // On -1 only the dollar sign is copied, and scanning goes on right after it.
            const qsizetype quoted = skipDollarQuoted(sql, i);
            if (quoted > 0)
                end = quoted;
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            // Takes the whole run of colons; otherwise the second colon of x::int would start a
            // parameter named int.
            end = i + 2;
            while (end < n && sql.at(end) == QLatin1Char(':'))
                ++end;
        } else if (c == QLatin1Char(':') && isNameChar(next)) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            // With the `?` marker, ":a, :b, :A" becomes "?1, ?2, ?1" and the names are a and b.
            qsizetype index = 0;
            while (index < out.names.size() && out.names.at(index).compare(name, Qt::CaseInsensitive) != 0)
                ++index;
            if (index == out.names.size()) {
                out.names.append(name);
            }
            out.text += marker;
            out.text += QString::number(index + 1);
            i = j;
            continue;
        }
        out.text += QStringView(sql).mid(i, end - i);
        i = end;
    }
    return out;
}

QStringList parameterNames(const QString &sql)
{
    // The style changes only the marker in the text, so either one gives the same names.
    return parseParameters(sql, PlaceholderStyle::SqliteNumbered).names;
}

} // namespace db
