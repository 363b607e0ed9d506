#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

namespace report {

class Band;
class DataPipeline;
namespace metrics {
class FontFace;
}

enum class ElementKind { Label, DBText, Memo, DBMemo, SystemVariable, Line, Shape, Image };

// Something printed in a band, placed in millimetres from the band's top-left corner.
// Elements are created by Band::add and owned by their band.
class Element {
public:
    virtual ~Element() = default;
    Element(const Element &) = delete;
    Element &operator=(const Element &) = delete;

    ElementKind kind() const { return m_kind; }
    const QString &name() const { return m_name; }
    Band *band() const { return m_band; }

    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }

    // Box in millimetres, relative to the band.
    const QRectF &geometry() const { return m_geometry; }
    void setGeometry(const QRectF &mm) { m_geometry = mm; }
    void setGeometry(double left, double top, double width, double height)
    {
        m_geometry = QRectF(left, top, width, height);
    }

    // Free for the layout's own use (the engine never reads it).
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Element(ElementKind kind, Band *band, const QString &name) : m_kind(kind), m_name(name), m_band(band) {}

private:
    ElementKind m_kind;
    QString m_name;
    Band *m_band;
    bool m_visible = true;
    QRectF m_geometry;
    int m_tag = 0;
};

// Common look of the elements that print text. The text is drawn at the top of the box,
// aligned horizontally by `alignment`. With auto-size the box takes the width of the
// text, keeping its left edge (left-aligned), right edge (right-aligned) or centre.
// A fixed box cuts a text that does not fit at the last whole character, except numbers,
// which always print whole: past the box (growing away from the alignment edge), or, with
// shrink-to-fit, in the box at a smaller size of the font.
class TextElement : public Element {
public:
    const QFont &font() const { return m_font; }
    // Sizes are in points (a pixel size is turned into points at 72 per inch).
    void setFont(const QFont &font);
    // Shorthand: family, points, bold, italic.
    void setFont(const QString &family, double points, bool bold = false, bool italic = false);
    // The font's layout face (looked up once per font).
    metrics::FontFace &face() const;

    const QColor &textColor() const { return m_textColor; }
    void setTextColor(const QColor &c) { m_textColor = c; }

    // Invalid (the default) means transparent.
    const QColor &background() const { return m_background; }
    void setBackground(const QColor &c) { m_background = c; }

    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a) { m_alignment = a & Qt::AlignHorizontal_Mask; }

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }

    // A number wider than the fixed box less `margin` mm (kept free at the edge away from
    // the alignment, where a column rule may stand) prints in that width at the largest
    // size of the font that fits (in quarter points), on the baseline of the designed size;
    // a number that fits prints at the designed size. Off by default.
    bool shrinkToFit() const { return m_shrinkToFit; }
    double shrinkMargin() const { return m_shrinkMargin; }
    void setShrinkToFit(bool on, double margin = 0)
    {
        m_shrinkToFit = on;
        m_shrinkMargin = margin;
    }

protected:
    TextElement(ElementKind kind, Band *band, const QString &name);

private:
    QFont m_font;
    mutable metrics::FontFace *m_face = nullptr;
    QColor m_textColor = Qt::black;
    QColor m_background;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_autoSize = false;
    bool m_shrinkToFit = false;
    double m_shrinkMargin = 0;
};

// A fixed text.
class Label : public TextElement {
public:
    Label(Band *band, const QString &name) : TextElement(ElementKind::Label, band, name) {}
    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

private:
    QString m_text;
};

// A field of the current row of a data pipeline (the report's pipeline unless set),
// shown through a display format (see DisplayFormat.h).
class DBText : public TextElement {
public:
    DBText(Band *band, const QString &name) : TextElement(ElementKind::DBText, band, name) {}
    const QString &field() const { return m_field; }
    void setField(const QString &field) { m_field = field; }
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    DataPipeline *pipeline() const { return m_pipeline; }
    void setPipeline(DataPipeline *p) { m_pipeline = p; }

private:
    QString m_field;
    QString m_displayFormat;
    DataPipeline *m_pipeline = nullptr;
};

// Text wrapped at word boundaries inside the width of the box. A stretching memo grows
// (never shrinks) to hold all its lines and makes its band grow with it; a fixed one
// prints the lines that fit its height.
class MemoElement : public TextElement {
public:
    bool stretch() const { return m_stretch; }
    void setStretch(bool on) { m_stretch = on; }

protected:
    MemoElement(ElementKind kind, Band *band, const QString &name) : TextElement(kind, band, name) {}

private:
    bool m_stretch = false;
};

class Memo : public MemoElement {
public:
    Memo(Band *band, const QString &name) : MemoElement(ElementKind::Memo, band, name) {}
    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    void setLines(const QStringList &lines) { m_text = lines.join(QLatin1Char('\n')); }

private:
    QString m_text;
};

// A memo whose text is a field of the current row.
class DBMemo : public MemoElement {
public:
    DBMemo(Band *band, const QString &name) : MemoElement(ElementKind::DBMemo, band, name) {}
    const QString &field() const { return m_field; }
    void setField(const QString &field) { m_field = field; }
    DataPipeline *pipeline() const { return m_pipeline; }
    void setPipeline(DataPipeline *p) { m_pipeline = p; }

private:
    QString m_field;
    DataPipeline *m_pipeline = nullptr;
};

// Page numbers and the print date-time. The page count is known only when the report
// is generated in two passes; a report holding one is always generated so.
class SystemVariable : public TextElement {
public:
    enum class Type {
        PageNumber,       // "7"
        PageNumberDesc,   // "Página 7"
        PageSetDesc,      // "Página 7 de 12"
        PageCount,        // "12"
        PrintDateTime,    // display format, default "dd/mm/yyyy hh:nn"
        PrintDate,        // default "dd/mm/yyyy"
        PrintTime,        // default "hh:nn:ss"
    };
    SystemVariable(Band *band, const QString &name) : TextElement(ElementKind::SystemVariable, band, name) {}
    Type type() const { return m_type; }
    void setType(Type t) { m_type = t; }
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    bool needsPageCount() const { return m_type == Type::PageSetDesc || m_type == Type::PageCount; }
    // A page number or count: printed whole, never cut to its box.
    bool isNumber() const { return m_type == Type::PageNumber || m_type == Type::PageCount; }
    bool dependsOnPage() const { return m_type <= Type::PageCount; }

private:
    Type m_type = Type::PageNumber;
    QString m_displayFormat;
};

// Drawing elements. With stretchWithBand, the element's height follows the growth of
// its band (vertical rules beside a stretching memo).
class GraphicElement : public Element {
public:
    const QColor &penColor() const { return m_penColor; }
    void setPenColor(const QColor &c) { m_penColor = c; }
    // Pen width in points; 0 prints no outline.
    double penWidth() const { return m_penWidth; }
    void setPenWidth(double points) { m_penWidth = points; }
    Qt::PenStyle penStyle() const { return m_penStyle; }
    void setPenStyle(Qt::PenStyle s) { m_penStyle = s; }
    bool stretchWithBand() const { return m_stretchWithBand; }
    void setStretchWithBand(bool on) { m_stretchWithBand = on; }

protected:
    GraphicElement(ElementKind kind, Band *band, const QString &name) : Element(kind, band, name) {}

private:
    QColor m_penColor = Qt::black;
    double m_penWidth = 0.75;
    Qt::PenStyle m_penStyle = Qt::SolidLine;
    bool m_stretchWithBand = false;
};

// A line along one edge of its box; the stroke lies inside the box.
class Line : public GraphicElement {
public:
    enum class Position { Top, Bottom, Left, Right };
    Line(Band *band, const QString &name) : GraphicElement(ElementKind::Line, band, name) {}
    Position position() const { return m_position; }
    void setPosition(Position p) { m_position = p; }

private:
    Position m_position = Position::Top;
};

class Shape : public GraphicElement {
public:
    enum class Type { Rectangle, RoundedRectangle, Ellipse };
    Shape(Band *band, const QString &name) : GraphicElement(ElementKind::Shape, band, name) {}
    Type type() const { return m_type; }
    void setType(Type t) { m_type = t; }
    // Invalid (the default) means no fill.
    const QColor &fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &c) { m_fillColor = c; }
    double cornerRadius() const { return m_cornerRadius; }   // mm, rounded rectangles
    void setCornerRadius(double mm) { m_cornerRadius = mm; }

private:
    Type m_type = Type::Rectangle;
    QColor m_fillColor;
    double m_cornerRadius = 2.0;
};

// A picture in a box: stretched to fill it, or scaled keeping its aspect ratio, or at
// its own size (from its resolution, 96 dpi when it has none); centred in the box or
// at its top-left corner. Parts outside the box are not printed.
class Image : public Element {
public:
    enum class Fit { Stretch, KeepAspectRatio, OriginalSize };
    Image(Band *band, const QString &name) : Element(ElementKind::Image, band, name) {}
    const QImage &picture() const { return m_picture; }
    void setPicture(const QImage &image) { m_picture = image; }
    Fit fit() const { return m_fit; }
    void setFit(Fit f) { m_fit = f; }
    bool center() const { return m_center; }
    void setCenter(bool on) { m_center = on; }

private:
    QImage m_picture;
    Fit m_fit = Fit::Stretch;
    bool m_center = false;
};

} // namespace report
