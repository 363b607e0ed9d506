#include "C_PesquisaGlobal5Report.h"

#include "MenuKeys.h"
#include "SearchFrame.h"
#include "SlotGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <platform/db/Query.h>
#include <platform/ui/Fonts.h>
#include <platform/ui/Glyphs.h>
#include <platform/ui/Guard.h>
#include <platform/ui/Messages.h>
#include <platform/ui/Panel.h>
#include <platform/ui/SpeedButton.h>
#include <platform/ui/ToolBar.h>
#include <platform/ui/WaitCursor.h>
#include <stdexcept>

TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report = nullptr;

namespace {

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
    : ui::Form(parent), m_query(std::make_unique<db::Query>(QStringLiteral("Data_Base")))
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    setFrame(QSize(526, 380), Border::Sizeable, SystemMenu);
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
    ComboBox1->setMinimumWidth(130);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(search::operatorsStartingWithIniciado());
    m_radios = search::caseRadios(Panel1);
    RadioMaiuscula = m_radios.RadioMaiuscula;
    RadioMinuscula = m_radios.RadioMinuscula;
    RadioIdentico = m_radios.RadioIdentico;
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
    panel->addWidget(Word_Search, 0, 0, 1, 2);
    panel->addWidget(ComboBox1, 0, 2);
    panel->addWidget(ComboBox2, 0, 3);
    panel->addWidget(m_radios.frame, 1, 0);
    panel->addWidget(pnlAtivo, 1, 1, 1, 3, Qt::AlignRight);
    panel->setColumnStretch(0, 1);
    column->addWidget(Panel1);

    cxGrid1DBTableView1 = new search::SlotGrid(this, QStringLiteral("cxGrid1DBTableView1"), kSlots);
    search::SlotColumn &tick = cxGrid1DBTableView1->slot(kTickSlot);
    tick.name = QStringLiteral("grdColunSelecionado");
    tick.checkBox = true;
    tick.fixedWidth = 41;
    tick.visible = false;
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
    column->addWidget(cxGrid1DBTableView1, 1);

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
    column->addWidget(pnlMultiplasSelecao);

    PopupMenu1 = search::popupMenu(this, QStringLiteral("PopupMenu1"));
    Pesquisar1 = search::menuItem(PopupMenu1, QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"), Qt::Key_F3);
    PopupMenu1->addSeparator();
    OK1 = search::menuItem(PopupMenu1, QStringLiteral("OK1"), QStringLiteral("OK"), Qt::Key_Return);
    Cancela1 = search::menuItem(PopupMenu1, QStringLiteral("Cancela1"), QStringLiteral("Cancela"), Qt::Key_Escape);
    PopupMenu2 = search::popupMenu(this, QStringLiteral("PopupMenu2"));
    Localizar1 = search::menuItem(PopupMenu2, QStringLiteral("Localizar1"), QStringLiteral("Localizar"), Qt::Key_Return);
    m_keys = new search::MenuKeys(this);
    m_keys->attach(this, PopupMenu1);
    m_keys->attach(Word_Search, PopupMenu2);

    B_OK->OnClick = [this](QObject *s) { B_OKClick(s); };
    B_Cancela->OnClick = [this](QObject *s) { B_CancelaClick(s); };
    B_Localiza->OnClick = [this](QObject *s) { B_LocalizaClick(s); };
    b_SelecionarTodos->OnClick = [this](QObject *s) { b_SelecionarTodosClick(s); };
    b_DesmarcarTodos->OnClick = [this](QObject *s) { b_DesmarcarTodosClick(s); };
    b_InverterSelecao->OnClick = [this](QObject *s) { b_InverterSelecaoClick(s); };
    ui::connect(OK1, &QAction::triggered, this, [this] { B_OKClick(OK1); });
    ui::connect(Cancela1, &QAction::triggered, this, [this] { B_CancelaClick(Cancela1); });
    ui::connect(Pesquisar1, &QAction::triggered, this, [this] { B_LocalizaClick(Pesquisar1); });
    ui::connect(Localizar1, &QAction::triggered, this, [this] { Localizar1Click(Localizar1); });
    ui::connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(Word_Search); });
    ui::connect(chkAtivos, &QCheckBox::clicked, this, [this] { chkSituacaoClick(chkAtivos); });
    ui::connect(chkInativos, &QCheckBox::clicked, this, [this] { chkSituacaoClick(chkInativos); });
    ui::connect(cxGrid1DBTableView1, &QAbstractItemView::doubleClicked, this,
                [this] { cxGrid1DBTableView1DblClick(cxGrid1DBTableView1); });
    OnShow = [this](QObject *s) { FormShow(s); };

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

std::optional<QStringList> TF_PesquisaGlobal5Report::Open()
{
    TParametrosPesquisa &p = parametrosPesquisa;
    search::SlotGrid *grid = cxGrid1DBTableView1;
    const auto closeQuery = qScopeGuard([this] {
        Query->close();
        cxGrid1DBTableView1->refresh();
    });
    try {
        const bool multi = p.utilizaMultiplasSelecao;
        grdColunSelecionado().visible = multi;
        pnlMultiplasSelecao->setVisible(multi);
        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QLatin1String("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        const bool situation = !p.nomeCampoAtivo.isEmpty();
        pnlAtivo->setVisible(situation);
        for (int s = 0; s < kSlots; ++s)
            grid->slot(s).fieldName.clear();
        if (situation)
            grdAtivo().fieldName = p.nomeCampoAtivo;
        PreparaConsulta();

        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);

        ComboBox1->clear();
        m_posicaoAtivo = -1;
        m_posicaoSelecao = -1;
        for (int i = 0; i < Query->fieldCount(); ++i) {
            const QString name = Query->field(i).name();
            ComboBox1->addItem(name);
            if (name.toUpper() == p.nomeCampoAtivo)
                m_posicaoAtivo = i;
            if (multi && name.toUpper() == QLatin1String("SEL"))
                m_posicaoSelecao = i;
            bindSlot(multi ? i : i + 1, name);
        }
        if (m_posicaoAtivo >= 0)
            ComboBox1->removeItem(m_posicaoAtivo);
        const int n = ComboBox1->count();
        for (int s = 0; s <= kLastDisplaySlot; ++s) {
            if (multi)
                grid->slot(s).visible = s <= n - 1;
            else if (s >= 1)
                grid->slot(s).visible = s <= n;
        }
        if (multi)
            grdColunSelecionado().caption.clear();
        grid->applySlots();
        grid->setAutoWidth(n <= 3);
        if (multi && m_posicaoSelecao >= 0)
            ComboBox1->removeItem(m_posicaoSelecao);
        ComboBox1->setCurrentIndex(int(p.DefaultField.toInt()) - 1);
        ComboBox2->setCurrentIndex(int(p.DefaultOperator.toInt()) - 1);
    } catch (...) {
        LimpaParametros();
        return std::nullopt;
    }

    if (showModal() != Accepted)
        return std::nullopt;
    QStringList list;
    try {
        resultado(list);
    } catch (...) {
        // The list as far as it was filled.
    }
    LimpaParametros();
    return list;
}

TPredicado TF_PesquisaGlobal5Report::Predicado(const QString &operador, const QString &valor) const
{
    return search::predicate(operador, valor);
}

void TF_PesquisaGlobal5Report::B_OKClick(QObject *)
{
    done(Accepted);
}

void TF_PesquisaGlobal5Report::B_CancelaClick(QObject *)
{
    done(Rejected);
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
    pesquisa(false);
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick(QObject *)
{
    search::SlotGrid *grid = cxGrid1DBTableView1;
    if (grid->rowCount() == 0)
        return;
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
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    pesquisa(true);
}

void TF_PesquisaGlobal5Report::done(int result)
{
    ui::Form::done(result);
    if (result != Accepted)
        LimpaParametros();
}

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
    const auto reread = qScopeGuard([this] { cxGrid1DBTableView1->refresh(); });
    Query->open();
}

void TF_PesquisaGlobal5Report::LimpaParametros()
{
    parametrosPesquisa = TParametrosPesquisa{};
}

void TF_PesquisaGlobal5Report::pesquisa(bool firstSearch)
{
    const bool situation = !pnlAtivo->isHidden();
    if (situation && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        ui::information(this, windowTitle(), QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        return;
    }
    ui::WaitCursor hourglass;
    // The statement starts again from its base lines, so ticks start from what it returns.
    montaConsulta();
    const search::Condition condition =
        search::condition(ComboBox1->currentText(), m_radios.mode(), ComboBox2->currentText(), Word_Search->text());
    QStringList lines = Query->sql();
    search::replaceCondition(lines, condition.line);
    if (situation) {
        const QString &active = parametrosPesquisa.nomeCampoAtivo;
        if (chkAtivos->isChecked() && !chkInativos->isChecked())
            lines << QStringLiteral(" AND ") + active + QStringLiteral(" = 1 ");
        else if (!chkAtivos->isChecked() && chkInativos->isChecked())
            lines << QStringLiteral(" AND ") + active + QStringLiteral(" = 0 ");
        else
            lines << QString();
    }
    Query->setSql(lines);
    Query->paramByName(search::kWordParameter).setValue(condition.value);
    {
        const auto reread = qScopeGuard([this] { cxGrid1DBTableView1->refresh(); });
        Query->open();
    }
    const int rows = Query->recordCount();
    if (rows == 1 && !firstSearch) {
        B_OK->Click();
    } else if (rows >= 2) {
        cxGrid1DBTableView1->setCurrentRow(0);
        ui::silentAbort();
    }
}

void TF_PesquisaGlobal5Report::resultado(QStringList &list)
{
    search::SlotGrid *grid = cxGrid1DBTableView1;
    const int row = grid->currentRow();
    if (row >= 0 && row < Query->recordCount())
        Query->moveTo(row);
    if (!parametrosPesquisa.utilizaMultiplasSelecao || Query->recordCount() == 1) {
        for (int i = 0; i < Query->fieldCount(); ++i)
            list << Query->field(i).asString();
        return;
    }
    const int resultField = int(parametrosPesquisa.ResultField.toInt());
    if (m_posicaoSelecao < 0)
        throw std::runtime_error("A pesquisa com seleção múltipla não tem a coluna SEL.");
    if (resultField < 0 || resultField >= Query->fieldCount())
        throw std::out_of_range("A coluna de resultado da pesquisa não existe.");
    for (int r = 0; r < Query->recordCount(); ++r) {
        Query->moveTo(r);
        if (Query->field(m_posicaoSelecao).value().toInt() == 1)
            list << Query->field(resultField).asString();
    }
}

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
    grid->setCurrentRow(keep);
}

void TF_PesquisaGlobal5Report::bindSlot(int slot, const QString &fieldName)
{
    if (slot >= kSlots)
        throw std::out_of_range("A instrução da pesquisa tem mais colunas do que a grade pode mostrar.");
    cxGrid1DBTableView1->slot(slot).fieldName = fieldName;
    cxGrid1DBTableView1->slot(slot).caption = fieldName;
}

void TF_PesquisaGlobal5Report::rowColors(int row, bool selected, QColor &text, QColor &background) const
{
    if (selected) {
        text = Qt::white;
        background = kSelectedBackground;
        return;
    }
    background = Qt::white;
    text = Qt::black;
    if (!pnlAtivo->isHidden() && cxGrid1DBTableView1->cellText(row, kActiveSlot) != QLatin1String("1"))
        text = Qt::red;
}
