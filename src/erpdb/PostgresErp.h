#pragma once
// The ERP database stand-in on PostgreSQL: real schemas, tables from the catalog,
// routines in PL/pgSQL (a package routine is one function in the package's schema:
// talvo.pkg_talvo.get_empresa -> talvo.pkg_talvo_get_empresa), the current company
// as a custom session setting, `dual`, and the role `talvo_user` holding the grants.
#include <libpq-fe.h>
#include <string>
#include <vector>

// The ERP's procedures are procedures (`CALL talvo.pkg_talvo_set_empresa(:empresa)`), its
// functions are functions. Routines that take a code accept bigint, numeric and double
// precision, so that columns and parameters bound as float8, int8 or untyped text all
// resolve. `CALL talvo_fis.pkg_contabilizacao_contabiliza_documento(company, key, kind,
// document, description)` records a failed on-line posting, commits that record and
// fails with "CTB_ONLINE"; being a procedure that commits, it must be called outside a
// transaction block. Rows of talvo.talvo_session are visible only to the session that
// wrote them (row-level security; superusers are exempt, as always).
namespace erpdb::postgres {

// How long a connection waits for a server that accepts and never answers, in seconds.
constexpr int kConnectTimeoutSeconds = 10;

// A connection from `conninfo` (a libpq connection string or URI) that gives up after
// kConnectTimeoutSeconds, unless the string sets connect_timeout (or PGCONNECT_TIMEOUT
// does). Never null; the caller checks PQstatus and PQfinish-es it.
PGconn *connect(const std::string &conninfo);

// Every statement that creates the stand-in in an empty database, in order: schemas,
// tables and indexes, `dual`, routines, the role and its grants.
std::vector<std::string> setupStatements();

// Runs setupStatements() on `conn` in one transaction. Returns false and fills `error`
// (the server's message) on failure. Then replaces the SQL definition of
// talvo_mat.custo_medio(bigint, timestamp, bigint) with the C one (costRoutineC) when the
// server can load its module, and says on stderr which definition is installed.
bool install(PGconn *conn, std::string *error);

// Drops the schemas (and everything in them) again.
bool uninstall(PGconn *conn, std::string *error);

} // namespace erpdb::postgres
