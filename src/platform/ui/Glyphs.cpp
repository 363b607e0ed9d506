/*
 * Paints the toolbar pictures with QPainter and packs each into a QIcon at five pixel sizes.
 * glyph() hands drawnIcon() a callback, which draw() sends on to the function for that picture;
 * drawnIcon() runs it once for each size on a scaled painter, so the picture functions work in one
 * set of 32 x 32 coordinates. Shapes painted later cover earlier ones, and the pen and brush stay
 * as last set, so the order of calls matters. QPixmap needs a running QGuiApplication.
 */
#include "Glyphs.h"
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ui {

namespace {

const QColor kOutline(40, 40, 40);

// Each picture is drawn on a 32 x 32 grid.
void drawExit(QPainter &p)
{
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(QColor(150, 95, 45));
    p.drawRect(QRectF(5, 3, 14, 26));                  // door frame
    p.setBrush(QColor(205, 150, 85));
    QPolygonF leaf{{5, 3}, {14, 7}, {14, 31}, {5, 29}};  // open door leaf
    p.drawPolygon(leaf);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 140, 40));
    QPolygonF arrow{{16, 13}, {23, 13}, {23, 8}, {31, 16}, {23, 24}, {23, 19}, {16, 19}};
    p.drawPolygon(arrow);
}

// Leaves a grey pen and a white brush behind, so callers set their own again before drawing on.
void drawPage(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(90, 90, 90), 1.2));
    // The first line is 4 below the top and the last stays more than 2 above the bottom: a page 12
    // high gets two, at 4 and 7.5, and one 6 high gets none.
    for (qreal y = r.top() + 4; y < r.bottom() - 2; y += 3.5)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

void drawPreview(QPainter &p)
{
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(QColor(70, 70, 80));
    p.drawRoundedRect(QRectF(2, 3, 28, 21), 2, 2);     // monitor
    p.setBrush(QColor(60, 120, 210));
    p.drawRect(QRectF(5, 6, 22, 15));                  // screen
    drawPage(p, QRectF(11, 8, 10, 12));
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(QColor(110, 110, 120));
    p.drawRect(QRectF(13, 24, 6, 3));
    p.drawRect(QRectF(8, 27, 16, 3));                  // stand
}

void drawPrinter(QPainter &p)
{
    drawPage(p, QRectF(8, 2, 16, 12));                 // paper going in
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(QColor(130, 130, 140));
    // The body starts at 12 and hides the last 2 units of the paper, which ends at 14, so the
    // sheet seems to go in.
    p.drawRoundedRect(QRectF(2, 12, 28, 12), 2, 2);    // body
    p.setBrush(QColor(70, 70, 80));
    p.drawRect(QRectF(6, 22, 20, 4));                  // tray
    drawPage(p, QRectF(9, 24, 14, 6));                 // printed page
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 170, 60));
    p.drawEllipse(QRectF(24, 15, 3, 3));               // power light
}

void drawExport(QPainter &p)
{
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2, 4, 20, 24));
    p.setPen(QPen(QColor(30, 130, 60), 1.2));
    // Rows fall at 10, 16 and 22, and columns at 9 and 16, giving a sheet of four rows by three
    // columns.
    for (qreal y = 10; y < 28; y += 6)
        p.drawLine(QPointF(2, y), QPointF(22, y));
    for (qreal x = 9; x < 22; x += 7)
        p.drawLine(QPointF(x, 4), QPointF(x, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 130, 60));
    QPolygonF arrow{{14, 13}, {22, 13}, {22, 8}, {31, 16}, {22, 24}, {22, 19}, {14, 19}};
    p.drawPolygon(arrow);
}

void drawSend(QPainter &p)
{
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(QColor(250, 240, 200));
    p.drawRect(QRectF(2, 7, 28, 19));
    p.drawLine(QPointF(2, 7), QPointF(16, 18));
    p.drawLine(QPointF(30, 7), QPointF(16, 18));
}

void drawLocate(QPainter &p)
{
    // The handle goes first so that the lens covers its rounded end.
    p.setPen(QPen(QColor(90, 60, 30), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));      // handle
    p.setPen(QPen(kOutline, 2.5));
    p.setBrush(QColor(190, 225, 250));
    p.drawEllipse(QRectF(3, 3, 18, 18));               // lens
}

void drawDetails(QPainter &p)
{
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 2, 24, 28));
    // Four entries, at 6, 12, 18 and 24; the pen and brush change within each, as the bullet has
    // no outline.
    for (qreal y = 6; y < 27; y += 6) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 100, 200));
        p.drawRect(QRectF(7, y, 4, 4));                // bullet
        p.setPen(QPen(kOutline, 2));
        p.drawLine(QPointF(14, y + 2), QPointF(25, y + 2));
    }
}

void drawChart(QPainter &p)
{
    p.setPen(QPen(kOutline, 1.5));
    p.drawLine(QPointF(3, 3), QPointF(3, 29));
    p.drawLine(QPointF(3, 29), QPointF(30, 29));
    const QColor colours[] = {QColor(210, 60, 50), QColor(60, 120, 210), QColor(30, 150, 60)};
    const qreal heights[] = {12, 22, 16};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colours[i]);
        // y grows downwards, so a bar standing on the axis at 29 starts at 29 minus its height:
        // the second, 22 high, spans 7 to 29 at x 14.
        p.drawRect(QRectF(6 + i * 8, 29 - heights[i], 6, heights[i]));
    }
}

void drawSetup(QPainter &p)
{
    drawPrinter(p);
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(QColor(240, 200, 40));
    p.drawEllipse(QRectF(20, 1, 11, 11));
    p.setBrush(kOutline);
    p.drawEllipse(QRectF(24, 5, 3, 3));
}

void drawSave(QPainter &p)
{
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(QColor(40, 80, 170));
    QPolygonF body{{3, 3}, {25, 3}, {29, 7}, {29, 29}, {3, 29}};
    p.drawPolygon(body);
    p.setBrush(QColor(200, 200, 205));
    p.drawRect(QRectF(8, 3, 14, 9));                   // shutter
    p.setBrush(QColor(40, 80, 170));
    // Painted in the body's colour, so it looks like a slot cut through the shutter.
    p.drawRect(QRectF(17, 5, 3, 5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 16, 18, 13));                 // label
}

void drawFolder(QPainter &p)
{
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(QColor(215, 160, 40));
    QPolygonF back{{2, 7}, {11, 7}, {14, 10}, {27, 10}, {27, 27}, {2, 27}};
    p.drawPolygon(back);
    p.setBrush(QColor(250, 205, 90));
    // Shares the back's bottom edge while its top is shifted right, which makes the folder look
    // open.
    QPolygonF front{{2, 27}, {7, 14}, {31, 14}, {27, 27}};
    p.drawPolygon(front);
}

void drawCancel(QPainter &p)
{
    p.setPen(QPen(QColor(128, 0, 0), 1.5));
    p.setBrush(QColor(208, 32, 32));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 11), QPointF(21, 21));
    p.drawLine(QPointF(21, 11), QPointF(11, 21));
}

void drawCalendar(QPainter &p)
{
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 6, 24, 22));
    p.setBrush(QColor(40, 80, 170));
    p.drawRect(QRectF(4, 6, 24, 6));                    // the month's strip
    p.setPen(Qt::NoPen);
    p.setBrush(kOutline);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(7 + col * 5.5, 14.5 + row * 4.5, 3, 2.5));
    p.setPen(QPen(kOutline, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 3), QPointF(10, 8));         // the rings
    p.drawLine(QPointF(22, 3), QPointF(22, 8));
}

void draw(Glyph which, QPainter &p)
{
    // A new Glyph needs its case here; without one nothing is painted and the icon stays
    // transparent.
    switch (which) {
    case Glyph::Exit: drawExit(p); break;
    case Glyph::Preview: drawPreview(p); break;
    case Glyph::Print: drawPrinter(p); break;
    case Glyph::Export: drawExport(p); break;
    case Glyph::Send: drawSend(p); break;
    case Glyph::Locate: drawLocate(p); break;
    case Glyph::Details: drawDetails(p); break;
    case Glyph::Chart: drawChart(p); break;
    case Glyph::Setup: drawSetup(p); break;
    case Glyph::Save: drawSave(p); break;
    case Glyph::Folder: drawFolder(p); break;
    case Glyph::Cancel: drawCancel(p); break;
    case Glyph::Calendar: drawCalendar(p); break;
    }
}

} // namespace

QIcon glyph(Glyph which)
{
    return drawnIcon([which](QPainter &p) { draw(which, p); });
}

QIcon drawnIcon(const std::function<void(QPainter &)> &draw)
{
    QIcon icon;
    for (int size : {12, 13, 14, 16, 32}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Dividing by 32.0 keeps the fraction: 16 pixels give 0.5, while 16 / 32 in integers would
        // give 0. Pens shrink as well, so a 1.5 outline is 0.75 pixels wide there.
        p.scale(size / 32.0, size / 32.0);
        draw(p);
        // Painting must end before the pixmap is handed on.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace ui
