#pragma once
// Per-connection session state of the SQLite stand-in (current company, user, NLS
// settings), kept in temporary tables that the routines read and write.
#include <sqlite3.h>
#include <string>

namespace erpdb::sqlite {

// Creates the temporary tables if the connection has none yet and makes `user` the
// session user. The current company stays as it was (none on a new connection).
bool createSessionState(sqlite3 *db, const std::string &user, std::string *error);

} // namespace erpdb::sqlite
