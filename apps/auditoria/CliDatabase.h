#pragma once
// The database a command works on: a SQLite folder of the ERP stand-in or a PostgreSQL
// database, opened by the command and registered under the module's alias "Data_Base"
// so that every statement of the module runs over it. On PostgreSQL the command may open
// a second connection with the same settings, to see whether a statement waits for a lock
// (db::setLockWaitCheck); the module's library never does.
#include "data/Settings.h"

#include <QString>
#include <memory>

struct pg_conn;
struct sqlite3;

namespace db {
class Database;
}

namespace auditoria {

class CliDatabase {
public:
    // Throws db::Error with a Portuguese message when the database cannot be opened.
    // A statement waits at most `lockTimeoutSeconds` for a lock another session holds.
    static std::unique_ptr<CliDatabase> openSqlite(const QString &folder,
                                                  int lockTimeoutSeconds = data::kDefaultLockTimeoutSeconds);
    static std::unique_ptr<CliDatabase> openPostgres(const QString &conninfo,
                                                    int lockTimeoutSeconds = data::kDefaultLockTimeoutSeconds);
    ~CliDatabase();

    db::Database &database() { return *m_database; }

private:
    CliDatabase() = default;
    sqlite3 *m_sqlite = nullptr;
    pg_conn *m_pg = nullptr;
    bool m_lockWaitCheck = false;   // installed the lock wait check (PostgreSQL)
    std::unique_ptr<db::Database> m_database;
};

} // namespace auditoria
