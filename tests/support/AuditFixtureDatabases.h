#pragma once
// The audit fixture and the page fixture (AuditFixture.h) loaded into a SQLite folder
// and, when the test server is set (AUDITORIA_PG_CONNINFO), into a fresh PostgreSQL
// database: the databases of the suites that run the auditoria command as a process, and
// of the suites that attach the module's database to the connections it was loaded over.
#include "TestDatabases.h"

#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;
typedef struct pg_conn PGconn;
namespace db {
class Database;
}

namespace testsupport {

class AuditFixtureDatabases {
public:
    // Whether the connections the fixture was loaded over stay open for the suite.
    enum class Connections { Close, KeepOpen };

    // `extra`: statements run after the fixture on both engines (a variant of it, such as
    // texts or figures that test an output's limits). Throws std::runtime_error when a
    // database cannot be built.
    explicit AuditFixtureDatabases(Connections connections = Connections::Close, const QStringList &extra = {});
    ~AuditFixtureDatabases();
    AuditFixtureDatabases(const AuditFixtureDatabases &) = delete;
    AuditFixtureDatabases &operator=(const AuditFixtureDatabases &) = delete;

    // With Connections::KeepOpen, the open connections (the ERP stand-in's handles, closed
    // with the fixture); null otherwise, and PostgreSQL's without the test server.
    sqlite3 *sqlite() const { return m_lite; }
    PGconn *postgres() const { return m_pgConn; }

    // With Connections::KeepOpen: `base` (the module's database) attached to the open
    // connection of `engine` ("sqlite" or "postgres"), its session on company 1; false
    // for PostgreSQL without the test server.
    bool attachTo(db::Database &base, const QString &engine) const;

    QString sqliteFolder() const { return m_sqlite.path(); }
    bool hasPostgres() const { return bool(m_pg); }
    // Empty without the test server.
    QString pgConninfo() const { return m_pg ? m_pg->conninfo() : QString(); }
    // The auditoria options that choose the database of `engine` ("sqlite" or
    // "postgres"); empty for PostgreSQL without the test server.
    QStringList databaseArgs(const QString &engine) const;
    // Runs `statements` on the database of `engine` over a connection of its own (a change
    // of the fixture for one case, undone by the case). Throws db::Error.
    void execute(const QString &engine, const QStringList &statements) const;

private:
    void closeConnections();

    SqliteTempDir m_sqlite;
    std::unique_ptr<PgTestDatabase> m_pg;
    sqlite3 *m_lite = nullptr;
    PGconn *m_pgConn = nullptr;
};

} // namespace testsupport
