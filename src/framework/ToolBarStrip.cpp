/*
 * Builds the white strip at the top of a window and the buttons that go on a toolbar.
 * addToolBarStrip creates a panel on the window, places the top strip, toolbar and bevel inside
 * it, and returns pointers to all four. addToolButton is independent of that strip: it takes a
 * toolbar and a size, and the preview window uses it for larger buttons on its own toolbar.
 */
#include "ToolBarStrip.h"
#include <platform/ui/Fonts.h>
#include <platform/ui/Panel.h>
#include <platform/ui/SpeedButton.h>
#include <platform/ui/ToolBar.h>

ToolBarStrip addToolBarStrip(QWidget *window)
{
    ToolBarStrip s;
    s.panel = new ui::Panel(window, QStringLiteral("Panel_ToolBar"));
    s.panel->setColor(Qt::white);
    s.panel->resize(window->width(), 37);
    ui::setAlign(s.panel, ui::Align::Top);

    s.topStrip = new ui::Panel(s.panel, QStringLiteral("Panel_TopToolBar"));
    s.topStrip->setColor(Qt::white);
    s.topStrip->resize(window->width(), 5);
    ui::setAlign(s.topStrip, ui::Align::Top);

    s.toolBar = new ui::ToolBar(s.panel, QStringLiteral("ToolBar1"));
    s.toolBar->setColor(Qt::white);
    s.toolBar->setButtonSize(QSize(70, 26));
    s.toolBar->resize(window->width(), 30);
    ui::setAlign(s.toolBar, ui::Align::Top);

    s.bevel = new ui::Bevel(s.panel, QStringLiteral("Bevel_Panel"));
    s.bevel->resize(window->width(), 3);
    ui::setAlign(s.bevel, ui::Align::Bottom);
    return s;
}

ui::SpeedButton *addToolButton(ui::ToolBar *bar, const QString &name, const QString &caption, const QString &hint,
                               ui::Glyph glyph, QSize size)
{
    auto *b = new ui::SpeedButton(bar, name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setFixedSize(size);
    b->setGlyph(ui::glyph(glyph));
    b->setFont(ui::msSansSerif(8, true));
    // The palette is copied, changed in one role and set back, so the button's other colours stay
    // as they were.
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(pal);
    bar->addControl(b);
    return b;
}
