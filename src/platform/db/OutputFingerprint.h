#pragma once
// What an output of rows says about itself, so that a controller can tell whether two
// files show the same data: the filters it was made with, the database it read (engine
// and name, never a password), when it was made, how many rows it holds and the SHA-256
// fingerprint of those rows in output order (see RowFingerprint.h). Every workbook and
// PDF file the programs write carries it (workbooks as document properties, PDF files in
// their metadata); `auditoria report --fingerprint` prints it.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace db {

class Query;
class RowFingerprint;

struct OutputFingerprint {
    QString filters;
    QString database;
    QDateTime time;   // UTC, whole seconds
    qint64 rows = 0;
    QString sha256;

    // Name and text of each item, as document properties.
    QList<QPair<QString, QString>> properties() const;
    // One "name: text" line per item.
    QString text() const;
};

OutputFingerprint makeFingerprint(const QString &filters, const QString &database, const RowFingerprint &rows);

// Reads the open query from its current row to the end and fingerprints its rows;
// `progress` (optional) is called every 10,000 rows.
void fingerprintRows(Query &q, RowFingerprint &rows, const std::function<void(qint64)> &progress = {});

// The database registered under `alias`, as an output names it: the engine and the
// database's name ("PostgreSQL erp", "SQLite /dados/erp"); never a password.
QString describeDatabase(const QString &alias = QStringLiteral("Data_Base"));

// The filters of a query that is not one of the module's reports: its parameters with
// their values, in order ("empresa=1 data_inicial=2026-01-01"); empty without parameters.
QString describeParameters(Query &q);

} // namespace db
