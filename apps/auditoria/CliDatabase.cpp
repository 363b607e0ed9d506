#include "CliDatabase.h"

#include "db/Database.h"
#include "db/Error.h"
#include "db/LockWait.h"
#include "db/SqliteDriver.h"
#include "erpdb/PostgresErp.h"
#include "erpdb/SqliteErp.h"

#include <QDir>
#include <algorithm>
#include <memory>
#include <vector>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace auditoria {

namespace {

constexpr int kDefaultAnswerTimeoutSeconds = 600;

// How long a statement may go without the server's answer: AUDITORIA_PG_ANSWER_TIMEOUT
// (seconds), else 10 minutes; added to the lock wait bound (--lock-timeout).
int answerTimeoutSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("AUDITORIA_PG_ANSWER_TIMEOUT", &ok);
    return ok && seconds > 0 ? seconds : kDefaultAnswerTimeoutSeconds;
}

// The command's second connection, opened with the settings of its first on the first
// question: tells whether a backend waits for a lock (PostgreSQL says so only to another
// session). A connection that cannot be opened answers "no" from then on.
class LockProbe {
public:
    explicit LockProbe(PGconn *conn) : m_conn(conn) {}
    ~LockProbe()
    {
        if (m_probe) PQfinish(m_probe);
    }
    LockProbe(const LockProbe &) = delete;
    LockProbe &operator=(const LockProbe &) = delete;

    bool waitsForLock(int backendPid)
    {
        if (!m_probe && !m_failed) {
            PQconninfoOption *options = PQconninfo(m_conn);
            std::vector<const char *> keys, values;
            for (PQconninfoOption *o = options; o && o->keyword; ++o) {
                // The server the first connection reached, not the list it was chosen from:
                // a connection text may name several hosts (a primary and its standbys).
                static const char *const replaced[] = {"connect_timeout", "host", "hostaddr", "port",
                                                       "target_session_attrs"};
                if (!o->val || std::any_of(std::begin(replaced), std::end(replaced),
                                           [o](const char *k) { return qstrcmp(o->keyword, k) == 0; }))
                    continue;
                keys.push_back(o->keyword);
                values.push_back(o->val);
            }
            const QByteArray host = PQhost(m_conn), port = PQport(m_conn);
            keys.push_back("host");
            values.push_back(host.constData());
            keys.push_back("port");
            values.push_back(port.constData());
            keys.push_back("connect_timeout");
            values.push_back("2");
            keys.push_back(nullptr);
            values.push_back(nullptr);
            m_probe = PQconnectdbParams(keys.data(), values.data(), 0);
            PQconninfoFree(options);
            m_failed = PQstatus(m_probe) != CONNECTION_OK;
        }
        if (m_failed) return false;
        const QByteArray sql = "SELECT count(*) FROM pg_locks WHERE NOT granted AND pid = " + QByteArray::number(backendPid);
        PGresult *r = PQexec(m_probe, sql.constData());
        const bool waiting = PQresultStatus(r) == PGRES_TUPLES_OK && QByteArray(PQgetvalue(r, 0, 0)) != "0";
        PQclear(r);
        return waiting;
    }

private:
    PGconn *m_conn;
    PGconn *m_probe = nullptr;
    bool m_failed = false;
};

} // namespace

std::unique_ptr<CliDatabase> CliDatabase::openSqlite(const QString &folder, int lockTimeoutSeconds)
{
    if (!QDir(folder).exists())
        throw db::Error(QStringLiteral("A pasta do banco SQLite não existe: %1").arg(folder));
    if (QDir(folder).exists(QStringLiteral("CARGA-INCOMPLETA.txt")))   // see demo-db
        throw db::Error(QStringLiteral("A pasta %1 contém uma carga interrompida do banco de demonstração (incompleta, "
                                       "inutilizável): apague-a (rm -r \"%1\") e crie o banco de novo com "
                                       "\"auditoria demo-db\".")
                            .arg(folder));
    std::string error;
    sqlite3 *handle =
        erpdb::sqlite::open(folder.toStdString(), false, erpdb::sqlite::kDefaultUser, &error, lockTimeoutSeconds * 1000);
    if (!handle && error == sqlite3_errstr(SQLITE_BUSY))   // a lock another connection holds, while opening
        throw db::lockTimeoutError(QString::fromStdString(error));
    if (!handle) {
        const QString message = QStringLiteral("Não foi possível abrir o banco SQLite em %1: %2")
                                    .arg(folder, QString::fromStdString(error));
        throw db::Error(db::isDamagedFileText(QString::fromStdString(error)) ? db::damagedFileLead() + u'\n' + message
                                                                              : message);
    }
    std::unique_ptr<CliDatabase> cli(new CliDatabase);
    cli->m_sqlite = handle;
    cli->m_database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
    cli->m_database->setDriver(QStringLiteral("SQLITE"));
    cli->m_database->attach(handle);
    cli->m_database->connection().setLockTimeout(lockTimeoutSeconds * 1000);
    return cli;
}

std::unique_ptr<CliDatabase> CliDatabase::openPostgres(const QString &conninfo, int lockTimeoutSeconds)
{
    // Bounded waits: the connection (unless the connection text sets its own
    // connect_timeout) and every statement's answer.
    PGconn *handle = erpdb::postgres::connect(conninfo.toStdString());
    db::setAnswerTimeout((answerTimeoutSeconds() + lockTimeoutSeconds) * 1000);   // a lock may be awaited first
    if (PQstatus(handle) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(handle)).trimmed();
        PQfinish(handle);
        throw db::Error(QStringLiteral("Não foi possível conectar ao PostgreSQL: %1").arg(message));
    }
    std::unique_ptr<CliDatabase> cli(new CliDatabase);
    cli->m_pg = handle;
    cli->m_database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
    cli->m_database->setDriver(QStringLiteral("POSTGRES"));
    cli->m_database->attach(handle);
    cli->m_database->connection().setLockTimeout(lockTimeoutSeconds * 1000);
    auto probe = std::make_shared<LockProbe>(handle);
    db::setLockWaitCheck([probe](int backendPid) { return probe->waitsForLock(backendPid); });
    cli->m_lockWaitCheck = true;
    return cli;
}

CliDatabase::~CliDatabase()
{
    if (m_lockWaitCheck) db::setLockWaitCheck(nullptr);   // closes the second connection
    m_database.reset();   // closes its queries and drops the borrowed handle
    if (m_sqlite) sqlite3_close_v2(m_sqlite);
    if (m_pg) PQfinish(m_pg);
}

} // namespace auditoria
