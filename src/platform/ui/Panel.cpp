/*
 * Gives a panel its background colour, realigns its children on every resize, and paints the
 * bevel's etched line.
 */
#include "Panel.h"
#include <QPainter>

namespace ui {

Panel::Panel(QWidget *parent, const QString &name) : QWidget(parent)
{
    setObjectName(name);
}

void Panel::setColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
}

void Panel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    alignChildren(this);
}

Bevel::Bevel(QWidget *parent, const QString &name) : QWidget(parent)
{
    setObjectName(name);
}

void Bevel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The lines take the last two pixel rows: at height 10, dark at 8 and light at 9.
    const int y = height() - 2;
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, y, width() - 1, y);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(0, y + 1, width() - 1, y + 1);
}

} // namespace ui
