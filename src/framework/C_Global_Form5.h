#pragma once
#include <platform/ui/Form.h>

namespace ui {
class Bevel;
class Panel;
class ToolBar;
}

// The common frame of the module's ordinary windows: a white toolbar strip across
// the top (a 5-pixel strip, the toolbar, a bottom line). No handlers of its own.
class TF_Global_Form5 : public ui::Form {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *parent = nullptr);

    ui::Panel *Panel_ToolBar;
    ui::Panel *Panel_TopToolBar;
    ui::ToolBar *ToolBar1;
    ui::Panel *Panel_Separator_1;
    ui::Bevel *Bevel_Panel;
};

extern TF_Global_Form5 *F_Global_Form5;
