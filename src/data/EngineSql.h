#pragma once
// Statements whose spelling differs between the database engines: one text per engine,
// kept beside the code that runs it, chosen by the driver of the database behind the
// statement's alias.
#include <QString>
#include <QStringList>

namespace data {

enum class Engine { Sqlite, Postgres };

// The engine of the database registered under `alias` (its driver). Throws db::Error
// for an unknown alias or driver.
Engine engineOf(const QString &alias);

struct EngineSql {
    QStringList sqlite;
    QStringList postgres;

    const QStringList &lines(Engine engine) const { return engine == Engine::Sqlite ? sqlite : postgres; }
    // The lines for the database behind `alias`.
    const QStringList &linesFor(const QString &alias) const { return lines(engineOf(alias)); }
};

} // namespace data
