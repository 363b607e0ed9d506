#pragma once
// The ERP database stand-in on SQLite: one database folder holding `main.db` and one
// file per schema (`talvo.db`, `talvo_fis.db`, ...), attached under the schema names on
// every connection so that `talvo_mat.almoxarifado` reads the same as on PostgreSQL.
// The ERP's stored routines are application-defined functions registered on every
// connection; per-session state (current company, NLS settings, user) lives in
// temporary tables of the connection. Plain C++ over the SQLite C API, so that the
// stand-in host (which has no Qt) opens folders the same way as the module.
#include <sqlite3.h>
#include <string>

namespace erpdb::sqlite {

// Default session user of a connection (the database's `user`).
inline constexpr const char *kDefaultUser = "TALVO$ADMIN";

// Opens the folder: main.db as the main database, every schema file attached under its
// name, routines registered, session state created, `dual` available. With `create`,
// missing files are created (and the folder too); without it a missing folder or file
// is an error. A lock another connection holds is waited for at most `busyTimeoutMs`.
// Returns nullptr and fills `error` on failure.
sqlite3 *open(const std::string &folder, bool create, const std::string &user, std::string *error,
              int busyTimeoutMs = 10000);

// Attaches the schema files and registers the routines on a connection opened elsewhere
// on the folder's main.db (what `open` does after sqlite3_open_v2).
bool prepareConnection(sqlite3 *db, const std::string &folder, const std::string &user, std::string *error);

// Creates every table and index of the catalog (the folder must be open with `create`).
bool createSchema(sqlite3 *db, std::string *error);

// Registers the routines only (used by prepareConnection). Functions are the routine
// names of routineName(); the ERP's procedures are functions that return NULL:
//   talvo_pkg_talvo_set_empresa(code), talvo_pkg_talvo_get_empresa(), talvo_user(),
//   talvo_set_nls_parameters(), talvo_permissao_empresa(code),
//   talvo_fis_pkg_conta_contabil_possui_filhos(code),
//   talvo_mat_custo_medio(material, date, company), talvo_pkg_erro_mensagem_erro(text),
//   talvo_fis_pkg_inconsistencia_contabil_grava_inconsistencia(),
//   talvo_fis_pkg_inconsistencia_contabil_zera_inconsistencia(),
//   talvo_fis_pkg_contabilizacao_contabiliza_documento(company, key, kind, document,
//     description): records a failed on-line posting and fails with "CTB_ONLINE",
//   talvo_sessao(): the connection's session number, which keeps the rows of the
//     per-session tables (see Schema.h) apart.
// The routines keep prepared statements on the connection and finalize them when it
// starts closing, through the connection's SQLITE_TRACE_CLOSE callback: a program must
// not install a trace callback of its own on such a connection.
bool registerRoutines(sqlite3 *db, std::string *error);

// Function names of the routines on this engine (a dotted routine name becomes one
// identifier: talvo_mat.custo_medio -> talvo_mat_custo_medio).
std::string routineName(const std::string &dottedName);

} // namespace erpdb::sqlite
