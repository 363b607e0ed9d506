#pragma once
// The audit fixture and the page fixture (AuditFixture.h) loaded into a SQLite folder
// and, when the test server is set (AUDITORIA_PG_CONNINFO), into a fresh PostgreSQL
// database: the databases of the suites that run the auditoria command as a process.
#include "TestDatabases.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace testsupport {

class AuditFixtureDatabases {
public:
    // Throws std::runtime_error when a database cannot be built.
    AuditFixtureDatabases();
    ~AuditFixtureDatabases();

    QString sqliteFolder() const { return m_sqlite.path(); }
    bool hasPostgres() const { return bool(m_pg); }
    // Empty without the test server.
    QString pgConninfo() const { return m_pg ? m_pg->conninfo() : QString(); }
    // The auditoria options that choose the database of `engine` ("sqlite" or
    // "postgres"); empty for PostgreSQL without the test server.
    QStringList databaseArgs(const QString &engine) const;

private:
    SqliteTempDir m_sqlite;
    std::unique_ptr<PgTestDatabase> m_pg;
};

} // namespace testsupport
