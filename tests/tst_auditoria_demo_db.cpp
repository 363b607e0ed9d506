// The `auditoria demo-db` command: it fills an empty SQLite folder or PostgreSQL
// database, refuses a target that holds anything, and says what is wrong in Portuguese.
#include "TestDatabases.h"
#include "erpdb/SqliteErp.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// The exit code starts at -1, which matches none of the statuses the tests expect, so a run that
// never finished can't pass for a success or a refusal.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// AUDITORIA_EXE must be a string literal supplied by the build, since QStringLiteral takes nothing
// else. After two minutes the wait gives up and returns the untouched Run; the QProcess destructor
// then kills a process that is still running.
Run auditoria(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(AUDITORIA_EXE), arguments);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    // After a crash QProcess's exitCode() is not meaningful, so -1 stands in its place.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Runs one statement on a connection of its own and returns the result as text. A command without
// rows gives an empty string, a query with exactly one row gives its first column, and anything
// else gives a text starting with "erro: ", so that a comparison fails with the server's message
// in view.
QString pgScalar(const QString &conninfo, const char *sql)
{
    PGconn *conn = PQconnectdb(conninfo.toUtf8().constData());
    QString value;
    PGresult *r = PQexec(conn, sql);
    // Covers a failed connection as well: PQexec() then yields a result whose status is neither of
    // the two good ones. A query with no row or several also ends as "erro: ", though with no
    // server message to add.
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
        value = QString::fromUtf8(PQgetvalue(r, 0, 0));
    else if (PQresultStatus(r) != PGRES_COMMAND_OK)
        value = QStringLiteral("erro: ") + QString::fromUtf8(PQerrorMessage(conn));
    PQclear(r);
    PQfinish(conn);
    return value;
}

// Within the range of 0,01 to 1000 that the command accepts, and near its lower end to keep the
// loads short. The tests that use it check only figures that hold at this scale.
const QStringList kSmall = {QStringLiteral("--scale"), QStringLiteral("0.05")};

} // namespace

// Covers the command's three outcomes: status 0 for a filled target, 1 for a target that already
// holds something, and 2 for a wrong command line. Each test that needs a target makes its own, so
// the tests do not depend on their order.
class TestAuditoriaDemoDb : public QObject {
    Q_OBJECT

private slots:
    void help();
    void usageErrors_data();
    void usageErrors();
    void fillsNewSqliteFolder();
    void refusesNonEmptyFolder();
    void fillsEmptyPostgresDatabase();
    void refusesNonEmptyPostgresDatabase();
};

void TestAuditoriaDemoDb::help()
{
    const Run r = auditoria({QStringLiteral("demo-db"), QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(QLatin1String("--sqlite")));
    QVERIFY(r.out.contains(QLatin1String("--postgres")));
    QVERIFY(r.out.contains(QLatin1String("--scale")));
}

void TestAuditoriaDemoDb::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no command") << QStringList() << QStringLiteral("Uso: auditoria COMANDO");
    QTest::newRow("unknown command") << QStringList{QStringLiteral("relatorio-x")}
                                     << QStringLiteral("Comando desconhecido: relatorio-x");
    QTest::newRow("no target") << QStringList{QStringLiteral("demo-db")} << QStringLiteral("Informe o destino");
    // Two targets get the same message as none: exactly one has to be given.
    QTest::newRow("two targets") << QStringList{QStringLiteral("demo-db"), QStringLiteral("--sqlite"),
                                                QStringLiteral("/tmp/x"), QStringLiteral("--postgres"),
                                                QStringLiteral("dbname=x")}
                                 << QStringLiteral("Informe o destino");
    QTest::newRow("scale not a number") << QStringList{QStringLiteral("demo-db"), QStringLiteral("--sqlite"),
                                                       QStringLiteral("/tmp/x"), QStringLiteral("--scale"),
                                                       QStringLiteral("muito")}
                                        << QStringLiteral("Escala inválida: muito");
    // Zero is a valid number outside the range, so it must get the range message and not the
    // "Escala inválida" of the row above.
    QTest::newRow("scale zero") << QStringList{QStringLiteral("demo-db"), QStringLiteral("--sqlite"),
                                               QStringLiteral("/tmp/x"), QStringLiteral("--scale"), QStringLiteral("0")}
                                << QStringLiteral("A escala deve estar entre 0,01 e 1000.");
    QTest::newRow("bad seed") << QStringList{QStringLiteral("demo-db"), QStringLiteral("--sqlite"),
                                             QStringLiteral("/tmp/x"), QStringLiteral("--seed"), QStringLiteral("-3")}
                              << QStringLiteral("Semente inválida: -3");
    // The form is right but the day does not exist, so a check of the pattern alone would let it
    // through.
    QTest::newRow("bad reference date")
        << QStringList{QStringLiteral("demo-db"), QStringLiteral("--sqlite"), QStringLiteral("/tmp/x"),
                       QStringLiteral("--reference-date"), QStringLiteral("2026-02-30")}
        << QStringLiteral("Data de referência inválida: 2026-02-30");
    QTest::newRow("years not a number")
        << QStringList{QStringLiteral("demo-db"), QStringLiteral("--sqlite"), QStringLiteral("/tmp/x"),
                       QStringLiteral("--years"), QStringLiteral("cinco")}
        << QStringLiteral("Anos de histórico inválidos: cinco");
    // One above the upper limit of 20, where an error in the comparison would show.
    QTest::newRow("too many years")
        << QStringList{QStringLiteral("demo-db"), QStringLiteral("--sqlite"), QStringLiteral("/tmp/x"),
                       QStringLiteral("--years"), QStringLiteral("21")}
        << QStringLiteral("Os anos de histórico devem estar entre 0 e 20.");
}

void TestAuditoriaDemoDb::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Run r = auditoria(arguments);
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
}

void TestAuditoriaDemoDb::fillsNewSqliteFolder()
{
    testsupport::SqliteTempDir dir;
    // The test creates neither "novo" nor "demo", so the command has to make both levels itself.
    const QString folder = dir.filePath(QStringLiteral("novo/demo"));
    const Run r = auditoria(QStringList{QStringLiteral("demo-db"), QStringLiteral("--sqlite"), folder} + kSmall);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // Looks for the table name with its colon but not for the number after it, which depends on
    // the scale.
    QVERIFY2(r.err.contains(QLatin1String("talvo_mat.saldo_estoque: ")), qPrintable(r.err));
    QVERIFY(r.err.contains(QStringLiteral("Concluído: ")));

    std::string error;
    // Opened through erpdb because the query uses names such as talvo_fis.empresa; in SQLite the
    // prefix is the name of an attached database, so a plain sqlite3_open() would not resolve it.
    sqlite3 *db = erpdb::sqlite::open(folder.toStdString(), false, {}, &error);
    QVERIFY2(db, error.c_str());
    sqlite3_stmt *stmt = nullptr;
    // The two subqueries bring both counts back in a single row, so one sqlite3_step() is enough.
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT (SELECT count(*) FROM talvo_fis.empresa),"
                                    " (SELECT count(*) FROM talvo_ven.item_pedido)",
                                -1, &stmt, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
    // The three companies are expected even at the small scale, whereas the order items need only
    // be more than none.
    QCOMPARE(sqlite3_column_int(stmt, 0), 3);
    QVERIFY(sqlite3_column_int(stmt, 1) > 0);
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
}

void TestAuditoriaDemoDb::refusesNonEmptyFolder()
{
    testsupport::SqliteTempDir dir;
    // An unrelated file is enough to make the folder count as not empty, even though it is no
    // database.
    QFile note(dir.filePath(QStringLiteral("anotacoes.txt")));
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.write("não apagar\n");
    note.close();
    const Run r = auditoria(QStringList{QStringLiteral("demo-db"), QStringLiteral("--sqlite"), dir.path()} + kSmall);
    // Status 1 and not 2: the command line is correct and it is the target that can't be used.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("A pasta de destino não está vazia: ") + dir.path()), qPrintable(r.err));
    // The listing must be just as the test left it: the note is still there and no database file
    // has been added beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("anotacoes.txt")});
}

void TestAuditoriaDemoDb::fillsEmptyPostgresDatabase()
{
    if (testsupport::pgAdminConninfo().isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    testsupport::PgTestDatabase pg;
    const Run r = auditoria(QStringList{QStringLiteral("demo-db"), QStringLiteral("--postgres"), pg.conninfo()} + kSmall);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("Banco de demonstração criado no banco de dados ") + pg.name()),
             qPrintable(r.err));
    // Which definition of the cost routine was installed, and it is the one in place.
    const QString language = pgScalar(pg.conninfo(), "SELECT l.lanname FROM pg_proc p JOIN pg_language l"
                                                     " ON l.oid = p.prolang WHERE p.oid ="
                                                     " 'talvo_mat.custo_medio(bigint, timestamp, bigint)'::regprocedure");
    // Compares what the program reported with what the server's catalogue holds: for "sql" the
    // message must say "definição em SQL instalada". If no function has this signature, the
    // regprocedure cast fails, language becomes an "erro: " text and the check fails.
    QVERIFY2(r.err.contains(QStringLiteral("talvo_mat.custo_medio: definição em %1 instalada").arg(language.toUpper())),
             qPrintable(language + QLatin1Char(' ') + r.err));
    QCOMPARE(pgScalar(pg.conninfo(), "SELECT count(*) FROM talvo_fis.empresa"), QStringLiteral("3"));
    // An "erro: " text turns into 0 here, so a failed query fails the check as well.
    QVERIFY(pgScalar(pg.conninfo(), "SELECT count(*) FROM talvo_mat.saldo_estoque").toInt() > 0);
    // The foreign keys set aside during the load are back.
    QCOMPARE(pgScalar(pg.conninfo(), "SELECT count(*) FROM pg_constraint WHERE contype = 'f'"
                                     " AND conrelid = 'talvo_mat.item_entrada'::regclass"),
             QStringLiteral("3"));
}

void TestAuditoriaDemoDb::refusesNonEmptyPostgresDatabase()
{
    if (testsupport::pgAdminConninfo().isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    testsupport::PgTestDatabase pg;
    // CREATE TABLE returns no rows, so success is an empty string. Should it fail, the test stops
    // here and does not go on with a database that is still empty.
    QCOMPARE(pgScalar(pg.conninfo(), "CREATE TABLE public.anotacoes (texto text)"), QString());
    const Run r = auditoria(QStringList{QStringLiteral("demo-db"), QStringLiteral("--postgres"), pg.conninfo()} + kSmall);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("O banco de dados de destino não está vazio")), qPrintable(r.err));
    // Shows that the refusal came before any talvo schema was created, or that none was left
    // behind.
    QCOMPARE(pgScalar(pg.conninfo(), "SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'talvo%'"),
             QStringLiteral("0"));
}

// A QCoreApplication is enough, as the tests only start processes and query databases.
QTEST_GUILESS_MAIN(TestAuditoriaDemoDb)
#include "tst_auditoria_demo_db.moc"
