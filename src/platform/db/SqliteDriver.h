#pragma once
#include "Connection.h"
#include <memory>

struct sqlite3;

namespace db {

// Opens (creating when missing) the SQLite database file at `path` as a connection of
// our own, with a busy timeout of 5 seconds. Throws db::Error with SQLite's message.
std::unique_ptr<Connection> openSqlite(const QString &path);

// Works over a connection that someone else opened; it is never closed by us.
// Throws db::Error for a null handle.
std::unique_ptr<Connection> borrowSqlite(sqlite3 *handle);

} // namespace db
