/*
 * Runs a modal lookup over a statement the caller has already put into `Query`. Open shows the
 * window, FormShow binds the search pattern when `WordSearch` is set and reads the rows, and a
 * further search binds a new pattern and reads them again. On acceptance the row's values are
 * copied into `Results`, from which GetResults answers once the window is gone. Title clicks take
 * another path: OrdenaPorColuna cuts the statement text apart, rebuilds it with a new order clause
 * and goes back to the old text when that fails.
 */
#include "C_PesquisaGlobal.h"

#include "MenuKeys.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <platform/db/Query.h>
#include <platform/ui/DBGrid.h>
#include <platform/ui/Guard.h>
#include <platform/ui/Messages.h>
#include <platform/ui/SpeedButton.h>
#include <platform/ui/WaitCursor.h>
#include <stdexcept>
#include <utility>

TF_PesquisaGlobal *F_PesquisaGlobal = nullptr;

namespace {

const QString kWordSearchParameter = QStringLiteral("WordSearch");

// The parts of a statement text that the title click works on (positions as found in
// the lower-cased text: the first "where" and the first "order by").
struct StatementParts {
    QString head;
    QString condition;
    QString order;
};

// Needs the line break the caller appends. "select * from t where a=1 order by b" with its break
// has 37 characters, "where" at 16 and "order by" at 26: the head is the first 16 characters, the
// condition "a=1 " and the order "b".
StatementParts split(const QString &text)
{
    const QString lower = text.toLower();
    const qsizetype where = lower.indexOf(QLatin1String("where"));
    const qsizetype orderBy = lower.indexOf(QLatin1String("order by"));
    // The text ends with a line break, which neither the condition nor the order takes.
    const qsizetype end = text.size() - 1;
    StatementParts parts;
    if (where >= 0)
        parts.head = text.left(where);
    else if (orderBy >= 0)
        parts.head = text.left(orderBy);
    else
        parts.head = text;
    if (where >= 0) {
        // Skips the five letters and the one character after them; the order below skips 8 + 1 in
        // the same way.
        const qsizetype from = where + 6;
        const qsizetype to = orderBy >= 0 ? orderBy : end;
        // With "order by" ahead of "where" the length would be negative, and mid() takes -1 as "up
        // to the end".
        if (to > from)
            parts.condition = text.mid(from, to - from);
    }
    if (orderBy >= 0) {
        const qsizetype from = orderBy + 9;
        if (end > from)
            parts.order = text.mid(from, end - from);
    }
    return parts;
}

} // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *parent)
    : search::SearchFrame(parent, {QStringLiteral("F_PesquisaGlobal"), QSize(426, 336), QStringLiteral("&Pesquisar"),
                                   QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar")})
{
    B_Pesquisa = searchButton();
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    RadioButton1 = new QRadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setToolTip(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    // Only the starting mode: FormShow does not reset it, so a later Open begins with the mode
    // last chosen.
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Iniciado por"), Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setToolTip(QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = new QRadioButton(QStringLiteral("Finalizado por"), Panel1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton3->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));
    auto *modes = new QHBoxLayout;
    modes->setSpacing(8);
    modes->addWidget(RadioButton1);
    modes->addWidget(RadioButton2);
    modes->addWidget(RadioButton3);
    modes->addStretch(1);
    m_panel->addWidget(B_Pesquisa, 0, 0, 3, 1, Qt::AlignTop);
    m_panel->addWidget(Word_Search, 0, 1);
    m_panel->addWidget(Label1, 1, 1);
    m_panel->addLayout(modes, 2, 1);
    m_panel->setColumnStretch(1, 1);
    DBGrid1 = dataGrid();
    Pesquisar2 = panelSearchEntry();
    m_keys->attach(DBGrid1, PopupMenu1);
    m_keys->attach(Panel1, PopupMenu2);

    B_Pesquisa->OnClick = [this](QObject *s) { B_PesquisaClick(s); };
    ui::connect(Pesquisar1, &QAction::triggered, this, [this] { B_PesquisaClick(Pesquisar1); });
    ui::connect(Pesquisar2, &QAction::triggered, this, [this] { Pesquisar2Click(Pesquisar2); });
    DBGrid1->OnTitleClick = [this](ui::DBGridColumn *c) { OrdenaPorColuna(DBGrid1, c); };
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

// `Results` changes only on acceptance: after a cancel, GetResults still gives the row accepted
// before.
db::Value TF_PesquisaGlobal::Open()
{
    const auto closeQuery = closingQuery();
    if (showModal() != Accepted || !toAcceptedRow(DBGrid1->currentIndex().row(), ResultField))
        return {};
    // Gathered in a local list first, so an exception half way leaves `Results` as it was.
    std::vector<db::Value> values;
    for (int i = 0; i < Query->fieldCount(); ++i)
        values.push_back(Query->field(i).value());
    Results = std::move(values);
    // A ResultField of 3 reads index 2; at() throws when the row has no such column.
    return Results.at(std::size_t(ResultField - 1));
}

db::Value TF_PesquisaGlobal::GetResults(int index) const
{
    // `Results` is empty until a row has been accepted, so until then every index is refused.
    if (index < 1 || index > int(Results.size()))
        throw std::out_of_range(QStringLiteral("Não há o resultado %1 da pesquisa (há %2).")
                                    .arg(index)
                                    .arg(Results.size())
                                    .toStdString());
    return Results.at(std::size_t(index - 1));
}

void TF_PesquisaGlobal::OrdenaPorColuna(ui::DBGrid *grid, ui::DBGridColumn *Column)
{
    ui::WaitCursor hourglass;
    db::Query *query = grid->dataSet();
    if (!query)
        return;
    // Taken before the statement changes: the catch block puts `previous` back, and the parameter
    // values are kept by name so that they can be set again after either setSql.
    const QStringList previous = query->sql();
    const QString text = query->sqlText() + QLatin1Char('\n');
    std::vector<std::pair<QString, db::Value>> params;
    for (int i = 0; i < query->paramCount(); ++i)
        params.emplace_back(query->param(i).name(), query->param(i).value());
    const auto restoreParams = [query, &params] {
        // A parameter that the statement now in force lacks is skipped.
        for (const auto &[name, value] : params)
            if (db::Param *p = query->findParam(name))
                p->setValue(value);
    };

    const StatementParts parts = split(text);
    QString statement = parts.head;
    if (!parts.condition.trimmed().isEmpty())
        statement += QStringLiteral(" where ") + parts.condition.trimmed();
    const QString column = search::quotedName(Column->fieldName());
    const QString ascending = QStringLiteral(" ASC /* ORDER ASC */");
    // The statement text itself remembers the last click: only the exact ascending clause for this
    // column, comment included, turns the order to descending. After a descending click, or one on
    // another column, that clause is missing and the order is ascending again.
    const QString direction = text.contains(QStringLiteral(" order by ") + column + ascending)
                                  ? QStringLiteral(" DESC /* ORDER DESC */")
                                  : ascending;
    if (parts.order != column)
        statement += QStringLiteral(" order by ") + column + direction;

    // Runs however the method is left from here on, so the grid shows the rows of the new
    // statement or, after a failure, those of the previous one. `hourglass` was made earlier and
    // therefore outlasts it.
    const auto reread = qScopeGuard([grid] {
        grid->refresh();
        search::fitColumns(grid);
    });
    try {
        query->setSql(statement);
        restoreParams();
        query->close();
        query->open();
    } catch (const std::exception &) {
        ui::error(this, QString(), QStringLiteral("Erro no filtro!"));
        // The same sequence as above with the old text: statement, parameter values, then close
        // and open, as the values must be in place before the query runs.
        query->setSql(previous);
        restoreParams();
        query->close();
        query->open();
        ui::silentAbort();
    }
}

void TF_PesquisaGlobal::B_PesquisaClick(QObject *)
{
    ui::WaitCursor hourglass;
    // The pattern is bound first because reopen() reads the rows with the value the parameter then
    // has.
    fillWordSearch();
    reopen();
}

void TF_PesquisaGlobal::Pesquisar2Click(QObject *Sender)
{
    // The focus moves only when the search returns normally; an exception leaves it where it was.
    B_PesquisaClick(Sender);
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal::FormShow(QObject *)
{
    // Without a search panel the statement need not have the WordSearch parameter, so the search
    // entry is disabled and fillWordSearch is not called.
    Pesquisar1->setEnabled(WordSearch);
    // Cleared before the pattern is made, so that the first rows are not narrowed by the word of
    // an earlier showing: the default mode then binds "%%", which LIKE matches with any text but
    // not with null.
    Word_Search->clear();
    if (WordSearch) {
        Panel1->setVisible(true);
        Word_Search->setFocus();
        fillWordSearch();
    } else {
        Panel1->setVisible(false);
        DBGrid1->setFocus();
    }
    reopen();
}

void TF_PesquisaGlobal::refreshGrid()
{
    DBGrid1->refresh();
    search::fitColumns(DBGrid1);
}

// The word "silva" gives "%SILVA%" by default, "SILVA%" with RadioButton2 and "%SILVA" with
// RadioButton3. Only the pattern is changed to upper case here; how the column is compared is up
// to the caller's statement.
void TF_PesquisaGlobal::fillWordSearch()
{
    const QString value = search::wordInCase(search::trimmedWord(Word_Search->text()), search::CaseMode::Upper);
    QString pattern;
    if (RadioButton2->isChecked())
        pattern = value + QLatin1Char('%');
    else if (RadioButton3->isChecked())
        pattern = QLatin1Char('%') + value;
    else
        pattern = QLatin1Char('%') + value + QLatin1Char('%');
    Query->paramByName(kWordSearchParameter).setAsString(pattern);
}
