#include "CliDatabase.h"

#include "db/Database.h"
#include "db/Error.h"
#include "db/LockWait.h"
#include "db/SqliteDriver.h"
#include "erpdb/PostgresErp.h"
#include "erpdb/SqliteErp.h"

#include <QDir>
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
    return cli;
}

CliDatabase::~CliDatabase()
{
    m_database.reset();   // closes its queries and drops the borrowed handle
    if (m_sqlite) sqlite3_close_v2(m_sqlite);
    if (m_pg) PQfinish(m_pg);
}

} // namespace auditoria
