#pragma once
// The database a command works on: a SQLite folder of the ERP stand-in or a PostgreSQL
// database, opened by the command and registered under the module's alias "Data_Base"
// so that every statement of the module runs over it.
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
    static std::unique_ptr<CliDatabase> openSqlite(const QString &folder);
    static std::unique_ptr<CliDatabase> openPostgres(const QString &conninfo);
    ~CliDatabase();

    db::Database &database() { return *m_database; }

private:
    CliDatabase() = default;
    sqlite3 *m_sqlite = nullptr;
    pg_conn *m_pg = nullptr;
    std::unique_ptr<db::Database> m_database;
};

} // namespace auditoria
