#pragma once
// auditoria report --pdf: the stock audit report of the chosen kind as a PDF file, laid out
// as the module prints it, over the database registered as "Data_Base".
#include "audit/AuditReportLayouts.h"
#include "audit/AuditStatements.h"

#include <QString>

namespace auditoria {

// Makes the company of the filters the session's current one (its logo heads a report)
// and returns the header's filter echo; warnings about it go to standard error.
audit::FilterEcho sessionFilterEcho(const audit::AuditFilters &filters);

// Makes the company of the filters the session's current one (its logo heads the report),
// builds the header's filter echo, runs the statement and writes the pages into `path`,
// with a progress line on standard error. Returns the process exit code; database and
// report errors propagate.
int writeReportPdf(const audit::AuditFilters &filters, bool synthetic, const QString &path);

} // namespace auditoria
