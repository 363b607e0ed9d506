#pragma once
// auditoria reconcile --pdf: the reconciliation report as a PDF file, laid out on the
// report engine in the style of the stock audit reports.
#include "audit/AuditReportLayouts.h"
#include "audit/AuditStatements.h"

#include <QString>

namespace db {
class Query;
}

namespace auditoria {

// Writes the report of `q` (the reconciliation statement with every row chosen, so that
// the summary counts every pair checked) under the header's filter echo `echo` into the
// PDF file `path`, its metadata holding the fingerprint of the rows it shows (those of
// the CSV and the workbook of the same filters). Returns the process exit code; database
// and report errors propagate.
int writeReconciliationPdf(db::Query &q, const audit::AuditFilters &filters, const audit::FilterEcho &echo,
                           const audit::ReconciliationOptions &options, const QString &path);

} // namespace auditoria
