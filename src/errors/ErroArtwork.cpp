/*
 * Paints the error window's background and its round icon in code, each into a new pixmap returned
 * to the caller. The two functions share no state. Both paint in layers, so the order of the
 * drawing calls decides what stays visible.
 */
#include "ErroArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <platform/ui/Fonts.h>

namespace errors {

namespace {

const QColor kNavy(0, 0, 128);
const QColor kSteel(58, 94, 158);
const QColor kFrame(96, 116, 160);
const QColor kPale(232, 238, 248);

constexpr int kTitleHeight = 30;
constexpr int kFootHeight = 44;

} // namespace

QPixmap fundoJanelaErro(const QSize &size, const QString &caption)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::white);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width();
    const int h = size.height();

    // Title strip: navy fading to steel blue, with a lighter sweep at its right end.
    QLinearGradient title(0, 0, w, 0);
    title.setColorAt(0.0, kNavy);
    title.setColorAt(1.0, kSteel);
    p.fillRect(0, 0, w, kTitleHeight, title);
    // At a width of 400 the curve starts at x = 248 on the strip's lower edge and rises to the top
    // right corner. Alpha 38 of 255 lightens the gradient by about 15%.
    QPainterPath sweep;
    sweep.moveTo(w * 0.62, kTitleHeight);
    sweep.cubicTo(w * 0.74, kTitleHeight * 0.2, w * 0.88, kTitleHeight * 0.55, w, 0);
    sweep.lineTo(w, kTitleHeight);
    sweep.closeSubpath();
    p.fillPath(sweep, QColor(255, 255, 255, 38));

    p.setPen(Qt::white);
    // Drawn after the sweep so that the caption is not tinted by it; the rectangle keeps 12 pixels
    // free on either side.
    p.setFont(ui::msSansSerif(9, true));
    p.drawText(QRect(12, 0, w - 24, kTitleHeight), Qt::AlignVCenter | Qt::AlignLeft, caption);

    // Foot band for the button, set off by a thin rule.
    QLinearGradient foot(0, h - kFootHeight, 0, h);
    foot.setColorAt(0.0, kPale);
    foot.setColorAt(1.0, QColor(214, 224, 242));
    p.fillRect(0, h - kFootHeight, w, kFootHeight, foot);
    p.setPen(QPen(QColor(190, 204, 228), 1));
    p.drawLine(0, h - kFootHeight, w, h - kFootHeight);

    // Frame.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kFrame, 1));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel beyond the given width and height, so w - 1 and h - 1
    // keep the right and bottom edges inside the pixmap.
    p.drawRect(0, 0, w - 1, h - 1);
    return pixmap;
}

QPixmap iconeErro(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The one-pixel inset leaves room for the outline and its smoothed edge.
    const QRectF disc(1, 1, size - 2, size - 2);
    // The light spot sits up and to the left of the centre: for size 32 at (11.2, 11.2) instead of
    // (16, 16), fading over a radius of 19.2.
    QRadialGradient shade(disc.center() - QPointF(size * 0.15, size * 0.15), size * 0.6);
    shade.setColorAt(0.0, QColor(240, 96, 80));
    shade.setColorAt(1.0, QColor(176, 24, 24));
    p.setPen(QPen(QColor(130, 16, 16), 1));
    p.setBrush(shade);
    p.drawEllipse(disc);
    // The cross scales with the icon: for size 32 its strokes run from 9.92 to 22.08 and are 3.84
    // wide.
    const double m = size * 0.31;
    p.setPen(QPen(Qt::white, size * 0.12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(m, m), QPointF(size - m, size - m));
    p.drawLine(QPointF(size - m, m), QPointF(m, size - m));
    return pixmap;
}

} // namespace errors
