/*
 * Gives tests an ERP database of their own on SQLite or PostgreSQL, and host connections to it.
 * ErpDatabase creates the temporary storage and installs the schema through a short-lived native
 * connection. HostConnection then opens its own native connection from serverName and attaches it
 * to a db::Database, through which its SQL runs. Failures to connect or install are thrown as
 * std::runtime_error with the driver's message. An ErpDatabase has to outlive the connections made
 * from it, as it holds the temporary storage.
 */
#include "ErpFixture.h"

#include "TestDatabases.h"
#include "db/Database.h"
#include "db/Query.h"
#include "erpdb/PostgresErp.h"
#include "erpdb/RolePassword.h"
#include "erpdb/SqliteErp.h"

#include <QDir>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdexcept>

namespace erptest {

namespace {

PGconn *connectPostgres(const QString &conninfo)
{
    PGconn *conn = PQconnectdb(conninfo.toUtf8().constData());
    // PQsetClientEncoding returns 0 on success. A failed connection object still has to be
    // released with PQfinish, and its message copied before that, because the text belongs to the
    // connection.
    if (PQstatus(conn) != CONNECTION_OK || PQsetClientEncoding(conn, "UTF8") != 0) {
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error(message);
    }
    return conn;
}

// The caller owns the returned handle and closes it with sqlite3_close.
sqlite3 *openFolder(const QString &folder, bool create)
{
    std::string error;
    sqlite3 *db = erpdb::sqlite::open(folder.toStdString(), create, erpdb::sqlite::kDefaultUser, &error);
    if (!db)
        throw std::runtime_error(error);
    return db;
}

// Numbers the aliases Host_1, Host_2 and so on, so that connections open at the same time in one
// process do not share a name.
int g_connections = 0;

} // namespace

bool postgresAvailable()
{
    return !testsupport::pgAdminConninfo().isEmpty();
}

void isolateDeploymentSettings(const QString &emptyFolder)
{
    // Changes the environment of the whole process, so it has to run before the settings are read.
    for (const char *name : {"AUDITORIA_CONFIG", "AUDITORIA_DB_DRIVER", "AUDITORIA_DB_SERVER_NAME",
                             "AUDITORIA_DB_USER_NAME", "AUDITORIA_DB_PASSWORD", "AUDITORIA_DB_ROLE_PASSWORD"})
        qunsetenv(name);
    // Configuration looked up through the XDG folders then finds neither the user's files nor the
    // system's.
    qputenv("XDG_CONFIG_HOME", emptyFolder.toUtf8());
    qputenv("XDG_CONFIG_DIRS", emptyFolder.toUtf8());
}

ErpDatabase::ErpDatabase(const QString &driver) : m_driver(driver)
{
    std::string error;
    if (driver == kSqlite) {
        m_folder = std::make_unique<testsupport::SqliteTempDir>();
        sqlite3 *db = openFolder(m_folder->path(), true);
        const bool ok = erpdb::sqlite::createSchema(db, &error);
        // Closed before the result is tested, so a failed installation does not leave the handle
        // open.
        sqlite3_close(db);
        if (!ok)
            throw std::runtime_error(error);
    } else {
        m_pg = std::make_unique<testsupport::PgTestDatabase>();
        PGconn *conn = connectPostgres(m_pg->conninfo());
        const bool ok = erpdb::postgres::install(conn, &error);
        PQfinish(conn);
        if (!ok)
            throw std::runtime_error(error);
    }
}

ErpDatabase::~ErpDatabase() = default;

QString ErpDatabase::serverName() const
{
    // The constructor fills exactly one of the two members, so m_folder also tells the engines
    // apart. The result is a folder path for SQLite and a conninfo string for PostgreSQL, as
    // HostConnection expects.
    return m_folder ? m_folder->path() : m_pg->conninfo();
}

void ErpDatabase::defineRolePassword(const QString &password) const
{
    std::string error;
    bool ok = false;
    if (m_folder) {
        sqlite3 *db = openFolder(m_folder->path(), false);
        ok = erpdb::sqlite::defineRolePassword(db, "TALVO_USER", password.toStdString(), &error);
        sqlite3_close(db);
    } else {
        PGconn *conn = connectPostgres(m_pg->conninfo());
        ok = erpdb::postgres::defineRolePassword(conn, "TALVO_USER", password.toStdString(), &error);
        PQfinish(conn);
    }
    if (!ok)
        throw std::runtime_error(error);
}

HostConnection::HostConnection(const ErpDatabase &database) : m_driver(database.driver())
{
    // m_native carries no type of its own. m_driver decides which library opened it, and the
    // destructor must choose the closing call by the same test.
    if (m_driver == kSqlite)
        m_native = openFolder(database.serverName(), false);
    else
        m_native = connectPostgres(database.serverName());
    m_database = std::make_unique<db::Database>(QStringLiteral("Host_%1").arg(++g_connections));
    m_database->setDriver(m_driver);
    m_database->attach(m_native);
}

HostConnection::~HostConnection()
{
    // The db::Database goes first because it works on the native connection, which has to be open
    // until then.
    m_database.reset();
    if (m_driver == kSqlite)
        sqlite3_close(static_cast<sqlite3 *>(m_native));
    else
        PQfinish(static_cast<PGconn *>(m_native));
}

AuditoriaHostHandle HostConnection::handle() const
{
    // The handle lends the native connection and does not pass on ownership, so it is usable only
    // while this object lives.
    return {AUDITORIA_HOST_HANDLE_MAGIC, AUDITORIA_HOST_HANDLE_VERSION,
            m_driver == kSqlite ? uint32_t(AUDITORIA_DRIVER_SQLITE) : uint32_t(AUDITORIA_DRIVER_POSTGRES), m_native};
}

void HostConnection::exec(const QString &sql, const Params &params)
{
    db::Query q(m_database->alias());
    q.setSql(sql);
    for (const auto &[name, value] : params)
        q.paramByName(name).setValue(value);
    q.execSQL();
}

db::Value HostConnection::value(const QString &sql, const Params &params)
{
    db::Query q(m_database->alias());
    q.setSql(sql);
    for (const auto &[name, value] : params)
        q.paramByName(name).setValue(value);
    q.open();
    // Gives the first column of the first row, or a default db::Value when there is no row.
    return q.eof() ? db::Value() : q.field(0).value();
}

void HostConnection::setCompany(double company)
{
    // SQLite has no stored procedures, so there the same action is a function called through a
    // select.
    exec(m_driver == kSqlite ? QStringLiteral("select talvo_pkg_talvo_set_empresa(:e)")
                             : QStringLiteral("call talvo.pkg_talvo_set_empresa(:e)"),
         {{"e", db::Value(company)}});
}

void HostConnection::writeSessionRow(const QString &name, const QString &value, double order)
{
    exec(QStringLiteral("insert into talvo.talvo_session (name, c_value, n_value) values (:name, :value, :n)"),
         {{"name", db::Value(name)}, {"value", db::Value(value)}, {"n", db::Value(order)}});
}

QStringList HostConnection::sessionRowNames()
{
    db::Query q(m_database->alias());
    q.setSql(QStringLiteral("select name from talvo.talvo_session order by name"));
    q.open();
    QStringList names;
    for (; !q.eof(); q.next())
        names << q.field(0).asString();
    // Sorted again by QString's own order, because the order by follows each engine's collation
    // and tests compare one list.
    names.sort();
    return names;
}

} // namespace erptest
