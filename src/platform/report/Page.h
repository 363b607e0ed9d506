#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <variant>
#include <vector>

namespace report {

namespace metrics {
class FontFace;
}

// Device-independent page content. Coordinates are layout units (Units.h) from the
// top-left corner of the sheet.

struct TextRun {
    QRectF rect;
    QString text;            // one line
    QFont font;              // size in points
    QColor color;
    QColor background;       // invalid: transparent
    Qt::Alignment alignment; // horizontal; the text sits at the top of rect
    metrics::FontFace *face = nullptr;   // the font's layout face when known (spares looking it up)
    bool searchable = true;  // a text of the report's own (a page number or print time is not)
};

struct LineItem {
    QLineF line;
    double width = 0;        // layout units
    QColor color;
    Qt::PenStyle style = Qt::SolidLine;
};

struct ShapeItem {
    enum class Type { Rectangle, RoundedRectangle, Ellipse };
    Type type = Type::Rectangle;
    QRectF rect;
    double radius = 0;       // layout units
    double penWidth = 0;     // layout units; 0: no outline
    QColor penColor;
    Qt::PenStyle penStyle = Qt::SolidLine;
    QColor fill;             // invalid: no fill
};

struct ImageItem {
    QRectF rect;
    QImage image;
    QRectF source;           // part of the image drawn into rect
};

using Primitive = std::variant<TextRun, LineItem, ShapeItem, ImageItem>;

// An entry of the report's outline: one per page (level 0) and one per group
// (level 1 for the outermost group), where it starts.
struct OutlineEntry {
    QString text;
    int page = 0;            // 1-based
    int level = 0;
    double top = 0;          // layout units from the top of the sheet
};

struct Page {
    int number = 0;          // 1-based
    QSizeF size;             // layout units
    std::vector<Primitive> items;
    std::vector<OutlineEntry> outline;   // entries starting on this page, in order
    // The page's body goes on with the outermost group that started on an earlier page.
    bool continuesGroup = false;
};

// Receives pages as generation finishes them.
class PageSink {
public:
    virtual ~PageSink() = default;
    // In a two-pass report, each page of the counting pass as it is counted (its
    // number), before begin(): a sink that shows progress can show it.
    virtual void counted(int pageNumber) { (void)pageNumber; }
    virtual void begin() {}
    virtual void page(Page &&page) = 0;
    virtual void end() {}
};

} // namespace report
