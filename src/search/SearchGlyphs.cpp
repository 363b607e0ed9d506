/*
 * Paints the pictures of the search buttons with QPainter strokes, so no image files are needed.
 * searchGlyph hands ui::drawnIcon a callback, and draw passes that callback's painter on to the
 * routine for the chosen value. The routines set the pens and brushes they need and do not restore
 * them.
 */
#include "SearchGlyphs.h"

#include <QPainter>
#include <platform/ui/Glyphs.h>

namespace search {

namespace {

const QColor kOutline(40, 40, 40);

// Each picture is drawn on a 32 x 32 grid.
void drawOk(QPainter &p)
{
    p.setPen(QPen(QColor(20, 130, 40), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{{5, 17}, {13, 25}, {28, 7}});
}

void drawCancel(QPainter &p)
{
    p.setPen(QPen(QColor(200, 30, 30), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 7), QPointF(25, 25));
    p.drawLine(QPointF(25, 7), QPointF(7, 25));
}

void drawBox(QPainter &p, const QRectF &r, bool ticked)
{
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(r);
    if (ticked) {
        p.setPen(QPen(QColor(20, 130, 40), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The corners follow the box. For QRectF(4, 2, 9, 8) the stroke runs from (6, 6) through
        // (7.6, 8) to (11, 4).
        p.drawPolyline(QPolygonF{{r.left() + 2, r.center().y()},
                                 {r.left() + r.width() * 0.4, r.bottom() - 2},
                                 {r.right() - 2, r.top() + 2}});
    }
}

// Three boxes in a column, ticked as the command leaves them.
void drawBoxes(QPainter &p, bool first, bool second, bool third)
{
    drawBox(p, QRectF(4, 2, 9, 8), first);
    drawBox(p, QRectF(4, 12, 9, 8), second);
    drawBox(p, QRectF(4, 22, 9, 8), third);
    p.setPen(QPen(kOutline, 2));
    // These heights are the middles of the boxes: 2 + 8 / 2 = 6, then 16 and 26.
    for (qreal y : {6.0, 16.0, 26.0})
        p.drawLine(QPointF(16, y), QPointF(29, y));
}

void drawInvert(QPainter &p)
{
    // The boxes come first so that the blue bar lies over their lines.
    drawBoxes(p, true, false, true);
    p.setPen(QPen(QColor(40, 100, 200), 2));
    p.drawLine(QPointF(22, 3), QPointF(22, 29));
}

void draw(SearchGlyph which, QPainter &p)
{
    switch (which) {
    case SearchGlyph::Ok: drawOk(p); break;
    case SearchGlyph::Cancel: drawCancel(p); break;
    case SearchGlyph::SelectAll: drawBoxes(p, true, true, true); break;
    case SearchGlyph::ClearAll: drawBoxes(p, false, false, false); break;
    case SearchGlyph::Invert: drawInvert(p); break;
    }
}

} // namespace

QIcon searchGlyph(SearchGlyph which)
{
    // The value is captured by copy, so the callback does not depend on this call's stack.
    return ui::drawnIcon([which](QPainter &p) { draw(which, p); });
}

} // namespace search
