#pragma once
// The filters of a stock audit output as its fingerprint names them (see
// db/OutputFingerprint.h, which every output's fingerprint comes from).
#include "AuditReportLayouts.h"
#include "AuditStatements.h"

#include <db/OutputFingerprint.h>

namespace audit {

// "empresa=1 período=2024-01-01..2024-01-31 almoxarifado=0 produto=0 conta=0 tipo=analítico"
QString describeFilters(const AuditFilters &filters, bool synthetic);
// The same for a report of `kind` (the synthetic, analytic or movement-type summary).
QString describeFilters(const AuditFilters &filters, ReportKind kind);
// The reconciliation's: the audit's filters, then "tolerância=0.001 todos=não".
QString describeFilters(const AuditFilters &filters, const ReconciliationOptions &options);

} // namespace audit
