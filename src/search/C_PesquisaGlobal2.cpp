/*
 * Wraps the caller's statement as a subquery and lets the user narrow and sort it before accepting
 * a row. Open reads the rows once, fills the column list from the fields and shows the window;
 * searches and title clicks then edit the statement at its marker lines and reopen the query. The
 * accepted value is read straight from the query, which therefore has to stay open until Open
 * returns.
 */
#include "C_PesquisaGlobal2.h"

#include "MenuKeys.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <platform/db/Query.h>
#include <platform/ui/DBGrid.h>
#include <platform/ui/Guard.h>
#include <platform/ui/SpeedButton.h>
#include <platform/ui/WaitCursor.h>

TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *parent)
    : search::ColumnSearchFrame(parent,
                                {QStringLiteral("F_PesquisaGlobal2"), QSize(705, 440), QStringLiteral("&Pesquisar"),
                                 QStringLiteral("Localizar1"), QStringLiteral("&Localizar")},
                                search::operatorsStartingWithContendo(), 160)
{
    B_Pesquisa = searchButton();
    m_panel->addWidget(B_Pesquisa, 0, 0, 2, 1);
    placeColumnChoice(1);
    DBGrid1 = dataGrid();
    Localizar1 = panelSearchEntry();
    m_keys->attach(this, PopupMenu1);
    m_keys->attach(DBGrid1, PopupMenu1);
    m_keys->attach(Panel1, PopupMenu2);

    B_Pesquisa->OnClick = [this](QObject *s) { B_PesquisaClick(s); };
    ui::connect(Pesquisar1, &QAction::triggered, this, [this] { B_PesquisaClick(Pesquisar1); });
    ui::connect(Localizar1, &QAction::triggered, this, [this] { Localizar1Click(Localizar1); });
    DBGrid1->OnTitleClick = [this](ui::DBGridColumn *c) { DBGrid1TitleClick(c); };
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

// Opens the query before the window is shown, because the column list is made from its fields and
// a faulty statement then fails in the caller's hands.
db::Value TF_PesquisaGlobal2::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                   pgStyle Style)
{
    Query->close();
    Query->setSql(QStringList{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(") T"), search::kWhereMarker,
                              search::kOrderByMarker});
    // Made before reopen(), so it also takes effect when that throws. The value returned at the
    // end is read before this goes out of scope.
    const auto closeQuery = closingQuery();
    reopen();

    const bool wordSearch = Style == pgWordSearch;
    offerSearch(B_Pesquisa, wordSearch);
    if (wordSearch) {
        ComboBox1->clear();
        for (int i = 0; i < Query->fieldCount(); ++i)
            ComboBox1->addItem(Query->field(i).name());
        // Position 1 is index 0; a 0 becomes -1, which leaves the combo box without a choice.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }

    if (showModal() != Accepted || !toAcceptedRow(DBGrid1->currentIndex().row(), ResultField))
        return {};
    return Query->field(ResultField - 1).value();
}

TPredicado TF_PesquisaGlobal2::Predicado(const QString &operador, const QString &valor) const
{
    return search::predicate(operador, valor);
}

void TF_PesquisaGlobal2::B_PesquisaClick(QObject *)
{
    ui::WaitCursor hourglass;
    // Changes the statement's condition only, so an ordering chosen by a title click stays;
    // reopen() must follow for the rows to change.
    putCondition();
    reopen();
}

void TF_PesquisaGlobal2::Localizar1Click(QObject *Sender)
{
    B_PesquisaClick(Sender);
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(ui::DBGridColumn *Column)
{
    ui::WaitCursor hourglass;
    putOrdering(Column->fieldName());
    reopen();
}

void TF_PesquisaGlobal2::FormShow(QObject *)
{
    // Open has set the panel's state through offerSearch. isHidden() tells whether the panel
    // itself was hidden, whereas isVisible() would also be false while its window is not yet on
    // screen.
    if (!Panel1->isHidden())
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();
}

void TF_PesquisaGlobal2::refreshGrid()
{
    DBGrid1->refresh();
    search::fitColumns(DBGrid1);
}
