/*
 * Creates and drops throwaway PostgreSQL databases through short-lived admin connections, and
 * names temporary folders for SQLite. PgTestDatabase derives its own connection string from the
 * admin one, so a suite connects with the same host and credentials but to its own database. libpq
 * results and connections are released by hand before an error is thrown.
 */
#include "TestDatabases.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QRandomGenerator>
#include <libpq-fe.h>
#include <stdexcept>
#include <string>

namespace testsupport {

namespace {

// Runs one statement on a fresh connection to the admin database; throws on failure.
void runAsAdmin(const QString &sql)
{
    // CREATE and DROP DATABASE cannot run inside a transaction block; a single PQexec on a new
    // connection has none open.
    PGconn *conn = PQconnectdb(pgAdminConninfo().toUtf8().constData());
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
    } else {
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            error = PQresultErrorMessage(r);
        PQclear(r);
    }
    // The message is already copied into error, so the connection can be freed before the throw.
    PQfinish(conn);
    if (!error.empty())
        throw std::runtime_error(error);
}

// The connection string `conninfo` (keywords or URI) with its database set to `dbname`.
QString withDatabase(const QString &conninfo, const QString &dbname)
{
    char *err = nullptr;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), &err);
    if (!options) {
        const std::string message = err ? err : "invalid connection string";
        PQfreemem(err);
        throw std::runtime_error(message);
    }
    QStringList parts;
    const auto quoted = [](QString v) {
        // Backslashes are doubled first; otherwise the one added before a quote would be doubled
        // too. The value it's becomes 'it\'s'.
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
        return QLatin1Char('\'') + v + QLatin1Char('\'');
    };
    for (PQconninfoOption *o = options; o->keyword; ++o) {
        const QString key = QString::fromUtf8(o->keyword);
        // Options absent from the input have a null value and are left out, so libpq applies its
        // defaults to them later.
        if (key == QLatin1String("dbname") || !o->val)
            continue;
        parts << key + QLatin1Char('=') + quoted(QString::fromUtf8(o->val));
    }
    PQconninfoFree(options);
    parts << QStringLiteral("dbname=") + quoted(dbname);
    return parts.join(QLatin1Char(' '));
}

} // namespace

QString pgAnswer(PGconn *conn, const QString &sql)
{
    PGresult *r = PQexec(conn, sql.toUtf8().constData());
    QString out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        // Rows 5 and null give "5|NULL", and no rows give an empty string. PQgetvalue returns an
        // empty string for a null, hence the PQgetisnull test.
        for (int i = 0; i < PQntuples(r); ++i)
            out += (i ? QStringLiteral("|") : QString()) +
                   (PQgetisnull(r, i, 0) ? QStringLiteral("NULL") : QString::fromUtf8(PQgetvalue(r, i, 0)));
    } else if (PQresultStatus(r) == PGRES_COMMAND_OK) {
        out = QStringLiteral("OK");
    } else {
        out = QStringLiteral("ERRO: ") + QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
    }
    PQclear(r);
    return out;
}

QString pgAdminConninfo()
{
    return qEnvironmentVariable("AUDITORIA_PG_CONNINFO");
}

PgTestDatabase::PgTestDatabase()
{
    if (pgAdminConninfo().isEmpty())
        throw std::runtime_error("AUDITORIA_PG_CONNINFO is not set");
    // Process id, milliseconds and a random number keep parallel runs apart. Even with a ten-digit
    // process id the name has 46 characters, under PostgreSQL's usual limit of 63 bytes.
    m_name = QStringLiteral("auditoria_test_%1_%2_%3")
                 .arg(QCoreApplication::applicationPid())
                 .arg(QDateTime::currentMSecsSinceEpoch())
                 .arg(QRandomGenerator::global()->bounded(1000000));
    // Parsed before the CREATE, so a malformed admin string throws while there is nothing to drop.
    m_conninfo = withDatabase(pgAdminConninfo(), m_name);
    runAsAdmin(QStringLiteral("CREATE DATABASE \"%1\"").arg(m_name));
}

PgTestDatabase::~PgTestDatabase()
{
    // An exception leaving a destructor would end the program, so a failed drop becomes a warning.
    try {
        runAsAdmin(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_name));
    } catch (const std::exception &e) {
        qWarning("Could not drop test database %s: %s", qPrintable(m_name), e.what());
    }
}

SqliteTempDir::SqliteTempDir() : m_dir(QDir::tempPath() + QStringLiteral("/auditoria-test-XXXXXX")) {}

} // namespace testsupport
