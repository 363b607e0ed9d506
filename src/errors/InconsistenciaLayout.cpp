/*
 * Lays out one printed report in millimetres and later fills in its heading.
 * montaRelatorioInconsistencia sets the page, then builds the header, detail and footer bands; one
 * column table drives both the headings and the detail fields, so the two stay aligned.
 * preencheCabecalho finds two labels by name and gives them their text, so it can run only after
 * the layout has been built.
 */
#include "InconsistenciaLayout.h"

#include <audit/AuditLayoutFrame.h>

namespace errors {

namespace {

using namespace report;
using audit::layout::Column;
using audit::layout::Content;

// 210 less the two side margins leaves 197.3. The last column takes what remains from 107.0, so it
// is 90.3 wide and ends at the right margin.
constexpr double kLargura = 210.0 - 2 * 6.35;   // printable width of A4 portrait
constexpr double kTitulosTopo = 21.5;

// The description prints whole in a stretching memo; the others print one line each.
const Column kColunas[] = {
    {"Empresa", "CODIGO_EMPRESA", "Empresa", 0.0, 14.0, Qt::AlignRight, Content::Text},
    {"Data", "DATA", "Data", 16.0, 18.0, Qt::AlignLeft, Content::Date},
    {"Chave", "CHAVE", "Chave", 35.0, 16.0, Qt::AlignRight, Content::Text},
    {"Espécie", "ESPECIE", "Especie", 53.0, 24.0, Qt::AlignLeft, Content::Text},
    {"Documento", "DOCUMENTO", "Documento", 78.0, 28.0, Qt::AlignLeft, Content::Text},
    {"Descrição", "DESCRICAO_ERRO", "DescricaoErro", 107.0, kLargura - 107.0, Qt::AlignLeft, Content::Memo},
};

} // namespace

void montaRelatorioInconsistencia(Report &Relatorio, DataPipeline &Q_Relatorio)
{
    using audit::layout::hrule;
    using audit::layout::label;
    using audit::layout::textHeight;

    // The left and right margins must stay equal to the 6.35 used in kLargura, or the rules and
    // right-aligned items no longer end at the margin.
    PageSetup &setup = Relatorio.pageSetup();
    setup.paper = PageSetup::Paper::A4;
    setup.orientation = QPageLayout::Portrait;
    setup.margins = QMarginsF(6.35, 6.35, 6.35, 19.05);
    Relatorio.setDataPipeline(&Q_Relatorio);

    Band &h = Relatorio.addBand(BandKind::Header, QStringLiteral("ppHeaderBand1"), 27.0);
    label(h, QStringLiteral("ppLabelTitulo"), QStringLiteral("Relação Inconsistências Contabilização"), 0, 1.0,
          kLargura, 12, Qt::AlignRight, true);
    hrule(h, QStringLiteral("ppLine1"), 0, 7.5, kLargura);
    label(h, QStringLiteral("ppLabelEmpresa"), QStringLiteral("Empresa:"), 0, 9.5, 16.0, 9, Qt::AlignLeft, true);
    // Left empty here, as is pplbPeriodo; preencheCabecalho looks both up by these names, so a
    // rename must be made in both places.
    label(h, QStringLiteral("pplbEmpresa"), QString(), 17.0, 9.5, kLargura - 17.0, 9);
    label(h, QStringLiteral("ppLabelPeriodo"), QStringLiteral("Período:"), 0, 14.5, 16.0, 9, Qt::AlignLeft, true);
    label(h, QStringLiteral("pplbPeriodo"), QString(), 17.0, 14.5, kLargura - 17.0, 9);
    hrule(h, QStringLiteral("ppLine2"), 0, 20.0, kLargura);
    // The headings start at 21.5, between the rules at 20.0 and 26.0; the band height of 27.0
    // leaves room for the lower rule.
    for (const Column &c : kColunas)
        audit::layout::columnHeading(h, QStringLiteral("ppLabelColuna") + QString::fromLatin1(c.name), c, kTitulosTopo, 8);
    hrule(h, QStringLiteral("ppLine3"), 0, 26.0, kLargura);

    Band &d = Relatorio.detail();
    d.setHeight(5.0);
    for (const Column &c : kColunas)
        audit::layout::detailField(d, QString(), c, 0.8, 8);

    Band &f = Relatorio.addBand(BandKind::Footer, QStringLiteral("ppFooterBand1"), 8.0);
    hrule(f, QStringLiteral("ppLine4"), 0, 1.0, kLargura);
    label(f, QStringLiteral("ppLabelSistema"), QStringLiteral("Talvo - Sistemas Corporativos - RB"), 0, 2.5, 80.0, 8);
    label(f, QStringLiteral("ppLabelEmissao"), QStringLiteral("Emissão:"), 120.0, 2.5, 14.0, 8);
    auto &emissao = f.add<SystemVariable>(QStringLiteral("ppSystemVariableEmissao"));
    emissao.setType(SystemVariable::Type::PrintDate);
    emissao.setGeometry(134.5, 2.5, 22.0, textHeight(8));
    emissao.setFont(QStringLiteral("Arial"), 8);
    // The caption ends 12 before the right edge and the page number fills the last 11, leaving a
    // gap of 1 between them.
    label(f, QStringLiteral("ppLabelPagina"), QStringLiteral("Pag.:"), kLargura - 22.0, 2.5, 10.0, 8, Qt::AlignRight);
    auto &pagina = f.add<SystemVariable>(QStringLiteral("ppSystemVariablePagina"));
    pagina.setType(SystemVariable::Type::PageNumber);
    pagina.setGeometry(kLargura - 11.0, 2.5, 11.0, textHeight(8));
    pagina.setFont(QStringLiteral("Arial"), 8);
    pagina.setAlignment(Qt::AlignRight);
}

void preencheCabecalho(Report &Relatorio, const QString &empresa, const QString &periodo)
{
    audit::layout::findLabel(Relatorio, QStringLiteral("pplbEmpresa")).setText(empresa);
    audit::layout::findLabel(Relatorio, QStringLiteral("pplbPeriodo")).setText(periodo);
}

} // namespace errors
