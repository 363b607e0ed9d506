/*
 * Turns the driver name behind a database alias into an Engine by exact comparison, throwing for
 * other names instead of falling back to a default.
 */
#include "EngineSql.h"

#include <platform/db/Database.h>
#include <platform/db/Error.h>

namespace data {

Engine engineOf(const QString &alias)
{
    const QString driver = db::Database::byAlias(alias).driver();
    if (driver == QLatin1String("SQLITE"))
        return Engine::Sqlite;
    if (driver == QLatin1String("POSTGRES"))
        return Engine::Postgres;
    throw db::Error(QStringLiteral("Driver de banco de dados '%1' desconhecido").arg(driver));
}

} // namespace data
