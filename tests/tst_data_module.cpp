// The shared data module: deployment settings, built-in parameters, the toolkit's
// localisation file, and what its own connections run after connecting, on SQLite and
// PostgreSQL.
#include "ErpFixture.h"

#include "data/Settings.h"
#include "data/U_Datamodule_Library.h"
#include "data/U_TALVO.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/FormatSettings.h"
#include "db/Query.h"
#include "platform/ui/Application.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageRecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using erptest::kPostgres;
using erptest::kSqlite;

namespace {

// initTestCase defines this password for the role in each test database, and tests that need the
// role enabled pass the same constant through the environment. The two sides have to agree.
const QString kRolePassword = QStringLiteral("K7B9I4Z6GK9K7C3S9X9X1P3Z0C0R2");

// Creates missing folders first, since the configuration folder starts out empty. The QFile closes
// at the end of the function, so the content is on disk when the caller loads it.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Runs on the connection registered as Data_Base, the alias of the module's Database1, so a data
// module must be alive. Opening the query also connects a module that is not yet connected, and a
// failure reaches the caller as db::Error. No row gives a null value, the same as a null field.
db::Value scalar(const QString &sql)
{
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(sql);
    q.open();
    return q.eof() ? db::Value() : q.field(0).value();
}

// A loopback port that accepts connections (the system completes them) and never answers.
class SilentPort {
public:
    // The port in the address stays 0, so the system picks a free one, and getsockname writes the
    // chosen number back into the same structure. A failing step ends the program, so a finished
    // object holds a listening socket.
    SilentPort() : m_socket(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            ::listen(m_socket, 8) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            qFatal("no loopback port to listen on");
        // The port is stored in network byte order and has to be converted before it goes into a
        // connection string.
        m_port = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(m_socket); }
    int port() const { return m_port; }

private:
    int m_socket;
    int m_port = 0;
};

} // namespace

// Most of the state lives in the environment and in the configuration folder, which a data module
// reads when it is built. A test therefore prepares those first, builds its own module, and leaves
// it to cleanup to restore them before the next row.
class TstDataModule : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void settings_data();
    void settings();
    void settingsThatCannotBeRead_data();
    void settingsThatCannotBeRead();
    void unreadableSettingsAreKeptAndTheModuleIsBuilt();
    void builtInParameters();
    void localisationFile_data();
    void localisationFile();
    void localisationFileInAQtHost();

    void afterConnectOnOwnConnection_data();
    void afterConnectOnOwnConnection();
    void ownConnectionToAServerThatNeverAnswers_data();
    void ownConnectionToAServerThatNeverAnswers();
    void refusedRolePasswordStopsAfterConnect_data();
    void refusedRolePasswordStopsAfterConnect();
    void attachingRunsNoAfterConnect_data() { addEngines(); }
    void attachingRunsNoAfterConnect();
    void setEmpresaInTheHostsSession_data() { addEngines(); }
    void setEmpresaInTheHostsSession();

private:
    static void addEngines();
    void ownConnection(TDataModule_Library &dm, const QString &driver, const QString &defaultCompanyLine);

    // Stands in for the user's configuration folder. Its path stays the same for the whole run,
    // though cleanup empties it.
    QTemporaryDir m_config;
    QChar m_decimalSeparator;
    // Keyed by driver name. The PostgreSQL entry is absent when that engine is unavailable, so
    // REQUIRE_ENGINE has to come before at(driver).
    std::map<QString, std::unique_ptr<erptest::ErpDatabase>> m_databases;
};

// This must be a macro: QSKIP returns from the function it stands in, and inside a helper it would
// leave only the helper.
#define REQUIRE_ENGINE(driver)                                                                                         \
    if ((driver) == kPostgres && !erptest::postgresAvailable())                                                        \
        QSKIP("AUDITORIA_PG_CONNINFO não definido");

void TstDataModule::initTestCase()
{
    erptest::isolateDeploymentSettings(m_config.path());
    // The DEFAULT COMPANY row with "2,5" counts on the decimal comma to be read as 2.5.
    db::FormatSettings::module().decimalSeparator = QLatin1Char(',');
    for (const QString &driver : {kSqlite, kPostgres}) {
        if (driver == kPostgres && !erptest::postgresAvailable())
            continue;
        auto database = std::make_unique<erptest::ErpDatabase>(driver);
        // The password is set in the database once; the tests vary only what the module is given.
        database->defineRolePassword(kRolePassword);
        m_databases[driver] = std::move(database);
    }
}

// Runs after each data row, so that variables set with qputenv and files written by one row don't
// reach the next.
void TstDataModule::cleanup()
{
    erptest::isolateDeploymentSettings(m_config.path());
    QDir(m_config.path()).removeRecursively();
    // removeRecursively() deletes the folder itself too, so it is created again under the same
    // path.
    QDir().mkpath(m_config.path());
}

void TstDataModule::addEngines()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("sqlite") << kSqlite;
    QTest::newRow("postgres") << kPostgres;
}

void TstDataModule::settings_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("environment");   // NAME=VALUE
    QTest::addColumn<QStringList>("expected");     // driver, server, user, password, role password

    // The file carries traps for the reader: a password in another section that must not be taken,
    // a server name that contains further equals signs, and a password with characters that could
    // pass for a comment or a list. The driver comes back in upper case.
    const QByteArray file = "; deployment\n"
                            "[outra]\npassword = errada\n"
                            "[database]\n"
                            "driver = postgres\n"
                            "server_name = host=db1 dbname=erp\n"
                            "user_name = talvo$admin\n"
                            "password = a;b#c=d,e\n"
                            "role_password = PAPEL123\n";
    const QStringList fromFile{"POSTGRES", "host=db1 dbname=erp", "talvo$admin", "a;b#c=d,e", "PAPEL123"};
    // Having no configuration at all is not an error: the driver falls back to SQLITE and the rest
    // stays empty.
    QTest::newRow("nothing configured") << "" << QByteArray() << QByteArray()
                                        << QStringList({"SQLITE", "", "", "", ""});
    QTest::newRow("file named by AUDITORIA_CONFIG") << "named" << file << QByteArray() << fromFile;
    QTest::newRow("file in the configuration folder") << "xdg" << file << QByteArray() << fromFile;
    // Only the password is set in the environment, so the other four values must still come from
    // the file.
    QTest::newRow("environment wins over the file")
        << "named" << file << QByteArray("AUDITORIA_DB_PASSWORD=do ambiente")
        << QStringList({"POSTGRES", "host=db1 dbname=erp", "talvo$admin", "do ambiente", "PAPEL123"});
    QTest::newRow("environment alone") << "" << QByteArray() << QByteArray("AUDITORIA_DB_SERVER_NAME=/srv/erp")
                                       << QStringList({"SQLITE", "/srv/erp", "", "", ""});
}

void TstDataModule::settings()
{
    QFETCH(QString, where);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, environment);
    QFETCH(QStringList, expected);
    if (where == QLatin1String("named")) {
        const QString path = m_config.filePath(QStringLiteral("implantacao.ini"));
        writeFile(path, file);
        qputenv("AUDITORIA_CONFIG", path.toUtf8());
    } else if (where == QLatin1String("xdg")) {
        // No variable names this file; it has to be found by its fixed place below the
        // configuration folder.
        writeFile(m_config.filePath(QStringLiteral("auditoria/auditoria.ini")), file);
    }
    if (!environment.isEmpty()) {
        // Splits at the first equals sign, so AUDITORIA_DB_PASSWORD=do ambiente gives the name
        // before it and "do ambiente" as the value. A value may itself contain the sign.
        const qsizetype eq = environment.indexOf('=');
        qputenv(environment.left(eq).constData(), environment.mid(eq + 1));
    }
    const data::DeploymentSettings s = data::DeploymentSettings::load();
    QCOMPARE(QStringList({s.driver, s.serverName, s.userName, s.password, s.rolePassword}), expected);
}

void TstDataModule::settingsThatCannotBeRead_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    // A file that was named but is missing is an error, in contrast to the case where none was
    // named, which yields the defaults.
    QTest::newRow("named file missing") << "AUDITORIA_CONFIG" << m_config.filePath(QStringLiteral("nao-existe.ini"));
    QTest::newRow("unknown driver") << "AUDITORIA_DB_DRIVER" << "ORACLE";
}

void TstDataModule::settingsThatCannotBeRead()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    qputenv(variable.toLatin1().constData(), value.toUtf8());
    QVERIFY_THROWS_EXCEPTION(data::SettingsError, data::DeploymentSettings::load());
}

void TstDataModule::unreadableSettingsAreKeptAndTheModuleIsBuilt()
{
    qputenv("AUDITORIA_CONFIG", m_config.filePath(QStringLiteral("nao-existe.ini")).toUtf8());
    ui::ScopedMessageRecorder boxes;
    // The constructor doesn't throw on bad settings. It keeps the message, and
    // raiseSettingsError() throws it later with the same text.
    TDataModule_Library dm(m_config.filePath(QStringLiteral("traducaodevexpress.ini")));
    QCOMPARE(boxes->count(), 0);   // nothing modal: the data module is built inside the load hook
    QVERIFY(dm.settingsError().contains(QStringLiteral("nao-existe.ini")));
    try {
        dm.raiseSettingsError();
        QFAIL("the kept settings error was not raised");
    } catch (const data::SettingsError &e) {
        QCOMPARE(QString::fromUtf8(e.what()), dm.settingsError());
    }
    // With unreadable settings the module still has usable defaults: SQLITE, an empty server name
    // and no open connection.
    QCOMPARE(dm.Database1.driver(), QStringLiteral("SQLITE"));
    QCOMPARE(dm.Database1.paramValue(QStringLiteral("SERVER NAME")), QString());
    QVERIFY(!dm.Database1.connected());
}

void TstDataModule::builtInParameters()
{
    // The variables must be set before the module is built, because its constructor reads the
    // settings.
    qputenv("AUDITORIA_DB_DRIVER", "postgres");
    qputenv("AUDITORIA_DB_SERVER_NAME", "host=servidor dbname=erp");
    qputenv("AUDITORIA_DB_USER_NAME", "talvo$admin");
    qputenv("AUDITORIA_DB_PASSWORD", "s3nh4ab");
    ui::ScopedMessageRecorder boxes;
    TDataModule_Library dm(m_config.filePath(QStringLiteral("traducaodevexpress.ini")));
    QCOMPARE(boxes->count(), 0);
    QCOMPARE(dm.Database1.alias(), QStringLiteral("Data_Base"));
    QCOMPARE(dm.Database1.driver(), QStringLiteral("POSTGRES"));
    // Building the module only fills in the parameters; no attempt is made to reach the server
    // named above.
    QVERIFY(!dm.Database1.connected());

    QStringList names;
    // Takes the text before the first equals sign: "SERVER NAME=host=servidor dbname=erp" gives
    // SERVER NAME. The comparison below checks the order of the names as well as their presence.
    for (const QString &line : dm.Database1.params())
        names << line.left(line.indexOf(QLatin1Char('=')));
    QCOMPARE(names, QStringList({"SERVER NAME", "NET PROTOCOL", "OPEN MODE", "SCHEMA CACHE SIZE", "LANGDRIVER",
                                 "SQLQRYMODE", "SQLPASSTHRU MODE", "SCHEMA CACHE TIME", "MAX ROWS", "BATCH COUNT",
                                 "ENABLE SCHEMA CACHE", "SCHEMA CACHE DIR", "ENABLE BCD", "ENABLE INTEGERS",
                                 "LIST SYNONYMS", "ROWSET SIZE", "BLOBS TO CACHE", "BLOB SIZE", "USER NAME",
                                 "PASSWORD", "DEFAULT COMPANY"}));
    QCOMPARE(dm.Database1.paramValue(QStringLiteral("SERVER NAME")), QStringLiteral("host=servidor dbname=erp"));
    QCOMPARE(dm.Database1.paramValue(QStringLiteral("USER NAME")), QStringLiteral("talvo$admin"));
    QCOMPARE(dm.Database1.paramValue(QStringLiteral("PASSWORD")), QStringLiteral("s3nh4ab"));
    QCOMPARE(dm.Database1.paramValue(QStringLiteral("SQLPASSTHRU MODE")), QStringLiteral("SHARED AUTOCOMMIT"));
    QCOMPARE(dm.Database1.paramValue(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("1"));
    QCOMPARE(dm.siLangDispatcher_Main.activeLanguage(), 1);
    // The dispatcher has to be found by name, and as this very object, not a copy.
    QCOMPARE(i18n::Dispatcher::find(QStringLiteral("siLangDispatcher_Main")), &dm.siLangDispatcher_Main);
}

void TstDataModule::localisationFile_data()
{
    QTest::addColumn<QByteArray>("content");   // empty: no file
    QTest::addColumn<bool>("directory");       // a folder of that name: cannot be read
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("languageIndex");
    QTest::addColumn<int>("errors");
    // An index of -1 means that no language is selected. A missing file is normal and raises no
    // message, while the unreadable one in the last row raises one.
    QTest::newRow("no file") << QByteArray() << false << false << -1 << 0;
    // Languages are counted from 0 in file order, so the second is 1. With a single language there
    // is no second one, and index 0 is taken.
    QTest::newRow("two languages: the second")
        << QByteArray("[English]\nQLineEdit|&Undo=&Undo\n[Português]\nQLineEdit|&Undo=&Desfazer\n") << false
        << true << 1 << 0;
    QTest::newRow("one language: that one") << QByteArray("[Português]\nQLineEdit|&Undo=&Desfazer\n") << false
                                            << true << 0 << 0;
    QTest::newRow("cannot be read") << QByteArray() << true << false << -1 << 1;
}

void TstDataModule::localisationFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, directory);
    QFETCH(bool, active);
    QFETCH(int, languageIndex);
    QFETCH(int, errors);
    const QString path = m_config.filePath(QStringLiteral("traducaodevexpress.ini"));
    // A folder under the file's name makes opening it fail whatever the user's permissions are.
    // When the row has neither a folder nor content, nothing is created.
    if (directory)
        QVERIFY(QDir().mkpath(path));
    else if (!content.isEmpty())
        writeFile(path, content);

    // Set up before the module, since the file is loaded, and a message possibly shown, inside the
    // constructor.
    ui::ScopedMessageRecorder boxes;
    TDataModule_Library dm(path);
    QCOMPARE(boxes->count(), errors);
    QCOMPARE(dm.cxLocalizer.isActive(), active);
    QCOMPARE(dm.cxLocalizer.languageIndex(), languageIndex);
    if (active && languageIndex == 1)
        QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Desfazer"));
}

// In a host that has its own QApplication (this test program) the file's texts reach the
// module's windows only: the host's window keeps Qt's texts and its own translator's.
void TstDataModule::localisationFileInAQtHost()
{
    const QString path = m_config.filePath(QStringLiteral("traducaodevexpress.ini"));
    // English is listed without texts only to make Português the second language, the one that
    // gets selected.
    writeFile(path, "[English]\n[Português]\nQLineEdit|&Undo=&Desfazer\n");
    ui::Application application;   // shares this program's QApplication
    QVERIFY(!application.createdQApplication());
    QWidget hostWindow;
    hostWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&hostWindow));
    TDataModule_Library dm(path);
    QVERIFY(dm.cxLocalizer.isActive());

    QApplication::setActiveWindow(&hostWindow);
    // Window activation arrives through events, so the check waits for it instead of testing once.
    QTRY_COMPARE(QApplication::activeWindow(), &hostWindow);
    // Qt returns the source text when no translator supplies another, so this shows that the
    // module's text is withheld while the host's window is active.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));

    auto *moduleWindow = application.createForm<ui::Form>();
    moduleWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(moduleWindow));
    QApplication::setActiveWindow(moduleWindow);
    QTRY_COMPARE(QApplication::activeWindow(), moduleWindow);
    // The same lookup now gives another answer, and all that has changed is the active window.
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Desfazer"));
    QFile::remove(path);
}

// Points the module's connection at the test database but doesn't open it; the first query does
// that. The parameter list is replaced as a whole, so the built-in DEFAULT COMPANY is gone unless
// a line is passed.
void TstDataModule::ownConnection(TDataModule_Library &dm, const QString &driver, const QString &defaultCompanyLine)
{
    // A null line means that the parameter is left out, while "DEFAULT COMPANY=" is a line that is
    // present with an empty value. Testing for isNull() keeps the two cases apart.
    QStringList params{QStringLiteral("SERVER NAME=") + m_databases.at(driver)->serverName()};
    if (!defaultCompanyLine.isNull())
        params << defaultCompanyLine;
    dm.Database1.setDriver(driver);
    dm.Database1.setParams(params);
}

void TstDataModule::afterConnectOnOwnConnection_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("line");   // the DEFAULT COMPANY line; null for none
    QTest::addColumn<double>("company");
    // A missing, empty or non-numeric company falls back to 1. Fractions are kept, which is why
    // the expected value is a double.
    const struct {
        const char *name;
        const char *line;
        double company;
    } cases[] = {
        {"DEFAULT COMPANY 12", "DEFAULT COMPANY=12", 12},
        {"missing", nullptr, 1},
        {"empty", "DEFAULT COMPANY=", 1},
        {"not a number", "DEFAULT COMPANY=doze", 1},
        {"decimal comma", "DEFAULT COMPANY=2,5", 2.5},
    };
    // Each of the five cases runs on both engines, which makes ten rows.
    for (const QString &driver : {kSqlite, kPostgres})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", qPrintable(driver.toLower()), c.name)
                << driver << (c.line ? QString::fromUtf8(c.line) : QString()) << c.company;
}

void TstDataModule::afterConnectOnOwnConnection()
{
    QFETCH(QString, driver);
    QFETCH(QString, line);
    QFETCH(double, company);
    REQUIRE_ENGINE(driver);
    // The role password comes from the settings, so it must be in place before the module is
    // built. The connection parameters can still be changed afterwards.
    qputenv("AUDITORIA_DB_ROLE_PASSWORD", kRolePassword.toUtf8());
    TDataModule_Library dm(m_config.filePath(QStringLiteral("traducaodevexpress.ini")));
    ownConnection(dm, driver, line);

    const bool sqlite = driver == kSqlite;
    // This first query opens the connection, and the statements run after connecting have to be
    // finished before it reads the company.
    QCOMPARE(scalar(sqlite ? QStringLiteral("select talvo_pkg_talvo_get_empresa()")
                           : QStringLiteral("select talvo.pkg_talvo_get_empresa()"))
                 .toDouble(),
             company);
    QVERIFY(dm.Database1.connected());
    QVERIFY(!dm.Database1.isAttached());
    // PostgreSQL switches the session's user to the role, while on SQLite the role is a row in a
    // temporary table. The result is put in upper case because PostgreSQL reports the name in
    // lower case.
    QCOMPARE(scalar(sqlite ? QStringLiteral("select papel from temp.sessao_papel")
                           : QStringLiteral("select current_user::text"))
                 .toText()
                 .toUpper(),
             QStringLiteral("TALVO_USER"));
    // The second argument of current_setting makes PostgreSQL return null for an unknown setting
    // instead of failing, so a missing setting shows up as a failed comparison.
    QCOMPARE(scalar(sqlite ? QStringLiteral("select valor from temp.sessao_nls where parametro = 'NLS_DATE_FORMAT'")
                           : QStringLiteral("select current_setting('talvo.nls_date_format', true)"))
                 .toText(),
             QStringLiteral("DD/MM/YYYY"));
}

void TstDataModule::ownConnectionToAServerThatNeverAnswers_data()
{
    QTest::addColumn<QString>("setting");   // added to the connection string
    QTest::addColumn<int>("seconds");       // the bound expected
    QTest::newRow("the module's bound") << QString() << 10;
    // The setting begins with a blank because it is appended directly to the database name in the
    // connection string.
    QTest::newRow("the connection string's own") << QStringLiteral(" connect_timeout=3") << 3;
}

// The module's own connection to a server that accepts and never answers gives up after
// its bound (10 s), or the one its connection string sets, with libpq's reason.
void TstDataModule::ownConnectionToAServerThatNeverAnswers()
{
    QFETCH(QString, setting);
    QFETCH(int, seconds);
    // Declared before the module, so the port stays open until the module is gone. No PostgreSQL
    // server is needed, hence no REQUIRE_ENGINE.
    const SilentPort silent;
    TDataModule_Library dm(m_config.filePath(QStringLiteral("traducaodevexpress.ini")));
    dm.Database1.setDriver(kPostgres);
    dm.Database1.setParams({QStringLiteral("SERVER NAME=host=127.0.0.1 port=%1 dbname=erp%2").arg(silent.port()).arg(setting),
                            QStringLiteral("USER NAME=talvo")});
    QElapsedTimer clock;
    clock.start();
    try {
        // Nothing has connected so far; this query starts the attempt and waits until it is given
        // up.
        scalar(QStringLiteral("select 1"));
        QFAIL("the connection did not fail");
    } catch (const db::Error &e) {
        QVERIFY2(e.message().contains(QStringLiteral("timeout expired")), qPrintable(e.message()));
    }
    // The window runs from one second below the bound to five above: 9 to 15 seconds for the
    // module's 10, and 2 to 8 for a bound of 3. The two don't overlap, so a run that ignored the
    // connection string's own bound would fail.
    QVERIFY2(clock.elapsed() >= (seconds - 1) * 1000 && clock.elapsed() < (seconds + 5) * 1000,
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!dm.Database1.connected());
}

void TstDataModule::refusedRolePasswordStopsAfterConnect_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<bool>("configured");
    for (const QString &driver : {kSqlite, kPostgres}) {
        QTest::addRow("%s: wrong role password", qPrintable(driver.toLower())) << driver << true;
        // Without a configured password the variable is not set at all, and the refusal must read
        // the same as for a wrong one.
        QTest::addRow("%s: no role password", qPrintable(driver.toLower())) << driver << false;
    }
}

void TstDataModule::refusedRolePasswordStopsAfterConnect()
{
    QFETCH(QString, driver);
    QFETCH(bool, configured);
    REQUIRE_ENGINE(driver);
    const QString wrong = QStringLiteral("ERRADA9876543210ERRADA98765432");
    if (configured)
        qputenv("AUDITORIA_DB_ROLE_PASSWORD", wrong.toUtf8());
    TDataModule_Library dm(m_config.filePath(QStringLiteral("traducaodevexpress.ini")));
    ownConnection(dm, driver, QStringLiteral("DEFAULT COMPANY=12"));

    QString message;
    try {
        // The first use opens the connection, so the refused role surfaces here as an error of
        // this call.
        EmpresaAtual();
        QFAIL("the connection's role was enabled with a wrong password");
    } catch (const db::Error &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QStringLiteral("Senha ausente ou inválida para o papel TALVO_USER")), qPrintable(message));
    // The message may name the role but must not repeat the password that was tried.
    QVERIFY(!message.contains(wrong));
    // The connection stays open; the statements after the role's did not run.
    QVERIFY(dm.Database1.connected());
    // The connection is already open, so this call doesn't run the connect statements again. It
    // reads 0 and not the configured 12, which shows that the company was never set.
    QCOMPARE(EmpresaAtual(), db::Value(0));
    if (driver == kPostgres)
        QVERIFY(scalar(QStringLiteral("select current_user::text")).toText() != QStringLiteral("talvo_user"));
    else
        QVERIFY(scalar(QStringLiteral("select papel from temp.sessao_papel")).isNull());
}

void TstDataModule::attachingRunsNoAfterConnect()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    // The correct password is supplied on purpose: if attaching did run the statements, they would
    // succeed and the role and settings checked below would appear.
    qputenv("AUDITORIA_DB_ROLE_PASSWORD", kRolePassword.toUtf8());
    // The host's connection is created before the module and so outlives it; the module only
    // borrows the native handle.
    erptest::HostConnection host(*m_databases.at(driver));
    host.setCompany(5);
    TDataModule_Library dm(m_config.filePath(QStringLiteral("traducaodevexpress.ini")));
    dm.Database1.setDriver(driver);
    dm.Database1.attach(host.native());

    // The host's session as the host left it: its company (not DEFAULT COMPANY), no role
    // enabled by the module, no session settings.
    QCOMPARE(EmpresaAtual(), db::Value(5));
    if (driver == kPostgres) {
        QVERIFY(scalar(QStringLiteral("select current_user::text")).toText() != QStringLiteral("talvo_user"));
        // An unset value reads as null and therefore as empty text.
        QVERIFY(scalar(QStringLiteral("select current_setting('talvo.nls_date_format', true)")).toText().isEmpty());
    } else {
        QVERIFY(scalar(QStringLiteral("select papel from temp.sessao_papel")).isNull());
        QVERIFY(scalar(QStringLiteral("select valor from temp.sessao_nls")).isNull());
    }
}

void TstDataModule::setEmpresaInTheHostsSession()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(*m_databases.at(driver));
    TDataModule_Library dm(m_config.filePath(QStringLiteral("traducaodevexpress.ini")));
    dm.Database1.setDriver(driver);
    dm.Database1.attach(host.native());
    // The module sets the company on the borrowed connection, so the value lands in the host's
    // session.
    dm.SetEmpresa(12);
    // Reads the company through the host's own object first and then through the module, so both
    // are shown to share one session.
    QCOMPARE(host.value(driver == kSqlite ? QStringLiteral("select talvo_pkg_talvo_get_empresa()")
                                          : QStringLiteral("select talvo.pkg_talvo_get_empresa()"))
                 .toDouble(),
             12.0);
    QCOMPARE(EmpresaAtual(), db::Value(12));
}

// The test class is declared in a source file and not in a header, so the code that moc generates
// for its slots has to be included here, after the class.
QTEST_MAIN(TstDataModule)
#include "tst_data_module.moc"
