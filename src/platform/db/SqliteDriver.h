#pragma once
#include "Connection.h"
#include <memory>

struct sqlite3;

namespace db {

// Opens (creating when missing) the SQLite database file at `path` as a connection of
// our own, with a busy timeout of 5 seconds. Throws db::Error with SQLite's message.
std::unique_ptr<Connection> openSqlite(const QString &path);

// The lead of a failure on a damaged database file (SQLITE_CORRUPT, SQLITE_NOTADB): what
// happened and what to do, SQLite's own text to go under it. `text`: SQLite's text of the
// failure, or its code's (sqlite3_errstr).
bool isDamagedFileText(const QString &text);
QString damagedFileLead();

// Works over a connection that someone else opened; it is never closed by us.
// Throws db::Error for a null handle.
std::unique_ptr<Connection> borrowSqlite(sqlite3 *handle);

} // namespace db
