// The database layer against real engines: every case runs on a SQLite file and on a
// fresh PostgreSQL database (row column "engine").
#include "TestDatabases.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"
#include "db/SqliteDriver.h"
#include <QFile>
#include <QtTest>
#include <cmath>
#include <cstdio>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <memory>

// Checks the db layer from outside by running the same statements on SQLite and PostgreSQL and
// comparing values, types, cursor movement, errors and connection handling. Test rows carry the
// driver name; a case skips its PostgreSQL rows when no server is configured, registers a Database
// under an alias, and its Query objects find that Database through the alias rather than through a
// pointer. The Database therefore has to stay alive while queries run. NativeConnection talks to
// the engines through their C libraries, standing in for a host program or a second session. The
// temporary directory and the PostgreSQL database are shared by the whole run, so cases drop and
// recreate the tables they use.
Q_DECLARE_METATYPE(db::Value)

namespace db {
// QCOMPARE finds this overload by argument-dependent lookup, which is why it lives in namespace
// db. The type name goes in front of the text so that an integer 1 and a text "1" look different
// in a failure message.
char *toString(const Value &v)
{
    // Qt Test frees the returned buffer with delete[], so the text is handed to QTest::toString,
    // which allocates it that way.
    return QTest::toString(fieldTypeName(v.type()) + QLatin1Char(' ') + v.toCanonicalText());
}
} // namespace db

namespace {

// These strings serve both as driver names for setDriver and as the values compared with ==, which
// is case-sensitive. Data rows should use the constants, not another spelling.
const QString kSqlite = QStringLiteral("SQLITE");
const QString kPostgres = QStringLiteral("POSTGRES");

// Omitted time parts are zero, so at(2024, 2, 29) is midnight, which the date tests expect to
// print as a bare date.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return db::naiveDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Runs a statement (or a script) through the layer on the default alias.
qint64 run(const QString &sql)
{
    // No alias is given, so the statement goes to whichever Database is registered under the
    // default alias at that moment; one must exist. The result is the affected row count of
    // execSQL.
    db::Query q;
    q.setSql(sql);
    return q.execSQL();
}

// A connection opened without the layer, as a host program would.
class NativeConnection {
public:
    // Opening does not throw: a failure is left in error(), and callers check it before going on.
    // The target is a file path for SQLite and a conninfo string for PostgreSQL.
    NativeConnection(const QString &engine, const QString &target) : m_engine(engine)
    {
        if (engine == kSqlite) {
            // SQLite normally hands out a handle even when opening fails. The message is read from
            // that handle, and the destructor still has to close it.
            if (sqlite3_open(target.toUtf8().constData(), &m_sqlite) != SQLITE_OK)
                m_error = QString::fromUtf8(sqlite3_errmsg(m_sqlite));
        } else {
            m_pg = PQconnectdb(target.toUtf8().constData());
            // PQconnectdb returns a connection object for a failed attempt too, so the status has
            // to be asked for, and PQfinish is due either way.
            if (PQstatus(m_pg) != CONNECTION_OK)
                m_error = QString::fromUtf8(PQerrorMessage(m_pg));
        }
    }
    // This object owns the native handle. A Database attached to it only borrows the handle and
    // should be detached or gone before this runs.
    ~NativeConnection()
    {
        if (m_sqlite)
            sqlite3_close(m_sqlite);
        if (m_pg)
            PQfinish(m_pg);
    }

    // scalar() sets this text but does not clear it, so one check after a series of calls covers
    // them all, and an old error stays visible after later successes.
    const QString &error() const { return m_error; }
    // One of the two pointers is set, depending on the engine. The void pointer is the form
    // Database::attach takes; ownership stays here.
    void *handle() const { return m_sqlite ? static_cast<void *>(m_sqlite) : static_cast<void *>(m_pg); }

    // Runs `sql`; returns the first column of the first row as text ("" when none).
    // Records the engine's message in error() on failure.
    QString scalar(const QString &sql)
    {
        QString out;
        if (m_sqlite) {
            sqlite3_stmt *stmt = nullptr;
            const QByteArray text = sql.toUtf8();
            // The tail pointer is null, so SQLite compiles just the first statement of the text
            // and ignores the rest, while PQexec below would run them all. Pass one statement per
            // call.
            int rc = sqlite3_prepare_v2(m_sqlite, text.constData(), -1, &stmt, nullptr);
            if (rc == SQLITE_OK) {
                // A single step is enough: DDL, insert or begin runs to SQLITE_DONE, and a select
                // stops at its first row, the one that is wanted.
                rc = sqlite3_step(stmt);
                // The column text belongs to the statement and dies with it, so it is copied into
                // a QString before the finalize below.
                if (rc == SQLITE_ROW)
                    out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
                else if (rc != SQLITE_DONE)
                    m_error = QString::fromUtf8(sqlite3_errmsg(m_sqlite));
            } else {
                m_error = QString::fromUtf8(sqlite3_errmsg(m_sqlite));
            }
            // This also runs after a failed prepare, where stmt is null and finalize does nothing.
            // A statement left unfinalized would make closeSqlite() return SQLITE_BUSY.
            sqlite3_finalize(stmt);
        } else {
            PGresult *r = PQexec(m_pg, sql.toUtf8().constData());
            const ExecStatusType status = PQresultStatus(r);
            // PGRES_TUPLES_OK with no rows is a success that leaves the result empty, and
            // PGRES_COMMAND_OK is what begin, set or DDL return. Any other status is recorded as
            // an error.
            if (status == PGRES_TUPLES_OK && PQntuples(r) > 0)
                out = QString::fromUtf8(PQgetvalue(r, 0, 0));
            else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
                m_error = QString::fromUtf8(PQresultErrorMessage(r));
            // The value and the error message point into the result, so clearing comes after they
            // have been copied.
            PQclear(r);
        }
        return out;
    }

    // Closes an SQLite handle now; fails (SQLITE_BUSY) while a statement of it is unfinished.
    int closeSqlite()
    {
        // The return code doubles as a leak check on the layer. On success the pointer is nulled
        // so the destructor does not close twice; on SQLITE_BUSY the handle stays valid and owned.
        const int rc = sqlite3_close(m_sqlite);
        if (rc == SQLITE_OK)
            m_sqlite = nullptr;
        return rc;
    }
    // PostgreSQL only. PQTRANS_INTRANS means idle inside a healthy transaction block; an aborted
    // transaction has another status and gives false.
    bool pgInTransaction() const { return PQtransactionStatus(m_pg) == PQTRANS_INTRANS; }

private:
    QString m_engine;
    QString m_error;
    sqlite3 *m_sqlite = nullptr;
    PGconn *m_pg = nullptr;
};

// Statements of the layer still reading rows on the connection: busy SQLite statements,
// or the layer's server cursors in this PostgreSQL session.
int openCursors(db::Database &database)
{
    // SQLite keeps a list of the prepared statements of a handle. One is busy when it has been
    // stepped but has neither finished nor been reset, so a statement merely prepared counts as
    // zero.
    if (database.driver() == kSqlite) {
        auto *handle = static_cast<sqlite3 *>(database.connection().nativeHandle());
        int busy = 0;
        for (sqlite3_stmt *s = sqlite3_next_stmt(handle, nullptr); s; s = sqlite3_next_stmt(handle, s))
            busy += sqlite3_stmt_busy(s) ? 1 : 0;
        return busy;
    }
    // pg_cursors lists the cursors of the current session, so the question must be asked over the
    // layer's own connection. This query uses the default alias and not the argument, so the
    // Database passed in must be the one under that alias.
    db::Query q;
    q.setSql("select count(*) from pg_cursors where name like 'auditoria%'");
    q.open();
    return int(q.field(0).asInteger());
}

} // namespace

// Skips a PostgreSQL row when the test server is not configured.
#define REQUIRE_ENGINE(engine)                                                                  \
    do {                                                                                         \
        if ((engine) == kPostgres && !m_pg)                                                     \
            QSKIP("AUDITORIA_PG_CONNINFO is not set: no PostgreSQL server for this row");       \
    } while (false)

// Qt Test runs the private slots in declaration order, with initTestCase first and cleanupTestCase
// last. A slot called X_data supplies the rows for X, so the two names must be kept in step when
// one is renamed.
class TstDbEngines : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void repeatedNameGetsOneValue_data() { addEngines(); }
    void repeatedNameGetsOneValue();
    void placeholdersLeftAlone_data();
    void placeholdersLeftAlone();
    void nullZeroAndEmptyStayApart_data();
    void nullZeroAndEmptyStayApart();
    void dateTimesRoundTrip_data();
    void dateTimesRoundTrip();
    void bytesRoundTrip_data();
    void bytesRoundTrip();
    void columnTypes_data();
    void columnTypes();
    void fieldNames_data();
    void fieldNames();
    void attachSeesTheHostSession_data() { addEngines(); }
    void attachSeesTheHostSession();
    void attachRejectsUnusableHandles_data() { addEngines(); }
    void attachRejectsUnusableHandles();
    void hostJitSettingSurvivesStatements_data();
    void hostJitSettingSurvivesStatements();
    void afterConnectRunsOncePerOwnConnection_data() { addEngines(); }
    void afterConnectRunsOncePerOwnConnection();
    void afterConnectErrorPropagates_data() { addEngines(); }
    void afterConnectErrorPropagates();
    void errorsCarryTheDatabaseText_data() { addEngines(); }
    void errorsCarryTheDatabaseText();
    void openOfStatementWithoutRowsFails_data() { addEngines(); }
    void openOfStatementWithoutRowsFails();
    void scriptsAndRowsAffected_data() { addEngines(); }
    void scriptsAndRowsAffected();
    void navigationAndLocate_data() { addEngines(); }
    void navigationAndLocate();
    void forwardOnlyNavigation_data() { addEngines(); }
    void forwardOnlyNavigation();
    void roundedFigures_data();
    void roundedFigures();
    void streamsAMillionRows_data() { addEngines(); }
    void streamsAMillionRows();
    void localEditsNeverReachTheDatabase_data() { addEngines(); }
    void localEditsNeverReachTheDatabase();
    // This case and the next have no data slot, so they run once. They do not call setDriver and
    // rely on SQLite being the default driver.
    void aliasesAndLifetimes();
    void replacedOpener();
    void lostConnection_data();
    void lostConnection();

private:
    // Being outside the slots section keeps Qt Test from running this as a test of its own.
    static void addEngines();
    // A database of our own on `engine` under the default alias "Data_Base".
    std::unique_ptr<db::Database> ownDatabase(const QString &engine);
    // The file name matters for SQLite only; a PostgreSQL target is the same database that
    // ownDatabase() uses.
    QString nativeTarget(const QString &engine, const QString &sqliteFile) const;

    // Stays null when no server is configured, which is what REQUIRE_ENGINE looks at. Code that
    // dereferences it must come after that macro.
    std::unique_ptr<testsupport::PgTestDatabase> m_pg;
    testsupport::SqliteTempDir m_dir;
};

void TstDbEngines::initTestCase()
{
    // A failure in initTestCase keeps Qt Test from running the test functions, which is wanted
    // here since the SQLite rows need this directory for their files.
    QVERIFY(m_dir.isValid());
    // An absent server is not a failure: m_pg stays null and the PostgreSQL rows are skipped.
    if (testsupport::pgAdminConninfo().isEmpty())
        return;
    // A server that is configured but cannot be used makes the run fail instead of skipping
    // quietly. Catching here also keeps the exception from escaping through Qt Test.
    try {
        m_pg = std::make_unique<testsupport::PgTestDatabase>();
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TstDbEngines::cleanupTestCase()
{
    // Connections belong to locals of the test functions, so they are closed by the time the
    // database is released here.
    m_pg.reset();
}

void TstDbEngines::addEngines()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << kSqlite;
    QTest::newRow("postgres") << kPostgres;
}

// Sets up the Database without connecting; the first statement opens the connection. That lets a
// caller install afterConnect on the result before it is needed. Keep the returned pointer in a
// local: once it is destroyed, queries on the default alias find nothing.
std::unique_ptr<db::Database> TstDbEngines::ownDatabase(const QString &engine)
{
    auto d = std::make_unique<db::Database>();
    d->setDriver(engine);
    // The SQLite cases share one file, so tables from earlier cases are still in it. The other
    // branch needs m_pg, hence REQUIRE_ENGINE before the call.
    if (engine == kSqlite)
        d->setParams({"SERVER NAME=" + m_dir.filePath("engines.db")});
    else
        d->setParams({"SERVER NAME=" + m_pg->conninfo()});
    return d;
}

QString TstDbEngines::nativeTarget(const QString &engine, const QString &sqliteFile) const
{
    return engine == kSqlite ? m_dir.filePath(sqliteFile) : m_pg->conninfo();
}

void TstDbEngines::repeatedNameGetsOneValue()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);

    db::Query q;
    // Three placeholders but two names, because :v and :V differ only in case. One value of 41
    // must reach both places, giving a = 41 and b = 41 + 1 = 42.
    q.setSql("select :v as a, :V + 1 as b, :outro as c");
    QCOMPARE(q.paramCount(), 2);
    q.paramByName("v").setAsInteger(41);
    // The lookup of a parameter ignores case as well: the statement spells it :outro.
    q.paramByName("OUTRO").setAsString("x");
    q.open();
    QCOMPARE(q.fieldByName("a").asInteger(), 41);
    QCOMPARE(q.fieldByName("b").asInteger(), 42);
    QCOMPARE(q.fieldByName("c").asString(), QString("x"));
}

void TstDbEngines::placeholdersLeftAlone_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("expected");

    // These rows hide ":x" where SQL gives a colon no special meaning: in a literal, a quoted name
    // and both kinds of comment. The layer must neither count it as a parameter nor alter the
    // text.
    for (const QString &engine : {kSqlite, kPostgres}) {
        const QByteArray e = engine.toLower().toLatin1();
        QTest::addRow("%s: string literal", e.data()) << engine << "select 'a :x b' as x" << "x" << "a :x b";
        QTest::addRow("%s: quoted identifier", e.data()) << engine << "select 'v' as \"x:y\"" << "x:y" << "v";
        QTest::addRow("%s: line comment", e.data()) << engine << "select 'c' as x -- :x\n" << "x" << "c";
        QTest::addRow("%s: block comment", e.data()) << engine << "select /* :x */ 'b' as x" << "x" << "b";
        // Literal and parameter share a name here. The quoted ':a' stays as it is and the real :a
        // becomes "valor", which together make ":avalor".
        QTest::addRow("%s: literal next to a parameter", e.data())
            << engine << "select ':a' || :a as x" << "x" << ":avalor";
    }
    // The double colon is PostgreSQL's cast operator, so ":integer" must not be read as a
    // parameter: '12' becomes 12, plus 1 is 13.
    QTest::addRow("postgres: cast") << kPostgres << "select '12'::integer + 1 as x" << "x" << "13";
    // The parameter name has to end at the cast: :a is replaced by "valor", "::text" survives, and
    // the result is "valor!".
    QTest::addRow("postgres: parameter with a cast") << kPostgres << "select :a::text || '!' as x" << "x" << "valor!";
}

void TstDbEngines::placeholdersLeftAlone()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    QFETCH(QString, fieldName);
    QFETCH(QString, expected);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);

    db::Query q;
    q.setSql(sql);
    // The expected count is derived from the SQL text: rows with a real parameter name it :a, and
    // decoys in the others use different names. A new row without parameters must not contain ":a"
    // anywhere.
    QCOMPARE(q.paramCount(), sql.contains(":a") ? 1 : 0);
    if (q.paramCount())
        q.param(0).setAsString("valor");
    q.open();
    QCOMPARE(q.fieldCount(), 1);
    QCOMPARE(q.field(0).name(), fieldName);
    QCOMPARE(q.field(0).asString(), expected);
}

void TstDbEngines::nullZeroAndEmptyStayApart_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("column");
    QTest::addColumn<db::Value>("value");
    QTest::addColumn<db::FieldType>("type");

    for (const QString &engine : {kSqlite, kPostgres}) {
        const QByteArray e = engine.toLower().toLatin1();
        // A default-constructed Value is null. The rows for n and s pair null with zero and null
        // with empty text, the pairs that are easily merged when values are bound or read back.
        QTest::addRow("%s: null number", e.data()) << engine << "n" << db::Value() << db::FieldType::Null;
        QTest::addRow("%s: zero", e.data()) << engine << "n" << db::Value(0) << db::FieldType::Integer;
        QTest::addRow("%s: null text", e.data()) << engine << "s" << db::Value() << db::FieldType::Null;
        QTest::addRow("%s: empty text", e.data()) << engine << "s" << db::Value("") << db::FieldType::Text;
        QTest::addRow("%s: zero as text", e.data()) << engine << "s" << db::Value("0") << db::FieldType::Text;
    }
}

void TstDbEngines::nullZeroAndEmptyStayApart()
{
    QFETCH(QString, engine);
    QFETCH(QString, column);
    QFETCH(db::Value, value);
    QFETCH(db::FieldType, type);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);

    run("drop table if exists t_nulos");
    run("create table t_nulos (id integer, n integer, s varchar(20))");
    db::Query ins;
    // The column name is pasted into the text because a placeholder can stand for a value but not
    // for an identifier. The column not named is left null.
    ins.setSql(QString("insert into t_nulos (id, %1) values (1, :v)").arg(column));
    ins.paramByName("v").setValue(value);
    QCOMPARE(ins.execSQL(), 1);

    db::Query q;
    // The engine itself computes is_null, so it shows what was really stored, whatever the layer
    // makes of the value on reading. For an empty text it must be 0.
    q.setSql(QString("select %1 as v, (case when %1 is null then 1 else 0 end) as is_null from t_nulos").arg(column));
    q.open();
    QCOMPARE(q.recordCount(), 1);
    QCOMPARE(q.fieldByName("v").value().type(), type);
    QCOMPARE(q.fieldByName("v").value(), value);
    QCOMPARE(q.fieldByName("is_null").asInteger(), value.isNull() ? 1 : 0);

    // The same value straight back from a parameter.
    db::Query echo;
    // Here no table column gives the parameter a type, so the value has to keep its kind through
    // binding alone. For null, only the null flag is compared.
    echo.setSql("select :v as v");
    echo.paramByName("v").setValue(value);
    echo.open();
    QCOMPARE(echo.field(0).isNull(), value.isNull());
    if (!value.isNull())
        QCOMPARE(echo.field(0).value(), value);
}

void TstDbEngines::dateTimesRoundTrip_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("columnType");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<QString>("text");

    // A leap day and the last second of a year are sensitive to mistakes: a shift of one second
    // forward in the second value would already land in 2024.
    const QDateTime dateOnly = at(2024, 2, 29);
    const QDateTime withTime = at(2023, 12, 31, 23, 59, 59);
    QTest::newRow("sqlite: date column") << kSqlite << "DATE" << dateOnly << "29/02/2024";
    QTest::newRow("sqlite: date-time column, date only") << kSqlite << "DATETIME" << dateOnly << "29/02/2024";
    QTest::newRow("sqlite: date-time column, with time") << kSqlite << "DATETIME" << withTime << "31/12/2023 23:59:59";
    QTest::newRow("postgres: date column") << kPostgres << "date" << dateOnly << "29/02/2024";
    QTest::newRow("postgres: timestamp column, date only") << kPostgres << "timestamp" << dateOnly << "29/02/2024";
    QTest::newRow("postgres: timestamp column, with time")
        << kPostgres << "timestamp" << withTime << "31/12/2023 23:59:59";
}

void TstDbEngines::dateTimesRoundTrip()
{
    QFETCH(QString, engine);
    QFETCH(QString, columnType);
    QFETCH(QDateTime, value);
    QFETCH(QString, text);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);

    run("drop table if exists t_datas");
    run(QString("create table t_datas (id integer, d %1)").arg(columnType));
    db::Query ins;
    ins.setSql("insert into t_datas (id, d) values (1, :d)");
    ins.paramByName("d").setAsDateTime(value);
    ins.execSQL();

    db::Query q;
    // In SQLite an expression such as max(d) has no declared type, so "maior" must be recognised
    // as a date from its content, while d can use its declaration. The where clause also demands
    // that a bound date match its stored form; otherwise no row comes back.
    q.setSql("select d, max(d) as maior from t_datas where d = :d group by d");
    q.paramByName("d").setAsDateTime(value);
    q.open();
    QCOMPARE(q.recordCount(), 1);
    // The column's type and the type of the value in the row are separate answers, so both are
    // checked, for the plain column and for the aggregate.
    for (const char *name : {"d", "maior"}) {
        const db::Field &f = q.fieldByName(name);
        QCOMPARE(f.type(), db::FieldType::DateTime);
        QCOMPARE(f.value().type(), db::FieldType::DateTime);
        QCOMPARE(f.asDateTime(), value);
        QCOMPARE(f.asString(), text);
    }
}

void TstDbEngines::bytesRoundTrip_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("bytes");

    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // The length is given because the array would otherwise end at the first zero byte. The eight
    // bytes are 0, 1, 255, 0, 'a', 'b', 'c', 0, so zeros stand at the start, in the middle and at
    // the end.
    const QByteArray zeros("\0\x01\xff\0abc\0", 8);
    for (const QString &engine : {kSqlite, kPostgres}) {
        const QByteArray e = engine.toLower().toLatin1();
        QTest::addRow("%s: zero bytes inside", e.data()) << engine << zeros;
        // Twice 256 makes 512 bytes, so the sequence also goes from 255 back to 0.
        QTest::addRow("%s: every byte value", e.data()) << engine << all + all;
        // An empty array that is not null: it must come back as zero bytes, not as a null field.
        QTest::addRow("%s: empty", e.data()) << engine << QByteArray("");
    }
}

void TstDbEngines::bytesRoundTrip()
{
    QFETCH(QString, engine);
    QFETCH(QByteArray, bytes);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);

    run("drop table if exists t_binario");
    run(engine == kSqlite ? "create table t_binario (id integer, b blob)" : "create table t_binario (id integer, b bytea)");
    db::Query ins;
    ins.setSql("insert into t_binario (id, b) values (1, :b)");
    ins.paramByName("b").setAsBytes(bytes);
    ins.execSQL();

    db::Query q;
    // The engine counts the bytes it holds, giving 8, 512 and 0 for the three rows. Data cut at a
    // zero byte on the way in would show up here even if reading were correct.
    q.setSql("select b, length(b) as tamanho from t_binario");
    q.open();
    QCOMPARE(q.fieldByName("b").type(), db::FieldType::Bytes);
    QVERIFY(!q.fieldByName("b").isNull());
    QCOMPARE(q.fieldByName("b").asBytes(), bytes);
    QCOMPARE(q.fieldByName("tamanho").asInteger(), qint64(bytes.size()));
}

void TstDbEngines::columnTypes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<db::FieldType>("type");
    QTest::addColumn<db::Value>("value");

    using T = db::FieldType;
    const QDateTime day = at(2024, 1, 2);
    QTest::newRow("sqlite: integer") << kSqlite << "select 7 as v" << T::Integer << db::Value(7);
    QTest::newRow("sqlite: real") << kSqlite << "select 1.5 as v" << T::Float << db::Value(1.5);
    QTest::newRow("sqlite: text") << kSqlite << "select 'abc' as v" << T::Text << db::Value("abc");
    // A bare expression has no declared type in SQLite, so the layer goes by the text. A full
    // date, or a date with hours, minutes and seconds, becomes DateTime; the row below with
    // "10:00" and no seconds stays Text.
    QTest::newRow("sqlite: stored date") << kSqlite << "select '2024-01-02' as v" << T::DateTime << db::Value(day);
    QTest::newRow("sqlite: stored date-time") << kSqlite << "select '2024-01-02 10:00:00' as v" << T::DateTime
                                               << db::Value(at(2024, 1, 2, 10));
    QTest::newRow("sqlite: date-like text") << kSqlite << "select '2024-01-02 10:00' as v" << T::Text
                                             << db::Value("2024-01-02 10:00");
    QTest::newRow("sqlite: blob") << kSqlite << "select x'00ff' as v" << T::Bytes << db::Value(QByteArray("\0\xff", 2));
    QTest::newRow("sqlite: null") << kSqlite << "select null as v" << T::Null << db::Value();
    // The inserted 12 is held by SQLite as an integer in a numeric column, yet the declared type
    // decides and the value is the float 12.0.
    QTest::newRow("sqlite: numeric column") << kSqlite << "select n as v from t_tipos" << T::Float << db::Value(12.0);
    QTest::newRow("sqlite: date column") << kSqlite << "select d as v from t_tipos" << T::DateTime << db::Value(day);
    // The declaration wins over the look of the content: the same text that counts as a date in a
    // bare expression stays Text in a varchar column.
    QTest::newRow("sqlite: text column holding a date") << kSqlite << "select t as v from t_tipos" << T::Text
                                                         << db::Value("2024-01-02");
    // "where 0" yields no rows, so there is no content to judge by. The type comes from the
    // declaration and the value is null.
    QTest::newRow("sqlite: empty text column") << kSqlite << "select t as v from t_tipos where 0" << T::Text
                                                << db::Value();

    QTest::newRow("postgres: boolean") << kPostgres << "select true as v" << T::Integer << db::Value(1);
    QTest::newRow("postgres: smallint") << kPostgres << "select 3::int2 as v" << T::Integer << db::Value(3);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; a detour through floating point
    // would return ...992.
    QTest::newRow("postgres: bigint") << kPostgres << "select 9007199254740993::int8 as v" << T::Integer
                                      << db::Value(qint64(9007199254740993));
    QTest::newRow("postgres: numeric") << kPostgres << "select 1.50::numeric(10,2) as v" << T::Float << db::Value(1.5);
    QTest::newRow("postgres: real") << kPostgres << "select 2.5::float4 as v" << T::Float << db::Value(2.5);
    QTest::newRow("postgres: date") << kPostgres << "select date '2024-01-02' as v" << T::DateTime << db::Value(day);
    // The literal is 10:00:00.5 at offset -03, and the session zone set in the test has that same
    // offset in January 2024. The server therefore shows 10:00:00.5, and the layer keeps the clock
    // time and drops the offset.
    QTest::newRow("postgres: time zone dropped") << kPostgres << "select timestamptz '2024-01-02 10:00:00.5-03' as v"
                                                 << T::DateTime
                                                 << db::Value(at(2024, 1, 2, 10).addMSecs(500));
    // The doubled backslash is C++ escaping; the server receives '\x00ff', its hex notation for
    // two bytes.
    QTest::newRow("postgres: bytea") << kPostgres << "select '\\x00ff'::bytea as v" << T::Bytes
                                     << db::Value(QByteArray("\0\xff", 2));
    QTest::newRow("postgres: varchar") << kPostgres << "select 'abc'::varchar as v" << T::Text << db::Value("abc");
    QTest::newRow("postgres: interval as text") << kPostgres << "select interval '1 day' as v" << T::Text
                                                << db::Value("1 day");
    // The column is still a DateTime, but QDateTime has no infinity, so the value itself is the
    // text. This row is why the type and the value are compared separately.
    QTest::newRow("postgres: special date as text") << kPostgres << "select 'infinity'::timestamp as v" << T::DateTime
                                                    << db::Value("infinity");
}

void TstDbEngines::columnTypes()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    QFETCH(db::FieldType, type);
    QFETCH(db::Value, value);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);
    if (engine == kSqlite) {
        run("drop table if exists t_tipos");
        run("create table t_tipos (n numeric(15,2), d date, t varchar(20))");
        // The date column gets a text with a time part and the varchar column a plain date, so the
        // rows above can tell type by declaration from type by content.
        run("insert into t_tipos values (12, '2024-01-02 00:00:00', '2024-01-02')");
    } else {
        // Makes the time zone row independent of the server's default zone. The setting belongs to
        // the session and reaches the query below because both use the same open connection.
        run("set time zone 'America/Sao_Paulo'");
    }

    db::Query q;
    q.setSql(sql);
    q.open();
    QCOMPARE(q.field(0).type(), type);
    QCOMPARE(q.field(0).value(), value);
}

void TstDbEngines::fieldNames_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("name");

    // The engines differ in the names they report: SQLite keeps an unquoted alias as written,
    // PostgreSQL folds it to lower case. The layer reports the engine's name and makes up for the
    // difference by ignoring case in lookups.
    QTest::newRow("sqlite: alias keeps its case") << kSqlite << "select 1 as Data" << "Data";
    QTest::newRow("sqlite: quoted alias") << kSqlite << "select 1 as \"Data\"" << "Data";
    QTest::newRow("postgres: unquoted alias folds to lower case") << kPostgres << "select 1 as Data" << "data";
    QTest::newRow("postgres: quoted alias keeps its case") << kPostgres << "select 1 as \"Data\"" << "Data";
}

void TstDbEngines::fieldNames()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    QFETCH(QString, name);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);

    db::Query q;
    q.setSql(sql);
    q.open();
    QCOMPARE(q.field(0).name(), name);
    for (const char *spelling : {"DATA", "data", "Data", "dAtA"}) {
        QCOMPARE(q.fieldByName(spelling).index(), 0);
        // Comparing addresses shows that lookup by name and by index give the same Field object,
        // not a copy.
        QCOMPARE(q.findField(spelling), &q.field(0));
    }
    // A prefix is no match. findField answers a missing name with null, while fieldByName below
    // throws.
    QVERIFY(!q.findField("Dat"));
    try {
        q.fieldByName("Nome");
        QFAIL("found a field that is not there");
    } catch (const db::Error &e) {
        QCOMPARE(e.message(), QString("Campo 'Nome' não encontrado"));
    }
}

// Three switches give 2 x 2 x 2 = 8 rows. There is no engine column because the JIT settings exist
// in PostgreSQL only.
void TstDbEngines::hostJitSettingSurvivesStatements_data()
{
    QTest::addColumn<bool>("streaming");
    QTest::addColumn<bool>("inTransaction");
    QTest::addColumn<bool>("failing");
    for (const bool streaming : {false, true}) {
        for (const bool inTransaction : {false, true}) {
            for (const bool failing : {false, true}) {
                QTest::addRow("%s%s%s", streaming ? "streamed" : "whole", inTransaction ? ", in a transaction" : "",
                              failing ? ", failing" : "")
                    << streaming << inTransaction << failing;
            }
        }
    }
}

// The driver plans a statement without the JIT compiler and puts the connection's own
// value back: a host's connection keeps its setting after the module's statements, also
// after one that fails (in the host's transaction, that transaction's rollback restores it).
void TstDbEngines::hostJitSettingSurvivesStatements()
{
    QFETCH(bool, streaming);
    QFETCH(bool, inTransaction);
    QFETCH(bool, failing);
    REQUIRE_ENGINE(kPostgres);

    NativeConnection host(kPostgres, nativeTarget(kPostgres, "host.db"));
    QVERIFY2(host.error().isEmpty(), qPrintable(host.error()));
    host.scalar("set jit = on");
    // The unusual 12345 distinguishes putting back the host's value from resetting to the server's
    // default.
    host.scalar("set jit_above_cost = 12345");
    // The two settings are made before the transaction begins. Made inside it, the rollback of the
    // failing rows would undo them and the final comparison would not hold.
    if (inTransaction) host.scalar("begin");
    QVERIFY2(host.error().isEmpty(), qPrintable(host.error()));
    {
        db::Database database;
        database.setDriver(kPostgres);
        database.attach(host.handle());
        db::Query q;
        q.setForwardOnly(streaming);
        // g - g is zero for each row but not a constant, so the statement is accepted and then
        // fails with a division by zero while running. The other statement counts three generated
        // rows.
        q.setSql(failing ? "select 1 / (g - g) from generate_series(1, 3) g" : "select count(*) from generate_series(1, 3)");
        if (failing) {
            QVERIFY_THROWS_EXCEPTION(db::Error, q.open());
        } else {
            q.open();
            QCOMPARE(q.field(0).asInteger(), 3);
            q.close();
        }
        // The scope ends the layer's use of the connection without closing it; the checks after it
        // run on the host's handle.
        database.detach();
    }
    // An aborted transaction takes nothing but a rollback. In the other rows commit is used, since
    // it would keep a setting the layer had left changed and the check below would see it.
    if (inTransaction) host.scalar(failing ? "rollback" : "commit");
    QVERIFY2(host.error().isEmpty(), qPrintable(host.error()));
    QCOMPARE(host.scalar("show jit"), QString("on"));
    QCOMPARE(host.scalar("show jit_above_cost"), QString("12345"));
}

void TstDbEngines::attachSeesTheHostSession()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);

    NativeConnection host(engine, nativeTarget(engine, "host.db"));
    QVERIFY2(host.error().isEmpty(), qPrintable(host.error()));
    // The table is created before the transaction starts, so the rollback at the end removes the
    // row and leaves the table to count.
    host.scalar("drop table if exists t_host");
    host.scalar("create table t_host (id integer, nome varchar(30))");
    // The insert stays uncommitted on purpose. Other sessions cannot see it, so finding "pendente"
    // below proves that the layer works in the host's session and did not open a connection of its
    // own.
    host.scalar("begin");
    host.scalar("insert into t_host values (1, 'pendente')");
    // The third argument false makes the setting last for the session and not just the
    // transaction. It is a second mark by which the session is recognised.
    if (engine == kPostgres)
        host.scalar("select set_config('talvo.empresa', '7', false)");
    QVERIFY2(host.error().isEmpty(), qPrintable(host.error()));

    {
        db::Database database;
        database.setDriver(engine);
        // Unlike a Database with parameters, an attached one is connected at once, before any
        // statement, and exposes the very pointer it was given.
        database.attach(host.handle());
        QVERIFY(database.connected());
        QVERIFY(database.isAttached());
        QCOMPARE(database.connection().nativeHandle(), host.handle());

        db::Query q;
        q.setSql("select nome from t_host where id = :id");
        q.paramByName("id").setAsInteger(1);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.fieldByName("NOME").asString(), QString("pendente"));

        if (engine == kPostgres) {
            db::Query setting;
            setting.setSql("select current_setting('talvo.empresa') as empresa");
            setting.open();
            QCOMPARE(setting.fieldByName("empresa").asString(), QString("7"));
        }

        // Detaching closes the open queries along with the link, as q shows, but must leave the
        // host's handle and transaction alone.
        database.detach();
        QVERIFY(!database.connected());
        QVERIFY(!q.isActive());
    }

    // The host's handle still works, inside the same open transaction.
    QCOMPARE(host.scalar("select count(*) from t_host"), QString("1"));
    QVERIFY2(host.error().isEmpty(), qPrintable(host.error()));
    if (engine == kPostgres) {
        QVERIFY(host.pgInTransaction());
        QCOMPARE(host.scalar("select current_setting('talvo.empresa')"), QString("7"));
    }
    host.scalar("rollback");
    // Zero rows after the rollback show that the layer did not commit the host's transaction; had
    // it done so, the row would have survived and the count would be 1.
    QCOMPARE(host.scalar("select count(*) from t_host"), QString("0"));
    if (engine == kSqlite)
        QCOMPARE(host.closeSqlite(), SQLITE_OK);   // no statement of ours left behind
}

void TstDbEngines::attachRejectsUnusableHandles()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);

    db::Database database;
    database.setDriver(engine);
    // A refused attach has to leave the Database unconnected, for a null handle as for a dead one.
    QVERIFY_THROWS_EXCEPTION(db::Error, database.attach(nullptr));
    QVERIFY(!database.connected());

    if (engine == kPostgres) {
        // Even when nothing answers, libpq returns a non-null object with a bad status. This
        // covers the case that a mere null check would let through.
        PGconn *broken = PQconnectdb("host=127.0.0.1 port=1 connect_timeout=2");
        QVERIFY(PQstatus(broken) != CONNECTION_OK);
        QVERIFY_THROWS_EXCEPTION(db::Error, database.attach(broken));
        QVERIFY(!database.connected());
        // The rejected handle was not taken over, so the test still has to free it.
        PQfinish(broken);
    }
}

void TstDbEngines::afterConnectRunsOncePerOwnConnection()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);

    int runs = 0;
    // The handler is installed before the first statement, which is what opens the connection. It
    // runs a statement through the same alias itself, and this must not trigger the handler again:
    // runs is expected to be 1 below.
    database->afterConnect = [&](db::Database &d) {
        ++runs;
        QCOMPARE(&d, database.get());
        // A temporary table and a session setting are both visible to one connection only. Reading
        // 12 later proves that the query used the connection on which the handler ran.
        run(engine == kSqlite ? "create temp table sessao as select 12 as empresa"
                              : "select set_config('talvo.empresa', '12', false)");
    };
    const QString read = engine == kSqlite ? "select empresa from temp.sessao"
                                           : "select current_setting('talvo.empresa') as empresa";
    for (int i = 0; i < 3; ++i) {
        db::Query q;
        q.setSql(read);
        q.open();
        QCOMPARE(q.fieldByName("empresa").asInteger(), 12);
    }
    QCOMPARE(runs, 1);
    QVERIFY(database->connected());
    QVERIFY(!database->isAttached());

    // Closing drops the connection; the next statement opens a new one.
    database->close();
    QVERIFY(!database->connected());
    // The session state vanished with the closed connection, so reading 12 again is possible only
    // if the handler ran on the new one, bringing runs to 2.
    db::Query q;
    q.setSql(read);
    q.open();
    QCOMPARE(q.fieldByName("empresa").asInteger(), 12);
    QCOMPARE(runs, 2);
}

void TstDbEngines::afterConnectErrorPropagates()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);
    // The handler fails on a table that does not exist. Its error has to come out of the open()
    // that caused the connection, although the statement of that query is valid.
    database->afterConnect = [](db::Database &) { run("select * from rotina_que_nao_existe"); };

    db::Query q;
    q.setSql("select 1 as um");
    try {
        q.open();
        QFAIL("the error of afterConnect was lost");
    } catch (const db::Error &e) {
        QVERIFY2(e.message().contains("rotina_que_nao_existe"), qPrintable(e.message()));
    }
    QVERIFY(!q.isActive());
    QVERIFY(database->connected());
    q.open();   // the connection stays open and the handler does not run again
    QCOMPARE(q.field(0).asInteger(), 1);
}

void TstDbEngines::errorsCarryTheDatabaseText()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);

    db::Query q;
    q.setSql("select * from tabela_inexistente");
    try {
        q.open();
        QFAIL("no error for a missing table");
    } catch (const db::Error &e) {
        QVERIFY2(e.message().contains("tabela_inexistente"), qPrintable(e.message()));
        QVERIFY2(QString(e.what()).contains("tabela_inexistente"), e.what());
        // 42P01 is PostgreSQL's SQLSTATE for an undefined table. SQLite has no such codes, so the
        // field stays empty.
        QCOMPARE(e.sqlState(), engine == kPostgres ? QString("42P01") : QString());
    }
    QVERIFY(!q.isActive());

    q.setSql("insert into tabela_inexistente values (1)");
    QVERIFY_THROWS_EXCEPTION(db::Error, q.execSQL());

    // The connection is still usable afterwards.
    q.setSql("select 2 as dois");
    q.open();
    QCOMPARE(q.field(0).asInteger(), 2);
}

void TstDbEngines::openOfStatementWithoutRowsFails()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);
    run("drop table if exists t_vazia");
    run("create table t_vazia (id integer)");

    db::Query q;
    // The delete is valid SQL but returns no result columns, so open() must refuse it, leaving the
    // query closed and without fields.
    q.setSql("delete from t_vazia where id = :id");
    QVERIFY_THROWS_EXCEPTION(db::Error, q.open());
    QVERIFY(!q.isActive());
    QCOMPARE(q.fieldCount(), 0);
}

void TstDbEngines::scriptsAndRowsAffected()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);

    // Several statements go through one execSQL call. The blank after the last semicolon must not
    // be taken for another, empty statement.
    run("drop table if exists t_script;\n"
        "create table t_script (id integer, v integer);\n"
        "insert into t_script values (1, 10);\n"
        "insert into t_script values (2, 20);\n"
        "insert into t_script values (3, 30); ");
    db::Query q;
    q.setSql("update t_script set v = v + :d where id >= :id;  ");
    q.paramByName("d").setAsInteger(1);
    q.paramByName("id").setAsInteger(2);
    // Ids 2 and 3 qualify, so 20 and 30 become 21 and 31 and two rows are reported. A delete that
    // finds nothing reports 0 and is no error.
    QCOMPARE(q.execSQL(), 2);
    q.setSql("delete from t_script where id = :id");
    q.paramByName("id").setAsInteger(9);
    QCOMPARE(q.execSQL(), 0);

    q.setSql("select sum(v) as total from t_script ;\n");
    q.open();
    // 10 + 21 + 31 = 62: the script, the update and the delete that matched nothing all show in
    // the sum.
    QCOMPARE(q.fieldByName("total").asInteger(), 62);
}

void TstDbEngines::navigationAndLocate()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);
    run("drop table if exists t_nav");
    // A numeric column arrives in the layer as a float, which makes the lookups by integer below a
    // real test of comparing across number types.
    run("create table t_nav (codigo numeric(10), nome varchar(10))");
    run("insert into t_nav values (1, 'a'); insert into t_nav values (2, 'b'); insert into t_nav values (3, 'c')");

    db::Query q;
    q.setSql("select codigo, nome from t_nav order by codigo");
    q.open();
    QCOMPARE(q.recordCount(), 3);
    QVERIFY(q.bof() && !q.eof() && !q.isEmpty());
    QStringList seen;
    for (; !q.eof(); q.next())
        seen << q.fieldByName("nome").asString();
    QCOMPARE(seen, QStringList({"a", "b", "c"}));
    // Stepping past the end sets eof but stays on the last row; record numbers start at 0, so the
    // third row is 2.
    QCOMPARE(q.recNo(), 2);

    q.first();
    QVERIFY(q.bof() && !q.eof());
    QCOMPARE(q.fieldByName("nome").asString(), QString("a"));
    q.last();
    // last() sets eof although a row is current, so a loop on !eof() started here would not run at
    // all. To walk through the rows, go to first() before.
    QVERIFY(q.eof());
    QCOMPARE(q.fieldByName("nome").asString(), QString("c"));
    q.prior();
    QCOMPARE(q.fieldByName("nome").asString(), QString("b"));
    q.moveTo(0);
    // Moving back from row 0 is no error: the position stays and bof is set. An index outside 0 to
    // 2, in contrast, throws.
    q.prior();
    QVERIFY(q.bof());
    QCOMPARE(q.recNo(), 0);
    QVERIFY_THROWS_EXCEPTION(db::Error, q.moveTo(3));

    // Integer and numeric columns are found by the same number.
    QVERIFY(q.locate("CODIGO", db::Value(2)));
    QCOMPARE(q.fieldByName("nome").asString(), QString("b"));
    QVERIFY(q.locate("codigo", db::Value(3.0)));
    QCOMPARE(q.recNo(), 2);
    QVERIFY(q.locate("nome", db::Value("a")));
    QCOMPARE(q.recNo(), 0);
    // Text is compared with case, and the text "2" does not match the number 2. A failed search
    // leaves the current row where it was, here row 0.
    QVERIFY(!q.locate("nome", db::Value("A")));
    QVERIFY(!q.locate("codigo", db::Value("2")));
    QCOMPARE(q.recNo(), 0);

    q.setSql("select codigo from t_nav where codigo > 9");
    q.open();
    // An empty result is at both ends at once. Its columns are still known, so a field can be
    // looked up and reads as null.
    QVERIFY(q.isEmpty() && q.eof() && q.bof());
    QCOMPARE(q.recordCount(), 0);
    QVERIFY(q.fieldByName("codigo").isNull());
}

void TstDbEngines::forwardOnlyNavigation()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);

    db::Query q;
    q.setForwardOnly(true);
    q.setSql("select 1 as n union all select 2 union all select 3");
    q.open();
    // The mode is fixed while the query is open, so setForwardOnly has to come before open().
    QVERIFY_THROWS_EXCEPTION(db::Error, q.setForwardOnly(false));
    q.first();   // still on the first row: allowed
    QCOMPARE(q.field(0).asInteger(), 1);
    q.next();
    QCOMPARE(q.field(0).asInteger(), 2);
    // A stream cannot know its total, so recordCount() is the number of rows read so far: 2 here,
    // 3 at the end.
    QCOMPARE(q.recordCount(), 2);
    // Rows already passed are not kept, so anything that would need another row than the next one
    // throws, including first() once the stream has moved on. The failed calls do not move the
    // position.
    QVERIFY_THROWS_EXCEPTION(db::Error, q.prior());
    QVERIFY_THROWS_EXCEPTION(db::Error, q.last());
    QVERIFY_THROWS_EXCEPTION(db::Error, q.moveTo(0));
    QVERIFY_THROWS_EXCEPTION(db::Error, q.first());
    QVERIFY_THROWS_EXCEPTION(db::Error, q.locate("n", db::Value(1)));
    // The first call reaches row 3, the second finds the end. As with a cached query, the last
    // row's values stay readable.
    q.next();
    q.next();
    QVERIFY(q.eof());
    QCOMPARE(q.recordCount(), 3);
    QCOMPARE(q.field(0).asInteger(), 3);

    // A stream closed half-way releases its statement or server cursor.
    db::Query half;
    half.setForwardOnly(true);
    half.setSql("select 1 as n union all select 2 union all select 3");
    half.open();
    // The count of 1 is the half-read stream alone; the earlier query q is still active, but
    // having been read to the end it holds nothing open.
    QCOMPARE(openCursors(*database), 1);
    half.close();
    QCOMPARE(openCursors(*database), 0);
}

void TstDbEngines::roundedFigures_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("forwardOnly");
    for (const QString &engine : {kSqlite, kPostgres})
        for (const bool forwardOnly : {false, true})
            QTest::addRow("%s, %s", qPrintable(engine), forwardOnly ? "streamed" : "cached") << engine << forwardOnly;
}

// A query of figures gets every floating-point value rounded as the outputs write it, and
// nothing else changed; without it the values are the engine's own.
void TstDbEngines::roundedFigures()
{
    QFETCH(QString, engine);
    QFETCH(bool, forwardOnly);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);

    // The casts matter on PostgreSQL, where 0.1 alone would be an exact numeric and not a double.
    // The other columns are an integer, a text with a comma, a tiny negative number and a null,
    // which show what rounding may and may not touch.
    const QString sql = QStringLiteral(
        "select cast(0.1 as double precision) + cast(0.2 as double precision) as soma, 7 as n, 'a,b' as t, "
        "cast(101064988.90522243 as double precision) as grande, cast(-0.000000001 as double precision) as zero, "
        "cast(null as double precision) as nada");
    db::Query q;
    q.setForwardOnly(forwardOnly);
    q.setSql(sql);
    q.open();
    QCOMPARE(q.fieldByName("soma").asFloat(), 0.1 + 0.2);
    // Closed first because the rounding option, like the forward-only mode, cannot be changed
    // while the query is open.
    q.close();

    q.setRoundedFigures(true);
    q.open();
    QVERIFY_THROWS_EXCEPTION(db::Error, q.setRoundedFigures(false));
    QCOMPARE(q.fieldByName("soma").asFloat(), 0.3);
    QCOMPARE(q.fieldByName("n").value().type(), db::FieldType::Integer);
    QCOMPARE(q.fieldByName("n").asInteger(), 7);
    QCOMPARE(q.fieldByName("t").asString(), QStringLiteral("a,b"));
    // 101064988.90522243 is expected with six decimals, as 101064988.905222.
    QCOMPARE(q.fieldByName("grande").asFloat(), 101064988.905222);
    QCOMPARE(q.fieldByName("zero").asFloat(), 0.0);
    // Rounding -0.000000001 could give a negative zero, which compares equal to 0.0 and so passes
    // the line above; only the sign bit tells the two apart.
    QVERIFY(!std::signbit(q.fieldByName("zero").asFloat()));
    QVERIFY(q.fieldByName("nada").isNull());
}

void TstDbEngines::streamsAMillionRows()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);
    constexpr qint64 kRows = 1000000;

    db::Query q;
    q.setForwardOnly(true);
    // SQLite counts up with a recursive query and PostgreSQL uses its series function. Both
    // produce n from 1 to :total with the same text, so the loop below needs no distinction.
    if (engine == kSqlite)
        q.setSql("with recursive s(n) as (select 1 union all select n + 1 from s where n < :total)\n"
                 "select n, 'linha ' || n as texto from s");
    else
        q.setSql("select n, 'linha ' || n as texto from generate_series(1, :total) as g(n)");
    q.paramByName("total").setAsInteger(kRows);
    q.open();

    db::Query side;
    side.setSql("select :n * 2 as dobro");
    qint64 count = 0, sum = 0, sideRuns = 0;
    QString lastText;
    for (; !q.eof(); q.next()) {
        const qint64 n = q.field(0).asInteger();
        ++count;
        sum += n;
        // One open cursor half-way shows that the rows are still being streamed and were not all
        // loaded by open().
        if (n == 500000)
            QCOMPARE(openCursors(*database), 1);
        if (n == 1999 || n == 2000 || n == 2001 || n == 500000) {
            // Another statement on the same connection, between two batches of the stream.
            side.paramByName("n").setAsInteger(n);
            side.open();
            QCOMPARE(side.field(0).asInteger(), 2 * n);
            side.close();
            ++sideRuns;
        }
        if (n == kRows)
            lastText = q.fieldByName("TEXTO").asString();
    }
    QCOMPARE(count, kRows);
    // A count alone would miss a row repeated in place of a lost one; the sum of 1 to 1000000,
    // which is 500000500000, would not. It needs the 64-bit type.
    QCOMPARE(sum, kRows * (kRows + 1) / 2);
    QCOMPARE(q.recordCount(), int(kRows));
    QCOMPARE(sideRuns, 4);
    QCOMPARE(lastText, QString("linha 1000000"));
    QCOMPARE(openCursors(*database), 0);   // released once read to the end
}

void TstDbEngines::localEditsNeverReachTheDatabase()
{
    QFETCH(QString, engine);
    REQUIRE_ENGINE(engine);
    const auto database = ownDatabase(engine);
    run("drop table if exists t_sel");
    run("create table t_sel (id integer, sel integer, nome varchar(10))");
    run("insert into t_sel values (1, 0, 'a'); insert into t_sel values (2, 0, 'b')");

    const auto storedTicks = [] {
        db::Query check;
        // "and" binds tighter than "or", so a row counts if sel is not 0, or if nome is neither
        // 'a' nor 'b'. Either local edit would raise the result from 0 if it reached the table. A
        // new query is used each time so that no cached row is read.
        check.setSql("select count(*) as marcados from t_sel where sel <> 0 or nome <> 'a' and nome <> 'b'");
        check.open();
        return check.field(0).asInteger();
    };

    db::Query q;
    q.setSql("select id, sel, nome from t_sel order by id");
    q.open();
    q.fieldByName("sel").setValue(db::Value(1));
    q.fieldByName("nome").setValue(db::Value("editado"));
    // Moving away and back checks that the edit belongs to the first row and is not smeared over
    // the next one.
    q.next();
    QCOMPARE(q.fieldByName("sel").asInteger(), 0);
    q.first();
    QCOMPARE(q.fieldByName("sel").asInteger(), 1);   // kept in the cached row
    QCOMPARE(q.fieldByName("nome").asString(), QString("editado"));
    // The stored sel values are all 0, so finding 1 means that locate searches the edited rows in
    // memory.
    QVERIFY(q.locate("sel", db::Value(1)));
    QCOMPARE(storedTicks(), 0);

    db::Query stream;
    stream.setForwardOnly(true);
    stream.setSql("select id, sel from t_sel order by id");
    stream.open();
    // A stream has no cache to keep edits in: the value holds while the row is current, and next()
    // replaces it with the second row's own 0.
    stream.fieldByName("sel").setValue(db::Value(5));
    QCOMPARE(stream.fieldByName("sel").asInteger(), 5);
    stream.next();
    QCOMPARE(stream.fieldByName("id").asInteger(), 2);
    QCOMPARE(stream.fieldByName("sel").asInteger(), 0);
    stream.next();
    QVERIFY(stream.eof());
    QCOMPARE(storedTicks(), 0);

    // Reopening reads the database again.
    q.close();
    q.open();
    QCOMPARE(q.fieldByName("sel").asInteger(), 0);
}

void TstDbEngines::aliasesAndLifetimes()
{
    auto database = std::make_unique<db::Database>("Data_Base");
    database->setParams({"SERVER NAME=" + m_dir.filePath("aliases.db")});
    // Aliases are matched without regard to case. find() answers an unknown alias with null.
    QCOMPARE(db::Database::find("DATA_BASE"), database.get());
    QCOMPARE(&db::Database::byAlias("data_base"), database.get());
    QVERIFY(!db::Database::find("outra"));
    try {
        // The constructor itself throws for a taken alias, so no second object comes into being
        // and the first keeps its registration.
        db::Database twin("data_base");
        QFAIL("two databases under one alias");
    } catch (const db::Error &e) {
        QVERIFY2(e.message().contains("data_base"), qPrintable(e.message()));
    }

    // Both queries hold the alias as text and are meant to outlive the Database below; they look
    // it up when they are opened.
    db::Query a("data_base"), b("DATA_BASE");
    a.setSql("select 1 as um");
    b.setSql("select 2 as dois");
    a.open();
    b.open();
    // Parameters and driver are locked while the connection is in use.
    QVERIFY_THROWS_EXCEPTION(db::Error, database->setParams({}));
    QVERIFY_THROWS_EXCEPTION(db::Error, database->setDriver("POSTGRES"));

    // This closes the queries but keeps the connection, so reopening needs no new connect.
    database->closeDatasets();
    QVERIFY(!a.isActive() && !b.isActive());
    QVERIFY(database->connected());
    a.open();
    {
        // Destroyed while still open. It must leave the Database's list of open queries, or the
        // reset below would reach a query that no longer exists.
        db::Query c;
        c.setSql("select 3 as tres");
        c.open();
    }   // a query that goes away unregisters itself
    b.open();

    database.reset();   // the open queries are closed, not left pointing at it
    QVERIFY(!a.isActive() && !b.isActive());
    QVERIFY(!db::Database::find("data_base"));
    try {
        a.open();
        QFAIL("opened without a database");
    } catch (const db::Error &e) {
        // The message quotes the alias as this query spelled it, not as the Database did.
        QCOMPARE(e.message(), QString("Banco de dados 'data_base' não encontrado"));
    }

    // The alias is free again.
    db::Database again("DATA_BASE");
    again.setParams({"SERVER NAME=" + m_dir.filePath("aliases.db")});
    // The query object is the same as before; since the alias is resolved on opening, it finds the
    // new Database without being told.
    a.open();
    QCOMPARE(a.field(0).asInteger(), 1);
}

void TstDbEngines::replacedOpener()
{
    int opened = 0;
    const QString path = m_dir.filePath("opener.db");
    // The opener is set for the whole process and captures locals by reference, so it must be
    // taken out again before this function returns. The driver name is matched without case: set
    // as "sqlite", removed as "SQLITE".
    db::Database::setOpener("sqlite", [&](const QStringList &params) {
        ++opened;
        auto connection = db::openSqlite(path);
        // Writes a parameter into a temporary table on the new connection. Reading "pasta" back
        // shows both that the parameters reach the opener and that the query uses the connection
        // it returned.
        connection->executeCommand("create temp table origem as select '" + db::paramValue(params, "ORIGEM") + "' as o",
                                   {});
        return connection;
    });
    {
        db::Database database;
        database.setParams({"ORIGEM=pasta"});
        db::Query q;
        q.setSql("select o from temp.origem");
        q.open();
        QCOMPARE(q.field(0).asString(), QString("pasta"));
        QCOMPARE(opened, 1);
    }
    // An empty function brings the built-in opener back; the count staying at 1 below confirms
    // that the lambda is no longer called.
    db::Database::setOpener("SQLITE", {});
    {
        db::Database database;
        database.setParams({"SERVER NAME=" + path});
        db::Query q;
        q.setSql("select 1 as um");
        q.open();
        QCOMPARE(opened, 1);
    }
}

void TstDbEngines::lostConnection_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("own");   // a connection of the layer's own, or a host's attached
    for (const QString &engine : {kSqlite, kPostgres}) {
        QTest::addRow("%s, own connection", qPrintable(engine.toLower())) << engine << true;
        QTest::addRow("%s, host's connection", qPrintable(engine.toLower())) << engine << false;
    }
}

// A connection that goes away (the PostgreSQL backend ended by another session while a
// streamed statement still has rows to give, or a SQLite file replaced): the failure says
// in Portuguese first that the connection was lost, with the server's text under it; a
// connection of the layer's own is opened again before the next work, a host's one is
// left to the host, with what to do.
void TstDbEngines::lostConnection()
{
    QFETCH(QString, engine);
    QFETCH(bool, own);
    REQUIRE_ENGINE(engine);
    const bool sqlite = engine == kSqlite;
    const QString file = m_dir.filePath(QStringLiteral("perdida.db"));
    // The own-connection row and the host row use the same file name, so what the previous row
    // left is removed first.
    QFile::remove(file);
    {
        NativeConnection setup(engine, nativeTarget(engine, QStringLiteral("perdida.db")));
        // The PostgreSQL table survives from one row to the next while the SQLite file is new each
        // time. Creating if missing and then emptying gives both the same start: one row, "antes".
        setup.scalar(QStringLiteral("create table if not exists marca (texto text)"));
        setup.scalar(QStringLiteral("delete from marca"));
        setup.scalar(QStringLiteral("insert into marca values ('antes')"));
    }
    // Declared before the Database so that it is destroyed after it; an attached Database must not
    // outlast the handle it borrows.
    auto host = std::make_unique<NativeConnection>(engine, nativeTarget(engine, QStringLiteral("perdida.db")));
    QVERIFY2(host->error().isEmpty(), qPrintable(host->error()));
    db::Database database;
    database.setDriver(engine);
    if (own)
        database.setParams({"SERVER NAME=" + (sqlite ? file : m_pg->conninfo())});
    else
        database.attach(host->handle());
    // The text in this table tells which database answered: "antes" is the original, "depois" the
    // SQLite file that replaces it.
    const auto marca = [] {
        db::Query q;
        q.setSql(QStringLiteral("select texto from marca"));
        q.open();
        return q.field(0).asString();
    };
    QCOMPARE(marca(), QStringLiteral("antes"));
    QVERIFY(!database.connectionLost());
    // On a healthy connection this returns false and changes nothing, so it can be called before
    // each piece of work.
    QVERIFY(!database.reconnectIfLost());

    if (sqlite) {
        // The file replaced by another one (a database loaded again).
        const QString other = m_dir.filePath(QStringLiteral("perdida-nova.db"));
        QFile::remove(other);
        {
            NativeConnection fresh(engine, other);
            fresh.scalar(QStringLiteral("create table marca (texto text)"));
            fresh.scalar(QStringLiteral("insert into marca values ('depois')"));
        }
        // QFile::rename refuses to overwrite, so the C function is used. On POSIX systems it swaps
        // the new file in at the old path while the open handle goes on with the old file.
        QVERIFY(::rename(other.toUtf8().constData(), file.toUtf8().constData()) == 0);
    } else {
        // The backend ended while a streamed statement is half read.
        db::Query rows;
        rows.setForwardOnly(true);
        // Many more rows than are needed at the start, so that the stream still has to ask the
        // server for some after its backend has ended.
        rows.setSql(QStringLiteral("select g from generate_series(1, 20000) g"));
        rows.open();
        NativeConnection admin(engine, m_pg->conninfo());
        // libpq remembers the process id from connecting, so no statement has to run on the
        // connection with the half-read stream. The second session is needed because the first is
        // the one being ended.
        const QString pid = QString::number(PQbackendPID(static_cast<PGconn *>(database.connection().nativeHandle())));
        QCOMPARE(admin.scalar(QStringLiteral("select pg_terminate_backend(%1)").arg(pid)), QStringLiteral("t"));
        QString message;
        bool flagged = false;
        try {
            // Rows fetched earlier may still be delivered, so the error can come several steps
            // later. Reaching eof instead would mean that the loss passed for a normal end of the
            // data.
            while (!rows.eof())
                rows.next();
            QFAIL("the rows went on after the connection was ended");
        } catch (const db::Error &e) {
            message = e.message();
            flagged = e.connectionLost();
        }
        QVERIFY(flagged);
        QVERIFY2(message.startsWith(QStringLiteral("A conexão com o banco de dados foi perdida.\n")), qPrintable(message));
        // Either wording is accepted, as it depends on whether the server's parting message was
        // read before the connection broke.
        QVERIFY2(message.contains(QStringLiteral("Mensagem do servidor: ")) &&
                     (message.contains(QStringLiteral("terminating connection")) ||
                      message.contains(QStringLiteral("server closed the connection"))),
                 qPrintable(message));
        // Closing has to work on a dead connection too, although the cursor can no longer be
        // released on the server.
        rows.close();
        // A later statement on the dead connection says the same, not only "no connection".
        try {
            marca();
            QFAIL("a statement ran on the ended connection");
        } catch (const db::Error &e) {
            QVERIFY(e.connectionLost());
            QVERIFY(e.message().startsWith(QStringLiteral("A conexão com o banco de dados foi perdida.")));
        }
    }
    // On SQLite no statement has failed up to here, so the replaced file has to be noticed by this
    // call itself.
    QVERIFY(database.connectionLost());

    if (own) {
        // True means that a new connection was opened. On SQLite it reads the new file, hence
        // "depois"; on PostgreSQL only the session ended and the data is the same, hence "antes".
        // The second call finds nothing left to do.
        QVERIFY(database.reconnectIfLost());
        QVERIFY(!database.connectionLost());
        QCOMPARE(marca(), sqlite ? QStringLiteral("depois") : QStringLiteral("antes"));
        QVERIFY(!database.reconnectIfLost());
        return;
    }
    QString message;
    try {
        // A borrowed connection is not replaced, since the host would go on using the old handle:
        // the call throws, and the Database stays attached to the same pointer.
        database.reconnectIfLost();
        QFAIL("the host's lost connection was replaced");
    } catch (const db::Error &e) {
        QVERIFY(e.connectionLost());
        message = e.message();
    }
    QVERIFY2(message.startsWith(QStringLiteral("A conexão com o banco de dados foi perdida.\n")), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("conecte o sistema de novo ao banco de dados")), qPrintable(message));
    QVERIFY(database.isAttached());   // left to the host
    QCOMPARE(database.connection().nativeHandle(), host->handle());
    database.detach();
}

// Builds a main() around QCoreApplication, so the test needs no display. The moc include after it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstDbEngines)
#include "tst_db_engines.moc"
