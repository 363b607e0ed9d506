#pragma once
// auditoria report --xlsx and --fingerprint: the audit rows of the chosen kind as a
// workbook, or only the fingerprint of those rows, over the database registered as
// "Data_Base". `database` describes it (engine and name) for the fingerprint.
#include "audit/AuditStatements.h"

#include <QString>

namespace auditoria {

// Writes the workbook to `path` (through the output writer) with the fingerprint in its
// document properties, with a progress line on standard error. Returns the exit code;
// database, workbook and output errors propagate.
int writeReportXlsx(const QString &database, const audit::AuditFilters &filters, bool synthetic, const QString &path);

// Prints the fingerprint of the rows on standard output without writing a file.
int printFingerprint(const QString &database, const audit::AuditFilters &filters, bool synthetic);

} // namespace auditoria
