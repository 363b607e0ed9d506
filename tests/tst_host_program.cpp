// auditoria-host run as a host is run: it loads the built libauditoria.so with dlopen,
// hands over its connection and parameter rows and releases the module, on a SQLite
// folder and on a PostgreSQL database.
#include "ErpFixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using erptest::kPostgres;
using erptest::kSqlite;

// Each test starts the host executable as a child process through run() and judges it by its exit
// code, its two output streams and, in some tests, the session rows it leaves in the database.
// Tests build an ErpDatabase first, pass its server name on the command line, and read the rows
// back over a new HostConnection once the child has ended. The _data methods feed the test of the
// same name; a row for PostgreSQL is skipped when no server is configured. The expected exit codes
// are 0 for success, 1 for a library or module that failed, and 2 for a bad command line.
class TstHostProgram : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void help();
    void badCommandLine_data();
    void badCommandLine();
    void handsOverAndReleases_data();
    void handsOverAndReleases();
    void libraryThatCannotBeLoaded();
    void badSettingsNeverBlockTheLoad_data();
    void badSettingsNeverBlockTheLoad();
    void failedDBSyncLeavesNoRows_data();
    void failedDBSyncLeavesNoRows();

private:
    // exitCode starts at -1, which is none of the expected codes 0, 1 and 2, so a crash cannot
    // pass for an expected outcome.
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    Run run(const QStringList &arguments);

    // Lives as long as the test object, so it outlasts the child processes. It also holds the
    // false library, and its own path serves as the folder given where a file is expected.
    QTemporaryDir m_config;
};

void TstHostProgram::initTestCase()
{
    erptest::isolateDeploymentSettings(m_config.path());
    // Both paths are fixed at build time. A failure here stops the whole run, which is clearer
    // than each test failing later with an unexpected exit code.
    QVERIFY(QFileInfo::exists(QStringLiteral(AUDITORIA_HOST_PROGRAM)));
    QVERIFY(QFileInfo::exists(QStringLiteral(AUDITORIA_MODULE_LIBRARY)));
}

// Runs the host with the given arguments, waits for it and returns what it printed. The child gets
// a copy of this process's environment, so a variable set with qputenv before the call reaches it.
TstHostProgram::Run TstHostProgram::run(const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets a Qt program with windows start on a machine that has no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(AUDITORIA_HOST_PROGRAM), arguments);
    if (!p.waitForFinished(120000))
        p.kill();
    // An exit code means something only after a normal exit, so a crash becomes -1. The streams
    // are decoded as UTF-8 because the expected messages contain accented letters.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void TstHostProgram::help()
{
    const Run r = run({QStringLiteral("--help")});
    QCOMPARE(r.exitCode, 0);
    // The option name doubles as the failure message, so a missing one is named in the test log.
    for (const char *option : {"--sqlite", "--postgres", "--language", "--company", "--modal", "--non-modal", "--no-report",
                               "--library"})
        QVERIFY2(r.out.contains(QLatin1String(option)), option);
}

void TstHostProgram::badCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // This row and the next one give the two ways of not naming exactly one database: none and
    // both.
    QTest::newRow("no database") << QStringList();
    QTest::newRow("both databases") << QStringList({"--sqlite", "/tmp", "--postgres", "dbname=x"});
    QTest::newRow("language not a number") << QStringList({"--sqlite", "/tmp", "--language", "inglês"});
    // 4294967299 is 2^32 + 3. Cut down to 32 bits it would become 3, a language the other tests
    // use, so the host has to check the range and not just the digits.
    QTest::newRow("language beyond an int") << QStringList({"--sqlite", "/tmp", "--language", "4294967299"});
    // One below the smallest 32-bit int; cut down, it would turn into the positive number
    // 2147483647.
    QTest::newRow("language below an int") << QStringList({"--sqlite", "/tmp", "--language", "-2147483649"});
    QTest::newRow("unknown option") << QStringList({"--sqlite", "/tmp", "--cor", "azul"});
}

void TstHostProgram::badCommandLine()
{
    QFETCH(QStringList, arguments);
    const Run r = run(arguments);
    // Code 2 keeps a wrong command line apart from code 1, which the tests below expect when the
    // library or the module fails.
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.err.contains(QStringLiteral("--help")));
}

void TstHostProgram::handsOverAndReleases_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("sqlite") << kSqlite;
    QTest::newRow("postgres") << kPostgres;
}

void TstHostProgram::handsOverAndReleases()
{
    QFETCH(QString, driver);
    if (driver == kPostgres && !erptest::postgresAvailable())
        QSKIP("AUDITORIA_PG_CONNINFO não definido");
    erptest::ErpDatabase erp(driver);
    {
        // A row of somebody else's that the module must leave alone.
        erptest::HostConnection other(erp);
        // Written over a connection that closes with this block, before the child opens the same
        // database. The last check of the test expects exactly this row to remain.
        other.writeSessionRow(QStringLiteral("OUTRO PROGRAMA"), QStringLiteral("fica"), 1);
    }
    // The option that names the database depends on the driver, while its value comes from
    // serverName() in both cases.
    const Run r = run({driver == kSqlite ? QStringLiteral("--sqlite") : QStringLiteral("--postgres"), erp.serverName(),
                       QStringLiteral("--language"), QStringLiteral("3"), QStringLiteral("--company"),
                       QStringLiteral("2"), QStringLiteral("--no-report"), QStringLiteral("--library"),
                       QStringLiteral(AUDITORIA_MODULE_LIBRARY)});
    // Checked with QVERIFY2 instead of QCOMPARE so that a failure prints everything the child
    // wrote.
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    // Neither this count of 4 nor the final count of 0 includes the row written above; if it were
    // counted, the final figure would be 1.
    QVERIFY2(r.out.contains(QStringLiteral("Linhas de parâmetros gravadas na sessão: 4.")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("DBSync concluído")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("LibExit concluído; biblioteca descarregada.")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("Linhas de parâmetros restantes na sessão: 0.")), qPrintable(r.out));

    // A new connection reads the database itself, so the result does not rest on the host's own
    // count.
    erptest::HostConnection after(erp);
    QCOMPARE(after.sessionRowNames(), QStringList({"OUTRO PROGRAMA"}));
}

void TstHostProgram::libraryThatCannotBeLoaded()
{
    erptest::ErpDatabase erp(kSqlite);
    // The file exists and is named like a library, so the load fails on its content and not on a
    // missing path.
    const QString notALibrary = m_config.filePath(QStringLiteral("libfalsa.so"));
    QFile f(notALibrary);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("não é uma biblioteca");
    // Closing writes the buffered text to disk before the child opens the file.
    f.close();
    const Run r = run({QStringLiteral("--sqlite"), erp.serverName(), QStringLiteral("--library"), notALibrary});
    // The command line itself is valid here, hence 1 and not 2.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("não foi possível carregar a biblioteca")), qPrintable(r.err));
}

// Each row names an environment variable, the bad value to put in it and the message expected from
// the module. The messages contain the full path, so they are built from the same strings as the
// values.
void TstHostProgram::badSettingsNeverBlockTheLoad_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    const QString missing = m_config.filePath(QStringLiteral("nao-existe.ini"));
    QTest::newRow("missing file") << QByteArray("AUDITORIA_CONFIG") << missing
                                  << QStringLiteral("Arquivo de configuração não encontrado: \"%1\"").arg(missing);
    // A folder passes a test for existence but cannot be read as a file, so it must give a
    // different message from the missing file.
    QTest::newRow("a folder in its place")
        << QByteArray("AUDITORIA_CONFIG") << m_config.path()
        << QStringLiteral("Não foi possível ler o arquivo de configuração \"%1\"").arg(m_config.path());
    // The value is given in lower case and expected back in upper case.
    QTest::newRow("unknown driver") << QByteArray("AUDITORIA_DB_DRIVER") << QStringLiteral("oracle")
                                    << QStringLiteral("Driver de banco de dados \"ORACLE\" desconhecido");
}

// A headless host loading the library with settings it cannot read: the load hook
// writes the error and returns, DBSync raises it, the host ends (before: a message box
// inside dlopen that nobody could answer).
void TstHostProgram::badSettingsNeverBlockTheLoad()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, value);
    QFETCH(QString, message);
    erptest::ErpDatabase erp(kSqlite);
    {
        erptest::HostConnection other(erp);
        other.writeSessionRow(QStringLiteral("OUTRO PROGRAMA"), QStringLiteral("fica"), 1);
    }
    // run() copies this process's environment, which is how the setting reaches the child.
    qputenv(variable.constData(), value.toUtf8());
    // Each failed start consumes its rows (they once piled up, 4, 8, 12, and the next
    // session read a stale LANGUAGE).
    for (int start = 1; start <= 2; ++start) {
        const Run r = run({QStringLiteral("--sqlite"), erp.serverName(), QStringLiteral("--language"),
                           QStringLiteral("3"), QStringLiteral("--library"), QStringLiteral(AUDITORIA_MODULE_LIBRARY)});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("libauditoria: ") + message), qPrintable(r.err));   // at load
        QVERIFY2(r.err.contains(QStringLiteral("o módulo falhou: ") + message), qPrintable(r.err));   // raised by DBSync
        QVERIFY2(r.out.contains(QStringLiteral("LibExit concluído")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QStringLiteral("Linhas de parâmetros restantes na sessão: 0.")), qPrintable(r.out));
        // The host prints this line when it has to remove the rows itself, as
        // failedDBSyncLeavesNoRows expects. Here it must be absent, because the rows are already
        // gone when DBSync fails.
        QVERIFY2(!r.out.contains(QStringLiteral("linhas de parâmetros removidas")), qPrintable(r.out));   // DBSync's work
        erptest::HostConnection after(erp);
        QCOMPARE(after.sessionRowNames(), QStringList({"OUTRO PROGRAMA"}));
    }
    // Otherwise the children of later tests would inherit the bad setting.
    qunsetenv(variable.constData());
}

void TstHostProgram::failedDBSyncLeavesNoRows_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("sqlite") << kSqlite;
    QTest::newRow("postgres") << kPostgres;
}

// A DBSync that fails before it reads the parameter rows: the host takes back what it
// wrote, and says so.
void TstHostProgram::failedDBSyncLeavesNoRows()
{
    QFETCH(QString, driver);
    if (driver == kPostgres && !erptest::postgresAvailable())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    erptest::ErpDatabase erp(driver);
    // Neither --language nor --company is given, yet four rows are still expected: the host writes
    // the same number with or without them.
    const Run r = run({driver == kSqlite ? QStringLiteral("--sqlite") : QStringLiteral("--postgres"), erp.serverName(),
                       QStringLiteral("--library"), QStringLiteral(FAILING_DBSYNC_LIBRARY)});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QStringLiteral("o módulo falhou: DBSync de teste falhou")), qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("DBSync falhou; linhas de parâmetros removidas da sessão: 4.")),
             qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("Linhas de parâmetros restantes na sessão: 0.")), qPrintable(r.out));
    // On SQLite the empty table is also confirmed by reading it directly; no foreign row was
    // written in this test, so the list must be empty.
    if (driver == kSqlite) {
        erptest::HostConnection after(erp);
        QCOMPARE(after.sessionRowNames(), QStringList());
    }
}

// No window is created in this process, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TstHostProgram)
#include "tst_host_program.moc"
