#pragma once
// Loads generated rows into an open SQLite stand-in folder: one transaction for the
// whole load, one prepared INSERT per table; statistics gathered at the end.
#include "RowSink.h"

#include <sqlite3.h>

namespace erpdb::demo {

class SqliteSink : public RowSink {
public:
    // `db` is a connection of the folder (erpdb::sqlite::open), with its tables created
    // and empty. The sink begins a transaction at once.
    explicit SqliteSink(sqlite3 *db);
    // Rolls back when finish() did not run.
    ~SqliteSink() override;

    void beginTable(const Table &table, const std::vector<std::string> &columns) override;
    void writeRow(std::span<const Field> row) override;
    void endTable() override;
    void finish() override;

private:
    void exec(const char *sql);
    [[noreturn]] void fail(const std::string &what);

    sqlite3 *m_db;
    sqlite3_stmt *m_insert = nullptr;
    std::string m_table;
    bool m_open = false;
};

} // namespace erpdb::demo
