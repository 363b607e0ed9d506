#pragma once
#include "SearchFrame.h"

#include <platform/db/Value.h>
#include <vector>

class QLabel;

namespace ui {
class DBGrid;
class DBGridColumn;
}

// The oldest lookup window: the caller writes the statement into `Query` itself, with a
// text parameter named WordSearch when `WordSearch` is set; the window fills that
// parameter with an upper-case LIKE pattern of the typed word and keeps every column of
// the accepted row. A click on a column title re-sorts by editing the statement's text,
// ascending and descending in turn.
//
// Keys: Enter in the search panel searches and moves to the grid; in the grid Enter
// accepts, F3 searches and Esc cancels.
class TF_PesquisaGlobal : public search::SearchFrame {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal() override;

    // Set by the caller before each Open; nothing resets them.
    int ResultField = 1;       // 1-based column whose value Open returns
    bool WordSearch = false;   // offer the search panel

    ui::SpeedButton *B_Pesquisa;
    QLabel *Label1;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QRadioButton *RadioButton3;
    ui::DBGrid *DBGrid1;
    QAction *Pesquisar2;

    // Shows the window modally; returns the accepted row's value in column ResultField,
    // or null when the user cancels.
    db::Value Open();
    // The value of column `index` (1-based) of the row accepted by the last accepted Open.
    db::Value GetResults(int index) const;

    // Re-sorts the query of `grid` by the clicked column, editing its statement text: the
    // text before the first "where" (or "order by"), the condition after it, and an order
    // clause on the column, ascending on the first click and descending on the next. When
    // the new statement fails, "Erro no filtro!" is shown and the previous one comes back.
    void OrdenaPorColuna(ui::DBGrid *grid, ui::DBGridColumn *Column);

    void B_PesquisaClick(QObject *Sender);
    void Pesquisar2Click(QObject *Sender);
    void FormShow(QObject *Sender) override;

protected:
    void refreshGrid() override;

private:
    // Fills the WordSearch parameter from the search field.
    void fillWordSearch();

    std::vector<db::Value> Results;
};

extern TF_PesquisaGlobal *F_PesquisaGlobal;
