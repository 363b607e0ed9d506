#pragma once
// ERP databases for the module's suites: the stand-in created on one engine (a SQLite
// folder or a fresh PostgreSQL database on the test server), and connections opened as
// the host opens its own.
#include <auditoria/host_interface.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "db/Value.h"

namespace db {
class Database;
}
namespace testsupport {
class PgTestDatabase;
class SqliteTempDir;
}

namespace erptest {

inline const QString kSqlite = QStringLiteral("SQLITE");
inline const QString kPostgres = QStringLiteral("POSTGRES");

using Params = std::vector<std::pair<QString, db::Value>>;

// Whether the PostgreSQL rows of a suite can run (AUDITORIA_PG_CONNINFO is set).
bool postgresAvailable();

// Keeps the developer's own deployment settings out of a suite: no AUDITORIA_CONFIG, no
// AUDITORIA_DB_* variables, configuration folders pointing at `emptyFolder`.
void isolateDeploymentSettings(const QString &emptyFolder);

class ErpDatabase {
public:
    // "SQLITE" or "POSTGRES". Throws std::runtime_error when the database cannot be made.
    explicit ErpDatabase(const QString &driver);
    ~ErpDatabase();
    ErpDatabase(const ErpDatabase &) = delete;
    ErpDatabase &operator=(const ErpDatabase &) = delete;

    const QString &driver() const { return m_driver; }
    // SERVER NAME of a connection of the module's own: the folder, or the connection string.
    QString serverName() const;
    // Defines the password of the role TALVO_USER, as the database's administrator does.
    void defineRolePassword(const QString &password) const;

private:
    QString m_driver;
    std::unique_ptr<testsupport::SqliteTempDir> m_folder;
    std::unique_ptr<testsupport::PgTestDatabase> m_pg;
};

// A connection opened the way the host opens its own, closed when it goes. Statements run
// over it through a database alias of its own, with named parameters.
class HostConnection {
public:
    explicit HostConnection(const ErpDatabase &database);
    ~HostConnection();
    HostConnection(const HostConnection &) = delete;
    HostConnection &operator=(const HostConnection &) = delete;

    const QString &driver() const { return m_driver; }
    void *native() const { return m_native; }
    AuditoriaHostHandle handle() const;

    void exec(const QString &sql, const Params &params = {});
    // The first column of the first row; Null for no row.
    db::Value value(const QString &sql, const Params &params = {});

    // talvo.pkg_talvo.set_empresa on this session.
    void setCompany(double company);
    // A row of talvo.talvo_session with this exact name.
    void writeSessionRow(const QString &name, const QString &value, double order);
    // The names of every row of talvo.talvo_session this session sees, sorted.
    QStringList sessionRowNames();

private:
    QString m_driver;
    void *m_native = nullptr;
    std::unique_ptr<db::Database> m_database;
};

} // namespace erptest
