#pragma once
#include "C_PesquisaGlobal5.h"
#include "SearchFrame.h"

// The lookup window of the first generation that searches by column, operator and case
// mode: the search dialog without its later additions (no ROWID handling, no initial
// order, no accepting of a single hit). Its operator list starts with "Contendo".
//
// Keys: Enter in the search panel searches and moves to the grid; Enter elsewhere
// accepts; F3 searches; Esc cancels.
class TF_PesquisaGlobal2 : public search::ColumnSearchFrame {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal2() override;

    ui::SpeedButton *B_Pesquisa;
    ui::DBGrid *DBGrid1;
    QAction *Localizar1;

    // Shows the rows of `SQL`; returns the accepted row's value in column `ResultField`
    // (1-based), or null. `DefaultField` and `DefaultOperator`: 1-based positions in the
    // column list and in this window's operator list. Errors while the statement is
    // prepared reach the caller.
    db::Value Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    TPredicado Predicado(const QString &operador, const QString &valor) const;

    void B_PesquisaClick(QObject *Sender);
    void Localizar1Click(QObject *Sender);
    void DBGrid1TitleClick(ui::DBGridColumn *Column);
    void FormShow(QObject *Sender) override;

protected:
    void refreshGrid() override;
};

extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
