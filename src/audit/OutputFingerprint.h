#pragma once
// What an output of the audit rows says about itself, so that a controller can tell whether
// two files show the same data: the filters it was made with, the database it read (engine
// and name, never a password), when it was made, how many rows it holds and the SHA-256
// fingerprint of those rows in output order (see db/RowFingerprint.h). Workbooks carry it
// as document properties, PDF files in their metadata; `auditoria report --fingerprint`
// prints it.
#include "AuditStatements.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

namespace db {
class Query;
class RowFingerprint;
}

namespace audit {

struct OutputFingerprint {
    QString filters;
    QString database;
    QDateTime time;   // UTC
    qint64 rows = 0;
    QString sha256;

    // Name and text of each item, as document properties.
    QList<QPair<QString, QString>> properties() const;
    // One "name: text" line per item.
    QString text() const;
};

// "empresa=1 período=2024-01-01..2024-01-31 almoxarifado=0 produto=0 conta=0 tipo=analítico"
QString describeFilters(const AuditFilters &filters, bool synthetic);

OutputFingerprint makeFingerprint(const QString &filters, const QString &database, const db::RowFingerprint &rows);

// Reads the open query from its current row to the end and fingerprints its rows;
// `progress` (optional) is called every 10,000 rows.
void fingerprintRows(db::Query &q, db::RowFingerprint &rows, const std::function<void(qint64)> &progress = {});

// The database registered under `alias`, as an output names it: the engine and the
// database's name ("PostgreSQL erp", "SQLite /dados/erp"); never a password.
QString describeDatabase(const QString &alias = QStringLiteral("Data_Base"));

} // namespace audit
