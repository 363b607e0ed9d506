/*
 * Writes pages as a PDF, front to back, noting the byte offset of each object for the table at the
 * end. addPage() turns a page's items into a content stream, packed at once or on an encoding
 * thread, and registers fonts and pictures on first use. finish() writes what depends on the whole
 * document: font subsets, resources, page tree, outline, catalog and cross-reference table. Bytes
 * go to m_buffer, or wait in m_held behind a page still being packed, so their order in the file
 * does not depend on the threads.
 */
#include "PdfWriter.h"
#include "TextMetrics.h"
#include "Units.h"
#include <QDateTime>
#include <QIODevice>
#include <QRawFont>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <libdeflate.h>

namespace report {

namespace {

// PDF points per layout unit.
constexpr double kPointsPerUnit = 72.0 / kLayoutDpi;

// Writes the digits of `n` (> 0 or not) backwards ending at `p`; returns the first.
inline char *wholeDigits(char *p, unsigned long long n)
{
    // The two digits of 0 to 99 in a row, so one division yields two digits: 1234 writes "34",
    // leaves 12 and writes "12" before it.
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    while (n >= 100) {
        const unsigned pair = unsigned(n % 100) * 2;
        n /= 100;
        *--p = kPairs[pair + 1];
        *--p = kPairs[pair];
    }
    if (n >= 10) {
        *--p = kPairs[n * 2 + 1];
        *--p = kPairs[n * 2];
    } else {
        *--p = char('0' + n);
    }
    return p;
}

// Appends `v` with at most `decimals` decimals, without trailing zeros, and a space.
template <typename Buffer>
void number(Buffer &out, double v, int decimals = 2)
{
    // One entry per permitted count of decimals, so `decimals` must lie in 0..6.
    static constexpr long long kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    // Rounding to a whole number first keeps "-0" out: -0.001 with two decimals becomes 0, which
    // is not negative.
    long long n = std::llround(v * kScale[decimals]);
    // Filled from the end backwards. A 64-bit number takes 19 digits, plus sign, point and space,
    // so 32 characters suffice.
    char text[32];
    char *end = text + sizeof text;
    char *p = end;
    *--p = ' ';
    const bool negative = n < 0;
    if (negative)
        n = -n;
    if (decimals == 2) {   // most numbers of a page: positions and glyph adjustments
        const unsigned long long u = static_cast<unsigned long long>(n);
        const unsigned fraction = unsigned(u % 100);
        if (fraction) {
            // 12.5 arrives as 1250: the fraction 50 ends in 0, so the single digit 5 is written.
            if (fraction % 10 == 0) {
                *--p = char('0' + fraction / 10);
            } else {
                *--p = char('0' + fraction % 10);
                *--p = char('0' + fraction / 10);
            }
            *--p = '.';
        }
        p = wholeDigits(p, u / 100);
        if (negative)
            *--p = '-';
        out.append(p, size_t(end - p));
        return;
    }
    long long fraction = n % kScale[decimals];
    // Taken before the loop below lowers `decimals`, which would change the divisor.
    long long whole = n / kScale[decimals];
    if (fraction) {
        // Each zero dropped takes one decimal with it, so the zeros after the point survive: 0.05
        // with four decimals is 500, cut to 5 with two decimals left, and written as ".05".
        while (fraction % 10 == 0) {
            fraction /= 10;
            --decimals;
        }
        for (int i = 0; i < decimals; ++i) {
            *--p = char('0' + fraction % 10);
            fraction /= 10;
        }
        *--p = '.';
    }
    // Runs at least once, so a value below 1 gets its "0" before the point.
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole);
    if (negative)
        *--p = '-';
    out.append(p, size_t(end - p));
}

// A byte of a literal string: the delimiters and the escape are escaped, and a carriage
// return, which readers would take for a line end.
inline void literalByte(std::string &out, char c)
{
    // Glyph codes pass through here as raw bytes: glyph 40 has the low byte "(", which would
    // unbalance the string without its backslash.
    switch (c) {
    case '(': case ')': case '\\': out += '\\'; out += c; break;
    case '\r': out += "\\r"; break;
    default: out += c;
    }
}

template <typename Buffer>
void hex4(Buffer &out, unsigned v)
{
    static const char digits[] = "0123456789ABCDEF";
    const char h[4] = {digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15]};
    out.append(h, 4);
}

// A text string (outline titles, document information): UTF-16 with a byte order mark.
QByteArray textString(const QString &text)
{
    // Written as hexadecimal, so that no character needs escaping: "A" becomes <FEFF0041>. A
    // character outside the basic plane goes out as its two surrogates.
    QByteArray out = "<FEFF";
    for (const QChar c : text)
        hex4(out, c.unicode());
    out += '>';
    return out;
}

// Font tables are big-endian. A read past the end gives 0, so a missing or short table reads as
// zeros.
quint16 u16(const QByteArray &t, int at) { return at + 2 <= t.size() ? qFromBigEndian<quint16>(t.constData() + at) : 0; }
qint16 s16(const QByteArray &t, int at) { return qint16(u16(t, at)); }
quint32 u32(const QByteArray &t, int at) { return at + 4 <= t.size() ? qFromBigEndian<quint32>(t.constData() + at) : 0; }

// These two check no bounds: the array must already reach past the bytes to be set.
void put16(QByteArray &t, int at, quint16 v) { qToBigEndian<quint16>(v, t.data() + at); }
void put32(QByteArray &t, int at, quint32 v) { qToBigEndian<quint32>(v, t.data() + at); }

} // namespace

// One TrueType face as a CID-keyed font (glyph indexes are the codes): the glyphs used
// are embedded, every other glyph is left empty, so the file stays small.
class PdfFont {
public:
    PdfFont(const QRawFont &face, int object, int index) : m_face(face), m_object(object), m_index(index)
    {
        m_head = face.fontTable("head");
        m_hhea = face.fontTable("hhea");
        m_hmtx = face.fontTable("hmtx");
        m_maxp = face.fontTable("maxp");
        // The lower limit keeps the divisions by it away from zero when the table is missing.
        m_unitsPerEm = std::max<int>(16, u16(m_head, 18));
        m_glyphCount = u16(m_maxp, 4);
        m_metricCount = std::max<int>(1, u16(m_hhea, 34));
        // At least one entry, because advance() falls back on the last one for a glyph beyond the
        // table.
        for (int g = 0; g < std::max(1, m_glyphCount); ++g) {
            // Glyphs past the last full metric share its width. An advance of 1229 in a face of
            // 2048 units per em becomes 600 thousandths.
            const int metric = std::min(g, m_metricCount - 1);
            m_advances.push_back(std::round(u16(m_hmtx, metric * 4) * 1000.0 / m_unitsPerEm));
        }
        // A tag of six letters that tells embedded subsets apart: index 12 is padded to "AAAA12",
        // and its digits turn into letters, giving "AAAABC+".
        m_name = QByteArray::number(index).rightJustified(6, 'A');
        for (char &c : m_name)
            if (c >= '0' && c <= '9')
                c = char('A' + (c - '0'));
        m_name += '+';
        // Spaces and most punctuation are left out, because they would end or break a PDF name.
        for (const QChar c : face.familyName() + QLatin1Char('-') + face.styleName())
            if (c.isLetterOrNumber() || c == QLatin1Char('-'))
                m_name += char(c.toLatin1());
    }

    int object() const { return m_object; }
    QByteArray resourceName() const { return "F" + QByteArray::number(m_index); }

    // Width of a glyph in thousandths of the font size, as written in the font's widths.
    double advance(quint32 glyph) const
    {
        return glyph < m_advances.size() ? m_advances[glyph] : m_advances.back();
    }

    void use(quint32 glyph, QChar c)
    {
        if (glyph >= m_used.size())
            m_used.resize(glyph + 1, false);
        // The first character met for a glyph is the one kept for text extraction; later ones that
        // share the glyph do not replace it.
        if (!m_used[glyph]) {
            m_used[glyph] = true;
            m_text.emplace_back(glyph, c);
        }
    }

    // Writes the font's objects through `writer` (object number, dictionary, stream or none).
    template <typename Write, typename Stream, typename NewObject>
    void write(Write writeObject, Stream writeStream, NewObject newObject) const
    {
        // Numbered before anything is written, since the dictionaries point forward to objects
        // that follow. The font's own number was given at construction, and the pages already
        // refer to it.
        const int descendant = newObject(), descriptor = newObject(), file = newObject(), toUnicode = newObject();
        writeObject(m_object, "<< /Type /Font /Subtype /Type0 /BaseFont /" + m_name
                                  + " /Encoding /Identity-H /DescendantFonts [" + QByteArray::number(descendant)
                                  + " 0 R] /ToUnicode " + QByteArray::number(toUnicode) + " 0 R >>");
        QByteArray widths = "[";
        // Widths are listed for the glyphs in use, as in "36 [600 ] "; /DW 0 stands for the rest,
        // which the pages do not show.
        for (quint32 g = 0; g < m_used.size(); ++g) {
            if (!m_used[g])
                continue;
            widths += QByteArray::number(g) + " [";
            number(widths, advance(g), 0);
            widths += "] ";
        }
        widths += "]";
        // The identity mapping makes a code in the page the glyph index itself, which is why
        // subset() must not renumber glyphs.
        writeObject(descendant, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + m_name
                                    + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                                      " /FontDescriptor " + QByteArray::number(descriptor) + " 0 R /DW 0 /W " + widths
                                    + " /CIDToGIDMap /Identity >>");
        // Metrics unrounded: readers place text boxes by them.
        const auto scaled = [this](int v) {
            QByteArray out;
            number(out, v * 1000.0 / m_unitsPerEm, 6);
            // Removes the space that number() puts after a value.
            out.chop(1);
            return out;
        };
        const QByteArray post = m_face.fontTable("post");
        // Stored as 16.16 fixed point with a sign: 0xFFF40000 is -786432, and divided by 65536
        // that is -12 degrees.
        const double italicAngle = qint32(u32(post, 4)) / 65536.0;
        const QByteArray ascent = scaled(s16(m_hhea, 4));
        writeObject(descriptor, "<< /Type /FontDescriptor /FontName /" + m_name + " /Flags 4 /FontBBox ["
                                    + scaled(s16(m_head, 36)) + ' ' + scaled(s16(m_head, 38)) + ' '
                                    + scaled(s16(m_head, 40)) + ' ' + scaled(s16(m_head, 42)) + "] /ItalicAngle "
                                    + QByteArray::number(italicAngle) + " /Ascent " + ascent + " /Descent "
                                    + scaled(s16(m_hhea, 6)) + " /CapHeight " + ascent
                                    + " /StemV 80 /FontFile2 " + QByteArray::number(file) + " 0 R >>");
        // /Length1 is the size of the program before packing, so it is taken here and not from the
        // stored stream.
        const QByteArray program = subset();
        writeStream(file, "/Length1 " + QByteArray::number(program.size()), program);
        writeStream(toUnicode, QByteArray(), toUnicodeMap());
    }

private:
    // The face's TrueType program with only the used glyphs (and their components) kept;
    // glyph indexes do not change.
    QByteArray subset() const
    {
        const QByteArray loca = m_face.fontTable("loca");
        const QByteArray glyf = m_face.fontTable("glyf");
        // The short format stores offsets halved: a stored 50 means byte 100.
        const bool longOffsets = s16(m_head, 50) == 1;
        const auto offset = [&](quint32 g) -> quint32 {
            return longOffsets ? u32(loca, int(g) * 4) : quint32(u16(loca, int(g) * 2)) * 2;
        };
        std::set<quint32> keep;
        // Glyph 0, shown for missing characters, is kept even when no page used it.
        std::vector<quint32> pending{0};
        for (quint32 g = 0; g < m_used.size(); ++g)
            if (m_used[g])
                pending.push_back(g);
        while (!pending.empty()) {
            const quint32 g = pending.back();
            pending.pop_back();
            // A glyph already kept is not visited again, which also ends the loop for composites
            // that refer to each other.
            if (g >= quint32(m_glyphCount) || !keep.insert(g).second)
                continue;
            const quint32 begin = offset(g), end = offset(g + 1);
            // Equal offsets mean a glyph without outline, such as a space. A contour count of zero
            // or more marks a simple glyph; composites have a negative one.
            if (end <= begin || s16(glyf, int(begin)) >= 0)
                continue;
            // A composite glyph: keep its components.
            int at = int(begin) + 10;
            // Walks the component records that follow the ten bytes of the glyph header.
            for (;;) {
                const quint16 flags = u16(glyf, at);
                const quint16 component = u16(glyf, at + 2);
                if (!keep.count(component))
                    pending.push_back(component);
                // Flags and index take 4 bytes, the arguments 4 as words or 2 as bytes, then comes
                // an optional transform of 2, 4 or 8 bytes. Flags 0x23 make a record of 8 bytes
                // with another one after it.
                at += 4 + ((flags & 1) ? 4 : 2);
                if (flags & 8)
                    at += 2;
                else if (flags & 0x40)
                    at += 4;
                else if (flags & 0x80)
                    at += 8;
                // The second test stops a damaged glyph, whose last record is not marked, from
                // running on beyond its end.
                if (!(flags & 0x20) || at >= int(end))
                    break;
            }
        }
        QByteArray newGlyf, newLoca;
        newLoca.reserve((m_glyphCount + 1) * 4);
        // A dropped glyph still gets an offset, equal to the next one, and so reads as empty. With
        // glyphs 0 (20 bytes) and 3 (40 bytes) kept out of four, the offsets are 0, 20, 20, 20,
        // 60.
        for (quint32 g = 0; g < quint32(m_glyphCount); ++g) {
            QByteArray entry(4, Qt::Uninitialized);
            put32(entry, 0, quint32(newGlyf.size()));
            newLoca += entry;
            if (keep.count(g)) {
                const quint32 begin = offset(g), end = offset(g + 1);
                if (end > begin && end <= quint32(glyf.size()))
                    newGlyf += glyf.mid(begin, end - begin);
                while (newGlyf.size() % 4)
                    newGlyf += '\0';
            }
        }
        // One offset more than there are glyphs: it marks where the last glyph ends.
        QByteArray last(4, Qt::Uninitialized);
        put32(last, 0, quint32(newGlyf.size()));
        newLoca += last;
        // A copy is changed, and m_head stays as the face gave it. The new offsets are 32 bits
        // wide whatever the face used, so the format field has to say so.
        QByteArray head = m_head;
        if (head.size() >= 54) {
            put32(head, 8, 0);       // checkSumAdjustment
            put16(head, 50, 1);      // long offsets
        }
        // Listed in ascending order of tag, as the font's table directory requires; a new table
        // must go in its place.
        std::vector<std::pair<QByteArray, QByteArray>> tables = {
            {"cvt ", m_face.fontTable("cvt ")}, {"fpgm", m_face.fontTable("fpgm")}, {"glyf", newGlyf},
            {"head", head}, {"hhea", m_hhea}, {"hmtx", m_hmtx}, {"loca", newLoca}, {"maxp", m_maxp},
            {"prep", m_face.fontTable("prep")}};
        // Tables the face does not have are left out of the directory.
        tables.erase(std::remove_if(tables.begin(), tables.end(), [](const auto &t) { return t.second.isEmpty(); }),
                     tables.end());
        const int count = int(tables.size());
        // The largest power of two within the count, for the header's search fields: 9 tables give
        // 8 and 3, hence 128, 3 and 144 - 128 = 16.
        int power = 1, log = 0;
        while (power * 2 <= count) {
            power *= 2;
            ++log;
        }
        QByteArray out(12 + 16 * count, '\0');
        put32(out, 0, 0x00010000);
        put16(out, 4, quint16(count));
        put16(out, 6, quint16(power * 16));
        put16(out, 8, quint16(log));
        put16(out, 10, quint16(count * 16 - power * 16));
        for (int i = 0; i < count; ++i) {
            QByteArray data = tables[i].second;
            // The directory records the length without padding, while the checksum below runs over
            // the padded data in 32-bit words.
            const quint32 length = quint32(data.size());
            while (data.size() % 4)
                data += '\0';
            quint32 sum = 0;
            for (int at = 0; at < data.size(); at += 4)
                sum += u32(data, at);
            // The directory entry is filled before the data is appended, so out.size() is still
            // the table's offset.
            const int entry = 12 + 16 * i;
            out.replace(entry, 4, tables[i].first);
            put32(out, entry + 4, sum);
            put32(out, entry + 8, quint32(out.size()));
            put32(out, entry + 12, length);
            out += data;
        }
        return out;
    }

    QByteArray toUnicodeMap() const
    {
        QByteArray out = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                         "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
                         "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
        // A bfchar block may hold at most 100 entries: 250 glyphs go out as 100, 100 and 50.
        for (size_t i = 0; i < m_text.size(); i += 100) {
            const size_t n = std::min<size_t>(100, m_text.size() - i);
            out += QByteArray::number(qulonglong(n)) + " beginbfchar\n";
            for (size_t j = i; j < i + n; ++j) {
                out += '<';
                hex4(out, m_text[j].first);
                out += "> <";
                hex4(out, m_text[j].second.unicode());
                out += ">\n";
            }
            out += "endbfchar\n";
        }
        out += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
        return out;
    }

    QRawFont m_face;
    int m_object, m_index;
    QByteArray m_name;
    QByteArray m_head, m_hhea, m_hmtx, m_maxp;
    int m_unitsPerEm = 1000, m_glyphCount = 0, m_metricCount = 1;
    std::vector<double> m_advances;   // thousandths of the size, by glyph
    std::vector<bool> m_used;
    std::vector<std::pair<quint32, QChar>> m_text;   // glyph and its character, in order of first use
};

namespace {

// The graphics state a content stream has set, so that unchanged settings are not repeated.
struct ContentState {
    QRgb fill = 0x01000000, stroke = 0x01000000;   // impossible colours: unset
    double lineWidth = -1;
    int cap = -1, join = -1;
    // A content stream starts with solid lines, so a solid pen has nothing to write until a dashed
    // one was used.
    Qt::PenStyle dash = Qt::SolidLine;
    const PdfFont *font = nullptr;
    double fontSize = 0;
};

void colour(std::string &out, const QColor &c, bool stroke, ContentState &state)
{
    // rgb() gives full alpha, so a real colour cannot equal the unset value; transparency is not
    // carried over.
    const QRgb rgb = c.rgb();
    QRgb &current = stroke ? state.stroke : state.fill;
    if (current == rgb)
        return;
    current = rgb;
    // Channels run from 0 to 1: 128 is written as 0.502.
    number(out, qRed(rgb) / 255.0, 3);
    number(out, qGreen(rgb) / 255.0, 3);
    number(out, qBlue(rgb) / 255.0, 3);
    out += stroke ? "RG\n" : "rg\n";
}

void pen(std::string &out, double width, const QColor &c, Qt::PenStyle style, int cap, int join, ContentState &state)
{
    colour(out, c, true, state);
    if (width != state.lineWidth) {
        state.lineWidth = width;
        number(out, width);
        out += "w\n";
    }
    if (cap != state.cap) {
        state.cap = cap;
        out += char('0' + cap);
        out += " J\n";
    }
    if (join != state.join) {
        state.join = join;
        out += char('0' + join);
        out += " j\n";
    }
    if (style != state.dash) {
        state.dash = style;
        // Qt's patterns, in pen widths.
        std::vector<double> pattern;
        switch (style) {
        case Qt::DashLine: pattern = {4, 2}; break;
        case Qt::DotLine: pattern = {1, 2}; break;
        case Qt::DashDotLine: pattern = {4, 2, 1, 2}; break;
        case Qt::DashDotDotLine: pattern = {4, 2, 1, 2, 1, 2}; break;
        // A solid line keeps the pattern empty, and "[] 0 d" turns the dashes off again.
        default: break;
        }
        const double unit = width > 0 ? width : 1;
        out += '[';
        for (double d : pattern)
            number(out, d * unit);
        out += "] 0 d\n";
    }
}

void rectangle(std::string &out, const QRectF &r)
{
    number(out, r.x());
    number(out, r.y());
    number(out, r.width());
    number(out, r.height());
    out += "re\n";
}

// Quarter arcs as cubic curves.
constexpr double kKappa = 0.5522847498;

void roundedRectangle(std::string &out, const QRectF &r, double radius)
{
    // Limited to half of each side, so that opposite corners do not overlap: radius 15 in a box of
    // 100 x 20 gives 15 across and 10 down.
    const double rx = std::min(radius, r.width() / 2), ry = std::min(radius, r.height() / 2);
    const double kx = rx * kKappa, ky = ry * kKappa;
    const double l = r.left(), t = r.top(), R = r.right(), b = r.bottom();
    const auto point = [&](double x, double y) { number(out, x); number(out, y); };
    // Goes round from the top edge by way of the right side; the curves stop kx and ky short of
    // touching the corner, which bends them into quarter arcs.
    point(l + rx, t); out += "m\n";
    point(R - rx, t); out += "l\n";
    point(R - rx + kx, t); point(R, t + ry - ky); point(R, t + ry); out += "c\n";
    point(R, b - ry); out += "l\n";
    point(R, b - ry + ky); point(R - rx + kx, b); point(R - rx, b); out += "c\n";
    point(l + rx, b); out += "l\n";
    point(l + rx - kx, b); point(l, b - ry + ky); point(l, b - ry); out += "c\n";
    point(l, t + ry); out += "l\n";
    point(l, t + ry - ky); point(l + rx - kx, t); point(l + rx, t); out += "c\nh\n";
}

void ellipse(std::string &out, const QRectF &r)
{
    const double cx = r.center().x(), cy = r.center().y(), rx = r.width() / 2, ry = r.height() / 2;
    const double kx = rx * kKappa, ky = ry * kKappa;
    const auto point = [&](double x, double y) { number(out, x); number(out, y); };
    // Four quarter arcs, starting and ending at the rightmost point.
    point(cx + rx, cy); out += "m\n";
    point(cx + rx, cy + ky); point(cx + kx, cy + ry); point(cx, cy + ry); out += "c\n";
    point(cx - kx, cy + ry); point(cx - rx, cy + ky); point(cx - rx, cy); out += "c\n";
    point(cx - rx, cy - ky); point(cx - kx, cy - ry); point(cx, cy - ry); out += "c\n";
    point(cx + kx, cy - ry); point(cx + rx, cy - ky); point(cx + rx, cy); out += "c\nh\n";
}

} // namespace

// One compressor for every stream of a document: setting one up costs more than
// packing a page. libdeflate packs a whole buffer at once, faster than zlib's streams at
// their fastest level and a little smaller; readers see the same zlib streams.
class Deflater {
public:
    Deflater() : m_compressor(libdeflate_alloc_compressor(1)) {}   // page content packs well even so
    ~Deflater()
    {
        if (m_compressor)
            libdeflate_free_compressor(m_compressor);
    }
    // Empty when compression failed.
    const QByteArray &pack(QByteArrayView data)
    {
        // The result lives in this one buffer and is overwritten by the next pack(), so a caller
        // must copy it first. Shrinking to 0 keeps the storage.
        m_out.resize(0);
        if (!m_compressor)
            return m_out;
        m_out.resize(qsizetype(libdeflate_zlib_compress_bound(m_compressor, size_t(data.size()))));
        const size_t packed = libdeflate_zlib_compress(m_compressor, data.constData(), size_t(data.size()),
                                                       m_out.data(), size_t(m_out.size()));
        m_out.resize(qsizetype(packed));   // 0: it did not fit, which the bound rules out
        return m_out;
    }

private:
    libdeflate_compressor *m_compressor;
    QByteArray m_out;
};

namespace {

// A stream object as the file holds it: "N 0 obj", the dictionary with the length (and the
// filter when packed), the data, "endobj". The same bytes whichever thread makes them.
void streamObject(QByteArray &out, int id, const QByteArray &dictionary, QByteArrayView data, bool compress,
                  Deflater &deflater)
{
    out += QByteArray::number(id) + " 0 obj\n";
    // The view points into the compressor's buffer and is copied below, before anything else is
    // packed. If packing gave nothing, the plain data is stored without a filter, which is still a
    // valid stream.
    const QByteArrayView packed = compress ? QByteArrayView(deflater.pack(data)) : QByteArrayView();
    const bool deflated = compress && !packed.isEmpty();
    const QByteArrayView body = deflated ? packed : data;
    out += "<< " + dictionary + (dictionary.isEmpty() ? "" : " ") + "/Length " + QByteArray::number(body.size())
           + (deflated ? " /Filter /FlateDecode" : "") + " >>\nstream\n";
    out += body;
    out += "\nendstream\nendobj\n";
}

} // namespace

// Threads that pack the pages' content streams while the next pages are laid out. A page's
// stream is handed over as a job; the writer takes the finished jobs back in page order.
struct PdfWriter::EncodingJob {
    int id = 0;
    std::string content;
    QByteArray object;   // the stream object, once packed
    // Set together with `object` under the lock of Encoders; the writer may take the object once
    // it has seen this true.
    bool done = false;
};

class PdfWriter::Encoders {
public:
    using Job = EncodingJob;

    explicit Encoders(int threads)
    {
        for (int i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~Encoders()
    {
        {
            // Setting the flag under the lock means a thread about to sleep cannot miss it. Jobs
            // still queued are abandoned, as happens when a document is dropped halfway.
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    int threads() const { return int(m_threads.size()); }

    void submit(const std::shared_ptr<Job> &job)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(job);
        }
        // One job needs one thread, so a single wake-up is enough.
        m_wake.notify_one();
    }
    bool done(const Job &job)
    {
        std::lock_guard lock(m_mutex);
        return job.done;
    }
    void wait(const Job &job)
    {
        std::unique_lock lock(m_mutex);
        // Any finished job wakes the writer, which sleeps on until the one it asked for is done.
        m_finished.wait(lock, [&] { return job.done; });
    }

private:
    void work()
    {
        Deflater deflater;   // one compressor per thread
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(m_mutex);
                // The lock is held just long enough to take a job; the packing below runs without
                // it, so threads work side by side. Stop is tested before the queue.
                m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_stop)
                    return;
                job = std::move(m_queue.front());
                m_queue.pop_front();
            }
            QByteArray object;
            object.reserve(qsizetype(job->content.size() / 2 + 128));
            // Read without the lock: the writer leaves the content alone from submit() until the
            // job is done.
            streamObject(object, job->id, QByteArray(), QByteArrayView(job->content.data(), qsizetype(job->content.size())),
                         true, deflater);
            {
                std::lock_guard lock(m_mutex);
                job->object = std::move(object);
                job->done = true;
            }
            m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    std::deque<std::shared_ptr<Job>> m_queue;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

PdfWriter::PdfWriter(QIODevice *device) : m_device(device), m_deflater(std::make_unique<Deflater>())
{
    m_buffer.reserve(1 << 17);
    // The bytes above 127 in the second line tell transfer programs that the file is binary.
    write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Numbered first because pages refer to the tree and the resources long before finish() writes
    // them.
    m_catalog = newObject();
    m_pageTree = newObject();
    m_resources = newObject();
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::setEncodingThreads(int threads)
{
    // The core count may be reported as 0 when unknown, and then counts as 1.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min(threads, cores);
    // Joins the threads in use, so it belongs before the first page: jobs in m_held depend on the
    // encoders they were given to.
    m_encoders.reset();
    if (threads > 0)
        m_encoders = std::make_unique<Encoders>(threads);
}

int PdfWriter::encodingThreads() const
{
    return m_encoders ? m_encoders->threads() : 0;
}

int PdfWriter::newObject()
{
    // Numbers start at 1, the position in m_offsets plus one, which leaves 0 free to mean "none".
    // The -1 stays until the object is begun.
    m_offsets.push_back(-1);
    return int(m_offsets.size());
}

void PdfWriter::write(QByteArrayView bytes)
{
    if (m_held.empty())
        m_buffer += bytes;
    else
        m_held.back().after += bytes;   // waits behind a page's stream being packed
}

void PdfWriter::takeFinishedPages(bool all)
{
    // Pages waiting beyond this many stop the layout until the oldest is packed: memory
    // stays bounded whatever the threads' pace.
    const size_t bound = size_t(2 * encodingThreads() + 2);
    while (!m_held.empty()) {
        Held &held = m_held.front();
        // Looks at the oldest page alone: a later one that is finished still waits its turn, which
        // keeps the file in page order.
        if (!m_encoders->done(*held.job)) {
            if (!all && m_held.size() <= bound)
                return;
            m_encoders->wait(*held.job);
        }
        // The length of all that goes before is known at last, so the stream gets its real offset.
        m_offsets[held.job->id - 1] = m_written + m_buffer.size();
        m_buffer += held.job->object;
        // What waited behind the stream had offsets counted from its own start: with a base of
        // 5000, an object at 120 lies at 5120.
        const qint64 base = m_written + m_buffer.size();
        for (const auto &[id, at] : held.offsets)
            m_offsets[id - 1] = base + at;
        m_buffer += held.after;
        if (m_content.capacity() < held.job->content.capacity())
            m_content.swap(held.job->content);   // its storage serves the next page
        m_held.pop_front();
    }
}

bool PdfWriter::flush()
{
    // After a failed write nothing more is sent, and later calls report the failure again.
    if (m_buffer.isEmpty() || m_failed)
        return !m_failed;
    if (m_device->write(m_buffer) != m_buffer.size())
        m_failed = true;
    // Bytes already handed to the device; added to the buffer's size, they give the file position
    // of the next byte.
    m_written += m_buffer.size();
    m_buffer.resize(0);   // keeps its capacity
    return !m_failed;
}

void PdfWriter::beginObject(int id)
{
    // Behind a page still being packed the file position is unknown, so a position relative to the
    // waiting bytes is noted for takeFinishedPages().
    if (m_held.empty())
        m_offsets[id - 1] = m_written + m_buffer.size();
    else
        m_held.back().offsets.push_back({id, m_held.back().after.size()});
    write(QByteArray::number(id) + " 0 obj\n");
}

void PdfWriter::writeStream(int id, const QByteArray &dictionary, QByteArrayView data, bool compress)
{
    QByteArray &out = m_held.empty() ? m_buffer : m_held.back().after;
    // The offset has to be noted before the object is appended, as `out` grows below.
    if (m_held.empty())
        m_offsets[id - 1] = m_written + m_buffer.size();
    else
        m_held.back().offsets.push_back({id, out.size()});
    streamObject(out, id, dictionary, data, compress, *m_deflater);
}

PdfFont &PdfWriter::font(const QRawFont &face)
{
    // Runs of one face share its engine: a comparison of pointers finds it.
    for (const auto &[known, f] : m_recentFaces)
        if (known == face)
            return *f;
    // A face not met as this QRawFont may be embedded already, for instance at another size. The
    // size is not in the key, so both share one font object.
    const QString key = face.familyName() + QLatin1Char('\n') + face.styleName() + QLatin1Char('\n')
                        + QString::number(face.weight()) + QLatin1Char('\n') + QString::number(int(face.style()));
    PdfFont *f = m_fontsByKey.value(key);
    if (!f) {
        m_fonts.push_back(std::make_unique<PdfFont>(face, newObject(), int(m_fonts.size()) + 1));
        // The fonts are held by pointer, so those kept in the lookups stay valid while m_fonts
        // grows.
        f = m_fonts.back().get();
        m_fontsByKey.insert(key, f);
    }
    m_recentFaces.emplace_back(face, f);
    return *f;
}

int PdfWriter::image(const ImageItem &item, QByteArray *name)
{
    const qint64 key = item.image.cacheKey();
    // Another part of the same picture counts as another image. The name comes from the position
    // here, and finish() numbers the resources the same way.
    for (size_t i = 0; i < m_images.size(); ++i) {
        if (m_images[i].key == key && m_images[i].source == item.source) {
            *name = "I" + QByteArray::number(qulonglong(i + 1));
            return m_images[i].object;
        }
    }
    QImage picture = item.image;
    // Widened to whole pixels, then cut to the picture's bounds.
    const QRect part = item.source.toAlignedRect().intersected(picture.rect());
    if (part != picture.rect())
        picture = picture.copy(part);
    const bool alpha = picture.hasAlphaChannel();
    // Both formats hold one QRgb per pixel, which the cast below relies on, and the colours are
    // not multiplied by alpha.
    picture = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QByteArray rgb, mask;
    rgb.reserve(qsizetype(picture.width()) * picture.height() * 3);
    for (int y = 0; y < picture.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            rgb += char(qRed(line[x]));
            rgb += char(qGreen(line[x]));
            rgb += char(qBlue(line[x]));
            if (alpha)
                mask += char(qAlpha(line[x]));
        }
    }
    const QByteArray size = "/Width " + QByteArray::number(picture.width()) + " /Height "
                            + QByteArray::number(picture.height()) + " /BitsPerComponent 8";
    int maskObject = 0;
    // Transparency goes into a grey image of its own, which the picture's dictionary names as its
    // soft mask.
    if (alpha) {
        maskObject = newObject();
        writeStream(maskObject, "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceGray", mask, true);
    }
    const int object = newObject();
    writeStream(object, "/Type /XObject /Subtype /Image " + size + " /ColorSpace /DeviceRGB /Interpolate true"
                            + (alpha ? " /SMask " + QByteArray::number(maskObject) + " 0 R" : QByteArray()),
                rgb, true);
    m_images.push_back(StoredImage{key, item.source, object});
    *name = "I" + QByteArray::number(qulonglong(m_images.size()));
    return object;
}

namespace {

// The texts of adjustments between glyphs, in hundredths of a thousandth of the em, as
// number() writes them: nearly all are within a few thousandths.
class AdjustmentTexts {
public:
    static constexpr int kLimit = 2000;
    AdjustmentTexts()
    {
        // Value k sits at k + kLimit: -150 is at 1850 and holds "-1.5 ".
        for (int k = -kLimit; k <= kLimit; ++k) {
            std::string text;
            number(text, k / 100.0, 2);
            m_texts[k + kLimit] = std::move(text);
        }
    }
    // Appends hundredths `k` (then a space).
    void append(std::string &out, double k) const
    {
        // `k` must be a whole number, as the caller's rounding makes it, because it becomes an
        // index.
        if (k >= -kLimit && k <= kLimit)
            out += m_texts[int(k) + kLimit];
        else
            number(out, k / 100, 2);
    }

private:
    std::string m_texts[2 * kLimit + 1];
};

} // namespace

void PdfWriter::encodeGlyphs(std::string &out, const metrics::PlacedGlyphs &run, PdfFont &f, double size)
{
    // Built on first use and shared by later calls, so its 4001 texts are made once.
    static const AdjustmentTexts adjustments;
    out += "[(";
    // The run must not be empty; addPage() skips such runs.
    double pen = run.x[0];   // from the line's start: a line is written alike wherever it stands
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        // Each glyph where Qt's shaper puts it (to a hundred-thousandth of the em), the
        // widths being whole thousandths.
        const double target = run.x[i];
        // `pen` is where a reader stands after the widths so far. At size 10, with the pen at 6.00
        // and the target at 5.98, this gives 200 hundredths: "2" is written and moves back by
        // 0.02.
        const double hundredths = std::round((pen - target) * 100000 / size);
        if (hundredths != 0) {
            const double adjust = hundredths / 100;
            out += ')';
            adjustments.append(out, hundredths);
            out += '(';
            // Follows the rounded adjustment and not the target, so rounding errors are made good
            // at the next glyph instead of adding up.
            pen -= adjust * size / 1000;
        }
        const quint32 g = run.glyphs[i];
        // Two bytes per glyph, the high one first, as Identity-H reads them.
        literalByte(out, char(g >> 8));
        literalByte(out, char(g & 0xFF));
        // Character i is taken for glyph i; a glyph beyond the text is recorded as U+FFFD, the
        // replacement character.
        f.use(g, i < size_t(run.text.size()) ? run.text.at(i) : QChar(0xFFFD));
        pen += f.advance(g) * size / 1000;
    }
    out += ")]TJ\n";
}

bool PdfWriter::addPage(const Page &page)
{
    // Whole points, as the sheet sizes are known (A4 is 595 x 842).
    const double height = std::round(page.size.height() * kPointsPerUnit);
    std::string &content = m_content;   // its capacity is kept from page to page
    content.clear();
    // Scales layout units to points and turns the y axis downwards from the top of the sheet: on a
    // height of 842, y = 1000 lands at 842 - 28.35 = 813.65.
    content += "0.0283465 0 0 -0.0283465 0 ";
    number(content, height, 4);
    content += "cm\n";
    // New for each page, because a content stream starts from the default graphics state.
    ContentState state;
    // A text object stays open across consecutive runs; anything else closes it first.
    bool inText = false;
    const auto endText = [&] {
        if (inText)
            content += "ET\n";
        inText = false;
    };
    for (const Primitive &item : page.items) {
        const auto *t = std::get_if<TextRun>(&item);
        // A background is a filled path, which is not allowed inside a text object.
        if (!t || t->background.isValid())
            endText();
        if (t) {
            // Painted before the empty-text test, so a run without text still shows its
            // background.
            if (t->background.isValid()) {
                colour(content, t->background, false, state);
                rectangle(content, t->rect);
                content += "f\n";
            }
            if (t->text.isEmpty())
                continue;
            metrics::FontFace &face = t->face ? *t->face : metrics::fontFace(t->font);
            const double size = face.size();
            const double baseline = t->rect.top() + face.ascent();
            colour(content, t->color, false, state);
            const auto setFont = [&](PdfFont &f) {
                // The font outlasts the end of a text object, so it is written again only after a
                // change.
                if (state.font != &f || state.fontSize != size) {
                    state.font = &f;
                    state.fontSize = size;
                    content += '/';
                    content += f.resourceName().constData();
                    content += ' ';
                    number(content, size, 3);
                    content += "Tf\n";
                }
            };
            const auto position = [&](double start) {
                if (!inText)
                    content += "BT ";
                inText = true;
                // The -1 sets the glyphs upright again, since the page's matrix has flipped the y
                // axis.
                content += "1 0 0 -1 ";   // absolute, so that runs of one row share one baseline exactly
                number(content, start);
                number(content, baseline);
                content += "Tm";
            };
            // Trailing spaces are not counted: in a box from 100 to 300, an ink width of 50 starts
            // at 250 when right-aligned and at 175 when centred.
            const auto left = [&](double inkWidth) {
                if (t->alignment & Qt::AlignRight)
                    return t->rect.right() - inkWidth;
                if (t->alignment & Qt::AlignHCenter)
                    return t->rect.left() + (t->rect.width() - inkWidth) / 2;
                return t->rect.left();
            };
            // A line of one face met before (a heading, a date, a price) is written as it
            // was then, but for its place.
            const auto known = m_encodedLines.constFind(EncodedKey(&face, t->text));
            // Its glyphs were marked as used when the entry was made, so skipping encodeGlyphs()
            // leaves none out of the font. The colour is not part of the entry; it was written
            // above.
            if (known != m_encodedLines.constEnd()) {
                setFont(*known->font);
                position(left(known->inkWidth) + known->offset);
                content += known->glyphs;
                continue;
            }
            metrics::ShapedLine &line = m_line;   // its storage is kept from line to line
            face.shape(t->text, line);
            const double x = left(line.widthWithoutTrailingSpaces);
            for (const metrics::PlacedGlyphs &run : line.runs) {
                if (run.glyphs.empty())
                    continue;
                PdfFont &f = font(run.face);
                setFont(f);
                // Runs of one line may use different faces, so each is placed from the line's
                // start by its own first position.
                position(x + run.x[0]);
                std::string &glyphs = m_glyphs;
                glyphs.clear();
                encodeGlyphs(glyphs, run, f, size);
                content += glyphs;
                // An entry holds one font and one glyph text, so a line that mixes faces is not
                // kept.
                if (line.runs.size() == 1) {
                    // Emptied whole when full, which bounds the memory without tracking what was
                    // used last.
                    if (m_encodedLines.size() >= kEncodedLinesKept)
                        m_encodedLines.clear();
                    m_encodedLines.insert(EncodedKey(&face, t->text),
                                          EncodedLine{&f, run.x[0], line.widthWithoutTrailingSpaces, glyphs});
                }
            }
        } else if (const auto *l = std::get_if<LineItem>(&item)) {
            if (l->style == Qt::NoPen)
                continue;
            // Cap 0 ends a line exactly at its points; the outlines of shapes below use cap 2,
            // which projects by half the width.
            pen(content, l->width, l->color, l->style, 0, 0, state);
            number(content, l->line.x1());
            number(content, l->line.y1());
            content += "m ";
            number(content, l->line.x2());
            number(content, l->line.y2());
            content += "l S\n";
        } else if (const auto *s = std::get_if<ShapeItem>(&item)) {
            const bool stroke = s->penWidth > 0 && s->penStyle != Qt::NoPen;
            const bool fill = s->fill.isValid();
            if (!stroke && !fill)
                continue;
            if (stroke)
                pen(content, s->penWidth, s->penColor, s->penStyle, 2, 0, state);
            if (fill)
                colour(content, s->fill, false, state);
            switch (s->type) {
            case ShapeItem::Type::Rectangle: rectangle(content, s->rect); break;
            case ShapeItem::Type::RoundedRectangle: roundedRectangle(content, s->rect, s->radius); break;
            case ShapeItem::Type::Ellipse: ellipse(content, s->rect); break;
            }
            // "B" fills and strokes the same path in one go, so the path is written once.
            content += stroke && fill ? "B\n" : stroke ? "S\n" : "f\n";
        } else if (const auto *i = std::get_if<ImageItem>(&item)) {
            if (i->image.isNull() || i->rect.isEmpty())
                continue;
            QByteArray name;
            image(*i, &name);
            // q and Q confine the matrix to the picture, and nothing tracked in `state` changes
            // between them. The negative height undoes the page's flip: 200 x 100 at (50, 80)
            // writes "200 0 0 -100 50 180 cm".
            content += "q ";
            number(content, i->rect.width());
            content += "0 0 ";
            number(content, -i->rect.height());
            number(content, i->rect.left());
            number(content, i->rect.bottom());
            content += "cm /";
            content += name.constData();
            content += " Do Q\n";
        }
    }
    endText();
    const int contents = newObject();
    if (m_encoders) {
        // Packed on a thread; what is written after it waits in order behind it.
        auto job = std::make_shared<EncodingJob>();
        job->id = contents;
        // Hands the text to the job without copying; takeFinishedPages() later brings storage back
        // for m_content.
        job->content.swap(content);
        m_encoders->submit(job);
        m_held.push_back(Held{std::move(job), {}, {}});
    } else {
        writeStream(contents, QByteArray(), QByteArrayView(content.data(), qsizetype(content.size())), true);
    }
    const int object = newObject();
    beginObject(object);
    QByteArray dictionary = "<< /Type /Page /Parent " + QByteArray::number(m_pageTree) + " 0 R /MediaBox [0 0 ";
    number(dictionary, std::round(page.size.width() * kPointsPerUnit), 0);
    number(dictionary, height, 0);
    dictionary += "] /Resources " + QByteArray::number(m_resources) + " 0 R /Contents " + QByteArray::number(contents)
                  + " 0 R >>\nendobj\n";
    write(dictionary);
    // Has to come before collectOutline(), which takes the last entry as the current page.
    m_pages.push_back(object);
    m_pageSizes.push_back(page.size);
    collectOutline(page);
    if (m_encoders)
        takeFinishedPages(false);
    // Sends on what is in its final order by now; pages still being packed stay in m_held.
    return flush();
}

void PdfWriter::collectOutline(const Page &page)
{
    // One bookmark per outermost group, with one per page it covers under it; a page
    // outside every group (a report without groups, a closing summary) stands alone.
    const int index = int(m_pages.size()) - 1;
    // Level 0 names the page itself and level 1 an outermost group. May stay null, so
    // pageBookmark() is called only after a test.
    const OutlineEntry *pageEntry = nullptr;
    for (const OutlineEntry &e : page.outline)
        if (e.level == 0)
            pageEntry = &e;
    const auto pageBookmark = [&] { return Bookmark{pageEntry->text, index, 0, {}}; };
    bool placed = false;
    // A page that carries on a group goes under the bookmark still held. If group B starts on page
    // 3 and page 4 continues it, B gets the children 3 and 4.
    if (pageEntry && page.continuesGroup && !m_outline.empty() && !m_outline.back().children.empty()) {
        m_outline.back().children.push_back(pageBookmark());
        placed = true;
    }
    for (const OutlineEntry &e : page.outline) {
        if (e.level == 1) {
            Bookmark group{e.text, index, e.top, {}};
            if (pageEntry)
                group.children.push_back(pageBookmark());
            addTopBookmark(std::move(group));
            // Deeper levels are not nested further: they become children of the current outermost
            // group.
            placed = true;
        } else if (e.level > 1 && !m_outline.empty()) {
            m_outline.back().children.push_back(Bookmark{e.text, index, e.top, {}});
        }
    }
    if (pageEntry && !placed)
        addTopBookmark(pageBookmark());
}

void PdfWriter::addTopBookmark(Bookmark &&bookmark)
{
    // Numbered with the first bookmark; while it is 0 the document has no outline.
    if (!m_outlineRoot)
        m_outlineRoot = newObject();
    bookmark.id = newObject();
    // A top bookmark is written when its successor arrives, for only then are its children
    // complete and its /Next known: with A, B and then C, the arrival of C writes B between A and
    // C.
    if (!m_outline.empty()) {
        writeBookmark(m_outline.back(), m_outline.back().id, m_outlineRoot, m_lastTop, bookmark.id);
        m_lastTop = m_outline.back().id;
        m_outline.clear();
    }
    if (!m_firstTop)
        m_firstTop = bookmark.id;
    ++m_topCount;
    m_outline.push_back(std::move(bookmark));
}

void PdfWriter::writeBookmark(const Bookmark &b, int id, int parent, int previous, int next)
{
    std::vector<int> kids;   // numbered in a row
    // The children are numbered before any is written, so that siblings can point to each other
    // both ways.
    for (size_t i = 0; i < b.children.size(); ++i)
        kids.push_back(newObject());
    for (size_t i = 0; i < kids.size(); ++i)
        writeBookmark(b.children[i], kids[i], id, i > 0 ? kids[i - 1] : 0, i + 1 < kids.size() ? kids[i + 1] : 0);
    beginObject(id);
    QByteArray d = "<< /Title " + textString(b.text) + " /Parent " + QByteArray::number(parent) + " 0 R";
    // 0 stands for no neighbour, and the entry is left out.
    if (previous)
        d += " /Prev " + QByteArray::number(previous) + " 0 R";
    if (next)
        d += " /Next " + QByteArray::number(next) + " 0 R";
    if (!kids.empty())   // closed: a group shows its pages when opened
        d += " /First " + QByteArray::number(kids.front()) + " 0 R /Last " + QByteArray::number(kids.back())
             + " 0 R /Count -" + QByteArray::number(qulonglong(kids.size()));
    d += " /Dest [" + QByteArray::number(m_pages[b.page]) + " 0 R /XYZ 0 ";
    // The target counts points from the bottom of the sheet: on a height of 842, a place 100
    // points below the top is at 742. The "null" after it leaves the reader's zoom alone.
    number(d, std::round(m_pageSizes[b.page].height() * kPointsPerUnit) - b.top * kPointsPerUnit, 2);
    d += "null] >>\nendobj\n";
    write(d);
}

int PdfWriter::writeOutline()
{
    if (!m_outlineRoot)
        return 0;
    // The last top bookmark is still held at this point and is written without a successor.
    if (!m_outline.empty()) {
        writeBookmark(m_outline.back(), m_outline.back().id, m_outlineRoot, m_lastTop, 0);
        m_lastTop = m_outline.back().id;
        m_outline.clear();
    }
    beginObject(m_outlineRoot);
    // Counts the top level alone, because the groups start closed.
    write("<< /Type /Outlines /First " + QByteArray::number(m_firstTop) + " 0 R /Last " + QByteArray::number(m_lastTop)
          + " 0 R /Count " + QByteArray::number(m_topCount) + " >>\nendobj\n");
    return m_outlineRoot;
}

bool PdfWriter::finish()
{
    // Must come first: once no page is held, what follows goes straight to the buffer with real
    // offsets.
    if (m_encoders)
        takeFinishedPages(true);
    // Fonts wait until here because their subsets need the glyphs of all pages. Flushing after
    // each one keeps the buffer small and stops early on a failed device.
    for (const auto &f : m_fonts) {
        f->write([this](int id, const QByteArray &d) { beginObject(id); write(d + "\nendobj\n"); },
                 [this](int id, const QByteArray &d, const QByteArray &data) { writeStream(id, d, data, true); },
                 [this] { return newObject(); });
        if (!flush())
            return false;
    }
    // One resource dictionary serves all pages, so the names F1, I1 and so on hold for the whole
    // document.
    beginObject(m_resources);
    QByteArray resources = "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
    for (const auto &f : m_fonts)
        resources += " /" + f->resourceName() + ' ' + QByteArray::number(f->object()) + " 0 R";
    resources += " >> /XObject <<";
    for (size_t i = 0; i < m_images.size(); ++i)
        resources += " /I" + QByteArray::number(qulonglong(i + 1)) + ' ' + QByteArray::number(m_images[i].object) + " 0 R";
    write(resources + " >> >>\nendobj\n");

    beginObject(m_pageTree);
    QByteArray tree = "<< /Type /Pages /Count " + QByteArray::number(qulonglong(m_pages.size())) + " /Kids [";
    for (int p : m_pages)
        tree += QByteArray::number(p) + " 0 R ";
    write(tree + "] >>\nendobj\n");

    const int outline = writeOutline();
    int metadata = 0;
    // Stored unpacked, so the XML can be read in the file as it stands.
    if (!m_xmp.isEmpty()) {
        metadata = newObject();
        writeStream(metadata, "/Type /Metadata /Subtype /XML", m_xmp, false);
    }
    // Written after the outline and the metadata, whose numbers it names when they exist.
    beginObject(m_catalog);
    write("<< /Type /Catalog /Pages " + QByteArray::number(m_pageTree) + " 0 R"
          + (outline ? " /Outlines " + QByteArray::number(outline) + " 0 R /PageMode /UseOutlines" : QByteArray())
          + (metadata ? " /Metadata " + QByteArray::number(metadata) + " 0 R" : QByteArray()) + " >>\nendobj\n");

    const int info = newObject();
    beginObject(info);
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QByteArray information = "<< /Title " + textString(m_title) + " /Creator " + textString(m_creator) + " /Producer "
                             + textString(m_creator) + " /CreationDate (D:" + now.toLatin1() + ")";
    // propertyKey() leaves letters and digits, so the key needs no escaping as a PDF name.
    for (const auto &[name, value] : m_information)
        information += " /" + propertyKey(name).toLatin1() + ' ' + textString(value);
    write(information + " >>\nendobj\n");

    // Where the table will start; readers find it through the startxref line at the end.
    const qint64 xref = m_written + m_buffer.size();
    // Entry 0 is the head of the free list and is not in m_offsets, hence the + 1. The entries
    // must be exactly 20 bytes long, so the offsets are padded to ten digits.
    QByteArray table = "xref\n0 " + QByteArray::number(qulonglong(m_offsets.size() + 1)) + "\n0000000000 65535 f \n";
    for (qint64 offset : m_offsets)
        table += QByteArray::number(std::max<qint64>(offset, 0)).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<< /Size " + QByteArray::number(qulonglong(m_offsets.size() + 1)) + " /Root "
             + QByteArray::number(m_catalog) + " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n"
             + QByteArray::number(xref) + "\n%%EOF\n";
    write(table);
    return flush();
}

} // namespace report
