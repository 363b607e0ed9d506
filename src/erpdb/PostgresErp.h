#pragma once
// The ERP database stand-in on PostgreSQL: real schemas, tables from the catalog,
// routines in PL/pgSQL (a package routine is one function in the package's schema:
// talvo.pkg_talvo.get_empresa -> talvo.pkg_talvo_get_empresa), the current company
// as a custom session setting, `dual`, and the role `talvo_user` holding the grants.
#include <libpq-fe.h>
#include <string>
#include <vector>

namespace erpdb::postgres {

// Every statement that creates the stand-in in an empty database, in order: schemas,
// tables and indexes, `dual`, routines, the role and its grants.
std::vector<std::string> setupStatements();

// Runs setupStatements() on `conn` in one transaction. Returns false and fills `error`
// (the server's message) on failure.
bool install(PGconn *conn, std::string *error);

// Drops the schemas (and everything in them) again.
bool uninstall(PGconn *conn, std::string *error);

} // namespace erpdb::postgres
