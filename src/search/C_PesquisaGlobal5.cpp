/*
 * Lets the user pick one row of the caller's statement, with ROWID columns kept out of sight. Open
 * builds the statement with its marker lines and optional first ordering, reads it, fills the
 * column list and shows the window. Each search changes the condition and reopens the query: a
 * single hit is accepted at once, several put the cursor on the first. Column numbers given by the
 * caller count ROWID, so positions are resolved before it is taken out of a list.
 */
#include "C_PesquisaGlobal5.h"

#include "MenuKeys.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <platform/db/Query.h>
#include <platform/ui/DBGrid.h>
#include <platform/ui/Guard.h>
#include <platform/ui/SpeedButton.h>
#include <platform/ui/WaitCursor.h>

TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;

namespace {

// Ignores case: "RowId" and "rowid" match, while "ROWID1" does not.
bool isRowId(const QString &name)
{
    return name.toUpper() == QLatin1String("ROWID");
}

} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *parent)
    : search::ColumnSearchFrame(parent,
                                {QStringLiteral("F_PesquisaGlobal5"), QSize(540, 438), QStringLiteral("&Localizar"),
                                 QStringLiteral("Localizar1"), QStringLiteral("Localizar")},
                                search::operatorsStartingWithIniciado(), 150)
{
    B_Localiza = locateButton();
    placeColumnChoice(0);
    DBGrid1 = dataGrid();
    Localizar1 = panelSearchEntry();
    m_keys->attach(this, PopupMenu1);
    m_keys->attach(DBGrid1, PopupMenu1);
    m_keys->attach(Word_Search, PopupMenu2);

    B_Localiza->OnClick = [this](QObject *s) { B_LocalizaClick(s); };
    ui::connect(Pesquisar1, &QAction::triggered, this, [this] { B_LocalizaClick(Pesquisar1); });
    ui::connect(Localizar1, &QAction::triggered, this, [this] { Localizar1Click(Localizar1); });
    ui::connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(Word_Search); });
    DBGrid1->OnTitleClick = [this](ui::DBGridColumn *c) { DBGrid1TitleClick(c); };
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

db::Value TF_PesquisaGlobal5::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                   pgStyle Style, const QString &OrderField)
{
    Query->close();
    QStringList lines{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(") T"), search::kWhereMarker,
                      search::kOrderByMarker};
    const QString order = search::trimmedWord(OrderField);
    // An empty order field adds no line after the order marker, so the rows come as the caller's
    // statement gives them.
    if (!order.isEmpty())
        lines << search::orderingLine(order);
    Query->setSql(lines);
    const auto closeQuery = closingQuery();
    reopen();

    const bool wordSearch = Style == pgWordSearch;
    offerSearch(B_Localiza, wordSearch);
    // Set before showModal(), since FormShow chooses the focus by it.
    m_wordSearch = wordSearch;
    if (wordSearch) {
        ComboBox1->clear();
        int rowId = -1;
        for (int i = 0; i < Query->fieldCount(); ++i) {
            ComboBox1->addItem(Query->field(i).name());
            if (isRowId(Query->field(i).name()))
                rowId = i;
        }
        // The choice is made while ROWID is still listed. With ROWID, CODE, NAME and a
        // DefaultField of 3, index 2 selects NAME; removing ROWID moves it to index 1 and it stays
        // selected. In the other order, index 2 would no longer exist.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        if (rowId >= 0)
            ComboBox1->removeItem(rowId);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }

    if (showModal() != Accepted || !toAcceptedRow(DBGrid1->currentIndex().row(), ResultField))
        return {};
    return Query->field(ResultField - 1).value();
}

TPredicado TF_PesquisaGlobal5::Predicado(const QString &operador, const QString &valor) const
{
    return search::predicate(operador, valor);
}

void TF_PesquisaGlobal5::B_LocalizaClick(QObject *)
{
    ui::WaitCursor hourglass;
    putCondition();
    reopen();
    // Exactly one row is accepted as if OK had been clicked. With no rows neither branch runs, and
    // the window stays open for another word.
    if (Query->recordCount() == 1) {
        B_OK->Click();
    } else if (Query->recordCount() >= 2) {
        Query->first();
        // Keeps the column the user was in; with no current cell the column is -1 and qMax makes
        // it 0.
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(0, qMax(0, DBGrid1->currentIndex().column())));
        ui::silentAbort();
    }
}

void TF_PesquisaGlobal5::Localizar1Click(QObject *Sender)
{
    B_LocalizaClick(Sender);
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal5::Word_SearchChange(QObject *)
{
    // Governs the button alone: the two menu entries call the search without asking whether the
    // button is enabled.
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(ui::DBGridColumn *Column)
{
    ui::WaitCursor hourglass;
    putOrdering(Column->fieldName());
    reopen();
}

void TF_PesquisaGlobal5::FormShow(QObject *)
{
    if (m_wordSearch) {
        Word_Search->setFocus();
        // The word of the last search is kept but selected, so typing replaces it.
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

// Hiding is set anew for every column, shown ones included, because the grid serves one statement
// after another and a position that held ROWID may hold an ordinary column next time.
void TF_PesquisaGlobal5::refreshGrid()
{
    DBGrid1->refresh();
    int firstShown = -1;
    for (int i = 0; i < DBGrid1->columnCount(); ++i) {
        const bool hidden = isRowId(DBGrid1->column(i)->fieldName());
        DBGrid1->setColumnHidden(i, hidden);
        if (!hidden && firstShown < 0)
            firstShown = i;
    }
    const QModelIndex current = DBGrid1->currentIndex();
    // A current cell in a hidden column would be out of sight, so it moves to the first shown
    // column of the same row. `firstShown` is still -1 when ROWID is the only column, and then
    // nothing moves.
    if (current.isValid() && DBGrid1->isColumnHidden(current.column()) && firstShown >= 0)
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(current.row(), firstShown));
    search::fitColumns(DBGrid1);
}
