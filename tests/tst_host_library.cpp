// The module's start-up, DBSync and LibExit, in process, over a host's connection to a
// SQLite folder and to a PostgreSQL database.
#include "ErpFixture.h"

#include "data/U_Datamodule_Library.h"
#include "data/U_TALVO.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/FormatSettings.h"
#include "framework/C_Print_Form5.h"
#include "host/Library.h"
#include "support/NextModal.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guard.h"
#include "platform/ui/MessageRecorder.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <libpq-fe.h>
#include <map>
#include <memory>

using erptest::kPostgres;
using erptest::kSqlite;

namespace {

// Each value is one way badHandleLeavesDatabaseClosed() spoils a call that would otherwise
// succeed. Null passes address 0, the next four overwrite one field of a good handle, and the last
// two need a real PGconn, so they have PostgreSQL rows only.
enum class BadHandle { Null, WrongMark, WrongVersion, UnknownEngine, NoConnection, BrokenConnection, Latin1 };

} // namespace

// Lets the enum be held in a QVariant, which addColumn and QFETCH rely on. The macro must stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(BadHandle)

class TstHostLibrary : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startUpLeavesDatabaseClosedWithBuiltInParameters();
    void unloadWithoutLibExitDestroysDataModule();

    void parameterRowsInMarkerAndOrder_data() { addEngines(); }
    void parameterRowsInMarkerAndOrder();
    void language_data();
    void language();
    void noRowsEmptyTheParameterList_data() { addEngines(); }
    void noRowsEmptyTheParameterList();
    void uncommittedRowsAndSessionCompany_data() { addEngines(); }
    void uncommittedRowsAndSessionCompany();
    void deleteBelongsToTheHostsTransaction_data() { addEngines(); }
    void deleteBelongsToTheHostsTransaction();
    void unreadableSessionTableKeepsPreviousState_data() { addEngines(); }
    void unreadableSessionTableKeepsPreviousState();
    void badHandleLeavesDatabaseClosed_data();
    void badHandleLeavesDatabaseClosed();

    void libExitTwice_data() { addEngines(); }
    void libExitTwice();
    void noErrorReachesTheHandlerAfterLibExit();
    void entryPointsInsideACallAreRefused();

private:
    static void addEngines();
    erptest::ErpDatabase &database(const QString &driver);
    void dbSync(const erptest::HostConnection &host);

    // A member, so that the directory lasts for the whole run; QTemporaryDir removes it on
    // destruction.
    QTemporaryDir m_config;
    // Keyed by driver name and shared by all the tests, so rows a test leaves in the session table
    // are seen by the next one. There is no PostgreSQL entry when no server is configured.
    std::map<QString, std::unique_ptr<erptest::ErpDatabase>> m_databases;
};

void TstHostLibrary::initTestCase()
{
    // Comes before anything else: Qt Test calls init(), and with it startUp(), only after this
    // method.
    erptest::isolateDeploymentSettings(m_config.path());
    m_databases[kSqlite] = std::make_unique<erptest::ErpDatabase>(kSqlite);
    if (erptest::postgresAvailable())
        m_databases[kPostgres] = std::make_unique<erptest::ErpDatabase>(kPostgres);
}

// Runs before every test and every data row, so each one begins with a freshly started module.
void TstHostLibrary::init()
{
    host::startUp();
}

// Also runs after a failed or skipped test, and after tests that have already called LibExit
// themselves, so LibExit has to bear being called again here.
void TstHostLibrary::cleanup()
{
    host::LibExit();
    host::unload();
}

// The postgres row is added even without a server: the test then shows up as skipped instead of
// silently missing.
void TstHostLibrary::addEngines()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("sqlite") << kSqlite;
    QTest::newRow("postgres") << kPostgres;
}

erptest::ErpDatabase &TstHostLibrary::database(const QString &driver)
{
    // Throws because a QFAIL contains a plain return, which a method returning a reference cannot
    // have. Tests that run REQUIRE_ENGINE first do not get here without a server.
    if (!m_databases.count(driver))
        throw std::runtime_error("AUDITORIA_PG_CONNINFO não definido");
    return *m_databases.at(driver);
}

// A macro and not a function, because QSKIP returns from the function it is written in; inside a
// helper it would only leave the helper and the test would go on. Use it before database(driver).
#define REQUIRE_ENGINE(driver)                                                                                         \
    if ((driver) == kPostgres && !erptest::postgresAvailable())                                                        \
        QSKIP("AUDITORIA_PG_CONNINFO não definido");

void TstHostLibrary::dbSync(const erptest::HostConnection &host)
{
    // The handle lives in this stack frame, so the address given to DBSync is valid only until the
    // call returns. Exceptions from DBSync pass through to the test, and several tests expect
    // them.
    const AuditoriaHostHandle handle = host.handle();
    host::DBSync(reinterpret_cast<std::uintptr_t>(&handle));
}

void TstHostLibrary::startUpLeavesDatabaseClosedWithBuiltInParameters()
{
    QVERIFY(DataModule_Library);
    const db::Database &database = DataModule_Library->Database1;
    QCOMPARE(db::Database::find(QStringLiteral("data_base")), &database);
    QVERIFY(!database.connected());
    // Entries have the form NAME=value. The count and both ends are pinned, so an entry added,
    // dropped or moved to either end fails here.
    QCOMPARE(database.params().size(), 21);
    QCOMPARE(database.params().constFirst(), QStringLiteral("SERVER NAME="));
    QCOMPARE(database.params().constLast(), QStringLiteral("DEFAULT COMPANY=1"));
    QCOMPARE(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 1);
    QCOMPARE(db::FormatSettings::module().shortDateFormat, QStringLiteral("dd/MM/yyyy"));
    // Report windows show their reports in the preview window.
    QVERIFY(TF_Print_Form5::hasPreviewHook());
    // The hidden top-level window comes with the first DBSync.
    QVERIFY(!ui::Application::instance()->hasHandle());
}

void TstHostLibrary::unloadWithoutLibExitDestroysDataModule()
{
    // The QPointer turns null only when the object itself is destroyed; checking the global
    // pointer alone would not tell a deleted data module from a forgotten one.
    QPointer<TDataModule_Library> dataModule = DataModule_Library;
    host::unload();
    QVERIFY(dataModule.isNull());
    QCOMPARE(DataModule_Library, nullptr);
    QCOMPARE(db::Database::find(QStringLiteral("Data_Base")), nullptr);
    QCOMPARE(ui::Application::instance(), nullptr);
    // Started again so that cleanup() meets a started module, as it does after the other tests.
    host::startUp();
}

void TstHostLibrary::parameterRowsInMarkerAndOrder()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(database(driver));
    // The last argument is the row's order, deliberately different from the order of writing: 2,
    // 1, 3 must come out as LANGUAGE, SERVER NAME, USER NAME. The marker is also removed from the
    // end of a name, so *BDE*USER NAME*BDE* gives USER NAME. A marker in the middle or in lower
    // case does not count.
    host.writeSessionRow(QStringLiteral("*BDE*SERVER NAME"), QStringLiteral("servidor"), 2);
    host.writeSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1);
    host.writeSessionRow(QStringLiteral("*BDE*USER NAME*BDE*"), QStringLiteral("ana"), 3);
    host.writeSessionRow(QStringLiteral("X*BDE*OUTRO"), QStringLiteral("fica"), 0);
    host.writeSessionRow(QStringLiteral("*bde*MINUSCULO"), QStringLiteral("fica"), 4);

    dbSync(host);

    db::Database &database = DataModule_Library->Database1;
    QCOMPARE(database.params(), QStringList({"LANGUAGE=3", "SERVER NAME=servidor", "USER NAME=ana"}));
    QVERIFY(database.isAttached());
    // The same native pointer proves that the module works over the host's own connection and has
    // not opened a second one.
    QCOMPARE(database.connection().nativeHandle(), host.native());
    QCOMPARE(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 3);
    QVERIFY(ui::Application::instance()->hasHandle());
    // Only the rows that begin with the marker are read, and only they are deleted.
    QCOMPARE(host.sessionRowNames(), QStringList({"*bde*MINUSCULO", "X*BDE*OUTRO"}));
    // The two rows that DBSync left alone would otherwise stay in the shared database, where later
    // tests expect an empty session table.
    host.exec(QStringLiteral("delete from talvo.talvo_session"));
}

// Text that is not a whole number, like a missing or empty value, falls back to language 1: "2.5"
// gives 1, not 2. A whole number is taken as it is, with no range check, so "7" gives 7.
void TstHostLibrary::language_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("language");
    const struct {
        const char *name;
        bool written;
        const char *value;
        int language;
    } cases[] = {
        {"missing", false, "", 1},       {"empty", true, "", 1},       {"not a number", true, "inglês", 1},
        {"fraction", true, "2.5", 1},    {"spanish", true, "2", 2},    {"english", true, "3", 3},
        {"outside 1 to 3", true, "7", 7},
    };
    for (const QString &driver : {kSqlite, kPostgres})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", qPrintable(driver.toLower()), c.name)
                << driver << c.written << QString::fromUtf8(c.value) << c.language;
}

void TstHostLibrary::language()
{
    QFETCH(QString, driver);
    QFETCH(bool, written);
    QFETCH(QString, value);
    QFETCH(int, language);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(database(driver));
    // An earlier call left another language active.
    host.writeSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1);
    dbSync(host);
    // No case expects 5, and the call before set 2. A result of 1 can therefore come only from the
    // second DBSync resetting the language, not from something left over.
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(5);

    // Written in every case, so that "missing" means a parameter list without LANGUAGE; the wholly
    // empty list is tested in noRowsEmptyTheParameterList().
    host.writeSessionRow(QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("1"), 1);
    if (written)
        host.writeSessionRow(QStringLiteral("*BDE*LANGUAGE"), value, 2);
    dbSync(host);
    QCOMPARE(DataModule_Library->siLangDispatcher_Main.activeLanguage(), language);
}

void TstHostLibrary::noRowsEmptyTheParameterList()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(database(driver));
    // Moves the language away from 1 first, so that finding 1 after the call shows a reset.
    DataModule_Library->siLangDispatcher_Main.setActiveLanguage(3);
    dbSync(host);
    QCOMPARE(DataModule_Library->Database1.params(), QStringList());
    QCOMPARE(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 1);

    host.writeSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1);
    dbSync(host);
    QCOMPARE(DataModule_Library->Database1.params(), QStringList({"LANGUAGE=2"}));
    // Each call consumes the rows: a second call without new rows empties the list again.
    dbSync(host);
    QCOMPARE(DataModule_Library->Database1.params(), QStringList());
    QCOMPARE(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 1);
    // An empty list is a normal outcome, not an error: the database stays attached to the host's
    // connection.
    QVERIFY(DataModule_Library->Database1.isAttached());
}

void TstHostLibrary::uncommittedRowsAndSessionCompany()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(database(driver));
    // A second session on the same database, to see what has really been committed.
    erptest::HostConnection other(database(driver));
    host.exec(QStringLiteral("begin"));
    host.setCompany(7);
    host.writeSessionRow(QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("7"), 1);
    host.writeSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 2);
    // Not committed: nobody else sees them.
    QCOMPARE(other.sessionRowNames(), QStringList());

    dbSync(host);
    QCOMPARE(DataModule_Library->Database1.params(), QStringList({"DEFAULT COMPANY=7", "LANGUAGE=2"}));
    QCOMPARE(EmpresaAtual(), db::Value(7));
    // The rows were written and deleted inside one transaction, so even after the commit the other
    // session never sees them.
    host.exec(QStringLiteral("commit"));
    QCOMPARE(other.sessionRowNames(), QStringList());
}

void TstHostLibrary::deleteBelongsToTheHostsTransaction()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(database(driver));
    erptest::HostConnection other(database(driver));
    // Written before the begin, hence already committed and visible to the other session.
    host.writeSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1);

    host.exec(QStringLiteral("begin"));
    dbSync(host);
    QCOMPARE(host.sessionRowNames(), QStringList());
    // The module commits nothing of its own: until the host ends its transaction the row
    // is still there for everybody else, and rolling back brings it back.
    QCOMPARE(other.sessionRowNames(), QStringList({"*BDE*LANGUAGE"}));
    host.exec(QStringLiteral("rollback"));
    QCOMPARE(other.sessionRowNames(), QStringList({"*BDE*LANGUAGE"}));

    // Without an open transaction the delete takes effect at once, and the other session sees the
    // row gone.
    dbSync(host);
    QCOMPARE(other.sessionRowNames(), QStringList());
}

void TstHostLibrary::unreadableSessionTableKeepsPreviousState()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(database(driver));
    host.writeSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1);
    host.writeSessionRow(QStringLiteral("*BDE*SERVER NAME"), QStringLiteral("servidor"), 2);
    dbSync(host);

    host.exec(QStringLiteral("begin"));
    // Renaming inside the transaction makes the read fail while letting the rollback restore the
    // table, in both engines.
    host.exec(QStringLiteral("alter table talvo.talvo_session rename to talvo_session_fora"));
    QVERIFY_THROWS_EXCEPTION(db::Error, dbSync(host));
    const db::Database &database = DataModule_Library->Database1;
    // Unlike a bad handle, a failed read leaves the database attached, with the parameters and
    // language of the earlier call.
    QVERIFY(database.isAttached());
    QCOMPARE(database.params(), QStringList({"LANGUAGE=3", "SERVER NAME=servidor"}));
    QCOMPARE(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 3);
    host.exec(QStringLiteral("rollback"));
    // Empty because the first DBSync had consumed both rows before the transaction began.
    QCOMPARE(host.sessionRowNames(), QStringList());
}

void TstHostLibrary::badHandleLeavesDatabaseClosed_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<BadHandle>("bad");
    // These five run on both engines, giving ten rows; the two added after the loop use libpq
    // calls and run on PostgreSQL only.
    const struct {
        const char *name;
        BadHandle bad;
    } common[] = {
        {"null handle", BadHandle::Null},
        {"wrong mark", BadHandle::WrongMark},
        {"wrong version", BadHandle::WrongVersion},
        {"unknown engine", BadHandle::UnknownEngine},
        {"no connection", BadHandle::NoConnection},
    };
    for (const QString &driver : {kSqlite, kPostgres})
        for (const auto &c : common)
            QTest::addRow("%s: %s", qPrintable(driver.toLower()), c.name) << driver << c.bad;
    QTest::newRow("postgres: connection that failed") << kPostgres << BadHandle::BrokenConnection;
    QTest::newRow("postgres: client encoding LATIN1") << kPostgres << BadHandle::Latin1;
}

void TstHostLibrary::badHandleLeavesDatabaseClosed()
{
    QFETCH(QString, driver);
    QFETCH(BadHandle, bad);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(database(driver));
    host.writeSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1);
    // A good call first, so there is an attached database to close and a parameter list and
    // language whose survival can be checked.
    dbSync(host);
    QVERIFY(DataModule_Library->Database1.isAttached());

    // Starts as a valid handle, so each case differs from a working call in one respect only.
    AuditoriaHostHandle handle = host.handle();
    // Declared outside the switch so that the connection outlives the DBSync call below. libpq
    // wants PQfinish even for a connection that failed; while the pointer is null the deleter is
    // not run.
    std::unique_ptr<PGconn, void (*)(PGconn *)> otherConnection(nullptr, PQfinish);
    switch (bad) {
    case BadHandle::Null: break;
    case BadHandle::WrongMark: handle.magic = 0x12345678; break;
    case BadHandle::WrongVersion: handle.version = 2; break;
    case BadHandle::UnknownEngine: handle.driver = 9; break;
    case BadHandle::NoConnection: handle.connection = nullptr; break;
    case BadHandle::BrokenConnection:
        // PQconnectdb returns an object even when it cannot connect, so the handle carries a
        // non-null pointer whose status is CONNECTION_BAD. The timeout keeps the attempt short.
        otherConnection.reset(PQconnectdb("host=127.0.0.1 port=1 connect_timeout=2"));
        QCOMPARE(PQstatus(otherConnection.get()), CONNECTION_BAD);
        handle.connection = otherConnection.get();
        break;
    case BadHandle::Latin1:
        // The handle itself stays valid and the connection works; only its client encoding makes
        // DBSync refuse it. PQsetClientEncoding returns 0 on success.
        QCOMPARE(PQsetClientEncoding(static_cast<PGconn *>(host.native()), "LATIN1"), 0);
        break;
    }
    const std::uintptr_t address = bad == BadHandle::Null ? 0 : reinterpret_cast<std::uintptr_t>(&handle);
    // Calls DBSync directly, since the dbSync() helper can only pass a good handle.
    QVERIFY_THROWS_EXCEPTION(db::Error, host::DBSync(address));
    const db::Database &database = DataModule_Library->Database1;
    // The earlier connection is let go as well, so the module does not go on working over it after
    // a refused handle, while the parameters and language stay.
    QVERIFY(!database.connected());
    QCOMPARE(database.params(), QStringList({"LANGUAGE=3"}));
    QCOMPARE(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 3);
}

void TstHostLibrary::libExitTwice()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(database(driver));
    // The company belongs to the database session, so reading 4 back after LibExit shows that the
    // session survived.
    host.setCompany(4);
    dbSync(host);
    QPointer<TDataModule_Library> dataModule = DataModule_Library;

    host::LibExit();
    QVERIFY(dataModule.isNull());
    QCOMPARE(DataModule_Library, nullptr);
    QCOMPARE(db::Database::find(QStringLiteral("Data_Base")), nullptr);
    // The host's connection was only dropped: it still works, in the same session.
    QCOMPARE(host.value(driver == kSqlite ? QStringLiteral("select talvo_pkg_talvo_get_empresa()")
                                          : QStringLiteral("select talvo.pkg_talvo_get_empresa()"))
                 .toInt(),
             4);

    // The second call finds no data module and must simply return. The application object outlives
    // LibExit; it goes with unload().
    host::LibExit();
    QCOMPARE(DataModule_Library, nullptr);
    QVERIFY(ui::Application::instance());
    // Released: nothing but unloading works.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, dbSync(host));
}

void TstHostLibrary::noErrorReachesTheHandlerAfterLibExit()
{
    int handled = 0;
    ui::Application::instance()->setErrorHandler([&](QObject *, const std::exception &) { ++handled; });
    // Records from before the first error, so the final count of 1 also proves that "antes" went
    // to the handler without a message box.
    ui::ScopedMessageRecorder boxes;
    ui::handleException(nullptr, std::make_exception_ptr(std::runtime_error("antes")));
    QCOMPARE(handled, 1);

    host::LibExit();
    // With the host's handler out of use, the error ends in a message box instead, and the
    // handler's count stays at 1.
    ui::handleException(nullptr, std::make_exception_ptr(std::runtime_error("depois")));
    QCOMPARE(handled, 1);
    QCOMPARE(boxes->count(), 1);
    QCOMPARE(boxes->last().message.text, QStringLiteral("depois"));
}

// The host's code that a modal window's loop runs (a timer that was already queued) calls
// the entry points again: each is refused with a message and changes nothing; the modal
// call goes on and returns when its window closes.
void TstHostLibrary::entryPointsInsideACallAreRefused()
{
    // SQLite only, whose database initTestCase() creates unconditionally, so no engine check is
    // needed.
    erptest::HostConnection host(database(kSqlite));
    dbSync(host);
    QStringList refused;
    QPointer<TDataModule_Library> dataModule = DataModule_Library;
    // Must be set up before the modal call, which does not return until its window closes; the
    // callback runs inside that call.
    testsupport::onNextModal([&](QWidget *modal) {
        // Turns each outcome into text, so one comparison checks the order, the wording and that
        // nothing was accepted: an accepted call would add "aceita". Catching here also keeps
        // exceptions from travelling through Qt's event loop.
        const auto attempt = [&](const std::function<void()> &call) {
            try {
                call();
                refused << QStringLiteral("aceita");
            } catch (const std::exception &e) {
                refused << QString::fromUtf8(e.what());
            }
        };
        attempt([&] { dbSync(host); });
        attempt([] { host::Ex_F_RAuditoriaEstoque(false); });
        attempt([] { host::LibExit(); });
        // Without this the modal call below would never return and the test would hang.
        modal->close();
    });
    host::Ex_F_RAuditoriaEstoque(true);
    const QString message = QStringLiteral("Chamada a %1 recusada: o módulo ainda está executando outra chamada ou uma "
                                           "consulta. Tente novamente quando ela terminar.");
    QCOMPARE(refused, QStringList({message.arg(QStringLiteral("DBSync")), message.arg(QStringLiteral("Ex_F_RAuditoriaEstoque")),
                                   message.arg(QStringLiteral("LibExit"))}));
    // The refused LibExit must have left the same data module alive, not a new one in its place.
    QVERIFY(!dataModule.isNull());
    QVERIFY(DataModule_Library->Database1.connected());
    // Once the call returned, the entry points work again.
    dbSync(host);
}

// The tests open real widgets, so they need the full application object that QTEST_MAIN creates.
QTEST_MAIN(TstHostLibrary)
#include "tst_host_library.moc"
