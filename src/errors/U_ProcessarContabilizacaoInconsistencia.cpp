/*
 * Records accounting inconsistencies in a database work table, lists them in a window that can
 * print them, and empties the table again. The free function at the end drives the whole flow; the
 * window only reads the rows. One query feeds both the grid and, through Q_Relatorio, the printed
 * report, so AbreInconsistencias must run before either has rows. The heading texts are set in
 * FormCreate and reach the report only when it prints.
 */
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "InconsistenciaLayout.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <data/EngineSql.h>
#include <data/U_TALVO.h>
#include <platform/db/FormatSettings.h>
#include <platform/report/DisplayFormat.h>
#include <platform/ui/Application.h>
#include <platform/ui/DBGrid.h>
#include <platform/ui/Fonts.h>
#include <platform/ui/Glyphs.h>
#include <platform/ui/Navigation.h>
#include <platform/ui/Panel.h>
#include <platform/ui/SpeedButton.h>
#include <platform/ui/ToolBar.h>

TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia = nullptr;

namespace {

const QString kAlias = QStringLiteral("Data_Base");
const QString kFormatoTotal = QStringLiteral("Total:,0");
constexpr int kAlturaRodape = 20;

// i.* keeps DESCRICAO_ERRO whole for the report's memo, while the added DESCRICAO, cut to 250
// characters, is what the grid shows.
const QStringList kSqlInconsistencia{
    QStringLiteral("select i.*,"),
    QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
    QStringLiteral("  from talvo_fis.inconsistencia_contabilizacao i"),
    QStringLiteral("order by i.data,"),
    QStringLiteral("         i.especie"),
};

// "BEGIN TALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;"
const data::EngineSql &sqlGravaInconsistencia()
{
    static const data::EngineSql sql{
        {QStringLiteral("SELECT talvo_fis_pkg_inconsistencia_contabil_grava_inconsistencia()")},
        {QStringLiteral("CALL talvo_fis.pkg_inconsistencia_contabil_grava_inconsistencia()")},
    };
    return sql;
}

// "BEGIN TALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;
//  DELETE TALVO_FIS.INCONSISTENCIA_CONTABILIZACAO; END;"
const data::EngineSql &sqlZeraInconsistencia()
{
    // Each variant resets the package's record and then deletes without a WHERE clause, so no row
    // visible to the session is kept.
    static const data::EngineSql sql{
        {QStringLiteral("SELECT talvo_fis_pkg_inconsistencia_contabil_zera_inconsistencia();"
                        " DELETE FROM talvo_fis.inconsistencia_contabilizacao;")},
        {QStringLiteral("DO $$BEGIN"
                        "  CALL talvo_fis.pkg_inconsistencia_contabil_zera_inconsistencia();"
                        "  DELETE FROM talvo_fis.inconsistencia_contabilizacao;"
                        "END$$")},
    };
    return sql;
}

// Runs a statement that returns no rows to the caller; errors are passed on.
void executa(const data::EngineSql &sql)
{
    db::Query q(kAlias);
    q.setSql(sql.linesFor(kAlias));
    q.execSQL();
}

struct ColunaGrade {
    const char *campo;
    const char *titulo;
    int largura;   // 0: the rest of the width
};

// The order matters: posicionaRodape measures column 0 to place the count, and the header
// stretches its last section, which is why the description stands last with width 0.
const ColunaGrade kColunas[] = {
    {"CODIGO_EMPRESA", "Empresa", 76}, {"DATA", "Data", 74},           {"CHAVE", "Chave", 69},
    {"ESPECIE", "Espécie", 126},       {"DOCUMENTO", "Documento", 146}, {"DESCRICAO", "Descrição", 0},
};

// Turns the server's day number into a date and writes it in the module's short format, so the
// workstation's clock plays no part.
QString dataDoServidor()
{
    return db::fromDays(DataHoraServidor()).date().toString(db::FormatSettings::module().shortDateFormat);
}

} // namespace

// Q_Relatorio is built over Q_Inconsistencia, so the query must stay declared before it in the
// class: members are constructed in declaration order, whatever the order of this list.
TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget *parent)
    : TF_Single_Form5(parent), Q_Inconsistencia(kAlias), Q_Relatorio(QStringLiteral("Q_Relatorio"), Q_Inconsistencia),
      Relatorio(QStringLiteral("Relatorio"))
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setFrame(QSize(885, 560), Border::Sizeable, SystemMenu | Minimize | Maximize);

    // Only sets the text; the select runs in AbreInconsistencias, after the rows have been
    // recorded.
    Q_Inconsistencia.setSql(kSqlInconsistencia);

    ToolButton1 = new ui::ToolDivider(ToolBar1, QStringLiteral("ToolButton1"), 8);
    ToolBar1->addControl(ToolButton1);
    B_Imprime = new ui::SpeedButton(ToolBar1, QStringLiteral("B_Imprime"));
    B_Imprime->setText(QStringLiteral("&Imprime"));
    B_Imprime->setToolTip(QStringLiteral("Imprimir o relatório"));
    // Size, font and palette are taken from the inherited B_Sair, so the two buttons keep matching
    // if that one changes.
    B_Imprime->setFixedSize(B_Sair->size());
    B_Imprime->setGlyph(ui::glyph(ui::Glyph::Print));
    B_Imprime->setFont(B_Sair->font());
    B_Imprime->setPalette(B_Sair->palette());
    ToolBar1->addControl(B_Imprime);

    auto *grade = new ui::Panel(this, QStringLiteral("cxGrid1"));
    cxGrid1 = grade;
    ui::setAlign(cxGrid1, ui::Align::Client);
    // The footer strip takes the bottom 20 pixels of the panel and the grid the rest. The label
    // inside the strip has no alignment of its own; posicionaRodape places it.
    auto *rodape = new ui::Panel(grade, QStringLiteral("cxGrid1Footer"));
    rodape->setColor(QColor(221, 234, 251));
    rodape->resize(width(), kAlturaRodape);
    ui::setAlign(rodape, ui::Align::Bottom);
    cxGrid1Rodape = new QLabel(rodape);
    cxGrid1Rodape->setObjectName(QStringLiteral("cxGrid1Rodape"));
    cxGrid1Rodape->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cxGrid1Rodape->setFrameShape(QFrame::Panel);
    cxGrid1Rodape->setFrameShadow(QFrame::Sunken);

    cxGrid1DBTableView1 = new ui::DBGrid(grade, QStringLiteral("cxGrid1DBTableView1"));
    ui::setAlign(cxGrid1DBTableView1, ui::Align::Client);
    ui::markToolkitGrid(cxGrid1DBTableView1);
    cxGrid1DBTableView1->setFont(ui::msSansSerif(8));
    cxGrid1DBTableView1->setAlternatingRowColors(true);
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1DBTableView1->setStyleSheet(QStringLiteral(
        "QTableView { gridline-color: #C5D7F0; alternate-background-color: #F3F7FD; selection-background-color: #FFD58A;"
        " selection-color: black; }"
        "QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #E3EFFF, stop:1 #B9D1F4);"
        " border: 0px; border-right: 1px solid #8DAEDE; border-bottom: 1px solid #6F93C8; padding: 3px; }"));
    cxGrid1DBTableView1->verticalHeader()->setVisible(false);
    QHeaderView *titulos = cxGrid1DBTableView1->horizontalHeader();
    titulos->setDefaultAlignment(Qt::AlignCenter);
    titulos->setStretchLastSection(true);
    for (const ColunaGrade &c : kColunas)
        cxGrid1DBTableView1->addColumn(QString::fromUtf8(c.campo), QString::fromUtf8(c.titulo));
    // Grid columns were added in table order, so index i serves both. The last entry has width 0
    // and is skipped, leaving its size to the stretching.
    for (int i = 0; i < cxGrid1DBTableView1->columnCount(); ++i)
        if (kColunas[i].largura > 0)
            titulos->resizeSection(i, kColunas[i].largura);
    cxGrid1DBTableView1->setDataSet(&Q_Inconsistencia);
    // Both signals move or resize the first column on screen, so the label has to be placed again
    // after either of them.
    QObject::connect(titulos, &QHeaderView::sectionResized, this, [this] { posicionaRodape(); });
    QObject::connect(cxGrid1DBTableView1->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                     [this] { posicionaRodape(); });

    errors::montaRelatorioInconsistencia(Relatorio, Q_Relatorio);
    Relatorio.setDocumentName(windowTitle());
    // The heading is filled at print time because its texts come from FormCreate, not from this
    // constructor.
    Relatorio.beforePrint = [this](report::Report &r) { RelatorioBeforePrint(r); };
    B_Imprime->OnClick = [this](QObject *s) { B_ImprimeClick(s); };
    posicionaRodape();
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia()
{
    // Cleared only if it still points to this window, so destroying an older instance leaves a
    // newer one registered.
    if (F_ProcessarContabilizacaoInconsistencia == this)
        F_ProcessarContabilizacaoInconsistencia = nullptr;
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(QObject *Sender)
{
    TF_Single_Form5::FormCreate(Sender);
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toDouble());
    // The period is the server's day, read twice (the second read closes it).
    const QString inicio = dataDoServidor();
    // Both ends normally show the same day; they differ only if the server's date changes between
    // the two reads.
    sPeriodoContabil = inicio + QStringLiteral(" a ") + dataDoServidor();
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow(QObject *Sender)
{
    TF_Single_Form5::FormShow(Sender);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(QObject *)
{
    Relatorio.setDeviceType(report::DeviceType::Printer);
    Relatorio.print(this);
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(report::Report &Sender)
{
    errors::preencheCabecalho(Sender, sEmpresaContabil, sPeriodoContabil);
}

// Closing first makes the select run again, so rows recorded since the last opening appear. The
// grid is refreshed before its row count is read for the footer.
void TF_ProcessarContabilizacaoInconsistencia::AbreInconsistencias()
{
    Q_Inconsistencia.close();
    Q_Inconsistencia.open();
    cxGrid1DBTableView1->refresh();
    cxGrid1Rodape->setText(report::formatNumber(cxGrid1DBTableView1->rowCount(), kFormatoTotal,
                                                db::FormatSettings::module()));
    posicionaRodape();
}

void TF_ProcessarContabilizacaoInconsistencia::resizeEvent(QResizeEvent *event)
{
    TF_Single_Form5::resizeEvent(event);
    posicionaRodape();
}

// The count sits under the "Empresa" column, following its width and the scrolling.
void TF_ProcessarContabilizacaoInconsistencia::posicionaRodape()
{
    // The header gives the column's position within the viewport: 0 unscrolled, -30 when scrolled
    // 30 pixels to the right. mapTo adds the viewport's offset inside cxGrid1, whose full width
    // the footer strip spans, so the result also serves as x in the strip. The height of 20 - 2 =
    // 18 leaves one pixel above and below.
    const QHeaderView *titulos = cxGrid1DBTableView1->horizontalHeader();
    const int x = cxGrid1DBTableView1->viewport()->mapTo(cxGrid1, QPoint(titulos->sectionViewportPosition(0), 0)).x();
    cxGrid1Rodape->setGeometry(x, 1, titulos->sectionSize(0), kAlturaRodape - 2);
}

void ProcessarContabilizacaoInconsistencia()
{
    // 1. Not caught: without the recorded inconsistencies there is nothing to show or clear.
    executa(sqlGravaInconsistencia());

    // Holds a failure of the window steps so that the clean-up can run before it is passed on.
    std::exception_ptr falha;
    TF_ProcessarContabilizacaoInconsistencia *janela = nullptr;
    try {
        // 2. and 3.
        ui::Application *application = ui::Application::instance();
        // Without an application object the form is made directly. If creation throws, janela
        // stays null and the release below is skipped.
        janela = application ? application->createForm<TF_ProcessarContabilizacaoInconsistencia>()
                             : ui::makeForm<TF_ProcessarContabilizacaoInconsistencia>();
        F_ProcessarContabilizacaoInconsistencia = janela;
        janela->AbreInconsistencias();
        // With no rows the window is never shown; control goes straight on to the clean-up.
        if (!janela->Q_Inconsistencia.isEmpty())
            janela->showModal();
    } catch (...) {
        falha = std::current_exception();
    }
    // 4. In every case; its own failure is not caught.
    if (janela)
        janela->release();
    executa(sqlZeraInconsistencia());
    // Rethrown with its original type; in the error window's flow, TF_Erro::processa catches it
    // and shows its message.
    if (falha)
        std::rethrow_exception(falha);
}
