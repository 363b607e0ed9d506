#pragma once
#include "C_PesquisaGlobal5.h"
#include "SearchFrame.h"

// The lookup window of the first generation that searches by column, operator and case
// mode: the search dialog without its later additions (no ROWID handling, no initial
// order, no accepting of a single hit). Its operator list starts with "Contendo".
//
// Keys: Enter in the search panel searches and moves to the grid; Enter elsewhere
// accepts; F3 searches; Esc cancels.
class TF_PesquisaGlobal2 : public ui::Form {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal2() override;

    ui::SpeedButton *B_OK;
    ui::SpeedButton *B_Cancela;
    QWidget *Panel1;
    ui::SpeedButton *B_Pesquisa;
    QLineEdit *Word_Search;
    QComboBox *ComboBox1;
    QComboBox *ComboBox2;
    QRadioButton *RadioMaiuscula;
    QRadioButton *RadioMinuscula;
    QRadioButton *RadioIdentico;
    ui::DBGrid *DBGrid1;
    db::Query *Query;
    QMenu *PopupMenu1;
    QAction *Pesquisar1;
    QAction *OK1;
    QAction *Cancela1;
    QMenu *PopupMenu2;
    QAction *Localizar1;

    // Shows the rows of `SQL`; returns the accepted row's value in column `ResultField`
    // (1-based), or null. `DefaultField` and `DefaultOperator`: 1-based positions in the
    // column list and in this window's operator list. Errors while the statement is
    // prepared reach the caller.
    db::Value Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    TPredicado Predicado(const QString &operador, const QString &valor) const;

    void B_OKClick(QObject *Sender);
    void B_CancelaClick(QObject *Sender);
    void B_PesquisaClick(QObject *Sender);
    void Localizar1Click(QObject *Sender);
    void DBGrid1TitleClick(ui::DBGridColumn *Column);
    void FormShow(QObject *Sender);

private:
    void refreshGrid();

    std::unique_ptr<db::Query> m_query;
    search::CaseRadios m_radios;
    search::MenuKeys *m_keys;
};

extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;
