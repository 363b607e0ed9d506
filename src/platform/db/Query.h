#pragma once
#include "Connection.h"
#include "Value.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace db {

class Database;
class Query;

// A named statement parameter; one value per name, shared by every occurrence.
class Param {
public:
    explicit Param(const QString &name) : m_name(name) {}
    const QString &name() const { return m_name; }
    const Value &value() const { return m_value; }
    void setValue(const Value &v) { m_value = v; }
    void setAsString(const QString &v) { m_value = Value(v); }
    void setAsFloat(double v) { m_value = Value(v); }
    void setAsInteger(qint64 v) { m_value = Value(v); }
    void setAsDateTime(const QDateTime &v) { m_value = Value(v); }
    void setAsDate(const QDate &v) { m_value = Value(v); }
    void setAsBytes(const QByteArray &v) { m_value = Value(v); }
    void clear() { m_value = Value(); }

private:
    QString m_name;
    Value m_value;
};

// A column of an open query, read on the query's current row.
class Field {
public:
    Field(Query *q, int index, const ColumnInfo &info) : m_query(q), m_index(index), m_info(info) {}
    const QString &name() const { return m_info.name; }   // display name, as the database returns it
    FieldType type() const { return m_info.type; }
    int index() const { return m_index; }

    const Value &value() const;
    bool isNull() const { return value().isNull(); }
    QString asString() const { return value().toText(); }
    qint64 asInteger() const { return value().toInt(); }
    double asFloat() const { return value().toDouble(); }
    QDateTime asDateTime() const { return value().toDateTime(); }
    QByteArray asBytes() const { return value().toBytes(); }

    // Local edit: changes the query's cached row only; nothing is written to the database.
    void setValue(const Value &v);

private:
    Query *m_query;
    int m_index;
    ColumnInfo m_info;
};

// Looks at each row a statement delivers, as it is read; throws to refuse the rows.
using RowCheck = std::function<void(const std::vector<ColumnInfo> &columns, const std::vector<Value> &row)>;

// A statement over a database found by alias. Lines of text, named parameters,
// open/execSQL/close, navigation over cached rows, fields by position and name.
// In forward-only mode rows are streamed: only the current row is held.
class Query {
public:
    explicit Query(const QString &databaseName = QStringLiteral("Data_Base"));
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    const QString &databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &alias);   // closes the query

    // The statement as lines; changing it closes the query. Parameters keep the
    // values of names still present.
    const QStringList &sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    void setSql(const QString &text);   // split at line breaks
    void addLine(const QString &line);
    void clearSql();
    QString sqlText() const;            // lines joined by "\n"

    // Parameters of the current statement, in order of first occurrence.
    int paramCount() const { return int(m_params.size()); }
    Param &param(int i) { return m_params.at(i); }
    // Throws db::Error when the statement has no such parameter (case-insensitive).
    Param &paramByName(const QString &name);
    Param *findParam(const QString &name);

    void setForwardOnly(bool on);   // only while closed
    // Every row the statement delivers passes `check` as it is read (by open() and next(),
    // once each, whatever the mode); rows a caller kept and hands back (openRows) were
    // checked when first read. Kept until replaced; empty: none.
    void setRowCheck(RowCheck check) { m_rowCheck = std::move(check); }
    bool forwardOnly() const { return m_forwardOnly; }
    // Floating-point values arrive rounded as the figures of an output (db::roundedFigure),
    // so that every output of the rows, on either engine, shows the same numbers. Only
    // while closed; kept until changed.
    void setRoundedFigures(bool on);
    bool roundedFigures() const { return m_roundedFigures; }

    void open();       // runs the statement and positions on the first row
    // Opens the query over rows read earlier (kept by the caller) instead of running the
    // statement: the query reads them front to back, as in forward-only mode.
    void openRows(std::unique_ptr<Cursor> rows);
    qint64 execSQL();  // runs a statement without a result set; returns the rows affected
    void close();
    bool isActive() const { return m_active; }

    // Navigation. eof() is true after next() passes the last row (or for no rows).
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    void first();
    void next();
    void prior();    // not in forward-only mode
    void last();     // not in forward-only mode
    void moveTo(int row);   // 0-based; not in forward-only mode
    int recNo() const { return m_row; }   // 0-based current row
    int recordCount() const;   // rows read so far in forward-only mode
    // Finds the first row whose field equals `v` (exact match) and makes it current.
    bool locate(const QString &fieldName, const Value &v);

    int fieldCount() const { return int(m_fields.size()); }
    // Name and type of every column, in order.
    std::vector<ColumnInfo> columns() const;
    Field &field(int i) { return m_fields.at(i); }
    Field *findField(const QString &name);      // case-insensitive; nullptr when none
    Field &fieldByName(const QString &name);    // throws db::Error when none

    // Internal, for Field.
    const Value &currentValue(int column) const;
    void setCurrentValue(int column, const Value &v);

private:
    void requireActive(const char *what) const;
    void reparseParams();
    std::vector<Value> boundValues(const QStringList &names) const;
    void loadCurrent();
    // `fromStatement`: rows the statement delivers, which pass the row check.
    void adopt(std::unique_ptr<Cursor> cursor, Database &database, bool fromStatement);

    QString m_databaseName;
    Database *m_database = nullptr;   // registered while active
    QStringList m_sql;
    std::vector<Param> m_params;
    bool m_forwardOnly = false;
    bool m_roundedFigures = false;
    bool m_active = false;
    bool m_eof = true;
    bool m_bof = true;
    int m_row = -1;
    std::vector<Field> m_fields;
    std::unique_ptr<Cursor> m_cursor;                 // forward-only
    std::vector<std::vector<Value>> m_rows;           // cached rows (random access)
    std::vector<Value> m_current;                     // forward-only current row
    RowCheck m_rowCheck;
    bool m_checking = false;                          // the open cursor's rows pass m_rowCheck
    int m_fetched = 0;
};

} // namespace db
