#pragma once
#include "C_PesquisaGlobal5.h"
#include "SearchFrame.h"

#include <QStringList>
#include <optional>

class QCheckBox;

namespace search {
class SlotGrid;
struct SlotColumn;
}

// What a report window hands the report search dialog before each call of Open.
struct TParametrosPesquisa {
    QString Sql;                        // the SELECT statement (its own ORDER BY if wanted)
    db::Value ResultField = 1;          // multi-selection: column returned per ticked row (SEL is 0)
    db::Value DefaultField = 2;         // 1-based position among the searchable columns
    db::Value DefaultOperator = 3;      // 1-based position in the operator list ("Contendo")
    QString nomeCampoAtivo;             // upper-case name of the active-flag column; empty: none
    pgStyle Style = pgWordSearch;       // not consulted: this window always offers its search panel
    bool utilizaMultiplasSelecao = false;
};

// The modal lookup window with which a report window fills a filter field: the rows of
// the caller's statement, narrowed by a typed word on a chosen column, optionally to
// active or inactive rows; the chosen row, or the ticked rows in multi-selection mode,
// come back as a list of texts.
//
// The caller's statement: in multi-selection mode its first column is SEL (0 or 1, shown
// as the tick column); an active flag (1 = active) is its last column; at most nine
// display columns besides those.
class TF_PesquisaGlobal5Report : public search::ColumnSearchFrame {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;

    ui::SpeedButton *B_Localiza;
    QWidget *pnlAtivo;
    QCheckBox *chkAtivos;
    QCheckBox *chkInativos;
    search::SlotGrid *cxGrid1DBTableView1;
    QWidget *pnlMultiplasSelecao;
    ui::SpeedButton *b_SelecionarTodos;
    ui::SpeedButton *b_DesmarcarTodos;
    ui::SpeedButton *b_InverterSelecao;
    QAction *Localizar1;

    // The grid's column slots: the tick column, the nine display columns, the active column.
    search::SlotColumn &grdColunSelecionado();
    search::SlotColumn &grdAtivo();

    // Shows the window modally over `parametrosPesquisa` and returns the chosen row's
    // texts (single selection: every column, in the statement's order), the ticked rows'
    // texts of column ResultField (multi-selection; all columns of the row when the result
    // has exactly one row), or nothing when the user cancels or the window cannot be
    // prepared. The parameters are reset afterwards either way.
    std::optional<QStringList> Open();

    // The predicate of the search condition for an operator name and the value to bind.
    TPredicado Predicado(const QString &operador, const QString &valor) const;

    void B_LocalizaClick(QObject *Sender);
    void Localizar1Click(QObject *Sender);
    void Word_SearchChange(QObject *Sender);
    void chkSituacaoClick(QObject *Sender);
    void cxGrid1DBTableView1DblClick(QObject *Sender);
    void b_SelecionarTodosClick(QObject *Sender);
    void b_DesmarcarTodosClick(QObject *Sender);
    void b_InverterSelecaoClick(QObject *Sender);
    void FormShow(QObject *Sender) override;

    void done(int result) override;

protected:
    void refreshGrid() override;

private:
    void PreparaConsulta();
    void LimpaParametros();
    // The search; `firstSearch`: the one that runs as the window shows, whose single row
    // does not end the window.
    void pesquisa(bool firstSearch);
    // Builds the lines of the statement without running it.
    void montaConsulta();
    // Fills `list` with the result of an accepted window.
    void resultado(QStringList &list);
    void marcaTodos(int (*newTick)(int tick));
    void bindSlot(int slot, const QString &fieldName);
    void rowColors(int row, bool selected, QColor &text, QColor &background) const;

    int m_posicaoAtivo = -1;
    int m_posicaoSelecao = -1;
};

extern TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report;
