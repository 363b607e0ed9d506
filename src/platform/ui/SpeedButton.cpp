/*
 * Paints a small button by hand and runs its bound handler. A click reported by Qt passes through
 * guard() into Click(), while code calling Click() itself gets the handler's exceptions directly.
 * The pointer, flat and pressed states select the edge to draw, and the methods that change the
 * hover or flat state ask for a repaint.
 */
#include "SpeedButton.h"
#include "Guard.h"
#include <QPainter>
#include <QStyle>

namespace ui {

namespace {

void drawEdge(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn second, so this colour wins at the two corners both pairs of lines share.
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

SpeedButton::SpeedButton(QWidget *parent, const QString &name) : QAbstractButton(parent)
{
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] { guard(this, [this] { Click(); }); });
}

void SpeedButton::Click()
{
    if (OnClick) {
        // Assigning OnClick during the call would destroy the function being run; the copy keeps
        // its captures alive until it returns.
        Handler handler = OnClick;   // the handler may rebind the button
        handler(this);
    }
}

void SpeedButton::setFlat(bool flat)
{
    m_flat = flat;
    update();
}

void SpeedButton::setGlyph(const QIcon &glyph)
{
    setIcon(glyph);
    update();
}

QSize SpeedButton::sizeHint() const
{
    return QSize(65, 26);
}

void SpeedButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SpeedButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SpeedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const QPalette &pal = palette();
    const bool down = isDown() || isChecked();
    if (!m_flat)
        p.fillRect(rect(), pal.color(QPalette::Button));
    // Swapping the two colours makes the button look sunken. A flat button has a raised edge only
    // while enabled and under the pointer.
    if (down)
        drawEdge(p, r, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    else if (!m_flat || (m_hover && isEnabled()))
        drawEdge(p, r, pal.color(QPalette::Light), pal.color(QPalette::Dark));

    const int shift = down ? 1 : 0;
    const QFontMetrics fm = fontMetrics();
    // The caption sits on the bottom edge; the glyph takes the room above its capitals.
    const int baseline = height() - fm.descent();
    // At height 26 with descent 4 and capitals 10 high, the baseline is 22 and the glyph gets 22 -
    // 10 + 1 = 13 pixels. A large font can leave no room, and then no glyph is drawn.
    const int glyphSize = qMin(16, baseline - fm.capHeight() + 1);
    if (!icon().isNull() && glyphSize > 0) {
        const QPixmap pm = icon().pixmap(QSize(glyphSize, glyphSize), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        const int x = (width() - glyphSize) / 2 + shift;
        p.drawPixmap(x, shift, pm);
    }
    if (!text().isEmpty()) {
        p.setPen(isEnabled() ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Disabled, QPalette::ButtonText));
        // Top-aligned text has its baseline one ascent below the rectangle's top, hence the
        // subtraction.
        const QRect textRect(shift, baseline - fm.ascent() + shift, width(), fm.height());
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, text());
    }
}

} // namespace ui
