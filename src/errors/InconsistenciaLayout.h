#pragma once
// The printed list of accounting inconsistencies (report `Relatorio`): A4 portrait; a
// header with the title, the company and period of the heading and the column headings;
// one detail row per inconsistency, whose description (DESCRICAO_ERRO, whole) grows the
// row; a footer with the issuer, the issue date and the page number.
#include <QString>

namespace report {
class DataPipeline;
class Report;
}

namespace errors {

// Lays the report out on `Relatorio` (expected empty), fed by `Q_Relatorio`.
void montaRelatorioInconsistencia(report::Report &Relatorio, report::DataPipeline &Q_Relatorio);

// The heading's company (pplbEmpresa) and period (pplbPeriodo).
void preencheCabecalho(report::Report &Relatorio, const QString &empresa, const QString &periodo);

} // namespace errors
