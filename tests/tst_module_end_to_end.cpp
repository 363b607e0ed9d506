// The module the way a host uses it: the built libauditoria.so loaded with dlopen into this
// Qt program (whose application object the module shares), DBSync with the host's own
// connection to the demo database (or no DBSync: the module's own connection from the
// deployment settings), Ex_F_RAuditoriaEstoque non-modal, filters typed into the window
// with key events, "&Visualiza", and the preview's page count compared with what
// `auditoria report --pdf` writes for the same filters. LibExit leaves no window behind.
#include "support/NextModal.h"
#include "support/TestDatabases.h"

#include "erpdb/SqliteErp.h"
#include <auditoria/host_interface.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QElapsedTimer>
#include <QtTest>
#include <dlfcn.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

using testsupport::onNextModal;

namespace {

// Given to the auditoria child processes by runAuditoria and, through qputenv, to the module in
// this process, so both sides work with the same value.
const QString kRolePassword = QStringLiteral("senha-do-papel-de-teste");

// The period and filters of the run: company 1, warehouse 11, one product.
const QDate kFrom(2026, 3, 1);
const QDate kTo(2026, 3, 31);

// Finds a window by object name among this application's top-level widgets. Hidden ones of that
// name are passed over, so the result can take key events; nullptr when there is none.
QWidget *topLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

struct Process {
    int exitCode = -1;
    QString out, err;
};

// Runs the command-line program to its end and returns what it wrote. The child gets a copy of
// this process's environment as it is at the call, so variables set or unset here earlier reach it
// too.
Process runAuditoria(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("AUDITORIA_DB_ROLE_PASSWORD"), kRolePassword);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(AUDITORIA_EXE), args);
    p.waitForFinished(600000);
    // A crash becomes exit code -1, so a caller's comparison with 0 catches it. The streams are
    // decoded as UTF-8, which pdfPages needs to recognise the accented "página" in err.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// initTestCase fills the databases once for all rows. Each row first asks the command line for a
// product and for the expected page count, and then loads the module and drives its window.
class TestModuleEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void hostRunsTheReport_data();
    void hostRunsTheReport();

private:
    QStringList databaseArgs(const QString &engine) const;
    // One product with one of its stock accounts, kept as text because the values become
    // command-line arguments and key events. Empty strings mean that nothing was found.
    struct Choice {
        QString product, description, account;   // the account's number
    };
    // The product of warehouse 11 with the most movements in the period.
    Choice productOfTheRun(const QString &engine);
    int pdfPages(const QString &engine, const Choice &choice);

    testsupport::SqliteTempDir m_sqlite;
    // Stays null when no administrative PostgreSQL connection is configured. databaseArgs
    // dereferences it for that engine, so a postgres row has to test it and skip before asking for
    // arguments.
    std::unique_ptr<testsupport::PgTestDatabase> m_pg;
    QTemporaryDir m_config;
    QTemporaryDir m_out;
};

// The environment is cleaned before the first runAuditoria because the child copies it. When a
// check fails in here, Qt Test runs none of the rows.
void TestModuleEndToEnd::initTestCase()
{
    // Nothing of the developer's own deployment settings.
    for (const char *v : {"AUDITORIA_CONFIG", "AUDITORIA_DB_DRIVER", "AUDITORIA_DB_SERVER_NAME", "AUDITORIA_DB_USER_NAME",
                          "AUDITORIA_DB_PASSWORD", "AUDITORIA_DB_ROLE_PASSWORD"})
        qunsetenv(v);
    // These variables name the per-user and the system-wide configuration folders. Both point to
    // an empty temporary folder, so a settings file of this machine is not found there.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    qputenv("XDG_CONFIG_DIRS", m_config.path().toUtf8());

    const QString folder = m_sqlite.filePath(QStringLiteral("demo"));
    // Both engines are filled with the same scale and the same reference date. The date is fixed,
    // not today's, and lies after the period of the run.
    Process p = runAuditoria({QStringLiteral("demo-db"), QStringLiteral("--sqlite"), folder, QStringLiteral("--scale"),
                              QStringLiteral("0.05"), QStringLiteral("--reference-date"), QStringLiteral("2026-06-01")});
    QVERIFY2(p.exitCode == 0, qPrintable(p.err));
    if (testsupport::pgAdminConninfo().isEmpty())
        return;
    // The database has to exist before demo-db runs, since its conninfo is one of the arguments.
    m_pg = std::make_unique<testsupport::PgTestDatabase>();
    p = runAuditoria({QStringLiteral("demo-db"), QStringLiteral("--postgres"), m_pg->conninfo(), QStringLiteral("--scale"),
                      QStringLiteral("0.05"), QStringLiteral("--reference-date"), QStringLiteral("2026-06-01")});
    QVERIFY2(p.exitCode == 0, qPrintable(p.err));
}

void TestModuleEndToEnd::cleanupTestCase()
{
    // By now the scope guards of the last row have closed the host's connection. Without
    // PostgreSQL the pointer is null and the reset does nothing.
    m_pg.reset();
}

QStringList TestModuleEndToEnd::databaseArgs(const QString &engine) const
{
    if (engine == QLatin1String("sqlite"))
        return {QStringLiteral("--sqlite"), m_sqlite.filePath(QStringLiteral("demo"))};
    return {QStringLiteral("--postgres"), m_pg->conninfo()};
}

// Runs the report for the whole warehouse as CSV on standard output and counts the lines per
// product. Any failure ends in an empty Choice, which the caller rejects.
TestModuleEndToEnd::Choice TestModuleEndToEnd::productOfTheRun(const QString &engine)
{
    const Process p = runAuditoria(QStringList{QStringLiteral("report")} + databaseArgs(engine) +
                                   QStringList{"--company", "1", "--from", kFrom.toString(Qt::ISODate), "--to",
                                               kTo.toString(Qt::ISODate), "--warehouse", "11", "--kind", "analytic",
                                               "--csv", "-"});
    if (p.exitCode != 0) {
        qWarning("auditoria report: %s", qPrintable(p.err));
        return {};
    }
    // Columns: codigo_produto first, descricao_produto third, conta (the stock account's
    // number) after the header's "conta".
    const QStringList lines = p.out.split(QLatin1Char('\n'));
    // indexOf gives -1 when the header has no such column; the loop then skips every line and the
    // result is empty.
    const int conta = lines.first().split(QLatin1Char(',')).indexOf(QStringLiteral("conta"));
    QMap<QString, int> rows;
    QMap<QString, Choice> choices;
    for (const QString &line : lines.mid(1)) {
        const QStringList cells = line.split(QLatin1Char(','));
        // Drops lines too short to reach the account column, such as the empty piece that split
        // leaves after the final line break.
        if (cells.size() <= conta || conta < 0)
            continue;
        ++rows[cells[0]];
        // Overwritten by each further line of the product, so the account kept is the one on its
        // last line.
        choices[cells[0]] = {cells[0], cells[2], cells[conta]};
    }
    QString best;
    // The map is sorted by code and the comparison is strict, so a tie goes to the code that sorts
    // first: with "10" at 4 lines and "20" and "30" at 7 each, "20" wins.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        if (best.isEmpty() || it.value() > rows[best])
            best = it.key();
    return choices.value(best);
}

// Writes the PDF with the filters that the window will get and reads the page count from the
// message on standard error. "12 páginas gravadas em" gives 12; without such a message the result
// is -1, which fails the caller's check.
int TestModuleEndToEnd::pdfPages(const QString &engine, const Choice &choice)
{
    const QString pdf = m_out.filePath(engine + QStringLiteral(".pdf"));
    const Process p = runAuditoria(QStringList{QStringLiteral("report")} + databaseArgs(engine) +
                                   QStringList{"--company", "1", "--from", kFrom.toString(Qt::ISODate), "--to",
                                               kTo.toString(Qt::ISODate), "--warehouse", "11", "--product",
                                               choice.product, "--account", choice.account, "--kind", "analytic",
                                               "--pdf", pdf});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+) p[áa]ginas? gravadas? em")).match(p.err);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

void TestModuleEndToEnd::hostRunsTheReport_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("dbSync");
    QTest::newRow("sqlite, DBSync") << QStringLiteral("sqlite") << true;
    QTest::newRow("sqlite, own connection") << QStringLiteral("sqlite") << false;
    QTest::newRow("postgres, DBSync") << QStringLiteral("postgres") << true;
    QTest::newRow("postgres, own connection") << QStringLiteral("postgres") << false;
}

void TestModuleEndToEnd::hostRunsTheReport()
{
    QFETCH(QString, engine);
    QFETCH(bool, dbSync);
    const bool sqlite = engine == QLatin1String("sqlite");
    if (!sqlite && !m_pg)
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    // Both command-line runs come before the driver, server and user settings enter the
    // environment, so they reach the database through their arguments.
    const Choice choice = productOfTheRun(engine);
    const QString &product = choice.product;
    const QString &description = choice.description;
    QVERIFY2(!product.isEmpty() && !choice.account.isEmpty(), "no product with movements in the period");
    const int expectedPages = pdfPages(engine, choice);
    QVERIFY(expectedPages > 0);

    // The module's own connection reads the deployment settings.
    qputenv("AUDITORIA_DB_DRIVER", sqlite ? "SQLITE" : "POSTGRES");
    qputenv("AUDITORIA_DB_SERVER_NAME", sqlite ? m_sqlite.filePath(QStringLiteral("demo")).toUtf8() : m_pg->conninfo().toUtf8());
    qputenv("AUDITORIA_DB_USER_NAME", sqlite ? QByteArray(erpdb::sqlite::kDefaultUser) : QByteArray());
    qputenv("AUDITORIA_DB_ROLE_PASSWORD", kRolePassword.toUtf8());
    // Runs on every way out, including the early return of a failed check, so the next row does
    // not inherit these settings.
    const auto unsetSettings = qScopeGuard([] {
        for (const char *v : {"AUDITORIA_DB_DRIVER", "AUDITORIA_DB_SERVER_NAME", "AUDITORIA_DB_USER_NAME",
                              "AUDITORIA_DB_ROLE_PASSWORD"})
            qunsetenv(v);
    });

    // The host's own connection, its session on company 1.
    sqlite3 *lite = nullptr;
    PGconn *pg = nullptr;
    // Driver and connection are filled in below for the engine of the row. The handle is declared
    // before the scope guards, so it outlives the LibExit call made by the last of them.
    AuditoriaHostHandle handle{AUDITORIA_HOST_HANDLE_MAGIC, AUDITORIA_HOST_HANDLE_VERSION, 0, nullptr};
    if (sqlite) {
        std::string err;
        lite = erpdb::sqlite::open(m_sqlite.filePath(QStringLiteral("demo")).toStdString(), false,
                                   erpdb::sqlite::kDefaultUser, &err);
        QVERIFY2(lite, err.c_str());
        // The session's company has to be set on this very connection, as it is the one handed to
        // the module.
        QCOMPARE(sqlite3_exec(lite, "select talvo_pkg_talvo_set_empresa(1)", nullptr, nullptr, nullptr), SQLITE_OK);
        handle.driver = AUDITORIA_DRIVER_SQLITE;
        handle.connection = lite;
    } else {
        pg = PQconnectdb(m_pg->conninfo().toUtf8().constData());
        QVERIFY2(PQstatus(pg) == CONNECTION_OK, PQerrorMessage(pg));
        PQsetClientEncoding(pg, "UTF8");
        PQclear(PQexec(pg, "call talvo.pkg_talvo_set_empresa(1)"));
        handle.driver = AUDITORIA_DRIVER_POSTGRES;
        handle.connection = pg;
    }
    // Scope guards run in reverse order of declaration: the module is released first, then this
    // connection is closed, then the settings are unset. Moving this guard below the one for the
    // library would close the connection while the module may still use it.
    const auto closeHost = qScopeGuard([&] {
        if (lite)
            sqlite3_close(lite);
        if (pg)
            PQfinish(pg);
    });

    // RTLD_NOW resolves the symbols at loading, so a missing one shows here with its dlerror text
    // and not in the middle of the run. RTLD_LOCAL keeps the module's symbols out of the lookup
    // for libraries loaded later.
    void *library = dlopen(AUDITORIA_MODULE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(library, dlerror());
    auto dbSyncFn = reinterpret_cast<AuditoriaDBSyncFn>(dlsym(library, AUDITORIA_DBSYNC));
    auto exFn = reinterpret_cast<AuditoriaExFRAuditoriaEstoqueFn>(dlsym(library, AUDITORIA_EX_F_RAUDITORIAESTOQUE));
    auto libExitFn = reinterpret_cast<AuditoriaLibExitFn>(dlsym(library, AUDITORIA_LIBEXIT));
    QVERIFY(dbSyncFn && exFn && libExitFn);
    // Tells the guard whether LibExit has already run, so that a row calls it once whether it
    // passes or stops early.
    bool exited = false;
    const auto release = qScopeGuard([&] {
        if (!exited)
            libExitFn();
        dlclose(library);
    });

    if (dbSync)
        dbSyncFn(0, reinterpret_cast<uintptr_t>(&handle), 0);
    exFn(0, 0x100);   // only the lowest byte counts: not modal
    // The call has returned with the window still open, which is what lets the test go on and type
    // into it.
    QWidget *window = topLevel(QStringLiteral("F_RAuditoriaEstoque"));
    QVERIFY2(window, "the window did not open");
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();

    // Company 1, chosen in the combo with the keyboard (it is the first of the list).
    auto *combo = window->findChild<QComboBox *>(QStringLiteral("dbLookEmpresa"));
    QVERIFY(combo);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    QCOMPARE(combo->currentData().toInt(), 1);
    QCOMPARE(combo->currentText().left(5), QStringLiteral(" 01 -"));
    // The period typed over the dates the window proposes, digits only.
    for (const auto &[name, date] : {std::pair{"cxDataInicial", kFrom}, std::pair{"cxDataFinal", kTo}}) {
        auto *field = window->findChild<QLineEdit *>(QString::fromLatin1(name));
        QVERIFY(field);
        field->setFocus();
        // Selects the proposed date so that the digits replace it. "01032026" must then read
        // "01/03/2026": the field puts in the slashes itself.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, date.toString(QStringLiteral("ddMMyyyy")));
        QCOMPARE(field->text(), date.toString(QStringLiteral("dd/MM/yyyy")));
    }

    // Warehouse 11 typed, checked on Tab.
    auto *warehouse = window->findChild<QLineEdit *>(QStringLiteral("NumAlmoxarifado"));
    warehouse->setFocus();
    warehouse->selectAll();
    QTest::keyClicks(warehouse, QStringLiteral("11"));
    QTest::keyClick(warehouse, Qt::Key_Tab);
    QVERIFY(window->findChild<QLabel *>(QStringLiteral("LblAlmoxarifado"))->text() != QStringLiteral("< Todos >"));

    // The product through F3: its description typed into the search, Enter searches, Enter
    // accepts the row.
    auto *productField = window->findChild<QLineEdit *>(QStringLiteral("NumProduto"));
    // The Tab that left the warehouse must have moved the focus here, since the test does not set
    // it.
    QVERIFY(QApplication::focusWidget() == productField);
    QString searched;
    // Registered before F3 is sent, because the key click returns only after the search has
    // closed. The name is compared outside, as a failed QCOMPARE in the lambda would leave just
    // the lambda.
    onNextModal([&](QWidget *search) {
        searched = search->objectName();
        QApplication::setActiveWindow(search);
        auto *word = search->findChild<QLineEdit *>(QStringLiteral("Word_Search"));
        word->setFocus();
        QTest::keyClicks(word, description);
        QTest::keyClick(word, Qt::Key_Return);   // searches and moves to the grid
        // The first Return may have moved the focus to the grid, so the second goes to whichever
        // widget has it now, or to the search window if none has.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : search, Qt::Key_Return);   // accepts
    });
    QTest::keyClick(productField, Qt::Key_F3);
    QCOMPARE(searched, QStringLiteral("F_PesquisaGlobal5"));
    QCOMPARE(productField->text(), product);
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("LblProduto"))->text(), description);

    // The product's stock account, by its number.
    auto *account = window->findChild<QLineEdit *>(QStringLiteral("NumConta"));
    // The search had been made the active window, so this one is activated again before the focus
    // is set.
    QApplication::setActiveWindow(window);
    account->setFocus();
    account->selectAll();
    QTest::keyClicks(account, choice.account);
    QTest::keyClick(account, Qt::Key_Tab);
    QVERIFY(window->findChild<QLabel *>(QStringLiteral("lblConta"))->text().startsWith(QStringLiteral("ESTOQUE")));

    // Matches the "--kind analytic" given to the command line; the page counts are comparable only
    // for the same kind of report.
    window->findChild<QAbstractButton *>(QStringLiteral("rbAnalitico"))->click();

    // "&Visualiza": the preview shows the same number of pages as the PDF.
    QString status;
    onNextModal([&](QWidget *preview) {
        // Page 1 shows while the rest are still being laid out ("… (contando...)"), and the
        // laying out goes on once this returns: a timer reads the count when it is done.
        auto *label = preview->findChild<QLabel *>(QStringLiteral("L_Status"));
        auto *poll = new QTimer(preview);
        QElapsedTimer waited;
        waited.start();
        // preview, label and poll are locals of the callback that has returned by the time the
        // timer fires, so they are captured by value. status and engine belong to the test
        // function, which is still waiting in the click on B_Visualiza.
        QObject::connect(poll, &QTimer::timeout, preview, [&, preview, label, poll, waited] {
            const QString text = label->text();
            const bool counted = text.startsWith(QStringLiteral("Página 1 de")) && !text.contains(QStringLiteral("contando"));
            // After 60 seconds the poll gives up, records whatever the label says and closes the
            // preview, so a stuck count ends as a failed comparison and not as a hang.
            if (!counted && waited.elapsed() < 60000)
                return;
            poll->stop();
            status = text;
            if (!qEnvironmentVariableIsEmpty("AUDITORIA_GRAB_DIR"))
                preview->grab().save(QDir(qEnvironmentVariable("AUDITORIA_GRAB_DIR")).filePath(QStringLiteral("preview-%1.png").arg(engine)));
            preview->findChild<QAbstractButton *>(QStringLiteral("B_Sair"))->click();
        });
        poll->start(10);
    });
    if (!qEnvironmentVariableIsEmpty("AUDITORIA_GRAB_DIR"))
        window->grab().save(QDir(qEnvironmentVariable("AUDITORIA_GRAB_DIR")).filePath(QStringLiteral("window-%1.png").arg(engine)));
    // Returns once the poll has clicked B_Sair in the preview; status is filled by then, or still
    // empty if no preview appeared.
    window->findChild<QAbstractButton *>(QStringLiteral("B_Visualiza"))->click();
    QCOMPARE(status, QStringLiteral("Página 1 de %1").arg(expectedPages));

    // "&Sair" closes (hides) the window; LibExit leaves no window of the module behind.
    window->findChild<QAbstractButton *>(QStringLiteral("B_Sair"))->click();
    QVERIFY(!window->isVisible());
    libExitFn();
    exited = true;
    // Looks at hidden windows too, unlike topLevel, since "&Sair" merely hides the main one.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!w->objectName().startsWith(QStringLiteral("F_")), qPrintable(w->objectName()));
}

QTEST_MAIN(TestModuleEndToEnd)
#include "tst_module_end_to_end.moc"
