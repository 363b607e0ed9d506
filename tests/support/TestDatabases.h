#pragma once
// Real databases for the test suites: a fresh PostgreSQL database per suite on the
// server named by AUDITORIA_PG_CONNINFO, and a temporary folder for SQLite files.
#include <QString>
#include <QTemporaryDir>

typedef struct pg_conn PGconn;

namespace testsupport {

// The administrative connection string of the test server (env AUDITORIA_PG_CONNINFO);
// empty when unset, in which case the PostgreSQL tests skip.
QString pgAdminConninfo();

// The answer of a statement as text: its rows' first columns joined by "|", "NULL" for a
// null, "OK" for a command, or "ERRO: " and the server's message.
QString pgAnswer(PGconn *conn, const QString &sql);

// Creates a uniquely named database on the test server and drops it again (forcing
// out any session still connected) when it goes. Throws std::runtime_error with the
// server's message when the database cannot be created.
class PgTestDatabase {
public:
    PgTestDatabase();
    ~PgTestDatabase();
    PgTestDatabase(const PgTestDatabase &) = delete;
    PgTestDatabase &operator=(const PgTestDatabase &) = delete;

    const QString &name() const { return m_name; }
    // The admin connection string with the database replaced by this one.
    const QString &conninfo() const { return m_conninfo; }

private:
    QString m_name;
    QString m_conninfo;
};

// A temporary folder for SQLite database files, removed with everything in it.
class SqliteTempDir {
public:
    SqliteTempDir();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &fileName) const { return m_dir.filePath(fileName); }

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
