#pragma once
#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <limits>
#include <memory>
#include <vector>

class QPaintDevice;

namespace report {

// Text measurement at the fixed layout resolution (see Units.h), independent of the
// screen. Fonts are used without hinting so that advances scale linearly to any device.
namespace metrics {

// The paint device that defines the layout resolution (an image at kLayoutDpi).
QPaintDevice *layoutDevice();
// A copy of `font` prepared for layout and rendering (no hinting).
QFont layoutFont(const QFont &font);

// Glyphs of one font face placed on a line: what the PDF writer draws.
struct PlacedGlyphs {
    QRawFont face;                  // the face the glyph indexes belong to
    std::vector<quint32> glyphs;
    std::vector<double> x;          // pen position of each glyph from the line's start, layout units
    QString text;                   // the characters, one per glyph when `oneToOne`
    bool oneToOne = true;
};

// A line of text shaped in one font at the layout resolution.
struct ShapedLine {
    std::vector<PlacedGlyphs> runs;   // one per face (more when characters fall back to another font)
    double width = 0;                 // advance of the whole line, layout units
    double widthWithoutTrailingSpaces = 0;
};

// A layout font with its metrics. Lines made of Latin-1 characters without a ligature
// between them are shaped from a table of character advances and pair kernings, each
// taken once from Qt's shaper, so they measure and place exactly as Qt does at a
// fraction of the cost; any other text goes through Qt's shaper.
class FontFace {
public:
    explicit FontFace(const QFont &font);

    const QFont &font() const { return m_font; }
    const QRawFont &face() const { return m_face; }
    double ascent() const { return m_metrics.ascent(); }
    double lineHeight() const { return m_metrics.height(); }
    double size() const { return m_size; }   // the em, layout units

    double width(QStringView text);
    // The longest head (keepHead) or tail of `text` whose width is at most `width`.
    QString fit(const QString &text, double width, bool keepHead);
    // Lines no wider than `width`, as wrapText breaks them.
    QStringList wrap(const QString &text, double width);
    ShapedLine shape(const QString &text);
    // The same into `out`, whose storage is reused (a writer shapes every line of a page).
    void shape(const QString &text, ShapedLine &out);

private:
    struct Char {
        quint32 glyph = 0;
        double advance = 0;
        bool simple = false;
    };
    bool simple(QStringView text);
    double kerning(char16_t a, char16_t b);   // NaN: the pair needs Qt's shaper
    double overhang(char16_t c);   // ink past the advance at the right (a negative right bearing), >= 0

    QFont m_font;
    QFontMetricsF m_metrics;
    QRawFont m_face;
    double m_size;
    std::vector<Char> m_chars;     // Latin-1, filled on creation
    std::vector<float> m_kerning;  // 256 x 256; unknown until first asked
    std::vector<float> m_overhang = std::vector<float>(256, std::numeric_limits<float>::quiet_NaN());
};

// The face of a layout font (cached; a report uses a handful).
FontFace &fontFace(const QFont &font);

double textWidth(const QFont &font, const QString &text);   // layout units
double lineHeight(const QFont &font);                       // layout units
// Breaks `text` into lines no wider than `width` (layout units), at word boundaries
// where possible; explicit line breaks are kept.
QStringList wrapText(const QFont &font, const QString &text, double width);
// The longest head (alignLeft) or tail (otherwise) of `text` that fits in `width`.
QString fitText(const QFont &font, const QString &text, double width, bool keepHead);

} // namespace metrics
} // namespace report
