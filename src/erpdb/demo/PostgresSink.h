#pragma once
// Loads generated rows into a PostgreSQL database holding the stand-in: one
// transaction for the whole load, one COPY ... FROM STDIN per table. Foreign keys and
// secondary indexes of the stand-in's schemas are dropped for the load and created
// again at its end, in the same transaction: the server then checks every reference
// in one pass instead of row by row. Statistics are gathered at the end.
#include "RowSink.h"

#include <libpq-fe.h>

namespace erpdb::demo {

class PostgresSink : public RowSink {
public:
    // `conn` is an open connection to a database where the stand-in is installed and
    // empty. The sink begins a transaction at once, or joins the one the caller has open
    // (which the caller then commits or rolls back).
    explicit PostgresSink(PGconn *conn);
    // Rolls back when finish() did not run.
    ~PostgresSink() override;

    void beginTable(const Table &table, const std::vector<std::string> &columns) override;
    void writeRow(std::span<const Field> row) override;
    void endTable() override;
    void finish() override;

private:
    void exec(const std::string &sql, ExecStatusType expected = PGRES_COMMAND_OK);
    // Runs a query of two text columns: the statement that drops an object, and the
    // one that creates it again. Drops now, keeps the second for finish().
    void setAside(const char *query);
    void flush();
    [[noreturn]] void fail(const std::string &what);

    PGconn *m_conn;
    std::string m_table;
    std::string m_buffer;
    std::vector<std::string> m_restore;
    bool m_inTransaction = false;
    bool m_ownsTransaction = true;
    bool m_copying = false;
};

} // namespace erpdb::demo
