#pragma once
// The one run of a stock audit report, shared by the stock audit window and the command
// line: a filter set becomes the bound statement of the chosen kind, after the rule on
// which companies the session's user may see. The report over that statement is an
// AuditReport (the window keeps one per kind; the command line builds one per run).
#include "AuditReportLayouts.h"
#include "AuditStatements.h"

namespace db {
class Query;
}

namespace audit {

// The company rule of every run, over the database of `alias`: the company must exist
// (looked up by its code) and be one the session's user may see, which the database
// decides (talvo.permissao_empresa). Throws db::Error otherwise, with the message
// "Empresa não encontrada: N" or "A empresa N não está entre as empresas permitidas ao
// usuário.".
void checkCompany(const QString &alias, double company);

// Prepares `query` for a run: applies the company rule, closes the query, gives it the
// statement of `kind` for its database's engine and binds `filters` by name. The caller
// opens it, or hands it to the report, which opens it when it generates.
void prepareRun(db::Query &query, ReportKind kind, const AuditFilters &filters);

} // namespace audit
