/*
 * Builds the filter window of the stock audit report and turns what its fields show into one run
 * of the statement behind the chosen report kind. Showing the window loads the companies into the
 * combo; the current row of Q_Empresa then follows the combo's index, and the warehouse search,
 * the code checks and the filter echo read the company from that row. A code typed or picked from
 * a search passes through verificaCodigo, which sets the name label and may warn. Both report
 * buttons meet in B_VisualizaClick, which reconnects if needed, collects filtros(), checks and
 * binds the run, opens the query and then prints or previews. ecoDosFiltros() reads the same
 * fields as text, together with the replica noted by the last run.
 */
#include "U_RAuditoriaEstoque.h"

#include "AuditRun.h"
#include "FilterLookups.h"

#include <data/EngineSql.h>
#include <data/U_TALVO.h>
#include <framework/NumEdit.h>
#include <platform/db/CancellableWork.h>
#include <platform/db/Database.h>
#include <platform/db/Error.h>
#include <platform/db/FormatSettings.h>
#include <platform/i18n/Translation.h>
#include <platform/ui/DateEdit.h>
#include <platform/ui/Fonts.h>
#include <platform/ui/Glyphs.h>
#include <platform/ui/Guard.h>
#include <platform/ui/Keys.h>
#include <platform/ui/Messages.h>
#include <report/Report.h>
#include <report/Viewer.h>
#include <search/C_PesquisaGlobal5.h>
#include <search/C_PesquisaGlobal5Report.h>

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QRadioButton>
#include <QScopeGuard>
#include <cmath>
#include <stdexcept>

TF_RAuditoriaEstoque *F_RAuditoriaEstoque = nullptr;

namespace {

// Serves as the window title and as the title of the messages mensagem() shows.
const QString kCaption = QStringLiteral("Relatório Auditoria de Estoque");
// The first text of the three name labels, standing for a filter that restricts nothing.
const QString kTodos = QStringLiteral("< Todos >");
const QString kTodas = QStringLiteral("< Todas >");
const QColor kNavy(0, 0, 128);
// The largest difference between the server's clock and the local one with which the
// window still opens modally: 3 hours (0.125 day), in seconds.
constexpr qint64 kDiferencaMaximaRelogios = 3 * 60 * 60;

// Accounts without child accounts, as the account search lists them.
const data::EngineSql &sqlPesquisaConta()
{
    // Built on the first call and kept. The two variants differ in how the child-account function
    // is qualified; bcontaClick takes the lines that linesFor gives for the alias of Q_Empresa and
    // joins them with line breaks, so each entry must stay a complete line of SQL.
    static const data::EngineSql sql{
        {QStringLiteral("/*PRG # 1672*/"),
         QStringLiteral("SELECT CONTA \"Conta\", DESCRICAO \"Descrição\", CLASSIFICACAO \"Classificação\""),
         QStringLiteral("  FROM TALVO_FIS.CONTA_CONTABIL"),
         QStringLiteral(" WHERE talvo_fis_pkg_conta_contabil_possui_filhos(codigo_conta_contabil) = 0")},
        {QStringLiteral("/*PRG # 1672*/"),
         QStringLiteral("SELECT CONTA \"Conta\", DESCRICAO \"Descrição\", CLASSIFICACAO \"Classificação\""),
         QStringLiteral("  FROM TALVO_FIS.CONTA_CONTABIL"),
         QStringLiteral(" WHERE talvo_fis.pkg_conta_contabil_possui_filhos(codigo_conta_contabil) = 0")},
    };
    return sql;
}

// Products of a product line, and the row "<Todos>" (code "0") that chooses all.
const QString kPesquisaProduto = QStringLiteral(
    "SELECT p.codigo_produto \"Código Produto\", p.descricao \"Descrição\"\n"
    "  FROM talvo_ven.produto p\n"
    "  JOIN talvo_ven.linha l ON l.sequencial_linha = p.sequencial_linha\n"
    "UNION ALL\n"
    "SELECT '0', '<Todos>' FROM dual\n"
    " ORDER BY \"Código Produto\"");

// The parent owns the label, as it owns the other controls made by these helpers, so none of them
// is deleted by hand.
QLabel *label(QWidget *parent, const QString &name, const QString &caption, const QRect &geometry)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    return l;
}

// The fixed-width, navy, bold label that shows the name of a chosen code.
QLabel *nameLabel(QWidget *parent, const QString &name, int x, int y)
{
    QLabel *l = label(parent, name, kTodos, QRect(x, y, 280, 16));
    l->setFont(ui::msSansSerif(8, true));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, kNavy);
    l->setPalette(pal);
    return l;
}

// A field for codes, not quantities: no decimals and no thousands separator, because the echo
// shows its text as it stands and the product filter is taken from that text.
TNumEdit *numberField(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *e = new TNumEdit(parent, name);
    e->setDecimals(0);
    e->setShowSeparator(false);
    e->setAlignment(TNumEdit::TAlignment::taRightJustify);
    e->setGeometry(geometry);
    return e;
}

// The F3 named in the tooltip is handled by the key handler of the number field beside the button,
// so a new search button needs such a handler too.
ui::SpeedButton *searchButton(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *b = new ui::SpeedButton(parent, name);
    b->setFlat(true);
    b->setGlyph(ui::glyph(ui::Glyph::Locate));
    b->setToolTip(QStringLiteral("Pesquisar (F3)"));
    b->setGeometry(geometry);
    return b;
}

ui::DateEdit *dateField(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *d = new ui::DateEdit(parent, name);
    d->setGeometry(geometry);
    return d;
}

// In days, the unit of relogioServidor, so that Executa can subtract one clock from the other.
double agoraLocal()
{
    return db::toDays(QDateTime::currentDateTime());
}

} // namespace

// The three report references are bound to reports inside Analitico, Sintetico and Movimentos,
// which in turn are built on the three queries. Members are initialised in the order the class
// declares them, so the header must keep queries first, then the audit reports, then the
// references.
TF_RAuditoriaEstoque::TF_RAuditoriaEstoque(QWidget *parent)
    : TF_Print_Form5(parent),
      ppReport_Analitico(Analitico.report()),
      ppReport_Sintetico(Sintetico.report()),
      ppReport_Movimentos(Movimentos.report()),
      relogioServidor(DataHoraServidor),
      relogioLocal(agoraLocal)
{
    setObjectName(QStringLiteral("F_RAuditoriaEstoque"));
    setWindowTitle(kCaption);
    setFrame(QSize(533, 335), Border::Single, SystemMenu);
    // The window's own captions are Portuguese in every language.
    siLang_F_Print_Form5->add(this, "windowTitle", {kCaption, kCaption, kCaption});

    // Filter controls, in tab order.
    const int xLabel = 16, xField = 104;
    lblEmpresa = label(this, QStringLiteral("lblEmpresa"), QStringLiteral("Empresa"), QRect(xLabel, 59, 80, 16));
    dbLookEmpresa = new QComboBox(this);
    dbLookEmpresa->setObjectName(QStringLiteral("dbLookEmpresa"));
    dbLookEmpresa->setGeometry(xField, 55, 413, 22);
    lblPeriodo = label(this, QStringLiteral("lblPeriodo"), QStringLiteral("Período"), QRect(xLabel, 95, 80, 16));
    cxDataInicial = dateField(this, QStringLiteral("cxDataInicial"), QRect(xField, 91, 105, 22));
    cxDataFinal = dateField(this, QStringLiteral("cxDataFinal"), QRect(xField + 113, 91, 105, 22));

    Label3 = label(this, QStringLiteral("Label3"), QStringLiteral("Almoxarifado"), QRect(xLabel, 131, 80, 16));
    NumAlmoxarifado = numberField(this, QStringLiteral("NumAlmoxarifado"), QRect(xField, 127, 89, 21));
    spd_Almoxarifado = searchButton(this, QStringLiteral("spd_Almoxarifado"), QRect(xField + 93, 126, 23, 23));
    LblAlmoxarifado = nameLabel(this, QStringLiteral("LblAlmoxarifado"), xField + 122, 131);

    Label2 = label(this, QStringLiteral("Label2"), QStringLiteral("Produto"), QRect(xLabel, 163, 80, 16));
    NumProduto = numberField(this, QStringLiteral("NumProduto"), QRect(xField, 159, 89, 21));
    spd_produto = searchButton(this, QStringLiteral("spd_produto"), QRect(xField + 93, 158, 23, 23));
    LblProduto = nameLabel(this, QStringLiteral("LblProduto"), xField + 122, 163);

    Label1 = label(this, QStringLiteral("Label1"), QStringLiteral("Conta Estoque"), QRect(xLabel, 195, 84, 16));
    NumConta = numberField(this, QStringLiteral("NumConta"), QRect(xField, 191, 89, 21));
    bconta = searchButton(this, QStringLiteral("bconta"), QRect(xField + 93, 190, 23, 23));
    lblConta = nameLabel(this, QStringLiteral("lblConta"), xField + 122, 195);

    rbSintetico = new QRadioButton(QStringLiteral("Sintético"), this);
    rbSintetico->setObjectName(QStringLiteral("rbSintetico"));
    rbSintetico->setGeometry(xField, 232, 90, 18);
    // One kind is chosen from the start. The three buttons share a parent and so exclude one
    // another.
    rbSintetico->setChecked(true);
    rbAnalitico = new QRadioButton(QStringLiteral("Analítico"), this);
    rbAnalitico->setObjectName(QStringLiteral("rbAnalitico"));
    rbAnalitico->setGeometry(xField + 100, 232, 90, 18);
    rbMovimentos = new QRadioButton(QStringLiteral("Por tipo de movimento"), this);
    rbMovimentos->setObjectName(QStringLiteral("rbMovimentos"));
    rbMovimentos->setGeometry(xField + 200, 232, 170, 18);

    // The calls form a chain: each one places its second control after its first, so a control
    // added to the window has to be linked in at its place, with both neighbours adjusted.
    QWidget::setTabOrder(dbLookEmpresa, cxDataInicial);
    QWidget::setTabOrder(cxDataInicial, cxDataFinal);
    QWidget::setTabOrder(cxDataFinal, NumAlmoxarifado);
    QWidget::setTabOrder(NumAlmoxarifado, NumProduto);
    QWidget::setTabOrder(NumProduto, NumConta);
    QWidget::setTabOrder(NumConta, rbSintetico);
    QWidget::setTabOrder(rbSintetico, rbAnalitico);
    QWidget::setTabOrder(rbAnalitico, rbMovimentos);

    // Rows stream from the database to the pages; printing from the preview runs the
    // statement again.
    Q_RelatorioAnalitico.setForwardOnly(true);
    Q_RelatorioSintetico.setForwardOnly(true);
    Q_RelatorioMovimentos.setForwardOnly(true);
    // The reports are given a function and not a finished text, so the echo is built from the
    // fields and from m_replica at the moment it is asked for. The lambdas hold the window's
    // pointer; the reports are its members and go with it.
    Analitico.setEchoSource([this] { return ecoDosFiltros(); });
    Sintetico.setEchoSource([this] { return ecoDosFiltros(); });
    Movimentos.setEchoSource([this] { return ecoDosFiltros(); });

    // Bindings of the layout. The base binds B_Visualiza to B_VisualizaClick; B_Imprime
    // reaches the same handler.
    B_Imprime->OnClick = [this](QObject *s) { B_VisualizaClick(s); };
    NumAlmoxarifado->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { NumAlmoxarifadoKeyDown(s, k, m); };
    NumProduto->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { NumProdutoKeyDown(s, k, m); };
    NumConta->OnKeyDown = [this](QObject *s, int &k, Qt::KeyboardModifiers m) { NumContaKeyDown(s, k, m); };
    NumAlmoxarifado->OnExit = [this](QObject *s) { NumAlmoxarifadoExit(s); };
    NumProduto->OnExit = [this](QObject *s) { NumProdutoExit(s); };
    NumConta->OnExit = [this](QObject *s) { NumContaExit(s); };
    cxDataInicial->OnExit = [this](QObject *s) { cxDataInicialExit(s); };
    cxDataFinal->OnExit = [this](QObject *s) { cxDataFinalExit(s); };
    spd_Almoxarifado->OnClick = [this](QObject *s) { spd_AlmoxarifadoClick(s); };
    spd_produto->OnClick = [this](QObject *s) { spd_produtoClick(s); };
    bconta->OnClick = [this](QObject *s) { bcontaClick(s); };
    // Keeps the current row of Q_Empresa on the company the combo shows. FormShow silences this
    // signal while it fills the list.
    ui::connect(dbLookEmpresa, &QComboBox::currentIndexChanged, this, [this](int index) { empresaEscolhida(index); });
}

TF_RAuditoriaEstoque::~TF_RAuditoriaEstoque()
{
    // The global may already point to a window created later; it is emptied just when it still
    // names this one.
    if (F_RAuditoriaEstoque == this)
        F_RAuditoriaEstoque = nullptr;
}

void TF_RAuditoriaEstoque::Executa(bool Modal)
{
    // Both clocks are read before the branch, so an exception from either one stops the opening in
    // both modes.
    const double servidor = relogioServidor();
    const double local = relogioLocal();
    if (!Modal) {
        show();
        return;
    }
    // Set after the early return, so a window that was merely shown stays alive. From here on
    // release() runs on each way out, be it the clock warning, the closing of the window or an
    // exception, and the caller must not use the window afterwards.
    const auto destroy = qScopeGuard([this] { release(); });
    // Compared in whole seconds, so that exactly 3 hours still opens the window.
    const qint64 diferenca = std::llround((local - servidor) * 86400.0);
    // The sign is dropped, so a local clock that is behind counts like one that is ahead. A
    // difference of 0.125 day gives 10800 seconds and the window opens; 10801 seconds gives the
    // warning. Rounding also absorbs the small error of subtracting two large day numbers.
    if (std::llabs(diferenca) > kDiferencaMaximaRelogios) {
        ui::warning(this, QString(), QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        return;
    }
    showModal();
}

void TF_RAuditoriaEstoque::FormShow(QObject *Sender)
{
    TF_Print_Form5::FormShow(Sender);
    // Closed first so that a window shown again reads the list anew, with the statement that suits
    // the engine of the alias's driver.
    Q_Empresa.close();
    Q_Empresa.setSql(audit::statementEmpresas(audit::engineOfDriver(db::Database::byAlias(Q_Empresa.databaseName()).driver())));
    Q_Empresa.open();

    // Filling a combo changes its index and would call empresaEscolhida, which moves the row of
    // the very query the loop below is walking. The blocker lasts to the end of the method, so the
    // final setCurrentIndex is silent too; by then locate has already placed the row.
    const QSignalBlocker quiet(dbLookEmpresa);
    dbLookEmpresa->clear();
    // Items are added in row order without skipping any, so a combo index is also a row position.
    // empresaEscolhida depends on this; sorting or filtering the combo alone would pair names with
    // the wrong rows.
    for (Q_Empresa.first(); !Q_Empresa.eof(); Q_Empresa.next())
        dbLookEmpresa->addItem(Q_Empresa.fieldByName(QStringLiteral("razao_social")).asString(),
                               Q_Empresa.fieldByName(QStringLiteral("codigo_empresa")).asInteger());
    Q_Empresa.first();
    const db::Value atual = EmpresaAtual();
    // If the user's current company is not in the list, the first one is taken.
    if (!Q_Empresa.locate(QStringLiteral("codigo_empresa"), atual))
        Q_Empresa.first();
    // An empty list leaves the query at its end, so the combo gets index -1 and filtros() later
    // refuses the run.
    dbLookEmpresa->setCurrentIndex(Q_Empresa.eof() ? -1 : dbLookEmpresa->findData(empresaSelecionada()));

    const QDate hoje = QDate::currentDate();
    // The period starts as the single day today, and goes back to it whenever this handler runs.
    cxDataInicial->setDate(hoje);
    cxDataFinal->setDate(hoje);
}

void TF_RAuditoriaEstoque::empresaEscolhida(int index)
{
    // Index -1 means that nothing is selected and has no row to move to; a closed query has no
    // rows at all.
    if (Q_Empresa.isActive() && index >= 0)
        Q_Empresa.moveTo(index);
}

qint64 TF_RAuditoriaEstoque::empresaSelecionada() const
{
    // The cast is there to read the current row from a const method; the row is not moved.
    auto &q = const_cast<db::Query &>(Q_Empresa);
    if (!q.isActive() || q.eof())
        return 0;
    return q.fieldByName(QStringLiteral("codigo_empresa")).asInteger();
}

void TF_RAuditoriaEstoque::mensagem(const QString &text)
{
    ui::information(this, kCaption, text);
}

void TF_RAuditoriaEstoque::NumAlmoxarifadoKeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    // The key goes through the button's Click, so keyboard and mouse share one path; the product
    // and account fields do the same.
    if (Key == Qt::Key_F3)
        spd_Almoxarifado->Click();
}

void TF_RAuditoriaEstoque::NumProdutoKeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3)
        spd_produto->Click();
}

void TF_RAuditoriaEstoque::NumContaKeyDown(QObject *, int &Key, Qt::KeyboardModifiers)
{
    if (Key == Qt::Key_F3)
        bconta->Click();
}

void TF_RAuditoriaEstoque::spd_AlmoxarifadoClick(QObject *Sender)
{
    NumAlmoxarifado->setFocus(Qt::OtherFocusReason);
    TParametrosPesquisa parametros;
    // The company code comes from the database's list, never from typed text.
    parametros.Sql = QStringLiteral(
                         "SELECT NOME \"Descrição\", CODIGO_ALMOXARIFADO \"Código\", codigo_empresa, ativo\n"
                         "  FROM talvo_mat.almoxarifado\n"
                         " WHERE CODIGO_EMPRESA = %1\n"
                         " ORDER BY CODIGO_EMPRESA")
                         .arg(empresaSelecionada());
    parametros.ResultField = 2;
    F_PesquisaGlobal5Report->parametrosPesquisa = parametros;
    const std::optional<QStringList> escolha = F_PesquisaGlobal5Report->Open();
    // No choice, or a row with fewer than two values, leaves the field and its label as they were.
    // Position 1 counts from zero, so it is the second column of the statement above, the
    // warehouse code.
    if (!escolha || escolha->size() < 2)
        return;
    NumAlmoxarifado->setText(escolha->at(1));
    // Called directly so that the name label follows the picked code at once, without waiting for
    // the focus to leave the field.
    NumAlmoxarifadoExit(Sender);
}

void TF_RAuditoriaEstoque::spd_produtoClick(QObject *Sender)
{
    const db::Value escolha = F_PesquisaGlobal5->Open(kPesquisaProduto, 1, 2, 1, pgWordSearch, QString());
    if (escolha.isNull())
        return;
    NumProduto->setText(escolha.toText());
    NumProdutoExit(Sender);
}

void TF_RAuditoriaEstoque::bcontaClick(QObject *Sender)
{
    NumConta->setFocus(Qt::OtherFocusReason);
    const db::Value escolha = F_PesquisaGlobal5->Open(sqlPesquisaConta().linesFor(Q_Empresa.databaseName()).join(QLatin1Char('\n')),
                                                      1, 2, 1, pgWordSearch, QString());
    if (escolha.isNull())
        return;
    NumConta->setValue(escolha.toDouble());
    NumContaExit(Sender);
}

// The three exit checks read their codes through the run's look-up table: the same
// names, texts and messages as every run's filter echo.
void TF_RAuditoriaEstoque::verificaCodigo(audit::FilterField campo, TNumEdit *numero, QLabel *rotulo)
{
    // A product by the digits of its field: a code stored with leading zeros is chosen by
    // the number the reports show, or as stored.
    const audit::LookupResult r = campo == audit::FilterField::Produto
                                      ? audit::lookUpProduct(numero->text())
                                      : audit::lookUp(campo, numero->Value(), empresaSelecionada());
    // The label is set before the problem is looked at, so it shows the result of the look-up even
    // when a warning follows. The warehouse and account look-ups also receive the selected
    // company.
    rotulo->setText(r.label);
    // A problem is shown as a message just for the fields whose look-up entry has windowWarns set;
    // for the others the label is the whole answer.
    if (r.problem.isEmpty() || !audit::filterLookup(campo).windowWarns)
        return;
    mensagem(r.problem);
    numero->setFocus(Qt::OtherFocusReason);
}

void TF_RAuditoriaEstoque::NumAlmoxarifadoExit(QObject *)
{
    verificaCodigo(audit::FilterField::Almoxarifado, NumAlmoxarifado, LblAlmoxarifado);
}

void TF_RAuditoriaEstoque::NumProdutoExit(QObject *)
{
    verificaCodigo(audit::FilterField::Produto, NumProduto, LblProduto);
}

void TF_RAuditoriaEstoque::NumContaExit(QObject *)
{
    verificaCodigo(audit::FilterField::Conta, NumConta, lblConta);
}

void TF_RAuditoriaEstoque::verificaData(ui::DateEdit *campo)
{
    // Anything else is quoted back as typed, for example 31/06/2026, and the focus returns to the
    // field before the abort ends the action that was under way.
    if (campo->hasValidDate())
        return;
    mensagem(QStringLiteral("Data inválida: \"%1\". Informe uma data que exista, no formato dd/mm/aaaa.")
                 .arg(campo->displayText()));
    campo->setFocus(Qt::OtherFocusReason);
    // A report button's click that took the focus away goes no further.
    ui::silentAbort();
}

void TF_RAuditoriaEstoque::cxDataInicialExit(QObject *)
{
    verificaData(cxDataInicial);
}

void TF_RAuditoriaEstoque::cxDataFinalExit(QObject *)
{
    verificaData(cxDataFinal);
}

audit::AuditFilters TF_RAuditoriaEstoque::filtros() const
{
    audit::AuditFilters f;
    bool ok = false;
    // The item data is the company code stored by FormShow. With an empty combo the data is an
    // invalid variant, ok turns false and the run is refused below instead of going on with
    // company 0.
    f.company = dbLookEmpresa->currentData().toDouble(&ok);
    if (dbLookEmpresa->currentIndex() < 0 || !ok)
        throw std::runtime_error("Nenhuma empresa selecionada: escolha a empresa do relatório.");
    f.from = cxDataInicial->date();
    f.to = cxDataFinal->date();
    // Checked again here although leaving a date field checks it too, since this method can be
    // called without a field having lost the focus.
    if (!f.from.isValid() || !f.to.isValid())
        throw std::runtime_error("O período do relatório não é uma data válida: informe as datas no formato dd/mm/aaaa.");
    f.warehouse = NumAlmoxarifado->Value();
    // An emptied product field reads "< Todos >" and so means all products.
    const QString produto = NumProduto->text().trimmed();
    // Product stays text: a field holding only blanks becomes "0", while a code such as 15 is
    // passed as the string "15". Warehouse and account are passed as numbers.
    f.product = produto.isEmpty() ? QStringLiteral("0") : produto;
    f.account = NumConta->Value();
    return f;
}

audit::FilterEcho TF_RAuditoriaEstoque::ecoDosFiltros() const
{
    // Unlike filtros(), this throws nothing of its own for a missing company or date: the company
    // name stays empty and the dates appear as the fields show them.
    audit::FilterEcho eco;
    auto &empresas = const_cast<db::Query &>(Q_Empresa);
    if (empresas.isActive() && !empresas.eof())
        eco.empresa = empresas.fieldByName(QStringLiteral("razao_social")).asString();
    const QString separador = QStringLiteral(" - ");
    // Code and name are joined as they stand: a field with 12 and a label "Central" give "12 -
    // Central". The name is therefore as fresh as the last look-up that set the label.
    eco.almoxarifado = NumAlmoxarifado->text() + separador + LblAlmoxarifado->text();
    // An emptied product field is all products, as the run binds it.
    const QString produto = NumProduto->text().trimmed();
    eco.produto = (produto.isEmpty() ? QStringLiteral("0") : produto) + separador + LblProduto->text();
    eco.contaEstoque = NumConta->text() + separador + lblConta->text();
    eco.periodo = cxDataInicial->text() + QStringLiteral(" a ") + cxDataFinal->text();
    eco.replica = m_replica;
    return eco;
}

void TF_RAuditoriaEstoque::reconectaSePerdida()
{
    // With the connection intact there is nothing to restore, and Q_Empresa keeps its row.
    db::Database &base = db::Database::byAlias(Q_Empresa.databaseName());
    if (!base.reconnectIfLost())
        return;
    // The queries went with the old connection: the company list comes back on the
    // company the combo shows.
    const QVariant escolhida = dbLookEmpresa->currentData();
    // The statement set by FormShow is still in the query, so opening it is enough. The company to
    // return to was taken from the combo, which does not depend on the connection.
    Q_Empresa.open();
    if (!escolhida.isValid() || !Q_Empresa.locate(QStringLiteral("codigo_empresa"), db::Value(escolhida.toLongLong())))
        Q_Empresa.first();
}

void TF_RAuditoriaEstoque::B_VisualizaClick(QObject *Sender)
{
    TF_Print_Form5::B_VisualizaClick(Sender);
    // Must come before the filters are read and the run is bound, because a reconnection drops the
    // queries of the old connection.
    reconectaSePerdida();
    // Analytic is what remains when neither of the other two buttons is checked. The same value
    // then picks the report, so the statement, the query and the layout belong to one kind.
    const audit::ReportKind tipo = rbSintetico->isChecked()    ? audit::ReportKind::Sintetico
                                   : rbMovimentos->isChecked() ? audit::ReportKind::Movimentos
                                                               : audit::ReportKind::Analitico;
    audit::AuditReport &auditoria = tipo == audit::ReportKind::Sintetico    ? Sintetico
                                    : tipo == audit::ReportKind::Movimentos ? Movimentos
                                                                            : Analitico;
    db::Query &query = auditoria.query();
    report::Report &relatorio = auditoria.report();
    audit::RunRequest pedido;
    pedido.kind = tipo;
    // filtros() throws when the company or a date is missing; at this point the report's query has
    // not been bound or opened for the new run.
    pedido.filters = filtros();
    pedido.fromWindow = true;
    audit::AuditRun execucao(pedido);
    execucao.check();
    execucao.bind(query);
    execucao.noteSnapshot();
    // Stored before any page is made, because the echo source reads m_replica and the header must
    // name the replica of this run, not of the one before.
    m_replica = execucao.echo().replica;
    query.open();
    // One reading of the rows per run: the second pass and a print from the preview show
    // the rows the preview showed.
    auditoria.readQueryOnce();
    // A print to a file carries the fingerprint of these rows, as the command line's PDF.
    auditoria.fingerprintWhenWritten(execucao.filtersText(), execucao.databaseText());
    // Both buttons call this handler, and the sender alone tells printing from previewing.
    if (Sender == B_Imprime) {
        // The query stays open until the next run closes it.
        relatorio.setAllowPrintToFile(true);
        relatorio.setDeviceType(report::DeviceType::Printer);
        relatorio.pagePrinted = [this](int n) {
            L_Progresso->setText(QStringLiteral("Imprimindo: página %1...").arg(report::pageNumberText(n)));
        };
        // The report object outlives this call. Clearing the callback, also after an exception,
        // keeps a later print from the preview from writing progress into this window.
        const auto semProgresso = qScopeGuard([&relatorio] { relatorio.pagePrinted = nullptr; });
        try {
            relatorio.print(this);
        } catch (const db::Cancelled &) {
            // The exception goes on to the caller after the query is closed.
            query.close();   // a cancelled print leaves nothing open
            throw;
        }
        return;
    }
    // Set on every preview because the same report object may still be on Printer from an earlier
    // run.
    relatorio.setDeviceType(report::DeviceType::Screen);
    // The pages are fed from the open query, so it may close only after Preview has returned. The
    // guard does this on an exception as well.
    const auto fechaConsulta = qScopeGuard([&query] { query.close(); });
    Preview(Sender, &relatorio);
}
