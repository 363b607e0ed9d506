/*
 * Opens SQLite and, when an admin connection string is set, PostgreSQL, builds the ERP schema on
 * each and attaches the raw handle to a db::Database, so the same SQL can run on either engine
 * through its alias. Without the server the PostgreSQL members stay null, and the methods that use
 * them test for that. close() serves both the destructor and a failed PostgreSQL set-up.
 */
#include "ErpEngines.h"

#include "audit/CsvExport.h"
#include "db/Database.h"
#include "db/Query.h"
#include "erpdb/PostgresErp.h"
#include "erpdb/SqliteErp.h"
#include "erpdb/demo/DemoData.h"
#include "erpdb/demo/PostgresSink.h"
#include "erpdb/demo/SqliteSink.h"

#include <QBuffer>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdexcept>

namespace testsupport {

ErpEngines::ErpEngines(const QString &prefix)
{
    std::string err;
    m_sqlite = erpdb::sqlite::open(m_dir.path().toStdString(), true, erpdb::sqlite::kDefaultUser, &err);
    if (!m_sqlite || !erpdb::sqlite::createSchema(m_sqlite, &err)) {
        // A constructor that throws gets no destructor call, so the handle is closed here;
        // sqlite3_close accepts null.
        sqlite3_close(m_sqlite);
        throw std::runtime_error("SQLite: " + err);
    }
    m_sqliteDb = std::make_unique<db::Database>(prefix + QStringLiteral("_sqlite"));
    m_sqliteDb->setDriver(QStringLiteral("SQLITE"));
    m_sqliteDb->attach(m_sqlite);
    if (pgAdminConninfo().isEmpty()) return;
    m_pgTestDb = std::make_unique<PgTestDatabase>();
    m_pg = PQconnectdb(m_pgTestDb->conninfo().toUtf8().constData());
    if (PQstatus(m_pg) != CONNECTION_OK || !erpdb::postgres::install(m_pg, &err)) {
        // The text is copied before close(), since PQerrorMessage points into the connection that
        // PQfinish frees.
        const std::string message = err.empty() ? PQerrorMessage(m_pg) : err;
        close();
        throw std::runtime_error("PostgreSQL: " + message);
    }
    m_pgDb = std::make_unique<db::Database>(prefix + QStringLiteral("_pg"));
    m_pgDb->setDriver(QStringLiteral("POSTGRES"));
    m_pgDb->attach(m_pg);
}

ErpEngines::~ErpEngines()
{
    close();
}

void ErpEngines::close()
{
    // The wrappers go before the raw handles attached to them, and the connection is finished
    // before m_pgTestDb drops its database.
    m_sqliteDb.reset();
    m_pgDb.reset();
    if (m_pg) PQfinish(m_pg);
    m_pg = nullptr;
    m_pgTestDb.reset();
    if (m_sqlite) sqlite3_close(m_sqlite);
    m_sqlite = nullptr;
}

QString ErpEngines::sqliteAlias() const
{
    return m_sqliteDb->alias();
}

QString ErpEngines::pgAlias() const
{
    return m_pgDb ? m_pgDb->alias() : QString();
}

QStringList ErpEngines::aliases() const
{
    return m_pgDb ? QStringList{sqliteAlias(), pgAlias()} : QStringList{sqliteAlias()};
}

void ErpEngines::execute(const QStringList &statements)
{
    // SQLite gets the whole list before PostgreSQL gets its first statement.
    for (const QString &alias : aliases()) {
        db::Query q(alias);
        for (const QString &stmt : statements) {
            q.setSql(stmt);
            q.execSQL();
        }
    }
}

void ErpEngines::generateDemoData()
{
    const erpdb::demo::Options options;   // the demo: scale 1, seed 1, the year 2026
    {
        // The block ends this sink's life before the next engine starts; both runs take the same
        // options.
        erpdb::demo::SqliteSink sink(m_sqlite);
        erpdb::demo::generate(options, sink);
    }
    if (m_pg) {
        erpdb::demo::PostgresSink sink(m_pg);
        erpdb::demo::generate(options, sink);
    }
}

QString ErpEngines::pgConninfo() const
{
    return m_pgTestDb ? m_pgTestDb->conninfo() : QString();
}

QByteArray csvOf(db::Query &q)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    audit::writeCsv(q, out);
    return out.data();
}

} // namespace testsupport
