// The module inside programs it does not control, run as real processes: a C host (plain
// dlopen, no Qt, never unloads), a Qt host (a window, a translator, signal handlers and a
// 50 ms timer of its own over the same connection) and a Python host over ctypes (and
// psycopg2 on PostgreSQL). Each must end with its own exit status, with nothing of the
// module's on its standard error, its window, signals and translator as they were, its
// timer never run while a statement of the module ran, and on PostgreSQL no session but
// the host's while the module works.
#include "support/AuditFixtureDatabases.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <libpq-fe.h>

namespace {

const QString kLibrary = QStringLiteral(AUDITORIA_MODULE_LIBRARY);
const QString kPython = QStringLiteral("/usr/bin/python3");

struct Run {
    int status = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// The environment of a host: no XDG_RUNTIME_DIR (Qt then says so, unless silenced), the
// offscreen platform.
QProcessEnvironment hostEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

Run finish(QProcess &p)
{
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("(não terminou)");
    }
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.status = p.exitCode();
    r.out += QString::fromUtf8(p.readAllStandardOutput());
    r.err += QString::fromUtf8(p.readAllStandardError());
    return r;
}

Run runHost(const QString &program, const QStringList &args, const QProcessEnvironment &env = hostEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    return finish(p);
}

QString describe(const Run &r)
{
    return QStringLiteral("status %1%2\n--- saída:\n%3--- erros:\n%4")
        .arg(r.status)
        .arg(r.crashed ? QStringLiteral(" (terminou por sinal)") : QString())
        .arg(r.out, r.err);
}

// The owner's connection to the test database, for the lock and pg_stat_activity.
struct Admin {
    PGconn *conn;
    explicit Admin(const QString &conninfo) : conn(PQconnectdb(conninfo.toUtf8().constData())) {}
    ~Admin() { PQfinish(conn); }
    QString value(const char *sql) const
    {
        PGresult *r = PQexec(conn, sql);
        QString out = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0
                          ? QString::fromUtf8(PQgetvalue(r, 0, 0))
                          : (PQresultStatus(r) == PGRES_COMMAND_OK ? QString()
                                                                    : QStringLiteral("ERRO: ") + PQresultErrorMessage(r));
        PQclear(r);
        return out;
    }
};

} // namespace

class TestForeignHosts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cHost_data();
    void cHost();
    void cHostWithoutDisplay();
    void pythonHost_data();
    void pythonHost();
    void qtHost_data();
    void qtHost();
    void qtHostExitsWithTheWindowOpen();
    void destroyedHostWindowIsTheHosts();

private:
    std::unique_ptr<testsupport::AuditFixtureDatabases> m_fixture;
    QTemporaryDir m_hostDir;   // the Qt host's copy, with a localisation file beside it
};

void TestForeignHosts::initTestCase()
{
    try {
        m_fixture = std::make_unique<testsupport::AuditFixtureDatabases>();
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    QVERIFY(m_hostDir.isValid());
    const QString copy = m_hostDir.filePath(QStringLiteral("qt_host"));
    QVERIFY(QFile::copy(QStringLiteral(AUDITORIA_QT_HOST), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile ini(m_hostDir.filePath(QStringLiteral("traducaodevexpress.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[English]\n[Português]\nQLineEdit|&Undo=&Desfazer\n");
}

void TestForeignHosts::cHost_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("said");
    QTest::newRow("exit without unloading") << "load" << "sinais intactos";
    QTest::newRow("LibExit, exit without unloading") << "libexit" << "LibExit concluído";
    QTest::newRow("LibExit, dlclose, exit") << "libexit-dlclose" << "biblioteca descarregada";
    QTest::newRow("postgres: DBSync, LibExit, exit") << "dbsync" << "outras sessões: 0";
}

void TestForeignHosts::cHost()
{
    QFETCH(QString, mode);
    QFETCH(QString, said);
    QStringList args{kLibrary, mode};
    if (mode == QLatin1String("dbsync")) {
        if (!m_fixture->hasPostgres())
            QSKIP("AUDITORIA_PG_CONNINFO is not set");
        args << m_fixture->pgConninfo();
    }
    const Run r = runHost(QStringLiteral(AUDITORIA_C_HOST), args);
    QVERIFY2(!r.crashed && r.status == 5, qPrintable(describe(r)));
    QVERIFY2(r.err.isEmpty(), qPrintable(describe(r)));
    QVERIFY2(r.out.contains(QStringLiteral("sinais intactos")), qPrintable(describe(r)));
    QVERIFY2(r.out.contains(said), qPrintable(describe(r)));
    if (mode == QLatin1String("dbsync"))
        QVERIFY2(r.out.contains(QStringLiteral("linhas de sessão restantes: 0")), qPrintable(describe(r)));
}

// No display and no QT_QPA_PLATFORM: Qt could load no platform and would end the host;
// the module's start-up fails instead (the entry points report it) and the host goes on.
void TestForeignHosts::cHostWithoutDisplay()
{
    QProcessEnvironment env = hostEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    const Run r = runHost(QStringLiteral(AUDITORIA_C_HOST), {kLibrary, QStringLiteral("libexit")}, env);
    QVERIFY2(!r.crashed && r.status == 5, qPrintable(describe(r)));
    QVERIFY2(r.err.isEmpty(), qPrintable(describe(r)));
    QVERIFY2(r.out.contains(QStringLiteral("sinais intactos")), qPrintable(describe(r)));
}

void TestForeignHosts::pythonHost_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("load and return") << "load";
    QTest::newRow("postgres: window, LibExit, return") << "window";
    QTest::newRow("postgres: return with the window open") << "window-open";
}

void TestForeignHosts::pythonHost()
{
    QFETCH(QString, mode);
    if (!QFile::exists(kPython))
        QSKIP("needs /usr/bin/python3");
    if (mode == QLatin1String("load")) {
        // The one line of a host that only loads the library.
        const Run r = runHost(kPython, {QStringLiteral("-c"), QStringLiteral("import ctypes,sys; ctypes.CDLL(sys.argv[1])"),
                                        kLibrary});
        QVERIFY2(!r.crashed && r.status == 0, qPrintable(describe(r)));
        QVERIFY2(r.err.isEmpty() && r.out.isEmpty(), qPrintable(describe(r)));
        return;
    }
    if (!m_fixture->hasPostgres())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const Run r = runHost(kPython, {QStringLiteral(AUDITORIA_PYTHON_HOST), kLibrary, mode, m_fixture->pgConninfo()});
    QVERIFY2(!r.crashed && r.status == 0, qPrintable(describe(r)));
    QVERIFY2(r.err.isEmpty(), qPrintable(describe(r)));
    QVERIFY2(r.out.contains(QStringLiteral("janela aberta")), qPrintable(describe(r)));
    QVERIFY2(r.out.contains(QStringLiteral("outras sessões: 0")), qPrintable(describe(r)));
    QVERIFY2(r.out.contains(QStringLiteral("LibExit concluído")) == (mode == QLatin1String("window")),
             qPrintable(describe(r)));
}

void TestForeignHosts::qtHost_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
}

void TestForeignHosts::qtHost()
{
    QFETCH(QString, engine);
    const bool pg = engine == QLatin1String("postgres");
    if (pg && !m_fixture->hasPostgres())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    QProcessEnvironment env = hostEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_hostDir.path());   // the host's own Qt stays quiet
    std::unique_ptr<Admin> admin;
    if (pg) {
        // The report's statement waits for this lock while the host's timer goes on.
        admin = std::make_unique<Admin>(m_fixture->pgConninfo());
        QCOMPARE(admin->value("begin"), QString());
        QCOMPARE(admin->value("lock table talvo_mat.saldo_estoque in access exclusive mode"), QString());
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(m_hostDir.filePath(QStringLiteral("qt_host")),
            {kLibrary, engine, pg ? m_fixture->pgConninfo() : m_fixture->sqliteFolder(), QStringLiteral("1")});
    QString out;
    QElapsedTimer waited;
    waited.start();
    while (!out.contains(QStringLiteral("executando")) && waited.elapsed() < 60000 && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        out += QString::fromUtf8(p.readAllStandardOutput());
    }
    QString others;
    if (pg) {
        QThread::msleep(1600);   // past the second after which a lock wait used to be probed
        others = admin->value("select count(*) from pg_stat_activity where datname = current_database() "
                              "and pid <> pg_backend_pid()");
        QCOMPARE(admin->value("rollback"), QString());
    }
    Run r = finish(p);
    r.out.prepend(out);
    QVERIFY2(!r.crashed && r.status == 0, qPrintable(describe(r)));
    QVERIFY2(r.err.isEmpty(), qPrintable(describe(r)));
    QVERIFY2(r.out.contains(QStringLiteral("relatório concluído")), qPrintable(describe(r)));
    QVERIFY2(r.out.contains(QStringLiteral(" 0 durante consultas")), qPrintable(describe(r)));
    if (pg)
        QCOMPARE(others, QStringLiteral("1"));   // the host's own connection, nothing else
}

void TestForeignHosts::qtHostExitsWithTheWindowOpen()
{
    QProcessEnvironment env = hostEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_hostDir.path());
    const Run r = runHost(m_hostDir.filePath(QStringLiteral("qt_host")),
                          {kLibrary, QStringLiteral("sqlite"), m_fixture->sqliteFolder(), QStringLiteral("3"),
                           QStringLiteral("exit-with-window")},
                          env);
    QVERIFY2(!r.crashed && r.status == 4, qPrintable(describe(r)));
    QVERIFY2(r.err.isEmpty(), qPrintable(describe(r)));
}

// On X11 another program destroys the host's window and then the module's: the module
// closes its own (so that nothing waits for it for ever) and leaves the host's alone.
void TestForeignHosts::destroyedHostWindowIsTheHosts()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xvfb-run and xdotool (scripts/install-deps)");
    QProcessEnvironment env = hostEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_hostDir.path());
    const Run r = runHost(QStringLiteral("xvfb-run"),
                          {QStringLiteral("-a"), m_hostDir.filePath(QStringLiteral("qt_host")), kLibrary,
                           QStringLiteral("sqlite"), m_fixture->sqliteFolder(), QStringLiteral("3"),
                           QStringLiteral("destroyed-window")},
                          env);
    QVERIFY2(!r.crashed && r.status == 0, qPrintable(describe(r)));
    QVERIFY2(r.out.contains(QStringLiteral("janelas destruídas")), qPrintable(describe(r)));
}

QTEST_GUILESS_MAIN(TestForeignHosts)
#include "tst_foreign_hosts.moc"
