/*
 * Streams rows to PostgreSQL through COPY's text format, all in one transaction. The constructor
 * drops foreign keys and indexes and remembers how to create them; beginTable() opens a COPY,
 * writeRow() encodes into a buffer that flush() sends, and endTable() closes it and reads the
 * server's verdict. finish() runs the remembered statements. An open COPY takes no other command,
 * so each table must be ended before the next begins. Failures surface as SinkError.
 */
#include "PostgresSink.h"

namespace erpdb::demo {

namespace {

// A threshold, not a limit: it is tested after a whole row, so the buffer can exceed it by part of
// a row.
constexpr size_t kFlushBytes = 1 << 20;

// COPY's text format: tab between columns, \N for null, backslash escapes.
void appendEscaped(std::string &out, std::string_view text)
{
    for (char c : text) {
        // A raw tab would end the column and a raw newline the row. Doubling the backslash also
        // keeps a text that reads \N from arriving as null.
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

void appendBytea(std::string &out, std::string_view bytes)
{
    static const char hex[] = "0123456789abcdef";
    out += "\\\\x";   // the bytea hex prefix \x, its backslash escaped for COPY
    // Unsigned, so that bytes from 0x80 up do not become negative indexes. The bytes 0F A0 are
    // written as 0fa0.
    for (unsigned char b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
}

// The foreign keys of the stand-in's schemas (a, b are the drop and add statements).
const char *const kForeignKeys =
    "SELECT format('ALTER TABLE %s DROP CONSTRAINT %I', c.conrelid::regclass, c.conname),"
    "       format('ALTER TABLE %s ADD CONSTRAINT %I %s', c.conrelid::regclass, c.conname,"
    "              pg_get_constraintdef(c.oid))"
    "  FROM pg_constraint c JOIN pg_namespace n ON n.oid = c.connamespace"
    " WHERE c.contype = 'f' AND n.nspname = ANY (string_to_array($1, ','))"
    " ORDER BY 1";

// Their indexes that back no constraint.
const char *const kIndexes =
    "SELECT format('DROP INDEX %s', i.indexrelid::regclass), pg_get_indexdef(i.indexrelid)"
    "  FROM pg_index i JOIN pg_class t ON t.oid = i.indrelid JOIN pg_namespace n ON n.oid = t.relnamespace"
    " WHERE n.nspname = ANY (string_to_array($1, ','))"
    "   AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conindid = i.indexrelid)"
    " ORDER BY 1";

std::string trimmed(const char *message)
{
    std::string s = message ? message : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

} // namespace

PostgresSink::PostgresSink(PGconn *conn)
    : m_conn(conn)
{
    m_ownsTransaction = PQtransactionStatus(m_conn) != PQTRANS_INTRANS;
    if (m_ownsTransaction)
        exec("BEGIN");
    m_inTransaction = true;
    // Foreign keys go first, since PostgreSQL refuses to drop a unique index that a key depends
    // on. finish() replays m_restore backwards, so indexes return before the keys.
    setAside(kForeignKeys);
    setAside(kIndexes);
}

void PostgresSink::setAside(const char *query)
{
    std::string schemaList;
    for (const auto &schema : schemas())
        schemaList += (schemaList.empty() ? "" : ",") + schema;
    const char *params[] = {schemaList.c_str()};
    PGresult *r = PQexecParams(m_conn, query, 1, nullptr, params, nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string message = trimmed(PQresultErrorMessage(r));
        PQclear(r);
        throw SinkError(message);
    }
    // The statements are copied because PQclear frees the result's strings, and the drops wait
    // until the whole list is read.
    std::vector<std::string> drops;
    for (int i = 0; i < PQntuples(r); ++i) {
        drops.emplace_back(PQgetvalue(r, i, 0));
        m_restore.emplace_back(PQgetvalue(r, i, 1));
    }
    PQclear(r);
    for (const auto &drop : drops)
        exec(drop);
}

PostgresSink::~PostgresSink()
{
    // An error text makes the server abandon the COPY. Its results must be read until null before
    // the connection accepts the ROLLBACK.
    if (m_copying) {
        PQputCopyEnd(m_conn, "carga interrompida");
        while (PGresult *r = PQgetResult(m_conn))
            PQclear(r);
    }
    if (m_inTransaction && m_ownsTransaction)
        PQclear(PQexec(m_conn, "ROLLBACK"));
}

void PostgresSink::fail(const std::string &what)
{
    throw SinkError(what + ": " + trimmed(PQerrorMessage(m_conn)));
}

void PostgresSink::exec(const std::string &sql, ExecStatusType expected)
{
    PGresult *r = PQexec(m_conn, sql.c_str());
    const bool ok = PQresultStatus(r) == expected;
    // Copied before PQclear, which frees the message.
    const std::string message = trimmed(PQresultErrorMessage(r));
    PQclear(r);
    if (!ok)
        throw SinkError(sql + ": " + message);
}

void PostgresSink::beginTable(const Table &table, const std::vector<std::string> &columns)
{
    m_table = table.qualifiedName();
    std::string sql = "COPY " + m_table + " (";
    for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + columns[i];
    sql += ") FROM STDIN";
    exec(sql, PGRES_COPY_IN);
    // Set only once the server has accepted the COPY, so the destructor does not end one that
    // never began.
    m_copying = true;
    m_buffer.clear();
}

void PostgresSink::writeRow(std::span<const Field> row)
{
    char stamp[19];
    for (size_t i = 0; i < row.size(); ++i) {
        if (i)
            m_buffer += '\t';
        const Field &f = row[i];
        switch (f.kind) {
        case Field::Kind::Null: m_buffer += "\\N"; break;
        case Field::Kind::Integer: m_buffer += std::to_string(f.number); break;
        case Field::Kind::Decimal: appendDecimal(m_buffer, f.number, f.scale); break;
        case Field::Kind::Text: appendEscaped(m_buffer, f.text); break;
        case Field::Kind::Timestamp:
            formatTimestamp(f.number, stamp);
            // The array has no room for a terminator, hence the explicit length.
            m_buffer.append(stamp, 19);
            break;
        case Field::Kind::Bytes: appendBytea(m_buffer, f.text); break;
        }
    }
    m_buffer += '\n';
    if (m_buffer.size() >= kFlushBytes)
        flush();
}

void PostgresSink::flush()
{
    if (!m_buffer.empty() && PQputCopyData(m_conn, m_buffer.data(), static_cast<int>(m_buffer.size())) != 1)
        fail("COPY " + m_table);
    m_buffer.clear();
}

void PostgresSink::endTable()
{
    flush();
    // Cleared first, so that a failure below does not make the destructor end the COPY a second
    // time.
    m_copying = false;
    if (PQputCopyEnd(m_conn, nullptr) != 1)
        fail("COPY " + m_table);
    PGresult *r = PQgetResult(m_conn);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const std::string message = trimmed(PQresultErrorMessage(r));
    PQclear(r);
    // libpq wants results read until null before the next command. Rows are only queued by
    // flush(), so a rejected value may first show up in this method.
    while (PGresult *extra = PQgetResult(m_conn))
        PQclear(extra);
    if (!ok)
        throw SinkError("COPY " + m_table + ": " + message);
}

void PostgresSink::finish()
{
    // Indexes first, so that checking the foreign keys can use them.
    for (auto it = m_restore.rbegin(); it != m_restore.rend(); ++it)
        exec(*it);
    // Cleared before COMMIT, so a failed commit is not followed by a ROLLBACK. In a joined
    // transaction nothing is committed here, and ANALYZE runs inside it.
    m_inTransaction = false;
    if (m_ownsTransaction)
        exec("COMMIT");
    exec("ANALYZE");
}

} // namespace erpdb::demo
