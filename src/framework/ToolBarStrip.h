#pragma once
#include <QSize>
#include <QWidget>
#include <platform/ui/Glyphs.h>

namespace ui {
class Bevel;
class Panel;
class SpeedButton;
class ToolBar;
}

// The white toolbar strip across the top of the module's windows: a 5-pixel strip, the
// toolbar (buttons 70 x 26) and a line along the bottom. The window adds its buttons to
// `toolBar`.
struct ToolBarStrip {
    ui::Panel *panel;
    ui::Panel *topStrip;
    ui::ToolBar *toolBar;
    ui::Bevel *bevel;
};

ToolBarStrip addToolBarStrip(QWidget *window);

// A button of the module's toolbars: `size`, the glyph above the caption in bold navy
// "MS Sans Serif" 8, the hint as its tooltip; added at the end of `bar`.
ui::SpeedButton *addToolButton(ui::ToolBar *bar, const QString &name, const QString &caption, const QString &hint,
                               ui::Glyph glyph, QSize size);
