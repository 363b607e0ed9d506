/*
 * Looks up rows by the settings in `parametrosPesquisa` and returns them as texts, either one
 * whole row or one value per ticked row. Open prepares the statement, binds its fields to a fixed
 * set of grid slots and shows the window; FormShow then makes the first filtered search. Each
 * search rebuilds the statement from its base lines, adds the word's condition and the
 * active/inactive filter, and reopens the query. The settings serve a single Open: they are needed
 * until the result is read and are cleared on every way out.
 */
#include "C_PesquisaGlobal5Report.h"

#include "MenuKeys.h"
#include "SearchGlyphs.h"
#include "SlotGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <platform/db/Query.h>
#include <platform/ui/Guard.h>
#include <platform/ui/Messages.h>
#include <platform/ui/Panel.h>
#include <platform/ui/SpeedButton.h>
#include <platform/ui/WaitCursor.h>
#include <stdexcept>

TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;

namespace {

// Slot 0 holds the ticks, slots 1 to 9 the columns on display, and slot 10 the active flag, which
// stays invisible and is read by rowColors.
constexpr int kSlots = 11;
constexpr int kTickSlot = 0;
constexpr int kLastDisplaySlot = 9;
constexpr int kActiveSlot = 10;
const QColor kSelectedBackground(10, 36, 106);

// A picture button of the multi-selection bar.
ui::SpeedButton *pictureButton(QWidget *bar, const QString &name, const QString &hint, search::SearchGlyph glyph)
{
    auto *b = new ui::SpeedButton(bar, name);
    b->setToolTip(hint);
    b->setGlyph(search::searchGlyph(glyph));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(26, 26);
    return b;
}

} // namespace

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget *parent)
    : search::ColumnSearchFrame(parent,
                                {QStringLiteral("F_PesquisaGlobal5Report"), QSize(526, 380),
                                 QStringLiteral("&Localizar"), QStringLiteral("Localizar1"), QStringLiteral("Localizar")},
                                search::operatorsStartingWithIniciado(), 130)
{
    B_Localiza = locateButton();
    pnlAtivo = new QWidget(Panel1);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto *situation = new QHBoxLayout(pnlAtivo);
    situation->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    situation->addWidget(chkAtivos);
    situation->addWidget(chkInativos);
    m_panel->addWidget(Word_Search, 0, 0, 1, 2);
    m_panel->addWidget(ComboBox1, 0, 2);
    m_panel->addWidget(ComboBox2, 0, 3);
    m_panel->addWidget(caseFrame(), 1, 0);
    m_panel->addWidget(pnlAtivo, 1, 1, 1, 3, Qt::AlignRight);
    m_panel->setColumnStretch(0, 1);

    cxGrid1DBTableView1 = new search::SlotGrid(this, QStringLiteral("cxGrid1DBTableView1"), kSlots);
    search::SlotColumn &tick = cxGrid1DBTableView1->slot(kTickSlot);
    tick.name = QStringLiteral("grdColunSelecionado");
    tick.checkBox = true;
    tick.fixedWidth = 41;
    tick.visible = false;
    // All slots start invisible, and Open shows as many as the statement needs. The names run one
    // ahead of the slots: slot 1 is Column2, slot 9 is Column10.
    for (int s = 1; s <= kLastDisplaySlot; ++s) {
        search::SlotColumn &c = cxGrid1DBTableView1->slot(s);
        c.name = QStringLiteral("cxGrid1DBTableView1Column%1").arg(s + 1);
        c.visible = false;
    }
    cxGrid1DBTableView1->slot(1).minWidth = 50;
    search::SlotColumn &active = cxGrid1DBTableView1->slot(kActiveSlot);
    active.name = QStringLiteral("grdAtivo");
    active.visible = false;
    cxGrid1DBTableView1->setDataSet(Query);
    cxGrid1DBTableView1->applySlots();
    cxGrid1DBTableView1->OnRowColors = [this](int row, bool selected, QColor &text, QColor &background) {
        rowColors(row, selected, text, background);
    };
    m_column->addWidget(cxGrid1DBTableView1, 1);

    pnlMultiplasSelecao = new ui::Panel(this, QStringLiteral("pnlMultiplasSelecao"));
    auto *commands = new QHBoxLayout(pnlMultiplasSelecao);
    commands->setContentsMargins(4, 2, 4, 2);
    commands->setSpacing(2);
    b_SelecionarTodos = pictureButton(pnlMultiplasSelecao, QStringLiteral("b_SelecionarTodos"),
                                      QStringLiteral("Selecionar Todos"), search::SearchGlyph::SelectAll);
    b_DesmarcarTodos = pictureButton(pnlMultiplasSelecao, QStringLiteral("b_DesmarcarTodos"),
                                     QStringLiteral("Desmarcar Todos"), search::SearchGlyph::ClearAll);
    b_InverterSelecao = pictureButton(pnlMultiplasSelecao, QStringLiteral("b_InverterSelecao"),
                                      QStringLiteral("Inverter Seleção"), search::SearchGlyph::Invert);
    commands->addWidget(b_SelecionarTodos);
    commands->addWidget(b_DesmarcarTodos);
    commands->addWidget(b_InverterSelecao);
    commands->addStretch(1);
    pnlMultiplasSelecao->setVisible(false);
    m_column->addWidget(pnlMultiplasSelecao);

    Localizar1 = panelSearchEntry();
    m_keys->attach(this, PopupMenu1);
    m_keys->attach(Word_Search, PopupMenu2);

    B_Localiza->OnClick = [this](QObject *s) { B_LocalizaClick(s); };
    b_SelecionarTodos->OnClick = [this](QObject *s) { b_SelecionarTodosClick(s); };
    b_DesmarcarTodos->OnClick = [this](QObject *s) { b_DesmarcarTodosClick(s); };
    b_InverterSelecao->OnClick = [this](QObject *s) { b_InverterSelecaoClick(s); };
    ui::connect(Pesquisar1, &QAction::triggered, this, [this] { B_LocalizaClick(Pesquisar1); });
    ui::connect(Localizar1, &QAction::triggered, this, [this] { Localizar1Click(Localizar1); });
    ui::connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(Word_Search); });
    // clicked() comes from the user only. The setChecked() calls in FormShow do not raise it, so
    // resetting the boxes starts no extra search.
    ui::connect(chkAtivos, &QCheckBox::clicked, this, [this] { chkSituacaoClick(chkAtivos); });
    ui::connect(chkInativos, &QCheckBox::clicked, this, [this] { chkSituacaoClick(chkInativos); });
    ui::connect(cxGrid1DBTableView1, &QAbstractItemView::doubleClicked, this,
                [this] { cxGrid1DBTableView1DblClick(cxGrid1DBTableView1); });

    LimpaParametros();
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() = default;

search::SlotColumn &TF_PesquisaGlobal5Report::grdColunSelecionado()
{
    return cxGrid1DBTableView1->slot(kTickSlot);
}

search::SlotColumn &TF_PesquisaGlobal5Report::grdAtivo()
{
    return cxGrid1DBTableView1->slot(kActiveSlot);
}

// An empty optional means a cancel or a failure while preparing; an accepted search without ticked
// rows gives an empty list instead.
std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    TParametrosPesquisa &p = parametrosPesquisa;
    search::SlotGrid *grid = cxGrid1DBTableView1;
    const auto closeQuery = closingQuery();
    try {
        const bool multi = p.utilizaMultiplasSelecao;
        grdColunSelecionado().visible = multi;
        pnlMultiplasSelecao->setVisible(multi);
        // With no field named, the letters ATIVO anywhere in the statement, in any case, turn the
        // situation filter on.
        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        const bool situation = !p.nomeCampoAtivo.isEmpty();
        pnlAtivo->setVisible(situation);
        // Bindings of the previous search are dropped first, as a shorter statement would not
        // overwrite all of them.
        for (int s = 0; s < kSlots; ++s)
            grid->slot(s).fieldName.clear();
        if (situation)
            grdAtivo().fieldName = p.nomeCampoAtivo;
        // Opened here to learn the fields, which the lists and slots below are made from; FormShow
        // reads the rows again with the filters.
        PreparaConsulta();

        offerSearch(B_Localiza, true);

        ComboBox1->clear();
        m_posicaoAtivo = -1;
        m_posicaoSelecao = -1;
        for (int i = 0; i < Query->fieldCount(); ++i) {
            const QString name = Query->field(i).name();
            ComboBox1->addItem(name);
            // Only the field's name is changed to upper case, so a caller's `nomeCampoAtivo` has
            // to be in upper case to be found here.
            if (name.toUpper() == p.nomeCampoAtivo)
                m_posicaoAtivo = i;
            if (multi && name.toUpper() == QLatin1String("SEL"))
                m_posicaoSelecao = i;
            // With multiple selection the first field lands in the tick slot, so SEL has to be the
            // statement's first column; otherwise the fields start at slot 1 and the tick slot
            // stays unbound.
            bindSlot(multi ? i : i + 1, name);
        }
        if (m_posicaoAtivo >= 0)
            ComboBox1->removeItem(m_posicaoAtivo);
        // Counted after the active column is removed but before SEL is, because SEL takes up a
        // visible slot. With SEL, CODE, NAME, ATIVO, n is 3 and slots 0 to 2 are shown; without
        // SEL, n is 2 and slots 1 and 2 are shown. Slots are shown by number and not by name, so
        // the active column must come last.
        const int n = ComboBox1->count();
        for (int s = 0; s <= kLastDisplaySlot; ++s) {
            if (multi)
                grid->slot(s).visible = s <= n - 1;
            else if (s >= 1)
                grid->slot(s).visible = s <= n;
        }
        // bindSlot has just given the tick column its field name as caption.
        if (multi)
            grdColunSelecionado().caption.clear();
        grid->applySlots();
        grid->setAutoWidth(n <= 3);
        // This position was taken from the full field list; it still fits because the active
        // column, removed before, stands after SEL.
        if (multi && m_posicaoSelecao >= 0)
            ComboBox1->removeItem(m_posicaoSelecao);
        // Unlike the query's own column numbers, DefaultField counts the columns left in the list:
        // with CODE and NAME left, 2 selects NAME.
        ComboBox1->setCurrentIndex(int(p.DefaultField.toInt()) - 1);
        ComboBox2->setCurrentIndex(int(p.DefaultOperator.toInt()) - 1);
    } catch (...) {
        // Any failure up to here ends the call without a message, and the window is never shown.
        LimpaParametros();
        return std::nullopt;
    }

    // The settings need no clearing here, because done() has cleared them for every result other
    // than Accepted.
    if (showModal() != Accepted)
        return std::nullopt;
    QStringList list;
    try {
        resultado(list);
    } catch (...) {
        // The list as far as it was filled.
    }
    // Only now, since resultado() still reads the result column and the selection mode.
    LimpaParametros();
    return list;
}

TPredicado TF_PesquisaGlobal5Report::Predicado(const QString &operador, const QString &valor) const
{
    return search::predicate(operador, valor);
}

void TF_PesquisaGlobal5Report::B_LocalizaClick(QObject *)
{
    pesquisa(false);
}

void TF_PesquisaGlobal5Report::Localizar1Click(QObject *Sender)
{
    B_LocalizaClick(Sender);
    cxGrid1DBTableView1->setFocus();
}

void TF_PesquisaGlobal5Report::Word_SearchChange(QObject *)
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5Report::chkSituacaoClick(QObject *)
{
    // Counts as a later search, so a click that leaves a single row accepts that row and closes
    // the window.
    pesquisa(false);
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick(QObject *)
{
    search::SlotGrid *grid = cxGrid1DBTableView1;
    if (grid->rowCount() == 0)
        return;
    // Adds the double-clicked row to those already ticked, so that resultado() finds it among
    // them.
    if (parametrosPesquisa.utilizaMultiplasSelecao)
        grid->setTick(grid->currentRow(), 1);
    B_OK->Click();
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick(QObject *)
{
    marcaTodos([](int) { return 1; });
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick(QObject *)
{
    marcaTodos([](int) { return 0; });
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick(QObject *)
{
    marcaTodos([](int tick) { return 1 - tick; });
}

void TF_PesquisaGlobal5Report::FormShow(QObject *)
{
    Word_Search->setFocus();
    Word_Search->selectAll();
    // Each showing starts with active rows only, whatever was ticked before; the boxes must be set
    // before pesquisa() reads them.
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    pesquisa(true);
}

void TF_PesquisaGlobal5Report::done(int result)
{
    search::ColumnSearchFrame::done(result);
    // On acceptance the settings stay, because Open reads the result from them after the window
    // has closed.
    if (result != Accepted)
        LimpaParametros();
}

// Drops any condition and leaves both marker lines bare, ready for putCondition.
void TF_PesquisaGlobal5Report::montaConsulta()
{
    Query->close();
    Query->clearSql();
    Query->addLine(QStringLiteral("SELECT T.*  FROM ("));
    Query->addLine(parametrosPesquisa.Sql);
    Query->addLine(QStringLiteral(") T "));
    Query->addLine(search::kWhereMarker);
    Query->addLine(search::kOrderByMarker);
}

void TF_PesquisaGlobal5Report::PreparaConsulta()
{
    montaConsulta();
    reopen();
}

void TF_PesquisaGlobal5Report::LimpaParametros()
{
    parametrosPesquisa = TParametrosPesquisa{};
}

// `firstSearch` is true only for the search made while the window appears; a single row is then
// shown and not accepted, so the user gets to see it.
void TF_PesquisaGlobal5Report::pesquisa(bool firstSearch)
{
    const bool situation = !pnlAtivo->isHidden();
    // With neither box ticked the query is left alone, and the grid keeps the rows of the last
    // search.
    if (situation && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        ui::information(this, windowTitle(), QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        return;
    }
    ui::WaitCursor hourglass;
    // The statement starts again from its base lines, so ticks start from what it returns.
    montaConsulta();
    QStringList situationLine;
    // For a field ATIVO the line is " AND ATIVO = 1 " or " AND ATIVO = 0 ", opening with AND
    // because it continues the word's condition. With both boxes ticked it is empty and nothing is
    // filtered; only then do rows with a null flag appear, as null equals neither 1 nor 0.
    if (situation) {
        const QString &active = parametrosPesquisa.nomeCampoAtivo;
        if (chkAtivos->isChecked() && !chkInativos->isChecked())
            situationLine << QStringLiteral(" AND ") + active + QStringLiteral(" = 1 ");
        else if (!chkAtivos->isChecked() && chkInativos->isChecked())
            situationLine << QStringLiteral(" AND ") + active + QStringLiteral(" = 0 ");
        else
            situationLine << QString();
    }
    putCondition(situationLine);
    reopen();
    const int rows = Query->recordCount();
    if (rows == 1 && !firstSearch) {
        B_OK->Click();
    } else if (rows >= 2) {
        cxGrid1DBTableView1->setCurrentRow(0);
        ui::silentAbort();
    }
}

void TF_PesquisaGlobal5Report::refreshGrid()
{
    cxGrid1DBTableView1->refresh();
}

// Fills the list in place, so that Open keeps what was added before an exception.
void TF_PesquisaGlobal5Report::resultado(QStringList &list)
{
    search::SlotGrid *grid = cxGrid1DBTableView1;
    const int row = grid->currentRow();
    // The query's position is brought to the grid's current row, from which the fields below are
    // read.
    if (row >= 0 && row < Query->recordCount())
        Query->moveTo(row);
    // A lone row is returned whole even with multiple selection, ticked or not, so a caller using
    // ticks has to expect every column, SEL included, in that case.
    if (!parametrosPesquisa.utilizaMultiplasSelecao || Query->recordCount() == 1) {
        for (int i = 0; i < Query->fieldCount(); ++i)
            list << Query->field(i).asString();
        return;
    }
    // Counts from 0, unlike DefaultField: with SEL, CODE, NAME a 1 returns CODE.
    const int resultField = int(parametrosPesquisa.ResultField.toInt());
    if (m_posicaoSelecao < 0)
        throw std::runtime_error("A pesquisa com seleção múltipla não tem a coluna SEL.");
    if (resultField < 0 || resultField >= Query->fieldCount())
        throw std::out_of_range("A coluna de resultado da pesquisa não existe.");
    // Values come in the order of the query's rows, not in the order of ticking.
    for (int r = 0; r < Query->recordCount(); ++r) {
        Query->moveTo(r);
        if (Query->field(m_posicaoSelecao).value().toInt() == 1)
            list << Query->field(resultField).asString();
    }
}

// Works out each row's new tick from its old one. A text other than "1", an empty one included,
// counts as 0, so inverting ticks that row.
void TF_PesquisaGlobal5Report::marcaTodos(int (*newTick)(int tick))
{
    search::SlotGrid *grid = cxGrid1DBTableView1;
    if (grid->rowCount() == 0)
        return;
    const int keep = grid->currentRow();
    for (int r = 0; r < grid->rowCount(); ++r) {
        const int tick = grid->cellText(r, kTickSlot) == QLatin1String("1") ? 1 : 0;
        grid->setTick(r, newTick(tick));
    }
    // Puts the user back on the row that was current before the ticks were changed.
    grid->setCurrentRow(keep);
}

void TF_PesquisaGlobal5Report::bindSlot(int slot, const QString &fieldName)
{
    // Reached by the 12th field with multiple selection and by the 11th without, where field 10,
    // counted from 0, would need slot 11. The exception ends in Open's catch block, so such a
    // statement gives no result.
    if (slot >= kSlots)
        throw std::out_of_range("A instrução da pesquisa tem mais colunas do que a grade pode mostrar.");
    cxGrid1DBTableView1->slot(slot).fieldName = fieldName;
    cxGrid1DBTableView1->slot(slot).caption = fieldName;
}

void TF_PesquisaGlobal5Report::rowColors(int row, bool selected, QColor &text, QColor &background) const
{
    // Decided first, so a selected row looks the same whether active or not.
    if (selected) {
        text = Qt::white;
        background = kSelectedBackground;
        return;
    }
    background = Qt::white;
    text = Qt::black;
    // A flag that is not exactly "1", null included, counts as inactive and shows in red. The slot
    // can be read although it is invisible, because Open binds it to the active field.
    if (!pnlAtivo->isHidden() && cxGrid1DBTableView1->cellText(row, kActiveSlot) != QLatin1String("1"))
        text = Qt::red;
}
