/*
 * Builds the audit databases by replaying one statement list through run, first on a temporary
 * SQLite folder and then, if an admin connection is configured, on a PostgreSQL test database. The
 * loading connections are either kept for attachTo and closed by the destructor, or closed right
 * after loading. Later changes go through execute, which opens a connection of its own.
 */
#include "AuditFixtureDatabases.h"

#include "AuditFixture.h"
#include "db/Database.h"
#include "db/Query.h"
#include "erpdb/PostgresErp.h"
#include "erpdb/SqliteErp.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdexcept>

namespace testsupport {

namespace {

// The caller still owns the handle and closes it; the local Database only borrows it. An exception
// from one statement ends the run, so the later ones are not executed.
void run(const QString &driver, void *handle, const QStringList &statements)
{
    db::Database d(QStringLiteral("audit_fixture_") + driver);
    d.setDriver(driver);
    d.attach(handle);
    db::Query q(d.alias());
    for (const QString &stmt : statements) {
        q.setSql(stmt);
        q.execSQL();
    }
}

} // namespace

AuditFixtureDatabases::AuditFixtureDatabases(Connections connections, const QStringList &extra)
{
    // The extra statements come last so that they can change rows the two fixtures have inserted.
    const QStringList fixture = kAuditFixture + auditPageFixture() + extra;
    const bool keepOpen = connections == Connections::KeepOpen;
    std::string err;
    sqlite3 *lite = erpdb::sqlite::open(m_sqlite.path().toStdString(), true, erpdb::sqlite::kDefaultUser, &err);
    if (!lite || !erpdb::sqlite::createSchema(lite, &err)) {
        sqlite3_close(lite);
        throw std::runtime_error("SQLite fixture: " + err);
    }
    run(QStringLiteral("SQLITE"), lite, fixture);
    if (keepOpen)
        m_lite = lite;
    else
        sqlite3_close(lite);

    // Without the admin setting m_pg stays null, which is what hasPostgres, pgConninfo and
    // databaseArgs test.
    if (pgAdminConninfo().isEmpty()) return;
    m_pg = std::make_unique<PgTestDatabase>();
    PGconn *pg = PQconnectdb(m_pg->conninfo().toUtf8().constData());
    if (PQstatus(pg) != CONNECTION_OK || !erpdb::postgres::install(pg, &err)) {
        // When err is empty, as after a failed connection, libpq supplies the text. It has to be
        // copied before PQfinish frees it.
        const std::string message = err.empty() ? PQerrorMessage(pg) : err;
        PQfinish(pg);
        // A constructor that throws gets no destructor call, so a kept SQLite handle must be
        // closed here.
        closeConnections();
        throw std::runtime_error("PostgreSQL fixture: " + message);
    }
    run(QStringLiteral("POSTGRES"), pg, fixture);
    if (keepOpen)
        m_pgConn = pg;
    else
        PQfinish(pg);
}

AuditFixtureDatabases::~AuditFixtureDatabases()
{
    closeConnections();
}

void AuditFixtureDatabases::closeConnections()
{
    if (m_pgConn)
        PQfinish(m_pgConn);
    m_pgConn = nullptr;
    if (m_lite)
        sqlite3_close(m_lite);
    m_lite = nullptr;
}

QStringList AuditFixtureDatabases::databaseArgs(const QString &engine) const
{
    if (engine == QLatin1String("sqlite"))
        return {QStringLiteral("--sqlite"), sqliteFolder()};
    if (!m_pg)
        return {};
    return {QStringLiteral("--postgres"), pgConninfo()};
}

void AuditFixtureDatabases::execute(const QString &engine, const QStringList &statements) const
{
    if (engine == QLatin1String("sqlite")) {
        std::string err;
        sqlite3 *lite = erpdb::sqlite::open(m_sqlite.path().toStdString(), false, erpdb::sqlite::kDefaultUser, &err);
        if (!lite) throw std::runtime_error("SQLite fixture: " + err);
        try {
            run(QStringLiteral("SQLITE"), lite, statements);
        } catch (...) {
            sqlite3_close(lite);
            throw;
        }
        sqlite3_close(lite);
        return;
    }
    PGconn *pg = PQconnectdb(pgConninfo().toUtf8().constData());
    try {
        if (PQstatus(pg) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(pg));
        run(QStringLiteral("POSTGRES"), pg, statements);
    } catch (...) {
        // PQfinish is due even after a failed connection; the exception already holds its own copy
        // of the error text.
        PQfinish(pg);
        throw;
    }
    PQfinish(pg);
}

bool AuditFixtureDatabases::attachTo(db::Database &base, const QString &engine) const
{
    const bool sqlite = engine == QLatin1String("sqlite");
    if (!sqlite && !m_pgConn)
        return false;
    base.close();
    base.setDriver(sqlite ? QStringLiteral("SQLITE") : QStringLiteral("POSTGRES"));
    base.attach(sqlite ? static_cast<void *>(m_lite) : static_cast<void *>(m_pgConn));
    db::Query company(base.alias());
    company.setSql(sqlite ? QStringLiteral("select talvo_pkg_talvo_set_empresa(1)")
                          : QStringLiteral("call talvo.pkg_talvo_set_empresa(1)"));
    company.execSQL();
    return true;
}

} // namespace testsupport
