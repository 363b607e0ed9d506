#pragma once
// A database of the ERP stand-in on each engine, open and registered with the database
// layer for the statements of a suite: a SQLite folder (alias PREFIX_sqlite) and, when the
// test server is set (AUDITORIA_PG_CONNINFO), a fresh PostgreSQL database (PREFIX_pg).
#include "TestDatabases.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;
struct pg_conn;

namespace db {
class Database;
class Query;
}

namespace testsupport {

class ErpEngines {
public:
    // Throws std::runtime_error when a database cannot be built.
    explicit ErpEngines(const QString &prefix);
    ~ErpEngines();
    ErpEngines(const ErpEngines &) = delete;
    ErpEngines &operator=(const ErpEngines &) = delete;

    QString sqliteFolder() const { return m_dir.path(); }
    QString sqliteFile(const QString &name) const { return m_dir.filePath(name); }
    bool hasPostgres() const { return bool(m_pgDb); }
    QString sqliteAlias() const;
    QString pgAlias() const;   // empty without the test server
    QString pgConninfo() const;   // the PostgreSQL database's connection string; empty without it
    // The aliases of the engines there are.
    QStringList aliases() const;

    // Runs the statements on every engine.
    void execute(const QStringList &statements);
    // Writes the demo data (scale 1, seed 1, the year 2026) into every engine.
    void generateDemoData();

private:
    void close();

    SqliteTempDir m_dir;
    sqlite3 *m_sqlite = nullptr;
    std::unique_ptr<PgTestDatabase> m_pgTestDb;
    pg_conn *m_pg = nullptr;
    std::unique_ptr<db::Database> m_sqliteDb, m_pgDb;
};

// The rows of the open query as the CSV that auditoria writes (header line first).
QByteArray csvOf(db::Query &q);

} // namespace testsupport
