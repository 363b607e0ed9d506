#include "CliDatabase.h"

#include "db/Database.h"
#include "db/Error.h"
#include "db/LockWait.h"
#include "erpdb/SqliteErp.h"

#include <QDir>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace auditoria {

std::unique_ptr<CliDatabase> CliDatabase::openSqlite(const QString &folder, int lockTimeoutSeconds)
{
    if (!QDir(folder).exists())
        throw db::Error(QStringLiteral("A pasta do banco SQLite não existe: %1").arg(folder));
    std::string error;
    sqlite3 *handle =
        erpdb::sqlite::open(folder.toStdString(), false, erpdb::sqlite::kDefaultUser, &error, lockTimeoutSeconds * 1000);
    if (!handle && error == sqlite3_errstr(SQLITE_BUSY))   // a lock another connection holds, while opening
        throw db::lockTimeoutError(QString::fromStdString(error));
    if (!handle)
        throw db::Error(QStringLiteral("Não foi possível abrir o banco SQLite em %1: %2")
                            .arg(folder, QString::fromStdString(error)));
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
    PGconn *handle = PQconnectdb(conninfo.toUtf8().constData());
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
