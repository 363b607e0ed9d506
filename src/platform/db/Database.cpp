/*
 * Manages named databases, each with at most one connection, either opened from its own driver and
 * parameters or borrowed from a native handle. Databases enter a process-wide registry by alias
 * when constructed and leave it when destroyed. Driver and parameters must be set while
 * disconnected, and connection() opens on demand. Queries register with their database so that
 * closing it can close them before the connection goes.
 */
#include "Database.h"
#include "Error.h"
#include "PostgresDriver.h"
#include "Query.h"
#include "SqliteDriver.h"
#include <map>

namespace db {

namespace {

const QString kSqlite = QStringLiteral("SQLITE");
const QString kPostgres = QStringLiteral("POSTGRES");

QString aliasKey(const QString &alias)
{
    // "Main" and " MAIN " give the same key, so they name the same database.
    return alias.trimmed().toCaseFolded();
}

std::map<QString, Database *> &registry()
{
    static std::map<QString, Database *> databases;
    return databases;
}

// Openers that replace the built-in ones, by driver name in upper case.
std::map<QString, Database::Opener> &customOpeners()
{
    static std::map<QString, Database::Opener> openers;
    return openers;
}

std::unique_ptr<Connection> openOwnConnection(const QString &driver, const QStringList &params)
{
    const auto custom = customOpeners().find(driver);
    // A custom opener is looked up first, so it also replaces the built-in one for SQLITE or
    // POSTGRES. It gets the whole parameter list unchecked.
    if (custom != customOpeners().end())
        return custom->second(params);
    if (driver == kSqlite) {
        const QString path = paramValue(params, QStringLiteral("SERVER NAME"));
        if (path.isEmpty())
            throw Error(QStringLiteral("O parâmetro SERVER NAME do banco de dados não foi informado"));
        return openSqlite(path);
    }
    if (driver == kPostgres)
        return openPostgres(params);
    throw Error(QStringLiteral("Driver de banco de dados '%1' desconhecido").arg(driver));
}

} // namespace

QString paramValue(const QStringList &params, const QString &name)
{
    // The first line with a matching name wins, and lines without "=" are skipped. Only the name
    // is trimmed and compared without case: " language =2" gives "2" for LANGUAGE, while
    // "LANGUAGE= 2" keeps the space and gives " 2". A missing name and an empty value both give
    // empty text.
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(eq + 1);
        if (value.endsWith(QLatin1Char('\r')))
            value.chop(1);
        return value;
    }
    return {};
}

std::unique_ptr<Connection> borrowConnection(const QString &driver, void *nativeHandle)
{
    // The driver name alone decides how the untyped handle is cast, so it must match the handle's
    // real type.
    const QString d = driver.trimmed().toUpper();
    if (d == kSqlite)
        return borrowSqlite(static_cast<sqlite3 *>(nativeHandle));
    if (d == kPostgres)
        return borrowPostgres(static_cast<pg_conn *>(nativeHandle));
    throw Error(QStringLiteral("Driver de banco de dados '%1' desconhecido").arg(driver));
}

Database::Database(const QString &alias) : m_alias(alias)
{
    const QString key = aliasKey(alias);
    // Checked before inserting, so a refused duplicate leaves the first database registered. The
    // destructor, which erases the alias, does not run for an object whose constructor threw.
    if (registry().count(key))
        throw Error(QStringLiteral("Já existe um banco de dados com o nome '%1'").arg(alias));
    registry()[key] = this;
}

Database::~Database()
{
    try {
        close();
    } catch (...) {
        // Nothing to report to from a destructor; the queries are closed either way.
    }
    // If a query throws inside close(), the steps after it are skipped there, so they are repeated
    // here before the alias is freed.
    m_queries.clear();
    m_connection.reset();
    registry().erase(aliasKey(m_alias));
}

Database *Database::find(const QString &alias)
{
    const auto it = registry().find(aliasKey(alias));
    return it == registry().end() ? nullptr : it->second;
}

Database &Database::byAlias(const QString &alias)
{
    if (Database *d = find(alias))
        return *d;
    throw Error(QStringLiteral("Banco de dados '%1' não encontrado").arg(alias));
}

void Database::setDriver(const QString &driver)
{
    if (connected())
        throw Error(QStringLiteral("Não é possível mudar o driver do banco de dados '%1' enquanto está conectado")
                        .arg(m_alias));
    // Stored in the form that the driver comparisons and the custom openers' keys use. An unknown
    // name is accepted here and fails only on open or attach.
    m_driver = driver.trimmed().toUpper();
}

void Database::setParams(const QStringList &params)
{
    if (connected())
        throw Error(QStringLiteral("Não é possível mudar os parâmetros do banco de dados '%1' enquanto está conectado")
                        .arg(m_alias));
    m_params = params;
}

QString Database::paramValue(const QString &name) const
{
    return db::paramValue(m_params, name);
}

void Database::attach(void *nativeHandle)
{
    if (connected())
        throw Error(QStringLiteral("O banco de dados '%1' já está conectado").arg(m_alias));
    // If borrowing throws, no connection is set. Unlike open(), attaching does not call
    // afterConnect.
    m_connection = borrowConnection(m_driver, nativeHandle);
}

void Database::detach()
{
    if (isAttached())
        close();
}

void Database::open()
{
    if (connected())
        return;
    m_connection = openOwnConnection(m_driver, m_params);
    // The connection is already stored at this point, so the callback can use connection() without
    // opening a second one.
    if (afterConnect)
        afterConnect(*this);
}

bool Database::reconnectIfLost()
{
    if (!connectionLost())
        return false;
    // A borrowed connection cannot be reopened from here, so its loss is reported as an error
    // instead.
    if (isAttached())
        throw Error::lostConnection({}, true);
    // Closing also closes the registered queries, and opening runs afterConnect again. A true
    // result therefore tells the caller that earlier cursors are gone.
    close();
    open();
    return true;
}

void Database::close()
{
    // Queries go first, because their cursors may still be reading from the connection.
    closeDatasets();
    m_connection.reset();
}

void Database::closeDatasets()
{
    // Closing a query unregisters it, so walk a copy.
    const std::set<Query *> queries = m_queries;
    for (Query *q : queries)
        q->close();
    m_queries.clear();
}

Connection &Database::connection()
{
    // A closed or detached database opens its own connection here from the stored driver and
    // parameters. The reference is valid only until the next close().
    if (!m_connection)
        open();
    return *m_connection;
}

void Database::setOpener(const QString &driver, Opener opener)
{
    const QString d = driver.trimmed().toUpper();
    // An empty opener removes the entry, which brings the built-in one back. Connections that are
    // already open are not affected.
    if (opener)
        customOpeners()[d] = std::move(opener);
    else
        customOpeners().erase(d);
}

void Database::registerQuery(Query *q)
{
    m_queries.insert(q);
}

void Database::unregisterQuery(Query *q)
{
    m_queries.erase(q);
}

} // namespace db
