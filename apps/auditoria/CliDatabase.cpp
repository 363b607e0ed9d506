#include "CliDatabase.h"

#include "db/Database.h"
#include "db/Error.h"
#include "erpdb/SqliteErp.h"

#include <QDir>
#include <libpq-fe.h>

namespace auditoria {

std::unique_ptr<CliDatabase> CliDatabase::openSqlite(const QString &folder)
{
    if (!QDir(folder).exists())
        throw db::Error(QStringLiteral("A pasta do banco SQLite não existe: %1").arg(folder));
    std::string error;
    sqlite3 *handle = erpdb::sqlite::open(folder.toStdString(), false, erpdb::sqlite::kDefaultUser, &error);
    if (!handle)
        throw db::Error(QStringLiteral("Não foi possível abrir o banco SQLite em %1: %2")
                            .arg(folder, QString::fromStdString(error)));
    std::unique_ptr<CliDatabase> cli(new CliDatabase);
    cli->m_sqlite = handle;
    cli->m_database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
    cli->m_database->setDriver(QStringLiteral("SQLITE"));
    cli->m_database->attach(handle);
    return cli;
}

std::unique_ptr<CliDatabase> CliDatabase::openPostgres(const QString &conninfo)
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
    return cli;
}

CliDatabase::~CliDatabase()
{
    m_database.reset();   // closes its queries and drops the borrowed handle
    if (m_sqlite) sqlite3_close_v2(m_sqlite);
    if (m_pg) PQfinish(m_pg);
}

} // namespace auditoria
