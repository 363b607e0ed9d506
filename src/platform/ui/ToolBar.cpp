/*
 * Lines up toolbar controls from the left and paints the etched divider between groups.
 */
#include "ToolBar.h"
#include <QHBoxLayout>
#include <QPainter>

namespace ui {

ToolBar::ToolBar(QWidget *parent, const QString &name) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    setObjectName(name);
    m_layout->setContentsMargins(0, 2, 0, 0);
    m_layout->setSpacing(0);
    // Takes up the spare width so the controls stay at the left. It must remain the last item,
    // because addControl() inserts just before the last one.
    m_layout->addStretch(1);
}

void ToolBar::setColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
}

void ToolBar::addControl(QWidget *control, bool useDefaultSize)
{
    // The size is applied now; a later setButtonSize() does not reach controls already added.
    if (useDefaultSize)
        control->setFixedSize(m_buttonSize);
    // Before the closing stretch.
    m_layout->insertWidget(m_layout->count() - 1, control, 0, Qt::AlignTop);
}

ToolDivider::ToolDivider(QWidget *parent, const QString &name, int width) : QWidget(parent)
{
    setObjectName(name);
    setFixedSize(width, 26);
}

void ToolDivider::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // At width 8 the dark line falls on x = 3 and the light one on x = 4.
    const int x = width() / 2 - 1;
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(x, 0, x, height() - 1);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(x + 1, 0, x + 1, height() - 1);
}

} // namespace ui
