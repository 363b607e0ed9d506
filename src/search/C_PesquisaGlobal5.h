#pragma once
#include "SearchFrame.h"
#include "SearchStatement.h"

#include <platform/db/Value.h>

namespace ui {
class DBGrid;
class DBGridColumn;
}

// Whether a search dialog offers its search panel.
enum pgStyle { pgSingle, pgWordSearch };

// The predicate of a search condition and the value it binds to `ValorPesquisa`.
using TPredicado = search::Predicate;

// The modal lookup window that returns one value of the row the user accepts. The
// caller's statement is read as a subquery between marker lines: the search puts its
// condition between them, a click on a column title the ordering after them, so each
// keeps the other. A column named ROWID (any case) is never shown nor offered for
// searching, yet counts in the column numbers.
//
// Keys: Enter in the search field searches and moves to the grid; Enter elsewhere
// accepts; F3 searches; Esc cancels.
class TF_PesquisaGlobal5 : public search::ColumnSearchFrame {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal5() override;

    ui::SpeedButton *B_Localiza;
    ui::DBGrid *DBGrid1;
    QAction *Localizar1;

    // Shows the rows of `SQL` and returns the accepted row's value in column `ResultField`
    // (1-based) with its own type, or null when the user cancels. `DefaultField`: 1-based
    // number, among all the result's columns, of the column pre-selected for searching;
    // `DefaultOperator`: 1-based position in the operator list; `OrderField`: the column
    // of the initial order, or empty. Errors while the statement is prepared reach the
    // caller; errors of searches and orderings go to the application's error handling
    // and the window stays open.
    db::Value Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                   const QString &OrderField);

    // The predicate of the search condition for an operator name and the value to bind.
    TPredicado Predicado(const QString &operador, const QString &valor) const;

    void B_LocalizaClick(QObject *Sender);
    void Localizar1Click(QObject *Sender);
    void Word_SearchChange(QObject *Sender);
    void DBGrid1TitleClick(ui::DBGridColumn *Column);
    void FormShow(QObject *Sender) override;

protected:
    // Reads the query's rows into the grid again and hides the ROWID columns.
    void refreshGrid() override;

private:
    bool m_wordSearch = false;
};

extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;
