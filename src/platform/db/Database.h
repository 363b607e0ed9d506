#pragma once
#include "Connection.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <set>

namespace db {

class Query;

// A named database (alias) over one connection. Queries find it by alias,
// case-insensitively ("Data_Base" and "data_base" are the same).
class Database {
public:
    explicit Database(const QString &alias = QStringLiteral("Data_Base"));
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    static Database *find(const QString &alias);   // nullptr when none
    static Database &byAlias(const QString &alias); // throws db::Error when none

    const QString &alias() const { return m_alias; }

    // "SQLITE" or "POSTGRES" (case-insensitive). Changing it requires the database to be inactive.
    QString driver() const { return m_driver; }
    void setDriver(const QString &driver);

    // NAME=VALUE lines. Can only be replaced while the database is inactive.
    const QStringList &params() const { return m_params; }
    void setParams(const QStringList &params);
    QString paramValue(const QString &name) const; // "" when absent; name case-insensitive

    // Runs after open() has opened a connection of its own (not after attach()).
    std::function<void(Database &)> afterConnect;

    // Works over a connection that someone else opened (`sqlite3*` or `PGconn*` by driver).
    // Throws db::Error when the handle is null or not an open connection.
    void attach(void *nativeHandle);
    // Drops an attached handle without closing it.
    void detach();
    // Opens a connection of its own from the parameter list, then runs afterConnect.
    // An error in afterConnect propagates; the connection stays open.
    void open();
    // Closes every query over this database, then drops an attached handle or closes an own connection.
    void close();
    // Only closes the queries (datasets) over this database.
    void closeDatasets();

    bool connected() const { return bool(m_connection); }
    // Whether the connection is there but gone (Connection::lost).
    bool connectionLost() const { return m_connection && m_connection->lost(); }
    // Before a user's action that runs statements: a lost connection of its own is opened
    // again (its queries closed first, afterConnect run) and true returned; a lost
    // connection of the host's throws Error::lostConnection, telling that the host must
    // connect again. Nothing happens to a live connection.
    bool reconnectIfLost();
    bool isAttached() const { return m_connection && !m_connection->ownsHandle(); }

    // The live connection, opening one of our own first when there is none.
    Connection &connection();

    // Opens the own connection of a driver from a parameter list. Replaceable so that
    // the embedded engine can open a whole database folder (schemas and routines).
    // An empty opener brings back the built-in one.
    using Opener = std::function<std::unique_ptr<Connection>(const QStringList &params)>;
    static void setOpener(const QString &driver, Opener opener);

    // Internal: queries register so close() can close them.
    void registerQuery(Query *q);
    void unregisterQuery(Query *q);

private:
    QString m_alias;
    QString m_driver = QStringLiteral("SQLITE");
    QStringList m_params;
    std::unique_ptr<Connection> m_connection;
    std::set<Query *> m_queries;
};

// Wraps a native handle of the given driver without taking ownership.
std::unique_ptr<Connection> borrowConnection(const QString &driver, void *nativeHandle);

// The value of `name` in a list of NAME=VALUE lines ("" when absent; name case-insensitive).
QString paramValue(const QStringList &params, const QString &name);

} // namespace db
