#pragma once
#include "C_Global_Form5.h"

class QAction;
class QMenu;

namespace ui {
class SpeedButton;
}

// The module's ordinary window: the common frame with a "&Sair" button, Enter moving
// to the next field and Esc closing the window (through the window's context menu).
// Descendants that replace a handler call this class's version first.
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *parent = nullptr);

    ui::SpeedButton *B_Sair;
    QMenu *PopupMenu3;
    QAction *Sair1;

    virtual void B_SairClick(QObject *Sender);
    virtual void Sair1Click(QObject *Sender);
    virtual void FormCreate(QObject *Sender);
    virtual void FormDestroy(QObject *Sender);
    virtual void FormKeyPress(QObject *Sender, QChar &Key);
    virtual void FormShow(QObject *Sender);
};

extern TF_Single_Form5 *F_Single_Form5;
