// The host's connection on an ERP database folder (SQLite).
#include "HostDatabase.h"

#include <erpdb/SqliteErp.h>

#include <filesystem>
#include <stdexcept>

namespace host_program {

namespace {

// Owns one prepared statement for the length of a scope; errors of preparing and stepping become
// exceptions with the connection's message. Bind indexes start at 1, column indexes at 0.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) fail();
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int index, const std::string &text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text: callers pass temporaries such as "*BDE*" +
        // row.name, gone before step() runs.
        sqlite3_bind_text(m_stmt, index, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, long long n) { sqlite3_bind_int64(m_stmt, index, n); }
    // Steps once; true for a row.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail();
        return rc == SQLITE_ROW;
    }
    long long integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    [[noreturn]] void fail() { throw std::runtime_error(sqlite3_errmsg(m_db)); }
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

class SqliteHost : public HostDatabase {
public:
    explicit SqliteHost(const std::string &folder)
    {
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(folder, ec);
        // The module gets this path as SERVER NAME, so it is made independent of the current
        // directory: "../erp" started in /srv/app becomes /srv/erp. If that fails, the folder
        // stays as given.
        m_folder = ec ? folder : absolute.lexically_normal().string();
        std::string error;
        m_db = erpdb::sqlite::open(m_folder, false, erpdb::sqlite::kDefaultUser, &error);
        if (!m_db) throw std::runtime_error(error);
    }
    // sqlite3_close refuses a connection with unfinalized statements; the methods here keep theirs
    // in local scope.
    ~SqliteHost() override { sqlite3_close(m_db); }

    std::string description() const override { return "SQLite, pasta " + m_folder; }

    void setCompany(long long company) override
    {
        // The function takes effect when the SELECT is stepped; its result is not read.
        Statement s(m_db, "SELECT talvo_pkg_talvo_set_empresa(?1)");
        s.bind(1, company);
        s.step();
    }

    std::vector<SessionParameter> connectionParameters() const override
    {
        return {{"SERVER NAME", m_folder}, {"USER NAME", erpdb::sqlite::kDefaultUser}};
    }

    void writeSessionRows(const std::vector<SessionParameter> &rows) override
    {
        long long n = 0;
        for (const auto &row : rows) {
            // A fresh statement per row, so nothing has to be reset between inserts.
            Statement s(m_db, "INSERT INTO talvo.talvo_session (name, c_value, n_value) VALUES (?1, ?2, ?3)");
            s.bind(1, "*BDE*" + row.name);
            s.bind(2, row.value);
            s.bind(3, ++n);
            s.step();
        }
    }

    long long countSessionRows() override
    {
        // The marker has exactly five characters, hence substr(name, 1, 5).
        Statement s(m_db, "SELECT count(*) FROM talvo.talvo_session WHERE substr(name, 1, 5) = '*BDE*'");
        // count(*) without GROUP BY yields exactly one row, so integer(0) is valid after one step.
        s.step();
        return s.integer(0);
    }

    long long deleteSessionRows() override
    {
        Statement s(m_db, "DELETE FROM talvo.talvo_session WHERE substr(name, 1, 5) = '*BDE*'");
        s.step();
        // Gives the rows of the last completed change on the connection, so no other write may
        // come in between.
        return sqlite3_changes(m_db);
    }

    AuditoriaHostHandle handle() const override
    {
        return {AUDITORIA_HOST_HANDLE_MAGIC, AUDITORIA_HOST_HANDLE_VERSION, AUDITORIA_DRIVER_SQLITE, m_db};
    }

private:
    std::string m_folder;
    sqlite3 *m_db = nullptr;
};

} // namespace

std::unique_ptr<HostDatabase> HostDatabase::openSqlite(const std::string &folder)
{
    return std::make_unique<SqliteHost>(folder);
}

} // namespace host_program
