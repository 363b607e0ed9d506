#pragma once
#include "Connection.h"
#include <QStringList>
#include <memory>

struct pg_conn;

namespace db {

// Opens a connection of our own from a parameter list: `SERVER NAME` is a libpq
// connection string or URI; `USER NAME` and `PASSWORD`, when present, override the
// user and password it names. Throws db::Error with libpq's message.
std::unique_ptr<Connection> openPostgres(const QStringList &params);

// Works over a connection that someone else opened (a `PGconn*`); it is never closed
// by us. Throws db::Error for a null handle or one that is not connected.
std::unique_ptr<Connection> borrowPostgres(pg_conn *handle);

} // namespace db
