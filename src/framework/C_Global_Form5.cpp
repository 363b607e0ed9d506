#include "C_Global_Form5.h"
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

    Panel_ToolBar = new ui::Panel(this, QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setColor(Qt::white);
    Panel_ToolBar->resize(width(), 37);
    ui::setAlign(Panel_ToolBar, ui::Align::Top);

    Panel_TopToolBar = new ui::Panel(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setColor(Qt::white);
    Panel_TopToolBar->resize(width(), 5);
    ui::setAlign(Panel_TopToolBar, ui::Align::Top);

    ToolBar1 = new ui::ToolBar(Panel_ToolBar, QStringLiteral("ToolBar1"));
    ToolBar1->setColor(Qt::white);
    ToolBar1->setButtonSize(QSize(70, 26));
    ToolBar1->resize(width(), 30);
    ui::setAlign(ToolBar1, ui::Align::Top);

    Panel_Separator_1 = new ui::Panel(ToolBar1, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setColor(Qt::white);
    Panel_Separator_1->setFixedSize(1, 26);
    ToolBar1->addControl(Panel_Separator_1);

    Bevel_Panel = new ui::Bevel(Panel_ToolBar, QStringLiteral("Bevel_Panel"));
    Bevel_Panel->resize(width(), 3);
    ui::setAlign(Bevel_Panel, ui::Align::Bottom);
}
