#pragma once
#include "Value.h"
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace db {

struct ColumnInfo {
    QString name;   // the column name or alias as the database returns it
    FieldType type = FieldType::Null;
};

// Rows of one executed statement, read front to back.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<ColumnInfo> &columns() const = 0;
    // Fills `row` with the next row; false at the end.
    virtual bool fetch(std::vector<Value> &row) = 0;
};

// How a driver wants the named parameters written in the statement text.
enum class PlaceholderStyle { SqliteNumbered /* ?1 */, PostgresDollar /* $1 */ };

// One live connection: either owned (opened by us, closed in the destructor) or
// borrowed (a native handle that someone else opened; never closed by us).
class Connection {
public:
    virtual ~Connection() = default;
    virtual QString driverName() const = 0;
    virtual PlaceholderStyle placeholderStyle() const = 0;
    virtual void *nativeHandle() const = 0;
    virtual bool ownsHandle() const = 0;

    // Runs `sql` (placeholders already in the driver's style) with `params` in
    // placeholder order. With `streaming`, rows are fetched as the cursor is read
    // and the connection may still run other statements meanwhile.
    virtual std::unique_ptr<Cursor> execute(const QString &sql, const std::vector<Value> &params,
                                            bool streaming) = 0;
    // Runs a statement that returns no rows (or whose rows are discarded); returns rows affected.
    virtual qint64 executeCommand(const QString &sql, const std::vector<Value> &params) = 0;

    // Waits at most `milliseconds` for a lock another session holds, then fails with a
    // lock timeout (LockWait.h). Only for connections the module or a program opened for
    // itself: a host's connection keeps the host's settings.
    virtual void setLockTimeout(int milliseconds) = 0;

    // Whether the connection is gone: a PostgreSQL server that closed it (checked without
    // sending anything), a SQLite file removed or replaced since it was opened.
    virtual bool lost() const { return false; }
};

} // namespace db
