#pragma once
// auditoria reconcile --pdf: the reconciliation report as a PDF file, laid out on the
// report engine in the style of the stock audit reports.
#include "audit/AuditStatements.h"

#include <QString>

namespace db {
class Query;
}

namespace auditoria {

// Makes the company of the filters the session's current one (its logo heads the report),
// builds the header's filter echo and writes the report of `q` (the reconciliation
// statement bound with `filters` and every row chosen, so that the summary counts every
// pair checked) into the PDF file `path`. Returns the process exit code; database and
// report errors propagate.
int writeReconciliationPdf(db::Query &q, const audit::AuditFilters &filters, const audit::ReconciliationOptions &options,
                           const QString &path);

} // namespace auditoria
