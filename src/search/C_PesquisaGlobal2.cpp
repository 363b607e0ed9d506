#include "C_PesquisaGlobal2.h"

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

TF_PesquisaGlobal2 *F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *parent)
    : ui::Form(parent), m_query(std::make_unique<db::Query>(QStringLiteral("Data_Base")))
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    setFrame(QSize(705, 440), Border::Sizeable, SystemMenu);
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
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(160);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(search::operatorsStartingWithContendo());
    m_radios = search::caseRadios(Panel1);
    RadioMaiuscula = m_radios.RadioMaiuscula;
    RadioMinuscula = m_radios.RadioMinuscula;
    RadioIdentico = m_radios.RadioIdentico;
    panel->addWidget(B_Pesquisa, 0, 0, 2, 1);
    panel->addWidget(Word_Search, 0, 1, 1, 3);
    panel->addWidget(ComboBox1, 1, 1);
    panel->addWidget(ComboBox2, 1, 2);
    panel->addWidget(m_radios.frame, 1, 3);
    panel->setColumnStretch(3, 1);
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
    Localizar1 = search::menuItem(PopupMenu2, QStringLiteral("Localizar1"), QStringLiteral("&Localizar"), Qt::Key_Return);
    m_keys = new search::MenuKeys(this);
    m_keys->attach(this, PopupMenu1);
    m_keys->attach(DBGrid1, PopupMenu1);
    m_keys->attach(Panel1, PopupMenu2);

    B_OK->OnClick = [this](QObject *s) { B_OKClick(s); };
    B_Cancela->OnClick = [this](QObject *s) { B_CancelaClick(s); };
    B_Pesquisa->OnClick = [this](QObject *s) { B_PesquisaClick(s); };
    ui::connect(OK1, &QAction::triggered, this, [this] { B_OKClick(OK1); });
    ui::connect(Cancela1, &QAction::triggered, this, [this] { B_CancelaClick(Cancela1); });
    ui::connect(Pesquisar1, &QAction::triggered, this, [this] { B_PesquisaClick(Pesquisar1); });
    ui::connect(Localizar1, &QAction::triggered, this, [this] { Localizar1Click(Localizar1); });
    ui::connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { B_OKClick(DBGrid1); });
    DBGrid1->OnTitleClick = [this](ui::DBGridColumn *c) { DBGrid1TitleClick(c); };
    OnShow = [this](QObject *s) { FormShow(s); };
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

db::Value TF_PesquisaGlobal2::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                   pgStyle Style)
{
    Query->close();
    Query->setSql(QStringList{QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral(") T"), search::kWhereMarker,
                              search::kOrderByMarker});
    const auto closeQuery = qScopeGuard([this] {
        Query->close();
        DBGrid1->refresh();
    });
    {
        const auto reread = qScopeGuard([this] { refreshGrid(); });
        Query->open();
    }

    const bool wordSearch = Style == pgWordSearch;
    B_Pesquisa->setVisible(wordSearch);
    Panel1->setVisible(wordSearch);
    Pesquisar1->setEnabled(wordSearch);
    if (wordSearch) {
        ComboBox1->clear();
        for (int i = 0; i < Query->fieldCount(); ++i)
            ComboBox1->addItem(Query->field(i).name());
        ComboBox1->setCurrentIndex(DefaultField - 1);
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

TPredicado TF_PesquisaGlobal2::Predicado(const QString &operador, const QString &valor) const
{
    return search::predicate(operador, valor);
}

void TF_PesquisaGlobal2::B_OKClick(QObject *)
{
    done(Accepted);
}

void TF_PesquisaGlobal2::B_CancelaClick(QObject *)
{
    done(Rejected);
}

void TF_PesquisaGlobal2::B_PesquisaClick(QObject *)
{
    ui::WaitCursor hourglass;
    const search::Condition condition =
        search::condition(ComboBox1->currentText(), m_radios.mode(), ComboBox2->currentText(), Word_Search->text());
    QStringList lines = Query->sql();
    search::replaceCondition(lines, condition.line);
    Query->setSql(lines);
    Query->paramByName(search::kWordParameter).setValue(condition.value);
    const auto reread = qScopeGuard([this] { refreshGrid(); });
    Query->open();
}

void TF_PesquisaGlobal2::Localizar1Click(QObject *Sender)
{
    B_PesquisaClick(Sender);
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(ui::DBGridColumn *Column)
{
    ui::WaitCursor hourglass;
    QStringList lines = Query->sql();
    search::replaceOrdering(lines, QStringLiteral("ORDER BY ") + search::quotedName(Column->fieldName()));
    Query->setSql(lines);
    const auto reread = qScopeGuard([this] { refreshGrid(); });
    Query->open();
}

void TF_PesquisaGlobal2::FormShow(QObject *)
{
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
