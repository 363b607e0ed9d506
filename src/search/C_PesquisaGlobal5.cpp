#include "C_PesquisaGlobal5.h"

#include "MenuKeys.h"
#include "SearchFrame.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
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
#include <platform/ui/SpeedButton.h>
#include <platform/ui/ToolBar.h>
#include <platform/ui/WaitCursor.h>
#include <stdexcept>

TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;

namespace {

bool isRowId(const QString &name)
{
    return name.toUpper() == QLatin1String("ROWID");
}

} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *parent)
    : ui::Form(parent), m_query(std::make_unique<db::Query>(QStringLiteral("Data_Base")))
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    setFrame(QSize(540, 438), Border::Sizeable, SystemMenu);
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
    bar->addControl(new ui::ToolDivider(bar, QStringLiteral("ToolButton1"), 8));
    B_Localiza = search::toolButton(bar, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                    QStringLiteral("Localiza um registro"), ui::glyph(ui::Glyph::Locate));
    B_Localiza->setEnabled(false);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *panel = new QGridLayout(Panel1);
    panel->setContentsMargins(6, 6, 6, 4);
    panel->setHorizontalSpacing(6);
    panel->setVerticalSpacing(4);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(150);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(search::operatorsStartingWithIniciado());
    m_radios = search::caseRadios(Panel1);
    RadioMaiuscula = m_radios.RadioMaiuscula;
    RadioMinuscula = m_radios.RadioMinuscula;
    RadioIdentico = m_radios.RadioIdentico;
    panel->addWidget(Word_Search, 0, 0, 1, 3);
    panel->addWidget(ComboBox1, 1, 0);
    panel->addWidget(ComboBox2, 1, 1);
    panel->addWidget(m_radios.frame, 1, 2);
    panel->setColumnStretch(2, 1);
    column->addWidget(Panel1);

    DBGrid1 = new ui::DBGrid(this, QStringLiteral("DBGrid1"));
    DBGrid1->setDataSet(Query);
    DBGrid1->horizontalHeader()->setFont(ui::msSansSerif(8, true));
    DBGrid1->setTabKeyNavigation(true);
    column->addWidget(DBGrid1, 1);

    PopupMenu1 = search::popupMenu(this, QStringLiteral("PopupMenu1"));
    Pesquisar1 = search::menuItem(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"), Qt::Key_F3);
    PopupMenu1->addSeparator();
    OK1 = search::menuItem(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"), Qt::Key_Return);
    Cancela1 = search::menuItem(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"), Qt::Key_Escape);
    PopupMenu2 = search::popupMenu(this, QStringLiteral("PopupMenu2"));
    Localizar1 = search::menuItem(PopupMenu2, QStringLiteral("Localizar1"), QStringLiteral("Localizar"), Qt::Key_Return);
    m_keys = new search::MenuKeys(this);
    m_keys->attach(this, PopupMenu1);
    m_keys->attach(DBGrid1, PopupMenu1);
    m_keys->attach(Word_Search, PopupMenu2);

    B_OK->OnClick = [this](QObject *s) { B_OKClick(s); };
    B_Cancela->OnClick = [this](QObject *s) { B_CancelaClick(s); };
    B_Localiza->OnClick = [this](QObject *s) { B_LocalizaClick(s); };
    ui::connect(OK1, &QAction::triggered, this, [this] { B_OKClick(OK1); });
    ui::connect(Cancela1, &QAction::triggered, this, [this] { B_CancelaClick(Cancela1); });
    ui::connect(Pesquisar1, &QAction::triggered, this, [this] { B_LocalizaClick(Pesquisar1); });
    ui::connect(Localizar1, &QAction::triggered, this, [this] { Localizar1Click(Localizar1); });
    ui::connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(Word_Search); });
    ui::connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { B_OKClick(DBGrid1); });
    DBGrid1->OnTitleClick = [this](ui::DBGridColumn *c) { DBGrid1TitleClick(c); };
    OnShow = [this](QObject *s) { FormShow(s); };
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

db::Value TF_PesquisaGlobal5::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                   pgStyle Style, const QString &OrderField)
{
    Query->close();
    QStringList lines{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(") T"), search::kWhereMarker,
                      search::kOrderByMarker};
    const QString order = search::trimmedWord(OrderField);
    if (!order.isEmpty())
        lines << QStringLiteral("ORDER BY ") + search::quotedName(order);
    Query->setSql(lines);
    const auto closeQuery = qScopeGuard([this] {
        Query->close();
        DBGrid1->refresh();
    });
    {
        const auto reread = qScopeGuard([this] { refreshGrid(); });
        Query->open();
    }

    const bool wordSearch = Style == pgWordSearch;
    B_Localiza->setVisible(wordSearch);
    Panel1->setVisible(wordSearch);
    Pesquisar1->setEnabled(wordSearch);
    m_wordSearch = wordSearch;
    if (wordSearch) {
        ComboBox1->clear();
        int rowId = -1;
        for (int i = 0; i < Query->fieldCount(); ++i) {
            ComboBox1->addItem(Query->field(i).name());
            if (isRowId(Query->field(i).name()))
                rowId = i;
        }
        ComboBox1->setCurrentIndex(DefaultField - 1);
        if (rowId >= 0)
            ComboBox1->removeItem(rowId);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }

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
    return Query->field(ResultField - 1).value();
}

TPredicado TF_PesquisaGlobal5::Predicado(const QString &operador, const QString &valor) const
{
    return search::predicate(operador, valor);
}

void TF_PesquisaGlobal5::B_OKClick(QObject *)
{
    done(Accepted);
}

void TF_PesquisaGlobal5::B_CancelaClick(QObject *)
{
    done(Rejected);
}

void TF_PesquisaGlobal5::B_LocalizaClick(QObject *)
{
    ui::WaitCursor hourglass;
    const search::Condition condition =
        search::condition(ComboBox1->currentText(), m_radios.mode(), ComboBox2->currentText(), Word_Search->text());
    QStringList lines = Query->sql();
    search::replaceCondition(lines, condition.line);
    Query->setSql(lines);
    Query->paramByName(search::kWordParameter).setValue(condition.value);
    {
        const auto reread = qScopeGuard([this] { refreshGrid(); });
        Query->open();
    }
    if (Query->recordCount() == 1) {
        B_OK->Click();
    } else if (Query->recordCount() >= 2) {
        Query->first();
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
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(ui::DBGridColumn *Column)
{
    ui::WaitCursor hourglass;
    QStringList lines = Query->sql();
    search::replaceOrdering(lines, QStringLiteral("ORDER BY ") + search::quotedName(Column->fieldName()));
    Query->setSql(lines);
    const auto reread = qScopeGuard([this] { refreshGrid(); });
    Query->open();
}

void TF_PesquisaGlobal5::FormShow(QObject *)
{
    if (m_wordSearch) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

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
    if (current.isValid() && DBGrid1->isColumnHidden(current.column()) && firstShown >= 0)
        DBGrid1->setCurrentIndex(DBGrid1->model()->index(current.row(), firstShown));
    search::fitColumns(DBGrid1);
}

