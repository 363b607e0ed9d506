#pragma once
#include <QWidget>

namespace ui {
class Bevel;
class Panel;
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
