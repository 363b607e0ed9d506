/*
 * Builds the description that goes with an output: filters, source database, time, row count and
 * row hash. fingerprintRows() feeds a query's rows to a RowFingerprint, and makeFingerprint() then
 * copies its count and hash, so it has to come after the last row. describeDatabase() supplies the
 * database text and, on PostgreSQL, adds the replica state that standbyState() reads with one
 * query.
 */
#include "OutputFingerprint.h"
#include "Database.h"
#include "Query.h"
#include "FormatSettings.h"
#include "RowFingerprint.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace db {

QList<QPair<QString, QString>> OutputFingerprint::properties() const
{
    return {{QStringLiteral("Filtros"), filters},
            {QStringLiteral("Banco de dados"), database},
            {QStringLiteral("Gerado em"), time.toString(Qt::ISODate)},
            {QStringLiteral("Linhas"), QString::number(rows)},
            {QStringLiteral("SHA-256 das linhas"), sha256}};
}

QString OutputFingerprint::text() const
{
    QString out;
    for (const auto &[name, value] : properties())
        out += name + QStringLiteral(": ") + value + QLatin1Char('\n');
    return out;
}

OutputFingerprint makeFingerprint(const QString &filters, const QString &database, const RowFingerprint &rows)
{
    OutputFingerprint f;
    f.filters = filters;
    f.database = database;
    f.time = QDateTime::currentDateTimeUtc();
    // Drops the milliseconds, so the stored time equals the one properties() prints.
    f.time.setTime(QTime(f.time.time().hour(), f.time.time().minute(), f.time.time().second()));
    f.rows = rows.rows();
    f.sha256 = rows.sha256();
    return f;
}

void fingerprintRows(Query &q, RowFingerprint &rows, const std::function<void(qint64)> &progress)
{
    // Starts at the current row without rewinding and leaves the query at its end. The progress
    // test uses the fingerprint's own count: 25,000 rows into an empty one report at 10,000 and
    // 20,000.
    for (; !q.eof(); q.next()) {
        rows.addRow(q);
        if (rows.rows() % 10000 == 0 && progress) progress(rows.rows());
    }
}

namespace {

bool isPostgres(const QString &alias)
{
    // byAlias() throws db::Error for an unregistered alias, so standbyState() and
    // describeDatabase() can fail here.
    return Database::byAlias(alias).driver().trimmed().compare(QLatin1String("POSTGRES"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString lagText(double seconds)
{
    const QChar decimal = FormatSettings::module().decimalSeparator;
    seconds = std::max(0.0, seconds);   // the two servers' clocks may differ by a little
    // From 59.95 on, one decimal would round up to "60.0 s"; such a lag goes on to whole seconds
    // instead, and 59.96 reads "1 min 00 s".
    if (seconds < 59.95)
        return QString::number(seconds, 'f', 1).replace(QLatin1Char('.'), decimal) + QStringLiteral(" s");
    const qint64 whole = qRound64(seconds);
    if (whole < 3600)
        return QStringLiteral("%1 min %2 s").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
    // Leftover seconds are cut, not rounded: 11579 s is 3 h and 779 s, which gives "3 h 12 min".
    return QStringLiteral("%1 h %2 min").arg(whole / 3600).arg(whole % 3600 / 60, 2, 10, QLatin1Char('0'));
}

QString StandbyState::echo() const
{
    if (!standby) return QString();
    return QStringLiteral("réplica em espera %1, atraso %2")
        .arg(server, lagKnown ? QStringLiteral("de ") + lagText(lagSeconds) : QStringLiteral("desconhecido"));
}

QString StandbyState::text() const
{
    if (!standby) return QString();
    QString out = QStringLiteral("réplica em espera (hot standby) %1, atraso de reprodução ").arg(server);
    if (lagKnown)
        out += lagText(lagSeconds) + QStringLiteral(" (última transação reproduzida em %1").arg(lastReplay);
    else
        out += QStringLiteral("desconhecido (nenhuma transação reproduzida desde que a réplica iniciou");
    // Closes the parenthesis that either branch above opened.
    out += caughtUp ? QStringLiteral("; reproduziu tudo o que recebeu do primário)")
                    : QStringLiteral("; ainda reproduzindo o que recebeu do primário)");
    return out;
}

StandbyState standbyState(const QString &alias)
{
    StandbyState s;
    if (!isPostgres(alias)) return s;
    Query q(alias);
    // The lag is the age of the last replayed commit, so it keeps growing while the primary is
    // idle; em_dia tells that case from a replica that is behind. A null receive position, as when
    // nothing was streamed, counts as up to date.
    q.setSql({QStringLiteral("select case when pg_is_in_recovery() then 1 else 0 end em_espera,"),
              QStringLiteral("       coalesce(host(inet_server_addr()), 'soquete local') || ':' || inet_server_port() servidor,"),
              QStringLiteral("       extract(epoch from clock_timestamp() - pg_last_xact_replay_timestamp())::float8 atraso,"),
              QStringLiteral("       to_char(pg_last_xact_replay_timestamp() at time zone 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"') ultima,"),
              QStringLiteral("       case when pg_last_wal_receive_lsn() is null or pg_last_wal_receive_lsn() <= pg_last_wal_replay_lsn()"),
              QStringLiteral("            then 1 else 0 end em_dia")});
    q.open();
    s.standby = q.field(0).asInteger() == 1;
    if (!s.standby) return s;
    s.server = q.field(1).asString();
    // The replay time is null until a transaction has been replayed; the flag keeps that apart
    // from a true lag of 0.
    s.lagKnown = !q.field(2).isNull();
    s.lagSeconds = s.lagKnown ? q.field(2).asFloat() : 0;
    s.lastReplay = q.field(3).asString();
    s.caughtUp = q.field(4).asInteger() == 1;
    return s;
}

QString describeDatabase(const QString &alias, const StandbyState *standby)
{
    Query q(alias);
    if (isPostgres(alias)) {
        q.setSql(QStringLiteral("select current_database()"));
        q.open();
        const QString name = QStringLiteral("PostgreSQL ") + q.field(0).asString();
        // The server is asked only when the caller passed no state, so a state taken with the rows
        // is not replaced by a later one.
        const StandbyState now = standby ? StandbyState() : standbyState(alias);
        const StandbyState &state = standby ? *standby : now;
        return state.standby ? name + QStringLiteral(" — ") + state.text() : name;
    }
    // The ERP's SQLite database is a folder of files, one per schema.
    q.setSql(QStringLiteral("select file from pragma_database_list where file <> '' order by seq"));
    q.open();
    // No row means no attached database has a file. Otherwise the first file's folder names the
    // whole: "/dados/erp/a.db" gives "SQLite /dados/erp".
    return QStringLiteral("SQLite ") + (q.eof() ? QStringLiteral("(em memória)")
                                                : QFileInfo(q.field(0).asString()).absolutePath());
}

QString describeParameters(Query &q)
{
    QStringList items;
    // Follows the query's own parameter order, so the same query with the same values gives the
    // same text.
    for (int i = 0; i < q.paramCount(); ++i)
        items << q.param(i).name() + QLatin1Char('=') + csvCell(q.param(i).value());
    return items.join(QLatin1Char(' '));
}

} // namespace db
