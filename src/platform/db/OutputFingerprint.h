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

// Whether the database registered under `alias` is a PostgreSQL hot standby (a replica
// in recovery, read only) and how fresh its data is, as of the moment it is asked.
struct StandbyState {
    bool standby = false;
    QString server;          // the address and port it answers on: "127.0.0.2:54336"
    bool lagKnown = false;   // false until it has replayed a transaction since it started
    double lagSeconds = 0;   // now less the commit time of the last transaction it replayed
    QString lastReplay;      // that commit time, UTC: "2026-12-18T07:24:11Z"
    bool caughtUp = false;   // it has replayed all the primary sent it

    // For the page header: "réplica em espera 127.0.0.2:54336, atraso de 0,5 s"; empty
    // when not a standby.
    QString echo() const;
    // For document properties: the same with the time of the last transaction replayed
    // and whether it has replayed all it received; empty when not a standby.
    QString text() const;
};

// Asks the database (SQLite: never a standby).
StandbyState standbyState(const QString &alias = QStringLiteral("Data_Base"));

// A lag as a person reads it, with the module's decimal separator: "0,5 s", "2 min 05 s",
// "3 h 12 min".
QString lagText(double seconds);

// The database registered under `alias`, as an output names it: the engine and the
// database's name ("PostgreSQL erp", "SQLite /dados/erp"), and on a hot standby what
// StandbyState::text says ("PostgreSQL erp — réplica em espera …"); never a password.
// `standby`: the state to name, when taken earlier (at the moment a run's rows were
// read); asked now otherwise.
QString describeDatabase(const QString &alias = QStringLiteral("Data_Base"), const StandbyState *standby = nullptr);

// The filters of a query that is not one of the module's reports: its parameters with
// their values, in order ("empresa=1 data_inicial=2026-01-01"); empty without parameters.
QString describeParameters(Query &q);

} // namespace db
