/*
 * Replaces SQLite's built-in upper, lower and LIKE on one connection with versions that work on
 * whole code points, so accented letters change case and LIKE tells upper case from lower. Once
 * registerTextRoutines has run, SQLite calls them wherever a statement uses those names or the
 * LIKE operator. A call decodes its arguments to UTF-32 and works on that; upper and lower then
 * encode the result back. Undecodable bytes travel as U+DC80..U+DCFF, a range that decode,
 * changeCase and encode must agree on.
 */
#include "SqliteText.h"

#include <locale.h>
#include <vector>
#include <wctype.h>

namespace erpdb::sqlite {

namespace {

// --- UTF-8 --------------------------------------------------------------------------------

// Decodes UTF-8 into code points. A byte that does not begin a valid sequence stands for
// itself (as U+DC80..U+DCFF), so any text decodes and encodes back unchanged.
std::u32string decode(const unsigned char *s, int n)
{
    std::u32string out;
    out.reserve(std::size_t(n));
    int i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        int extra = 0;
        char32_t cp = c;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII; they fall
        // to the last branch, as stray continuation bytes do.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else if (c >= 0x80) {
            extra = -1;
        }
        // A sequence cut off by the end of the text is invalid, and this test also keeps the loop
        // from reading past it.
        bool valid = extra >= 0 && i + extra < n;
        for (int k = 1; valid && k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (valid && extra > 0 && (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || (extra == 2 && cp < 0x800) ||
                                   (extra == 3 && cp < 0x10000)))
            valid = false;
        if (!valid) {
            // Only the lead byte is consumed, so E9 followed by 'a' gives U+DCE9 and then a normal
            // 'a'.
            out.push_back(0xDC00 + c);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

void encode(char32_t cp, std::string &out)
{
    if (cp >= 0xDC80 && cp <= 0xDCFF) {   // an undecodable byte, back as it was
        out.push_back(char(cp - 0xDC00));
    } else if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

std::u32string textOf(sqlite3_value *v)
{
    // The text is fetched before its length, since fetching may convert a number to text and the
    // byte count must be that of the converted form.
    const unsigned char *s = sqlite3_value_text(v);
    return s ? decode(s, sqlite3_value_bytes(v)) : std::u32string();
}

// --- upper and lower ----------------------------------------------------------------------

// The Unicode case mapping of the C.UTF-8 locale, which is the one PostgreSQL applies on
// a UTF-8 database with a libc locale; the process's own locale plays no part.
locale_t caseLocale()
{
    // Created on the first call and kept for the life of the process. If neither spelling of the
    // name exists, the null result is kept too and upper and lower report an error.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        return l ? l : newlocale(LC_CTYPE_MASK, "C.utf8", locale_t(nullptr));
    }();
    return locale;
}

// Maps one code point to one code point, so a letter can never expand into two.
template <bool Upper>
void changeCase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const locale_t locale = caseLocale();
    if (!locale)
        return sqlite3_result_error(ctx, "Mapeamento de maiúsculas e minúsculas (C.UTF-8) indisponível", -1);
    std::string out;
    for (char32_t cp : textOf(argv[0])) {
        // Surrogate values, which here are undecodable bytes, skip the mapping and return
        // unchanged.
        if (cp < 0xD800 || (cp > 0xDFFF && cp <= 0x10FFFF))
            cp = char32_t(Upper ? towupper_l(wint_t(cp), locale) : towlower_l(wint_t(cp), locale));
        encode(cp, out);
    }
    sqlite3_result_text(ctx, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

// --- LIKE ---------------------------------------------------------------------------------

struct Token {
    // `cp` has meaning only for Literal.
    enum Kind { Literal, One, Any } kind;
    char32_t cp;
};

// On a mismatch, only the latest % is retried, taking one more character each time. With %ab on
// "aab", the first 'a' matches, 'b' fails against the second 'a', and the retry from position 1
// succeeds.
bool match(const std::vector<Token> &pattern, const std::u32string &text)
{
    std::size_t t = 0, p = 0;
    std::size_t starP = std::u32string::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p].kind == Token::One ||
                                   (pattern[p].kind == Token::Literal && pattern[p].cp == text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p].kind == Token::Any) {
            starP = p++;
            starT = t;
        } else if (starP != std::u32string::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // The text is used up, so only % tokens, which can match nothing, may remain.
    while (p < pattern.size() && pattern[p].kind == Token::Any)
        ++p;
    return p == pattern.size();
}

// like(pattern, text [, escape]): what `text LIKE pattern [ESCAPE escape]` calls.
void like(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return sqlite3_result_null(ctx);
    bool hasEscape = false;
    char32_t escape = 0;
    if (argc == 3) {
        const std::u32string e = textOf(argv[2]);
        // The size counts code points, so an accented letter is a valid escape; an empty string
        // means no escape character.
        if (e.size() > 1)
            return sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
        hasEscape = e.size() == 1;
        escape = hasEscape ? e[0] : 0;
    }
    std::vector<Token> pattern;
    const std::u32string p = textOf(argv[0]);
    for (std::size_t i = 0; i < p.size(); ++i) {
        // Tested before the wildcards, so an escaped % or _ is literal, and % or _ may itself be
        // the escape.
        if (hasEscape && p[i] == escape) {
            if (++i == p.size())
                return sqlite3_result_error(ctx, "LIKE pattern must not end with escape character", -1);
            pattern.push_back({Token::Literal, p[i]});
        } else if (p[i] == U'%') {
            if (pattern.empty() || pattern.back().kind != Token::Any)
                pattern.push_back({Token::Any, 0});
        } else if (p[i] == U'_') {
            pattern.push_back({Token::One, 0});
        } else {
            pattern.push_back({Token::Literal, p[i]});
        }
    }
    sqlite3_result_int(ctx, match(pattern, textOf(argv[1])) ? 1 : 0);
}

struct TextRoutine {
    const char *name;
    int arguments;
    void (*function)(sqlite3_context *, int, sqlite3_value **);
};

// SQLite identifies a function by name and argument count, so LIKE with and without ESCAPE needs
// separate entries.
const TextRoutine kTextRoutines[] = {
    {"upper", 1, changeCase<true>},
    {"lower", 1, changeCase<false>},
    {"like", 2, like},
    {"like", 3, like},
};

} // namespace

bool registerTextRoutines(sqlite3 *db, std::string *error)
{
    for (const auto &r : kTextRoutines) {
        if (sqlite3_create_function_v2(db, r.name, r.arguments, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       r.function, nullptr, nullptr, nullptr) != SQLITE_OK) {
            if (error)
                *error = std::string("Não foi possível registrar a rotina de texto ") + r.name + ": " +
                         sqlite3_errmsg(db);
            return false;
        }
    }
    return true;
}

} // namespace erpdb::sqlite
