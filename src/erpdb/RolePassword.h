#pragma once
// Role passwords of the ERP database stand-in. The ERP enables its database role
// TALVO_USER with a password; PostgreSQL roles have no password of that kind and
// SQLite has no roles. Here the password of a role is kept as a salted SHA-256 hash in
// talvo.senha_papel, and the routine talvo.habilita_papel(papel, senha) checks it
// before it enables the role: on PostgreSQL the role becomes the session's current
// role (as SET ROLE does; the login user must be a member of it), on SQLite it is
// recorded in the session state (temp.sessao_papel).
//
// A wrong password, or a role without a defined password, fails with
// "Senha ausente ou inválida para o papel <PAPEL>." No message ever carries the
// password, and callers pass it only as a bound value.
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace erpdb {

// Start of the message of a refused role password (the role's name and a full stop follow).
inline constexpr const char *kRolePasswordRefused = "Senha ausente ou inválida para o papel ";

namespace postgres {

// The table, the check (readable hashes only through it) and the two routines
// talvo.habilita_papel and talvo.define_senha_papel. Part of setupStatements(), after
// the grants, so that talvo_user gets no access to the hashes.
std::vector<std::string> rolePasswordStatements();

// Defines or replaces the password of `role` (the connection needs write access to
// talvo.senha_papel: the stand-in's owner). False and `error` on failure.
bool defineRolePassword(PGconn *conn, const std::string &role, const std::string &password, std::string *error);

} // namespace postgres

namespace sqlite {

// Registers talvo_habilita_papel on a connection and creates its session table.
bool registerRoleRoutines(sqlite3 *db, std::string *error);

// Defines or replaces the password of `role` in the folder open on `db`.
bool defineRolePassword(sqlite3 *db, const std::string &role, const std::string &password, std::string *error);

} // namespace sqlite

} // namespace erpdb
