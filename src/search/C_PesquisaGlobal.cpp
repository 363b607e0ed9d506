#include "C_PesquisaGlobal.h"

#include "MenuKeys.h"
#include "SearchFrame.h"
#include "SearchStatement.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <platform/db/Query.h>
#include <platform/ui/DBGrid.h>
#include <platform/ui/Fonts.h>
#include <platform/ui/Glyphs.h>
#include <platform/ui/Guard.h>
#include <platform/ui/Messages.h>
#include <platform/ui/SpeedButton.h>
#include <platform/ui/ToolBar.h>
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
        const qsizetype from = where + 6;
        const qsizetype to = orderBy >= 0 ? orderBy : end;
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
    : ui::Form(parent), m_query(std::make_unique<db::Query>(QStringLiteral("Data_Base")))
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    setFrame(QSize(426, 336), Border::Sizeable, SystemMenu);
    setPosition(Position::ScreenCenter);
    setFont(ui::msSansSerif(8));
    Query = m_query.get();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    ui::ToolBar *bar = search::toolStrip(this);
    column->addWidget(bar->parentWidget());
    B_OK = search::toolButton(bar, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(),
                              search::searchGlyph(search::SearchGlyph::Ok));
    B_Cancela = search::toolButton(bar, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(),
                                   search::searchGlyph(search::SearchGlyph::Cancel));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *panel = new QGridLayout(Panel1);
    panel->setContentsMargins(6, 6, 6, 4);
    panel->setHorizontalSpacing(6);
    panel->setVerticalSpacing(4);
    B_Pesquisa = new ui::SpeedButton(Panel1, QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setGlyph(ui::glyph(ui::Glyph::Locate));
    B_Pesquisa->setFlat(false);
    B_Pesquisa->setFixedSize(75, 42);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    RadioButton1 = new QRadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setToolTip(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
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
    panel->addWidget(B_Pesquisa, 0, 0, 3, 1, Qt::AlignTop);
    panel->addWidget(Word_Search, 0, 1);
    panel->addWidget(Label1, 1, 1);
    panel->addLayout(modes, 2, 1);
    panel->setColumnStretch(1, 1);
    column->addWidget(Panel1);

    DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"));
    DBGrid1->setDataSet(Query);
    DBGrid1->horizontalHeader()->setFont(ui::msSansSerif(8, true));
    DBGrid1->setTabKeyNavigation(true);
    column->addWidget(DBGrid1, 1);

    PopupMenu1 = search::popupMenu(this, QStringLiteral("PopupMenu1"));
    Pesquisar1 = search::menuItem(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"), Qt::Key_F3);
    PopupMenu1->addSeparator();
    OK1 = search::menuItem(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"), Qt::Key_Return);
    Cancela1 = search::menuItem(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"), Qt::Key_Escape);
    PopupMenu2 = search::popupMenu(this, QStringLiteral("PopupMenu2"));
    Pesquisar2 = search::menuItem(PopupMenu2, QStringLiteral("Pesquisar2"), QStringLiteral("&Localizar"), Qt::Key_Return);
    m_keys = new search::MenuKeys(this);
    m_keys->attach(DBGrid1, PopupMenu1);
    m_keys->attach(Panel1, PopupMenu2);

    B_OK->OnClick = [this](QObject *s) { B_OKClick(s); };
    B_Cancela->OnClick = [this](QObject *s) { B_CancelaClick(s); };
    B_Pesquisa->OnClick = [this](QObject *s) { B_PesquisaClick(s); };
    ui::connect(OK1, &QAction::triggered, this, [this] { B_OKClick(OK1); });
    ui::connect(Cancela1, &QAction::triggered, this, [this] { B_CancelaClick(Cancela1); });
    ui::connect(Pesquisar1, &QAction::triggered, this, [this] { B_PesquisaClick(Pesquisar1); });
    ui::connect(Pesquisar2, &QAction::triggered, this, [this] { Pesquisar2Click(Pesquisar2); });
    ui::connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { B_OKClick(DBGrid1); });
    DBGrid1->OnTitleClick = [this](ui::DBGridColumn *c) { OrdenaPorColuna(DBGrid1, c); };
    OnShow = [this](QObject *s) { FormShow(s); };
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

db::Value TF_PesquisaGlobal::Open()
{
    const auto closeQuery = qScopeGuard([this] {
        Query->close();
        DBGrid1->refresh();
    });
    if (showModal() != Accepted)
        return {};
    // A failed search leaves the list empty, as an empty result does: no value.
    if (!Query->isActive())
        return {};
    if (ResultField < 1 || ResultField > Query->fieldCount())
        throw std::out_of_range(QStringLiteral("A pesquisa não tem a coluna %1 (o resultado tem %2 colunas).")
                                    .arg(ResultField)
                                    .arg(Query->fieldCount())
                                    .toStdString());
    const int row = DBGrid1->currentIndex().row();
    if (row >= 0 && row < Query->recordCount())
        Query->moveTo(row);
    std::vector<db::Value> values;
    for (int i = 0; i < Query->fieldCount(); ++i)
        values.push_back(Query->field(i).value());
    Results = std::move(values);
    return Results.at(std::size_t(ResultField - 1));
}

db::Value TF_PesquisaGlobal::GetResults(int index) const
{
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
    const QStringList previous = query->sql();
    const QString text = query->sqlText() + QLatin1Char('\n');
    std::vector<std::pair<QString, db::Value>> params;
    for (int i = 0; i < query->paramCount(); ++i)
        params.emplace_back(query->param(i).name(), query->param(i).value());
    const auto restoreParams = [query, &params] {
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
    const QString direction = text.contains(QStringLiteral(" order by ") + column + ascending)
                                  ? QStringLiteral(" DESC /* ORDER DESC */")
                                  : ascending;
    if (parts.order != column)
        statement += QStringLiteral(" order by ") + column + direction;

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
        query->setSql(previous);
        restoreParams();
        query->close();
        query->open();
        ui::silentAbort();
    }
}

void TF_PesquisaGlobal::B_OKClick(QObject *)
{
    done(Accepted);
}

void TF_PesquisaGlobal::B_CancelaClick(QObject *)
{
    done(Rejected);
}

void TF_PesquisaGlobal::B_PesquisaClick(QObject *)
{
    ui::WaitCursor hourglass;
    fillWordSearch();
    const auto reread = qScopeGuard([this] { refreshGrid(); });
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::Pesquisar2Click(QObject *Sender)
{
    B_PesquisaClick(Sender);
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal::FormShow(QObject *)
{
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    if (WordSearch) {
        Panel1->setVisible(true);
        Word_Search->setFocus();
        fillWordSearch();
    } else {
        Panel1->setVisible(false);
        DBGrid1->setFocus();
    }
    const auto reread = qScopeGuard([this] { refreshGrid(); });
    Query->close();
    Query->open();
}

void TF_PesquisaGlobal::refreshGrid()
{
    DBGrid1->refresh();
    search::fitColumns(DBGrid1);
}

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
