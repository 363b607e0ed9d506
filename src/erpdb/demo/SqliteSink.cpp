/*
 * Turns each generated row into an execution of a prepared INSERT, with fields bound by position,
 * inside a transaction the constructor opens. The calls must run beginTable, writeRow for each
 * row, endTable, table after table, and then finish. m_insert carries the current statement
 * between those calls, and m_open tells the destructor whether there is still something to roll
 * back. A failed prepare, bind, step or exec is thrown as SinkError.
 */
#include "SqliteSink.h"

namespace erpdb::demo {

namespace {
// Page cache per attached schema file during the load, in KiB.
constexpr int kLoadCacheKiB = 262144;
}

SqliteSink::SqliteSink(sqlite3 *db)
    : m_db(db)
{
    sqlite3_stmt *list = nullptr;
    // The names are collected first so that the listing statement is finalized before the cache
    // settings and BEGIN run.
    std::vector<std::string> schemas;
    if (sqlite3_prepare_v2(m_db, "PRAGMA database_list", -1, &list, nullptr) != SQLITE_OK)
        fail("PRAGMA database_list");
    while (sqlite3_step(list) == SQLITE_ROW)
        schemas.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(list, 1)));
    sqlite3_finalize(list);
    // A negative cache_size counts KiB instead of pages, so -262144 asks for 256 MiB per schema.
    for (const auto &s : schemas)
        if (s != "temp")
            exec(("PRAGMA \"" + s + "\".cache_size = -" + std::to_string(kLoadCacheKiB)).c_str());
    exec("BEGIN");
    m_open = true;
}

SqliteSink::~SqliteSink()
{
    // Still set when a load stopped in the middle of a table; it has to go before the connection
    // can be closed.
    if (m_insert)
        sqlite3_finalize(m_insert);
    if (m_open)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteSink::exec(const char *sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

void SqliteSink::fail(const std::string &what)
{
    // sqlite3_errmsg describes the latest call on the connection, so call this before making
    // another.
    throw SinkError(what + ": " + sqlite3_errmsg(m_db));
}

void SqliteSink::beginTable(const Table &table, const std::vector<std::string> &columns)
{
    m_table = table.qualifiedName();
    std::string sql = "INSERT INTO " + m_table + " (";
    std::string values;
    // Columns a and b give "(a, b) VALUES (?1, ?2)": column i is bound as parameter i + 1.
    for (size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + columns[i];
        values += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    sql += ") VALUES (" + values + ")";
    if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_insert, nullptr) != SQLITE_OK)
        fail(sql);
}

// Texts and bytes stay valid until this returns (after the step), so SQLite may use
// them in place; time stamps are formatted into a local buffer and copied.
void SqliteSink::writeRow(std::span<const Field> row)
{
    // One buffer serves all time stamps of a row. Bound in place, two date columns would both show
    // the later one.
    char stamp[19];
    for (size_t i = 0; i < row.size(); ++i) {
        const Field &f = row[i];
        const int n = static_cast<int>(i) + 1;
        int rc = SQLITE_OK;
        switch (f.kind) {
        case Field::Kind::Null: rc = sqlite3_bind_null(m_insert, n); break;
        case Field::Kind::Integer: rc = sqlite3_bind_int64(m_insert, n, f.number); break;
        case Field::Kind::Decimal:
            // Scale 0 stays an exact integer; 12345 with scale 3 is bound as the double 12.345.
            rc = f.scale == 0 ? sqlite3_bind_int64(m_insert, n, f.number)
                              : sqlite3_bind_double(m_insert, n, decimalToDouble(f.number, f.scale));
            break;
        case Field::Kind::Text:
            rc = sqlite3_bind_text(m_insert, n, f.text.data(), static_cast<int>(f.text.size()), SQLITE_STATIC);
            break;
        case Field::Kind::Timestamp:
            formatTimestamp(f.number, stamp);
            rc = sqlite3_bind_text(m_insert, n, stamp, 19, SQLITE_TRANSIENT);
            break;
        case Field::Kind::Bytes:
            rc = sqlite3_bind_blob(m_insert, n, f.text.data(), static_cast<int>(f.text.size()), SQLITE_STATIC);
            break;
        }
        if (rc != SQLITE_OK)
            fail("bind " + m_table);
    }
    if (sqlite3_step(m_insert) != SQLITE_DONE) {
        // Copied before the reset, since a later call may overwrite SQLite's message.
        const std::string message = sqlite3_errmsg(m_db);
        sqlite3_reset(m_insert);
        throw SinkError("INSERT INTO " + m_table + ": " + message);
    }
    // A reset keeps the bindings, so a row shorter than the column list would reuse values of the
    // row before.
    sqlite3_reset(m_insert);
}

void SqliteSink::endTable()
{
    sqlite3_finalize(m_insert);
    // Cleared so that the destructor does not finalize it a second time.
    m_insert = nullptr;
}

void SqliteSink::finish()
{
    exec("COMMIT");
    // Reached only if COMMIT succeeded; otherwise the destructor still rolls back. ANALYZE comes
    // after the commit, so its failure throws but leaves the rows in place.
    m_open = false;
    exec("ANALYZE");
}

} // namespace erpdb::demo
