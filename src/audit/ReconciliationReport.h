#pragma once
// The stock reconciliation report: the rows of the reconciliation statement on the report
// engine, in the style of the stock audit layouts (A4 landscape, logo, filter echo, code
// box, footer). Page 1 opens with a summary (material/warehouse pairs checked, how many
// with findings, the value at stake); one row per material and warehouse with findings,
// ordered and headed by product; at the end the value of the differences per finding and
// overall. Built for the command line, like audit::AuditReport.
#include "AuditReportLayouts.h"
#include "AuditStatements.h"

#include <report/DataPipeline.h>
#include <report/Report.h>

namespace db {
class Query;
}

namespace audit {

// Lays the reconciliation report out on `report` (expected empty), fed by `pipeline`.
void buildConciliacaoLayout(report::Report &ppReport_Conciliacao, report::DataPipeline &ppConciliacao);

class ReconciliationReport {
public:
    // `query` holds the reconciliation statement with its parameters bound and "all rows"
    // chosen (the summary counts every pair checked); rows without findings print only when
    // `allRows`. It must outlive the report.
    ReconciliationReport(db::Query &query, bool allRows);
    ReconciliationReport(const ReconciliationReport &) = delete;
    ReconciliationReport &operator=(const ReconciliationReport &) = delete;

    report::Report &report() { return m_report; }
    void setEcho(const FilterEcho &echo) { m_echo = echo; }
    // The tolerance as the summary states it ("0,001 kg").
    void setTolerance(const QString &text) { m_tolerance = text; }

    // Reads the rows the report shows from the query and gives the report their
    // fingerprint as document properties (a PDF file's metadata comes before its pages).
    // The query is back at its first row afterwards.
    void setFingerprint(const QString &filters, const QString &database);

    // Generates the report into the PDF file `path` (replaced only when complete); returns
    // the pages written.
    int writePdf(const QString &path);

private:
    void showRow();
    // Whether a row with these counts of findings and explanations prints.
    bool shows(const db::Value &findings, const db::Value &explanations) const
    {
        return m_allRows || reconciliationRowListed(findings, explanations);
    }

    db::Query &m_query;
    report::DataPipeline m_pipeline;
    report::Report m_report;
    FilterEcho m_echo;
    QString m_tolerance;
    bool m_allRows;
    db::Value m_lastProduct;
};

} // namespace audit
