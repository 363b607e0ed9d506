/*
 * Docks child widgets against the edges of their parent. Each widget carries its alignment as a
 * dynamic property, and a layout run reads it back while shrinking one free rectangle as siblings
 * take their strips. Setting an alignment lays out the parent at once.
 */
#include "Align.h"
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {
const char *kAlignProperty = "uiAlign";
}

void setAlign(QWidget *control, Align align)
{
    control->setProperty(kAlignProperty, int(align));
    if (control->parentWidget())
        alignChildren(control->parentWidget());
}

Align alignOf(const QWidget *control)
{
    // Without the property the invalid variant converts to 0, Align::None, which no pass selects,
    // so such a control keeps its geometry.
    return Align(control->property(kAlignProperty).toInt());
}

void alignChildren(QWidget *parent)
{
    QRect free = parent->contentsRect();
    const auto children = parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
        for (QWidget *c : children) {
            if (c->isWindow() || c->isHidden() || alignOf(c) != pass)
                continue;
            switch (pass) {
            case Align::Top:
                c->setGeometry(free.left(), free.top(), free.width(), c->height());
                free.setTop(free.top() + c->height());
                break;
            case Align::Bottom:
                // QRect::bottom() is top + height - 1, hence the + 1: with free rows 0 to 99, a
                // control 20 high goes to y = 80 and bottom becomes 79.
                c->setGeometry(free.left(), free.bottom() + 1 - c->height(), free.width(), c->height());
                free.setBottom(free.bottom() - c->height());
                break;
            case Align::Left:
                c->setGeometry(free.left(), free.top(), c->width(), free.height());
                free.setLeft(free.left() + c->width());
                break;
            case Align::Right:
                c->setGeometry(free.right() + 1 - c->width(), free.top(), c->width(), free.height());
                free.setRight(free.right() - c->width());
                break;
            case Align::Client:
                c->setGeometry(free);
                break;
            case Align::None:
                break;
            }
        }
    }
}

} // namespace ui
