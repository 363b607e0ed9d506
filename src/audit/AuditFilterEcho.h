#pragma once
// The header's filter echo for a run that has no stock audit window to read it from (the
// command line): the same texts the window's fields and name labels would show for the
// same filters, read from the database the same way.
#include "AuditReportLayouts.h"
#include "AuditStatements.h"

#include <QStringList>

namespace audit {

// The companies the session's user may see, by code, with the list's text: the code as
// two digits after the blank the sign takes, " - ", the company name (" 01 - NAME").
// Columns codigo_empresa and razao_social.
QStringList statementEmpresas(Engine engine);

// The company of a warehouse (the window's warehouse check reads it the same way); 0 when
// there is no such warehouse.
qint64 warehouseCompany(double warehouse);

// The echo of `f` over the module's database "Data_Base":
//  - company: the list's text of the company (db::Error when the user may not see it);
//  - warehouse, product, account: the code, " - ", the name looked up by BuscaValor,
//    "< Todos >" (warehouse, product) or "< Todas >" (account) for 0; a warehouse or
//    product that is not found (or a warehouse of another company) reads "< Todos >", an
//    account that is not found reads empty, as the window's labels do;
//  - period: both dates in the module's short date format joined by " a ".
// `warnings` receives the window's messages for codes that were not accepted.
FilterEcho filterEcho(const AuditFilters &f, QStringList *warnings = nullptr);

} // namespace audit
