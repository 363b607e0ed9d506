/*
 * Lays out the frame that other windows of the module extend: a centred, single-border form whose
 * toolbar strip comes from addToolBarStrip, its parts being kept in members for descendants to
 * use.
 */
#include "C_Global_Form5.h"
#include "ToolBarStrip.h"
#include <platform/ui/Fonts.h>
#include <platform/ui/Panel.h>
#include <platform/ui/ToolBar.h>

TF_Global_Form5 *F_Global_Form5 = nullptr;

TF_Global_Form5::TF_Global_Form5(QWidget *parent) : ui::Form(parent)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFrame(QSize(398, 210), Border::Single, SystemMenu | Minimize | Maximize);
    setPosition(Position::ScreenCenter);
    setFont(ui::msSansSerif(8));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    const ToolBarStrip strip = addToolBarStrip(this);
    Panel_ToolBar = strip.panel;
    Panel_TopToolBar = strip.topStrip;
    ToolBar1 = strip.toolBar;
    Bevel_Panel = strip.bevel;

    // ToolBar1 is the parent here, so the strip must have been unpacked first.
    Panel_Separator_1 = new ui::Panel(ToolBar1, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setColor(Qt::white);
    Panel_Separator_1->setFixedSize(1, 26);
    ToolBar1->addControl(Panel_Separator_1);
}
