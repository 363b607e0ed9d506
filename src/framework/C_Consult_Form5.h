#pragma once
#include "C_Form5.h"

namespace ui {
class DBGridColumn;
class PrintDialog;
class SpeedButton;
class ToolDivider;
}

// The consultation window: the ordinary window with a second group of toolbar
// buttons and the re-sorting of a grid's query by a clicked column title.
class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget *parent = nullptr);

    ui::ToolDivider *ToolButton1;
    ui::SpeedButton *B_Localiza;
    ui::SpeedButton *b_detalhe;
    ui::SpeedButton *b_imprime;
    ui::SpeedButton *b_grafico;
    ui::PrintDialog *PrintDialog1;

    // Takes the focus away from the focused control, so that its exit handling runs first.
    virtual void B_LocalizaClick(QObject *Sender);
    // Orders the query of the column's grid by the column's field: the statement keeps
    // its lines up to its last "/* Clausula ORDER BY */" marker line (or gains a
    // "/* Clausula WHERE */" line when it has none) and ends with the marker and the
    // ORDER BY line; the query is opened again.
    virtual void CliqueTitulo(ui::DBGridColumn *Column);
};

extern TF_Consult_Form5 *F_Consult_Form5;
