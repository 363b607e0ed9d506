#pragma once
#include <string>
#include <vector>

// The catalog of the ERP database stand-in: every schema, table, key and index,
// described once and written out as DDL for each engine.
namespace erpdb {

enum class Engine { Sqlite, Postgres };

enum class ColType { Integer, Numeric, Text, Timestamp, Bytes };

struct Column {
    std::string name;
    ColType type;
    bool notNull = false;
};

struct ForeignKey {
    std::vector<std::string> columns;
    std::string refTable;   // "schema.table"
    std::vector<std::string> refColumns;
};

struct Index {
    std::string name;
    std::vector<std::string> columns;
    bool unique = false;
};

struct Table {
    std::string schema;
    std::string name;
    std::vector<Column> columns;
    std::vector<std::string> primaryKey;
    std::vector<ForeignKey> foreignKeys;
    std::vector<Index> indexes;
    // Rows belong to the database session that wrote them: every session sees, changes
    // and deletes only its own. The table has a `session_id` column that the engine
    // fills. PostgreSQL: row-level security on session_id (the server process of the
    // session). SQLite: the rows live in `<name>_sessao` and `<name>` is a view of the
    // connection's rows (talvo_sessao()) that takes inserts, updates and deletes.
    bool perSession = false;

    std::string qualifiedName() const { return schema + "." + name; }
    const Column *column(const std::string &name) const;
};

// The schemas in creation order.
const std::vector<std::string> &schemas();
// Every table, parents before children.
const std::vector<Table> &tables();
const Table &table(const std::string &qualifiedName);   // throws std::out_of_range

// CREATE TABLE / CREATE INDEX statements for one table on one engine. SQLite
// cannot reference a table of another attached file, so its foreign keys are
// written only within the same schema; PostgreSQL gets all of them.
std::vector<std::string> createTableStatements(const Table &t, Engine engine);

// PostgreSQL: the statements that make the rows of a table with a `session_id` column
// private to the session that wrote them (row-level security; superusers are exempt).
std::vector<std::string> sessionPrivacyStatements(const std::string &qualifiedName);

} // namespace erpdb
