#include "TextMetrics.h"
#include "Units.h"
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QTextLayout>
#include <cmath>
#include <deque>
#include <limits>

namespace report::metrics {

QPaintDevice *layoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(kLayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

QFont layoutFont(const QFont &font)
{
    QFont f(font);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

namespace {

constexpr float kUnknown = std::numeric_limits<float>::infinity();

// Qt's shaping of one line: its glyph runs (positions from the line's start).
ShapedLine shapeWithQt(const QFont &font, const QFontMetricsF &metrics, const QString &text)
{
    ShapedLine out;
    out.width = metrics.horizontalAdvance(text);
    QTextLayout layout(text, font, layoutDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(std::max(1.0, out.width * 2 + 1));
    layout.endLayout();
    out.widthWithoutTrailingSpaces = line.isValid() ? line.naturalTextWidth() : 0;
    const double ascent = line.isValid() ? line.ascent() : 0;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        PlacedGlyphs placed;
        placed.face = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        placed.glyphs.assign(glyphs.begin(), glyphs.end());
        for (const QPointF &p : positions)
            placed.x.push_back(p.x());
        Q_UNUSED(ascent);
        // Characters for text extraction: each glyph that a character maps to directly.
        const QList<quint32> direct = placed.face.glyphIndexesForString(text);
        placed.oneToOne = glyphs.size() == text.size() && direct == glyphs;
        if (placed.oneToOne) {
            placed.text = text;
        } else {
            for (quint32 g : glyphs) {
                const qsizetype i = direct.indexOf(g);
                placed.text += i >= 0 ? text.at(i) : QChar(0xFFFD);
            }
        }
        out.runs.push_back(std::move(placed));
    }
    return out;
}

} // namespace

FontFace::FontFace(const QFont &font)
    : m_font(layoutFont(font), layoutDevice()),
      m_metrics(m_font, layoutDevice()),
      m_face(QRawFont::fromFont(m_font)),
      m_size(m_face.pixelSize()),   // the engine's own size (whole pixels), by which Qt places glyphs
      m_chars(256),
      m_kerning(256 * 256, kUnknown)
{
    for (int c = 0x20; c < 256; ++c) {
        if ((c >= 0x7F && c <= 0xA0) || c == 0xAD)   // controls, no-break and soft hyphen: Qt's shaper
            continue;
        const QString s{QChar(char16_t(c))};
        const QList<quint32> glyph = m_face.glyphIndexesForString(s);
        if (glyph.size() != 1 || glyph.first() == 0)   // not in this face: falls back to another font
            continue;
        m_chars[c] = Char{glyph.first(), m_metrics.horizontalAdvance(s), true};
    }
}

double FontFace::kerning(char16_t a, char16_t b)
{
    float &k = m_kerning[a * 256 + b];
    if (k == kUnknown) {
        // Shape the pair once: two glyphs, the characters' own, or a ligature or other
        // substitution that only Qt's shaper handles.
        const QString pair = QString(QChar(a)) + QChar(b);
        const ShapedLine shaped = shapeWithQt(m_font, m_metrics, pair);
        const bool plain = shaped.runs.size() == 1 && shaped.runs[0].glyphs.size() == 2
                           && shaped.runs[0].glyphs[0] == m_chars[a].glyph && shaped.runs[0].glyphs[1] == m_chars[b].glyph;
        k = plain ? float(m_metrics.horizontalAdvance(pair) - m_chars[a].advance - m_chars[b].advance)
                  : std::numeric_limits<float>::quiet_NaN();
    }
    return k;
}

bool FontFace::simple(QStringView text)
{
    if (text.isEmpty())
        return false;
    char16_t previous = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 256 || !m_chars[c].simple)
            return false;
        if (i > 0 && std::isnan(kerning(previous, c)))
            return false;
        previous = c;
    }
    return true;
}

double FontFace::width(QStringView text)
{
    if (!simple(text))
        return text.isEmpty() ? 0 : m_metrics.horizontalAdvance(text.toString());
    double w = 0;
    char16_t previous = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        w += m_chars[c].advance;
        if (i > 0)
            w += m_kerning[previous * 256 + c];
        previous = c;
    }
    return w;
}

QString FontFace::fit(const QString &text, double width, bool keepHead)
{
    if (this->width(text) <= width)
        return text;
    if (simple(text)) {
        // Widths grow with every character added, so the first one that does not fit ends it.
        const qsizetype n = text.size();
        double w = 0;
        qsizetype kept = 0;
        for (; kept < n; ++kept) {
            const char16_t c = text[keepHead ? kept : n - 1 - kept].unicode();
            double next = w + m_chars[c].advance;
            if (kept > 0) {
                const char16_t neighbour = text[keepHead ? kept - 1 : n - kept].unicode();
                next += keepHead ? m_kerning[neighbour * 256 + c] : m_kerning[c * 256 + neighbour];
            }
            if (next > width)
                break;
            w = next;
        }
        return keepHead ? text.left(kept) : text.right(kept);
    }
    // Binary search on the number of characters kept.
    int lo = 0, hi = int(text.size());
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        const QString part = keepHead ? text.left(mid) : text.right(mid);
        if (m_metrics.horizontalAdvance(part) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return keepHead ? text.left(lo) : text.right(lo);
}

double FontFace::overhang(char16_t c)
{
    float &o = m_overhang[c];
    if (std::isnan(o))
        o = float(std::max(0.0, -m_metrics.rightBearing(QChar(c))));
    return o;
}

QStringList FontFace::wrap(const QString &text, double width)
{
    // Words of letters and digits (with '.' and ','), which break only at spaces, are put
    // on lines the way Qt's layout does: a line takes the next word while the text up to
    // its end fits. Where a word fits or not by less than Qt's rounding of widths (1/64)
    // or the ink of its last glyph past its advance, where a word is wider than a line,
    // and for any other text, Qt's layout breaks the lines.
    constexpr double kMargin = 1.0 / 16;
    const qsizetype n = text.size();
    bool plain = simple(text);
    for (qsizetype i = 0; plain && i < n; ++i) {
        const QChar c = text.at(i);
        plain = c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char(',') || c.isLetterOrNumber();
    }
    if (!plain)
        return wrapText(m_font, text, width);
    enum class Fit { Yes, No, Unsure };
    const auto fits = [&](qsizetype start, qsizetype end) {
        const char16_t last = text[end - 1].unicode();
        double w = this->width(QStringView(text).mid(start, end - start));
        if (end < n)
            w += m_kerning[last * 256 + text[end].unicode()];   // the last glyph's advance takes the pair's kerning
        if (w + overhang(last) + kMargin < width)
            return Fit::Yes;
        return w - kMargin > width ? Fit::No : Fit::Unsure;
    };
    const auto wordEnd = [&](qsizetype from) {   // past the spaces, then past the word
        while (from < n && text[from] == u' ')
            ++from;
        while (from < n && text[from] != u' ')
            ++from;
        return from;
    };
    const auto chopped = [&](qsizetype start, qsizetype end) {
        while (end > start && text[end - 1] == u' ')
            --end;
        return text.mid(start, end - start);
    };
    QStringList lines;
    qsizetype start = 0;
    for (;;) {
        qsizetype end = wordEnd(start);
        if (end == start || text[end - 1] == u' ') {   // spaces only
            lines << chopped(start, end);
            return lines;
        }
        if (fits(start, end) != Fit::Yes)   // a word wider than the line is cut anywhere
            return wrapText(m_font, text, width);
        for (;;) {
            const qsizetype next = wordEnd(end);
            if (next == end || text[next - 1] == u' ') {   // the end of the text (and its trailing spaces)
                lines << chopped(start, n);
                return lines;
            }
            const Fit fit = fits(start, next);
            if (fit == Fit::Unsure)
                return wrapText(m_font, text, width);
            if (fit == Fit::No)
                break;
            end = next;
        }
        qsizetype nextStart = end;
        while (nextStart < n && text[nextStart] == u' ')
            ++nextStart;
        lines << chopped(start, nextStart);
        start = nextStart;
    }
}

ShapedLine FontFace::shape(const QString &text)
{
    ShapedLine out;
    shape(text, out);
    return out;
}

void FontFace::shape(const QString &text, ShapedLine &out)
{
    if (!simple(text)) {
        out = text.isEmpty() ? ShapedLine() : shapeWithQt(m_font, m_metrics, text);
        return;
    }
    out.runs.resize(1);
    PlacedGlyphs &placed = out.runs.front();
    placed.face = m_face;
    placed.text = text;
    placed.oneToOne = true;
    const qsizetype n = text.size();
    placed.glyphs.resize(n);
    placed.x.resize(n);
    double x = 0, lastInk = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (i > 0)
            x += m_kerning[text[i - 1].unicode() * 256 + c];
        placed.glyphs[i] = m_chars[c].glyph;
        placed.x[i] = x;
        x += m_chars[c].advance;
        if (c != u' ')
            lastInk = i + 1 < n ? x + m_kerning[c * 256 + text[i + 1].unicode()] : x;
    }
    out.width = x;
    out.widthWithoutTrailingSpaces = lastInk;
}

FontFace &fontFace(const QFont &font)
{
    // A report uses a handful of fonts, and an element's font compares equal at once
    // (shared data), so a short list searched in order is the fastest lookup.
    static std::deque<std::pair<QFont, std::unique_ptr<FontFace>>> cache;
    for (const auto &[f, face] : cache)
        if (f == font)
            return *face;
    cache.emplace_back(font, std::make_unique<FontFace>(font));
    return *cache.back().second;
}

double textWidth(const QFont &font, const QString &text)
{
    return fontFace(font).width(text);
}

double lineHeight(const QFont &font)
{
    return fontFace(font).lineHeight();
}

QStringList wrapText(const QFont &font, const QString &text, double width)
{
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &paragraph : normalized.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, layoutFont(font), layoutDevice());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            QString part = paragraph.mid(line.textStart(), line.textLength());
            while (part.endsWith(QLatin1Char(' ')))
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines;
}

QString fitText(const QFont &font, const QString &text, double width, bool keepHead)
{
    return fontFace(font).fit(text, width, keepHead);
}

} // namespace report::metrics
