/*
 * Builds on the common frame a resizable window that can be left in two ways, by its button or by
 * Esc. The constructor adds the button to the toolbar the base class has already made, then a
 * context menu whose single action carries the shortcut. Both routes end in B_SairClick, which
 * closes the window. The form's events are bound to virtual methods, so a descendant's override
 * receives them.
 */
#include "C_Form5.h"
#include "EnterKey.h"
#include "ToolBarStrip.h"
#include <QAction>
#include <QMenu>
#include <platform/ui/Application.h>
#include <platform/ui/Fonts.h>
#include <platform/ui/Glyphs.h>
#include <platform/ui/Guard.h>
#include <platform/ui/Keys.h>
#include <platform/ui/Navigation.h>
#include <platform/ui/SpeedButton.h>
#include <platform/ui/ToolBar.h>

TF_Single_Form5 *F_Single_Form5 = nullptr;

TF_Single_Form5::TF_Single_Form5(QWidget *parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    setFrame(QSize(398, 210), Border::Sizeable, SystemMenu | Minimize);
    QPalette pal = palette();
    // Replaces the white that the base constructor has just set.
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setKeyPreview(true);

    B_Sair = addToolButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"),
                           ui::Glyph::Exit, QSize(65, 26));

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    addAction(Sair1);   // the shortcut works without the menu being open
    // Without this policy Qt does not emit customContextMenuRequested, and the menu would not
    // open.
    setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(this, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint &pos) { PopupMenu3->popup(mapToGlobal(pos)); });

    OnCreate = [this](QObject *s) { FormCreate(s); };
    OnDestroy = [this](QObject *s) { FormDestroy(s); };
    OnKeyPress = [this](QObject *s, QChar &key) { FormKeyPress(s, key); };
    OnShow = [this](QObject *s) { FormShow(s); };
    B_Sair->OnClick = [this](QObject *s) { B_SairClick(s); };
    ui::connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });
}

void TF_Single_Form5::B_SairClick(QObject *)
{
    close();
}

void TF_Single_Form5::Sair1Click(QObject *)
{
    // Clicks the button instead of closing directly, so whatever is bound to its OnClick also
    // decides what Esc does.
    B_Sair->Click();
}

void TF_Single_Form5::FormCreate(QObject *)
{
    ui::Application::processMessages();
}

void TF_Single_Form5::FormDestroy(QObject *) {}

void TF_Single_Form5::FormShow(QObject *) {}

void TF_Single_Form5::FormKeyPress(QObject *, QChar &Key)
{
    enterMovesToTheNextField(this, Key, true);
}
