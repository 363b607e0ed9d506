#pragma once
// The two stock audit report layouts: ppReport_Analitico (every movement with the running
// balance of its product) and ppReport_Sintetico (opening, entries, exits and closing per
// product and warehouse, with product subtotals and grand totals).
//
// Both share one page frame: logo, title, the echo of the chosen filters, the report code
// box "CST004", column headings, and a footer with the issuer, the user, the issue date
// and time and the page number. What varies from run to run is filled by handlers that the
// owner of the layouts wires: at print start (printStart: logo, user, filter echo) and
// before each detail row (showProductOfRow: which product fields print, and in the
// synthetic report whether the product subtotal prints).
//
// A result without rows prints one page with the header, the filter echo and the line
// "Nenhuma movimentação encontrada para os filtros informados."
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

namespace report {
class DataPipeline;
class Report;
}

namespace audit {

// Movimentos: the summary by movement type (one row per product and warehouse, as the
// synthetic report), laid out by buildMovimentosLayout.
enum class ReportKind { Analitico, Sintetico, Conciliacao, Movimentos };

// The texts of the header's filter echo, as the stock audit window shows its filters.
struct FilterEcho {
    QString empresa;        // " 01 - FRIGORIFICO ..." (the company list's text)
    QString almoxarifado;   // "12 - Câmara Fria 1", "0 - < Todos >"
    QString produto;        // "1001 - Traseiro Resfriado", "0 - < Todos >"
    QString contaEstoque;   // "101 - ESTOQUE CARNES", "0 - < Todas >"
    QString periodo;        // "01/03/2026 a 31/03/2026"
    // On a hot standby: "réplica em espera 127.0.0.2:54336, atraso de 0,5 s" (printed after
    // the period); empty otherwise.
    QString replica;

    // The period line as printed: the period, and the replica when there is one.
    QString periodLine() const { return replica.isEmpty() ? periodo : periodo + QStringLiteral(" — ") + replica; }
};

// The display format of every figure the two reports print (two decimals).
inline const QString kFormatoNumero = QStringLiteral("#,0.00;-#,0.00");

// The line printed under the headings when the report has no rows.
inline const QString kSemMovimento = QStringLiteral("Nenhuma movimentação encontrada para os filtros informados.");

// Lays a report out on `report` (expected empty), fed by `pipeline`: page set-up, bands,
// groups and elements with the names that the handlers use.
void buildAnaliticoLayout(report::Report &ppReport_Analitico, report::DataPipeline &ppRelatorioAnalitico);
void buildSinteticoLayout(report::Report &ppReport_Sintetico, report::DataPipeline &ppRelatorioSintetico);
void buildMovimentosLayout(report::Report &ppReport_Movimentos, report::DataPipeline &ppRelatorioMovimentos);

// The company logo for the header; none when there is none (LogotipoEmpresa).
using LogoSource = std::function<std::optional<QImage>()>;
// The database user for the footer (UsuarioAtual).
using UserSource = std::function<QString()>;

// Print start, each time the report starts generating:
//  1. the logo, once per report object: when the logo image is visible and its tag is
//     still 0, the tag becomes 1 and the picture a copy of what `logotipo` returns;
//     a failure there leaves the picture as it is and does not stop the report;
//  2. the user label: "Usuário: " + `usuario`;
//  3. the five filter values from `echo`;
//  4. the report's title for its files (reportTitle).
void printStart(report::Report &report, ReportKind kind, const FilterEcho &echo, const LogoSource &logotipo,
                const UserSource &usuario);

// What a PDF file of the report calls itself: the title, then the company's code, the
// warehouse, product and account when one was chosen, and the period, e.g.
// "Auditoria Estoque - Analítico — empresa 01, 01/03/2026 a 31/03/2026".
QString reportTitle(ReportKind kind, const FilterEcho &echo);

// Before each detail row (`pipeline` holds the row): the product's identity prints on its
// first row (exibir_produto 1) and, in the analytic report, again on the first row of every
// page the product continues on; in the synthetic report the product subtotal band prints
// when the row is not the product's first (so a product with one warehouse gets none).
void showProductOfRow(report::Report &report, ReportKind kind, const report::DataPipeline &pipeline);

} // namespace audit
