// The accounting inconsistency report, started by the failed-posting simulator of the ERP
// stand-in through a guarded window handler, over a host's connection to a SQLite folder
// and to a PostgreSQL database: the window lists the session's inconsistencies (grid 250
// characters, footer count), prints them (the printed page read back from a PDF), and the
// work table is emptied whatever happens; two sessions each see and clear only their own.
#include "ErrorsFixture.h"

#include "db/Error.h"
#include "db/Query.h"
#include "errors/U_Erro.h"
#include "errors/U_ProcessarContabilizacaoInconsistencia.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/SpeedButton.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>
#include <sqlite3.h>

using erptest::kPostgres;
using erptest::kSqlite;

namespace {

// A description longer than the grid's 250 characters, in words so that the printed memo
// wraps it between words.
QString longDescription()
{
    // Each word has 8 characters and a blank joins it to the next, so n words take 9n - 1. 44
    // words give 395 and the loop goes on; 45 give 404 and it stops. With the 30 characters put in
    // front, the description has 434, well past 250. The words are numbered, so a lost or repeated
    // piece changes the text.
    QStringList words;
    for (int i = 1; words.join(QLatin1Char(' ')).size() < 400; ++i)
        words << QStringLiteral("conta%1").arg(i, 3, 10, QLatin1Char('0'));
    return QStringLiteral("Lançamento sem contrapartida: ") + words.join(QLatin1Char(' '));
}

// Runs a command-line program and returns its output. A program that does not start, takes over a
// minute or ends with an error gives a text in angle brackets instead, so the caller's comparison
// fails and shows the reason.
QString tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<%1 falhou: %2>").arg(program, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The printed description is wrapped over several lines, so both sides are compared with blanks
// and line breaks removed.
QString withoutBlanks(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.remove(blanks);
}

// What the modal windows showed during one run. It is copied while they are open, so the tests can
// check it after the flow has ended.
struct Seen {
    // Stays -1 if the report window never opened, which is different from an open window with 0
    // rows.
    int rows = -1;
    QStringList titles;
    QList<int> widths;
    QString footer;
    QStringList descricoes;
    QString caption;
    bool printDialog = false;
    QString errorShown;   // the error window's message, if it opened
};

// The session's rows as the session sees them.
qint64 count(erptest::HostConnection &host, const QString &table)
{
    return host.value(QStringLiteral("select count(*) from ") + table).toInt();
}

} // namespace

// A test records inconsistencies with post(), attaches the module with start(), then lets
// runFlow() trigger one more failed posting inside a window handler. That error carries
// CTB_ONLINE, which makes the module open the report window instead of the error window. runFlow()
// operates the windows and returns a Seen, and the test then counts what is left in the work
// tables. The databases are created once and shared by the tests, so each test has to leave those
// tables empty. One module exists at a time, and cleanup() drops it after each test.
class TstInconsistencyReport : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { m_module.reset(); }

    void postingErrorListsPrintsAndClears_data() { addEngines(); }
    void postingErrorListsPrintsAndClears();
    void nothingRecordedShowsNoWindow_data() { addEngines(); }
    void nothingRecordedShowsNoWindow();
    void failureWhileFillingStillClears_data() { addEngines(); }
    void failureWhileFillingStillClears();
    void twoSessionsEachSeeTheirOwn_data() { addEngines(); }
    void twoSessionsEachSeeTheirOwn();

private:
    static void addEngines();
    // at() throws for a driver without a database, so REQUIRE_ENGINE has to come first in a test.
    erptest::ErpDatabase &database(const QString &driver) { return *m_databases.at(driver); }
    void start(erptest::HostConnection &host);
    // The simulator on `host`'s session: records an inconsistency and fails with CTB_ONLINE.
    static erptest::Params posting(double key, const QString &kind, const QString &description);
    static QString post(erptest::HostConnection &host, double key, const QString &kind, const QString &description);
    // The same from a guarded window handler of the module: the error goes to Translate.
    static void postFromWindow(const QString &driver, double key, const QString &kind, const QString &description);
    // Both later arguments are optional: an empty pdf means no screenshot and no printing, and an
    // empty whileShown is not called.
    Seen runFlow(const std::function<void()> &trigger, const QString &pdf = {},
                 const std::function<void()> &whileShown = {});

    QTemporaryDir m_config;
    QTemporaryDir m_output;
    // Keyed by driver name. The PostgreSQL entry exists only when a server is available.
    std::map<QString, std::unique_ptr<erptest::ErpDatabase>> m_databases;
    std::unique_ptr<errtest::Module> m_module;
};

// A macro and not a function, because QSKIP returns from the function it is written in and has to
// leave the test itself.
#define REQUIRE_ENGINE(driver)                                                                                         \
    if ((driver) == kPostgres && !erptest::postgresAvailable())                                                        \
        QSKIP("AUDITORIA_PG_CONNINFO não definido");

void TstInconsistencyReport::initTestCase()
{
    erptest::isolateDeploymentSettings(m_config.path());
    m_databases[kSqlite] = std::make_unique<erptest::ErpDatabase>(kSqlite);
    if (erptest::postgresAvailable())
        m_databases[kPostgres] = std::make_unique<erptest::ErpDatabase>(kPostgres);
    for (auto &[driver, database] : m_databases) {
        erptest::HostConnection admin(*database);
        // posting() always uses company 1, and the printed heading is expected to show the name of
        // this company.
        admin.exec(QStringLiteral("insert into talvo_fis.empresa (codigo_empresa, razao_social)"
                                  " values (1, 'Frigorífico Modelo Ltda')"));
    }
}

void TstInconsistencyReport::addEngines()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("sqlite") << kSqlite;
    QTest::newRow("postgres") << kPostgres;
}

void TstInconsistencyReport::start(erptest::HostConnection &host)
{
    m_module = std::make_unique<errtest::Module>();
    m_module->attach(host);
}

// Builds the named parameters for the posting call. The document number comes from the key, so key
// 7001 gives "DOC-7001", which is later looked for on the printed page.
erptest::Params TstInconsistencyReport::posting(double key, const QString &kind, const QString &description)
{
    return {{"empresa", db::Value(1.0)},
            {"chave", db::Value(key)},
            {"especie", db::Value(kind)},
            {"documento", db::Value(QStringLiteral("DOC-%1").arg(key))},
            {"descricao", db::Value(description)}};
}

// Posts directly over the host's connection, outside the module, so the failure comes back as text
// and no window opens. An empty result means that the posting did not fail, which is why callers
// check for CTB_ONLINE.
QString TstInconsistencyReport::post(erptest::HostConnection &host, double key, const QString &kind,
                                     const QString &description)
{
    try {
        host.exec(errtest::contabilizaDocumentoSql(host.driver()), posting(key, kind, description));
    } catch (const db::Error &e) {
        return e.message();
    }
    return {};
}

void TstInconsistencyReport::postFromWindow(const QString &driver, double key, const QString &kind,
                                            const QString &description)
{
    errtest::clickRaising([&] {
        // No connection is named here, unlike in post(), so start() has to attach the module to
        // the host's session beforehand.
        db::Query q;
        q.setSql(errtest::contabilizaDocumentoSql(driver));
        for (const auto &[name, value] : posting(key, kind, description))
            q.paramByName(name).setValue(value);
        q.execSQL();
    });
}

// Runs the trigger and handles each modal window that it opens, deciding by the window's type what
// to record and how to close it. Each branch has to close its window, because the trigger does not
// return while a modal window stays open.
Seen TstInconsistencyReport::runFlow(const std::function<void()> &trigger, const QString &pdf,
                                     const std::function<void()> &whileShown)
{
    Seen seen;
    errtest::withModals(trigger, [&](QWidget *modal) {
        // This dialog opens out of the click on B_Imprime further down, so it is handled while the
        // report window is still open beneath it.
        if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
            seen.printDialog = true;
            // A name ending in .pdf makes QPrinter write a PDF file and not print to a device.
            dialog->printer()->setOutputFileName(pdf);
            dialog->done(QDialog::Accepted);
            return;
        }
        // The error window is recognised by its global pointer. The message is read before the
        // button is clicked.
        if (modal == F_Erro) {
            seen.errorShown = F_Erro->Memo1->toPlainText();
            F_Erro->SpeedButton1->Click();
            return;
        }
        auto *w = qobject_cast<TF_ProcessarContabilizacaoInconsistencia *>(modal);
        // An unexpected window is closed at once so that it cannot hold up the test; the test then
        // fails on what is missing from Seen.
        if (!w) {
            modal->close();
            return;
        }
        seen.caption = w->windowTitle();
        ui::DBGrid *grid = w->cxGrid1DBTableView1;
        seen.rows = grid->rowCount();
        for (int c = 0; c < grid->columnCount(); ++c) {
            seen.titles << grid->column(c)->title();
            seen.widths << grid->horizontalHeader()->sectionSize(c);
        }
        // Column 5, counted from 0, is the sixth one, "Descrição".
        for (int r = 0; r < grid->rowCount(); ++r)
            seen.descricoes << grid->cellText(r, 5);
        seen.footer = w->cxGrid1Rodape->text();
        // Called while the window is open and its rows are still in the work table, so a test can
        // look at the database from another session at that moment.
        if (whileShown)
            whileShown();
        if (!pdf.isEmpty()) {
            QVERIFY(w->grab().save(QDir(testsupport::grabDir()).filePath(QStringLiteral("inconsistency-window.png"))));
            QTest::mouseClick(w->B_Imprime, Qt::LeftButton);
        }
        // Leaving comes last, after the grid has been read and the page printed, as it closes the
        // window and lets the trigger return.
        QTest::mouseClick(w->B_Sair, Qt::LeftButton);
    });
    return seen;
}

void TstInconsistencyReport::postingErrorListsPrintsAndClears()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(database(driver));
    errtest::becomeErpUser(host);
    host.setCompany(1);
    const QString longText = longDescription();
    // Two postings fail before the module is attached and a third fails inside it. The window has
    // to list all 3, not just the one that opened it.
    QVERIFY(post(host, 7002, QStringLiteral("NFS"), longText).contains(QStringLiteral("CTB_ONLINE")));
    QVERIFY(post(host, 7001, QStringLiteral("NFE"), QStringLiteral("Conta 1.1.3 inativa")).contains(QStringLiteral("CTB_ONLINE")));
    start(host);

    const QString pdf = m_output.filePath(driver + QStringLiteral("-inconsistencias.pdf"));
    const Seen seen = runFlow([&] { postFromWindow(driver, 7003, QStringLiteral("CTE"), QStringLiteral("Centro de custo ausente")); },
                              pdf);

    QCOMPARE(seen.errorShown, QString());   // the posting error itself is never shown
    QCOMPARE(seen.caption, QStringLiteral("Inconsistências Contábeis"));
    QCOMPARE(seen.rows, 3);
    QCOMPARE(seen.titles, (QStringList{"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"}));
    QCOMPARE(seen.widths.mid(0, 5), (QList<int>{76, 74, 69, 126, 146}));
    QCOMPARE(seen.footer, QStringLiteral("Total:3"));
    // The grid shows the first 250 of the 434 characters; the printed page is checked further down
    // for the whole text.
    QVERIFY(seen.descricoes.contains(longText.left(250)));
    QVERIFY(seen.printDialog);
    // Emptied afterwards: the work table and the package's record.
    QCOMPARE(count(host, QStringLiteral("talvo_fis.inconsistencia_contabilizacao")), 0);
    QCOMPARE(count(host, QStringLiteral("talvo_fis.inconsistencia_registro")), 0);

    // The printed page: heading, columns, every row with its whole description, footer.
    const QString text = tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The company name is expected in capitals except for the accented letter, which stays as it
    // was stored: "FRIGORíFICO".
    for (const char *expected : {"Relação Inconsistências Contabilização", "Empresa:", "FRIGORíFICO MODELO LTDA",
                                 "Período:", "Espécie", "Documento", "Descrição", "DOC-7001", "DOC-7002", "DOC-7003",
                                 "Talvo - Sistemas Corporativos - RB", "Emissão:", "Pag.:"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + QStringLiteral(" in\n") + text));
    QVERIFY2(withoutBlanks(text).contains(withoutBlanks(longText)), qPrintable(text));
    // Saves a picture of the page for people to look at. The result of tool() is not checked, so a
    // missing pdftoppm does not fail the test.
    if (driver == kSqlite)
        tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                          QStringLiteral("-singlefile"), pdf,
                                          QDir(testsupport::grabDir()).filePath(QStringLiteral("inconsistency-report"))});
}

void TstInconsistencyReport::nothingRecordedShowsNoWindow()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(database(driver));
    errtest::becomeErpUser(host);
    start(host);
    // The error text is raised by hand and no posting is run, so it carries CTB_ONLINE while the
    // session has no inconsistency recorded.
    int showings = errtest::withModals(
        [] { errtest::clickRaising([] { throw db::Error(QStringLiteral("ORA-20100: CTB_ONLINE: nada a contabilizar")); }); },
        [](QWidget *modal) { modal->close(); });
    // The count covers every modal window, so neither an empty report nor the error window may
    // appear.
    QCOMPARE(showings, 0);
    QCOMPARE(count(host, QStringLiteral("talvo_fis.inconsistencia_contabilizacao")), 0);
}

// Reading the work table fails once the inconsistencies are recorded: the table is emptied
// all the same, and the failure (not the posting error) reaches the error window.
void TstInconsistencyReport::failureWhileFillingStillClears()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    // A second connection, used to set up and remove the PostgreSQL rule and to count the rows
    // from outside the failing session.
    erptest::HostConnection admin(database(driver));
    erptest::HostConnection host(database(driver));
    errtest::becomeErpUser(host);
    // Recorded first, so that there is something in the work table for the failing read to reach.
    QVERIFY(post(host, 8001, QStringLiteral("NFE"), QStringLiteral("Histórico ausente")).contains(QStringLiteral("CTB_ONLINE")));
    start(host);
    QString failure;
    // Each engine is made to fail while rows are read, not when the statement is prepared. On
    // SQLite the replaced function belongs to the host's connection alone, so admin keeps the
    // built-in one.
    if (driver == kSqlite) {
        // The engine fails while it reads the rows (the list cuts the description with substr).
        sqlite3_create_function_v2(
            static_cast<sqlite3 *>(host.native()), "substr", 3, SQLITE_UTF8, nullptr,
            [](sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_error(ctx, "disk I/O error", -1); },
            nullptr, nullptr, nullptr);
        failure = QStringLiteral("disk I/O error");
    } else {
        // A rule of the server that fails on reading a row of the work table.
        admin.exec(QStringLiteral("CREATE POLICY leitura_falha ON talvo_fis.inconsistencia_contabilizacao AS RESTRICTIVE"
                                  " FOR SELECT USING (session_id / (session_id - session_id) = 1)"));
        // The rule divides by session_id - session_id, which is 0, so the error comes up when a
        // row is examined.
        failure = QStringLiteral("division by zero");
    }

    const Seen seen = runFlow([&] { postFromWindow(driver, 8002, QStringLiteral("NFE"), QStringLiteral("Conta encerrada")); });
    // Removed before the checks, because a check that fails returns from the test at once and
    // would leave the rule in the shared database.
    if (driver == kPostgres)
        admin.exec(QStringLiteral("DROP POLICY leitura_falha ON talvo_fis.inconsistencia_contabilizacao"));

    QCOMPARE(seen.rows, -1);   // the window never showed
    QVERIFY2(seen.errorShown.contains(failure), qPrintable(seen.errorShown));
    // Just one of the two errors may reach the user: the later failure replaces the posting error
    // that started the flow.
    QVERIFY(!seen.errorShown.contains(QStringLiteral("CTB_ONLINE")));
    QCOMPARE(count(admin, QStringLiteral("talvo_fis.inconsistencia_contabilizacao")), 0);
    QCOMPARE(count(admin, QStringLiteral("talvo_fis.inconsistencia_registro")), 0);
}

// Two sessions at once: while the module lists its session's inconsistencies, another
// session records and reads its own; neither sees the other's, and the module's clearing
// leaves the other's rows alone.
void TstInconsistencyReport::twoSessionsEachSeeTheirOwn()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(database(driver));
    erptest::HostConnection other(database(driver));
    errtest::becomeErpUser(host);
    errtest::becomeErpUser(other);
    // The other session's posting comes first, so its record already exists when the module starts
    // to collect its own.
    QVERIFY(post(other, 9901, QStringLiteral("NFE"), QStringLiteral("Da outra sessão")).contains(QStringLiteral("CTB_ONLINE")));
    QVERIFY(post(host, 9001, QStringLiteral("NFE"), QStringLiteral("Desta sessão")).contains(QStringLiteral("CTB_ONLINE")));
    start(host);

    // Keeps -1, and the list below stays empty, if the function passed to runFlow() is never
    // called, so a window that did not open cannot pass the test.
    qint64 otherSeesWhileShown = -1;
    QStringList otherKeysWhileShown;
    const Seen seen = runFlow([&] { postFromWindow(driver, 9002, QStringLiteral("NFE"), QStringLiteral("Também desta")); }, {},
                              [&] {
                                  // Makes the other session fill the work table while the module's
                                  // rows are in it, so both sets are there at once. On SQLite the
                                  // routine is a function called through select; on PostgreSQL it
                                  // is a procedure.
                                  other.exec(driver == kSqlite
                                                 ? QStringLiteral("select talvo_fis_pkg_inconsistencia_contabil_grava_inconsistencia()")
                                                 : QStringLiteral("call talvo_fis.pkg_inconsistencia_contabil_grava_inconsistencia()"));
                                  otherSeesWhileShown = count(other, QStringLiteral("talvo_fis.inconsistencia_contabilizacao"));
                                  // Together with the count of 1, the smallest key identifies the
                                  // single row that the other session sees.
                                  otherKeysWhileShown << other.value(QStringLiteral("select min(chave) from talvo_fis.inconsistencia_contabilizacao")).toText();
                              });

    // Rows 9001 and 9002 only; 9901 from the other session would make it 3.
    QCOMPARE(seen.rows, 2);
    QCOMPARE(seen.descricoes, (QStringList{"Desta sessão", "Também desta"}));
    QCOMPARE(otherSeesWhileShown, 1);
    QCOMPARE(otherKeysWhileShown, QStringList{QStringLiteral("9901")});
    QCOMPARE(count(host, QStringLiteral("talvo_fis.inconsistencia_contabilizacao")), 0);
    // By now the module has emptied its own rows, and the other session must still have its one
    // row in each table.
    QCOMPARE(count(other, QStringLiteral("talvo_fis.inconsistencia_contabilizacao")), 1);
    QCOMPARE(count(other, QStringLiteral("talvo_fis.inconsistencia_registro")), 1);
    // The module does not clear the other session's rows, so the test does it here for both
    // tables, leaving the shared database empty for later tests.
    other.exec(driver == kSqlite ? QStringLiteral("select talvo_fis_pkg_inconsistencia_contabil_zera_inconsistencia()")
                                 : QStringLiteral("call talvo_fis.pkg_inconsistencia_contabil_zera_inconsistencia()"));
    other.exec(QStringLiteral("delete from talvo_fis.inconsistencia_contabilizacao"));
}

// The module's windows are real widgets, so the test needs a full QApplication.
QTEST_MAIN(TstInconsistencyReport)
#include "tst_inconsistency_report.moc"
