// The error window: real failures raised from a guarded window handler, over a host's
// connection to a SQLite folder and to a PostgreSQL database, arrive in F_Erro with the
// database's wording; the technical text goes to the clipboard; Enter closes the window;
// a server gone makes the raw text the message; errors never pile up modal windows.
#include "ErrorsFixture.h"

#include "db/Error.h"
#include "db/Query.h"
#include "errors/U_Erro.h"
#include "platform/ui/Application.h"
#include "platform/ui/Guard.h"
#include "platform/ui/SpeedButton.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <libpq-fe.h>
#include <map>
#include <memory>
#include <thread>

using erptest::kPostgres;
using erptest::kSqlite;

namespace {

// Both constants are compared with the memo as a whole, so they must match the translated wording
// to the letter.
const QString kDuplicado = QStringLiteral("Registro duplicado: já existe um registro com esta chave.");
const QString kRelacionado = QStringLiteral(
    "Registro relacionado: o registro referenciado não existe, ou há outros registros que dependem deste.");

// The query is given no connection of its own, so call this once start() has attached the host.
void run(const QString &sql)
{
    db::Query q;
    q.setSql(sql);
    q.execSQL();
}

// What the error window showed.
struct Shown {
    QString memo;
    QString technical;
    // One entry for each line of the clipboard text; an empty line is kept as an empty entry, so
    // the blank separator can be checked.
    QStringList clipboard;
    bool frameless = false;
    bool readOnly = false;
    QSize size;
};

// Must be called while the window is still open. For another modal widget it returns an empty
// Shown, which the callers' comparisons then reject.
Shown look(QWidget *modal)
{
    Shown s;
    if (modal != F_Erro)
        return s;
    s.memo = F_Erro->Memo1->toPlainText();
    s.technical = F_Erro->mensagemTecnica();
    // Emptied first, so that text copied in an earlier row cannot pass for this one's. Triggering
    // the menu action directly spares opening the popup menu.
    QGuiApplication::clipboard()->clear();
    F_Erro->Copiarinformaestcnicas1->trigger();
    s.clipboard = QGuiApplication::clipboard()->text().split(QLatin1Char('\n'));
    s.frameless = F_Erro->windowFlags().testFlag(Qt::FramelessWindowHint);
    s.readOnly = F_Erro->Memo1->isReadOnly();
    s.size = F_Erro->size();
    return s;
}

// Enter while the memo has the focus closes the window. Returns whether it did (the window
// is closed in any case, so that a failure does not leave it waiting).
bool closeWithEnter(QWidget *modal)
{
    // A foreign modal is closed as well, otherwise its event loop would keep the test waiting.
    if (modal != F_Erro) {
        modal->close();
        return false;
    }
    F_Erro->activateWindow();
    // A widget has focus only in the active window, so activation is awaited before hasFocus() is
    // read.
    const bool active = QTest::qWaitForWindowActive(F_Erro);
    const bool focused = F_Erro->Memo1->hasFocus();
    // The key is sent to the memo, not to the dialog, to prove that a text widget holding the
    // focus does not swallow Enter.
    QTest::keyClick(F_Erro->Memo1, Qt::Key_Return);
    const bool closed = !F_Erro->isVisible();
    // Ends the dialog's loop by force, so a key that did nothing gives a failed check and not a
    // hang.
    if (!closed)
        F_Erro->done(QDialog::Rejected);
    return active && focused && closed;
}

} // namespace

class TstErrorWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls this after each test row, also when a failed check returned early, so a row
    // starts without the previous module.
    void cleanup() { m_module.reset(); }

    void translatedFailure_data();
    void translatedFailure();
    void emptyTranslationStillCopiesTheTechnicalText_data() { addEngines(); }
    void emptyTranslationStillCopiesTheTechnicalText();
    void serverGoneShowsTheRawText();
    void errorWhileShownWaitsForTheFirstToClose_data() { addEngines(); }
    void errorWhileShownWaitsForTheFirstToClose();
    void windowLayout();

private:
    static void addEngines();
    erptest::ErpDatabase &database(const QString &driver);
    void start(erptest::HostConnection &host);

    // Declared first and so removed last, after the databases and the module are gone.
    QTemporaryDir m_config;
    // Shared by the tests of the run, which is why they clear the rows they depend on before
    // inserting them.
    std::map<QString, std::unique_ptr<erptest::ErpDatabase>> m_databases;
    std::unique_ptr<errtest::Module> m_module;
};

// Use it at the top of a test body, before database(): QSKIP returns from the enclosing function,
// and database() throws std::out_of_range for an engine that was not set up.
#define REQUIRE_ENGINE(driver)                                                                                         \
    if ((driver) == kPostgres && !erptest::postgresAvailable())                                                        \
        QSKIP("AUDITORIA_PG_CONNINFO não definido");

void TstErrorWindow::initTestCase()
{
    erptest::isolateDeploymentSettings(m_config.path());
    m_databases[kSqlite] = std::make_unique<erptest::ErpDatabase>(kSqlite);
    if (erptest::postgresAvailable())
        m_databases[kPostgres] = std::make_unique<erptest::ErpDatabase>(kPostgres);
}

void TstErrorWindow::addEngines()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("sqlite") << kSqlite;
    QTest::newRow("postgres") << kPostgres;
}

// at() instead of operator[], which would add a null pointer for a missing engine and then
// dereference it.
erptest::ErpDatabase &TstErrorWindow::database(const QString &driver)
{
    return *m_databases.at(driver);
}

// Creating the module brings F_Erro into being; attaching the host installs the error handler. The
// assignment would build the new module before destroying an old one, so it counts on cleanup()
// having emptied m_module.
void TstErrorWindow::start(erptest::HostConnection &host)
{
    m_module = std::make_unique<errtest::Module>();
    m_module->attach(host);
}

// Each engine words the same violation in its own way, hence a rawPart for each engine, while the
// expected text is shared by both.
void TstErrorWindow::translatedFailure_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("statement");   // run by the handler, or (when it is not SQL) thrown as it is
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("rawPart");
    // The same user and company that the test inserts beforehand, so this second insert breaks the
    // unique key.
    const QString duplicate = QStringLiteral("insert into talvo.usuario_empresa (usuario, codigo_empresa) values ('ANA', 1)");
    // Account 900 names 999 as its parent, an account that does not exist, so the foreign key
    // fails.
    const QString orphan = QStringLiteral("insert into talvo_fis.conta_contabil (codigo_conta_contabil, conta, descricao,"
                                          " classificacao, codigo_conta_pai) values (900, 900, 'X', '9', 999)");
    QTest::newRow("sqlite unique") << kSqlite << duplicate << kDuplicado << "UNIQUE constraint failed";
    QTest::newRow("postgres unique") << kPostgres << duplicate << kDuplicado << "duplicate key value";
    QTest::newRow("sqlite foreign key") << kSqlite << orphan << kRelacionado << "FOREIGN KEY constraint failed";
    QTest::newRow("postgres foreign key") << kPostgres << orphan << kRelacionado << "violates foreign key constraint";
    // The marker of the accounting report counts only as written.
    QTest::newRow("sqlite lower-case marker") << kSqlite << "falha ctb_online no lote"
                                              << "falha ctb_online no lote" << "ctb_online";
}

void TstErrorWindow::translatedFailure()
{
    QFETCH(QString, driver);
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    QFETCH(QString, rawPart);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(database(driver));
    // Delete, then insert, leaves exactly one row for ANA whatever earlier rows of this test did;
    // the duplicate case needs it there. It goes through the host directly, before the module is
    // attached.
    host.exec(QStringLiteral("delete from talvo.usuario_empresa where usuario = 'ANA'"));
    host.exec(QStringLiteral("insert into talvo.usuario_empresa (usuario, codigo_empresa) values ('ANA', 1)"));
    start(host);

    QString raw;
    QList<Shown> shown;
    bool closedByEnter = false;
    // The first function raises the error, the second is called with each modal widget that
    // appears, and the result is the number of showings.
    const int showings = errtest::withModals(
        [&] {
            errtest::clickRaising([&] {
                try {
                    // Text that does not begin with "insert " becomes the error message itself:
                    // "falha ctb_online no lote" is thrown without running any SQL.
                    if (!statement.startsWith(QLatin1String("insert ")))
                        throw db::Error(statement);
                    run(statement);
                } catch (const db::Error &e) {
                    // Kept before rethrowing, so the window's technical text can be compared with
                    // exactly what the handler threw.
                    raw = e.message();
                    throw;
                }
            });
        },
        [&](QWidget *modal) {
            // Everything is read before the window is closed; the picture is saved for a single
            // row, so other rows do not overwrite it.
            shown << look(modal);
            if (QTest::currentDataTag() == QLatin1String("sqlite unique"))
                F_Erro->grab().save(QDir(testsupport::grabDir()).filePath(QStringLiteral("error-window.png")));
            closedByEnter = closeWithEnter(modal);
        });

    // Checked first, because shown.first() below needs an element.
    QCOMPARE(showings, 1);
    QVERIFY2(raw.contains(rawPart), qPrintable(raw));
    const Shown &s = shown.first();
    QCOMPARE(s.memo, expected);
    QCOMPARE(s.technical, raw);
    // Five entries: heading, shown text, blank line, heading, raw text. This works because both
    // texts are one line here; a line break inside either would add entries.
    QCOMPARE(s.clipboard, (QStringList{QStringLiteral("****** Mensagem Exibida ******"), expected, QString(),
                                       QStringLiteral("****** Mensagem Técnica ******"), raw}));
    QVERIFY(closedByEnter);
}

// A rule whose message is empty matches the error, so the memo stays blank, yet the copied text
// must still carry the raw error.
void TstErrorWindow::emptyTranslationStillCopiesTheTechnicalText()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(database(driver));
    // Clears a leftover rule with the same ordem before adding this one.
    host.exec(QStringLiteral("delete from talvo.traducao_erro where ordem = 0"));
    host.exec(QStringLiteral("insert into talvo.traducao_erro (ordem, padrao, mensagem) values (0, 'SEM_TEXTO', '')"));
    start(host);

    // Contains the rule's padrao, SEM_TEXTO, with other text around it.
    const QString raw = QStringLiteral("ERRO SEM_TEXTO 42");
    QList<Shown> shown;
    errtest::withModals([&] { errtest::clickRaising([&] { throw db::Error(raw); }); },
                        [&](QWidget *modal) {
                            shown << look(modal);
                            closeWithEnter(modal);
                        });
    // Removed before the first check, since a failing QCOMPARE returns at once and would leave the
    // rule in the database for later tests.
    host.exec(QStringLiteral("delete from talvo.traducao_erro where ordem = 0"));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().memo, QString());
    QCOMPARE(shown.first().clipboard, (QStringList{QStringLiteral("****** Mensagem Exibida ******"), QString(), QString(),
                                                   QStringLiteral("****** Mensagem Técnica ******"), raw}));
}

// The session's server process is stopped while the handler's query runs: the query
// fails, the translation cannot reach the database either, and the window shows the raw
// text, keeping both texts in the technical information. Nothing is thrown.
void TstErrorWindow::serverGoneShowsTheRawText()
{
    REQUIRE_ENGINE(kPostgres);
    erptest::HostConnection host(database(kPostgres));
    // Taken on the host's own session, the one the handler's query will use, so the right server
    // process is stopped.
    const qint64 pid = host.value(QStringLiteral("select pg_backend_pid()")).toInt();
    start(host);

    // Set by the thread once it has stopped the session, or by the test to end the polling early.
    std::atomic<bool> stopped{false};
    // A separate thread with its own libpq connection is needed: the test's thread is blocked
    // inside the query, and so is the host's session.
    std::thread stopper([&] {
        PGconn *admin = PQconnectdb(database(kPostgres).serverName().toUtf8().constData());
        // Waits for the sleep to be running in that very process; stopping it sooner could make
        // some other statement fail. The query text in the handler must keep starting with "select
        // pg_sleep" for this to match.
        const QByteArray waiting = "select count(*) from pg_stat_activity where pid = " + QByteArray::number(pid) +
                                   " and state = 'active' and query like 'select pg_sleep%'";
        // At most 2000 rounds with 10 ms pauses, about 20 seconds plus the time of the queries, so
        // the thread ends even if the sleep is never seen.
        for (int i = 0; i < 2000 && !stopped; ++i) {
            PGresult *r = PQexec(admin, waiting.constData());
            // libpq returns the count as text, hence the comparison with "1". The status is tested
            // first, so no value is read from a failed result.
            const bool running = PQresultStatus(r) == PGRES_TUPLES_OK && QByteArray(PQgetvalue(r, 0, 0)) == "1";
            PQclear(r);
            if (running) {
                PQclear(PQexec(admin, ("select pg_terminate_backend(" + QByteArray::number(pid) + ")").constData()));
                stopped = true;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        PQfinish(admin);
    });

    QString raw;
    QList<Shown> shown;
    errtest::withModals(
        [&] {
            errtest::clickRaising([&] {
                try {
                    db::Query q;
                    // 60 seconds outlasts the polling above. If the session is not stopped, the
                    // sleep ends by itself, nothing is thrown and the checks below fail instead of
                    // the test hanging.
                    q.setSql(QStringLiteral("select pg_sleep(60) from dual"));
                    q.open();
                } catch (const db::Error &e) {
                    raw = e.message();
                    throw;
                }
            });
        },
        [&](QWidget *modal) {
            shown << look(modal);
            QVERIFY(modal->grab().save(QDir(testsupport::grabDir()).filePath(QStringLiteral("erro-conexao-perdida.png"))));
            closeWithEnter(modal);
        });
    // Flag and join come before the first check: a failing check returns, and destroying a
    // std::thread that is still joinable ends the program.
    stopped = true;
    stopper.join();
    // Said in Portuguese first, with what to do; the server's text under it.
    QVERIFY2(raw.startsWith(QStringLiteral("A conexão com o banco de dados foi perdida.\nO servidor parou ou a rede caiu")),
             qPrintable(raw));
    QVERIFY(raw.contains(QStringLiteral("\n\nMensagem do servidor: ")));

    // Either the server's farewell message arrives or libpq notices just the closed socket; which
    // one depends on timing, so both are accepted.
    QVERIFY2(raw.contains(QStringLiteral("terminating connection")) ||
                 raw.contains(QStringLiteral("server closed the connection unexpectedly")),
             qPrintable(raw));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().memo, raw);
    // The technical text is the original error followed by the reason why the translation failed.
    QVERIFY(shown.first().technical.startsWith(raw));
    QVERIFY(shown.first().technical.contains(QStringLiteral("A mensagem não pôde ser traduzida pelo banco de dados: ")));
    QCOMPARE(shown.first().clipboard.first(), QStringLiteral("****** Mensagem Exibida ******"));
    // raw spans several lines here, so the clipboard is joined again and compared as one text, not
    // entry by entry.
    QCOMPARE(shown.first().clipboard.mid(1).join(QLatin1Char('\n')),
             raw + QStringLiteral("\n\n****** Mensagem Técnica ******\n") + shown.first().technical);
}

// An error raised while the window is on screen is not lost and opens no second window:
// it is shown once the first is closed.
void TstErrorWindow::errorWhileShownWaitsForTheFirstToClose()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    erptest::HostConnection host(database(driver));
    start(host);

    QStringList memos;
    bool stillFirst = false;
    errtest::withModals([&] { errtest::clickRaising([] { throw db::Error(QStringLiteral("primeiro erro")); }); },
                        [&](QWidget *modal) {
                            memos << look(modal).memo;
                            // Only the first showing raises another error; doing so at each
                            // showing would never end.
                            if (memos.size() == 1) {
                                // Called directly while the first window's loop is running, as a
                                // second handler would. It has to return without waiting, so the
                                // next statement can look at the screen.
                                ui::handleException(nullptr, std::make_exception_ptr(db::Error(QStringLiteral("segundo erro"))));
                                // The text is checked along with the widget, since reusing F_Erro
                                // for the second error would keep the same modal widget but
                                // replace the message.
                                stillFirst = QApplication::activeModalWidget() == F_Erro &&
                                             F_Erro->Memo1->toPlainText() == QLatin1String("primeiro erro");
                            }
                            // Closing the first window is what lets the second error appear; this
                            // function is then called again and memos gets its second entry.
                            closeWithEnter(modal);
                        });
    QVERIFY(stillFirst);
    QCOMPARE(memos, (QStringList{QStringLiteral("primeiro erro"), QStringLiteral("segundo erro")}));
}

void TstErrorWindow::windowLayout()
{
    erptest::HostConnection host(database(kSqlite));
    // Built by hand and not through start(), so the state between creating the module and
    // attaching the host can be checked.
    m_module = std::make_unique<errtest::Module>();
    QVERIFY(F_Erro);
    QVERIFY(!ui::Application::instance()->hasErrorHandler());   // DBSync installs Translate
    m_module->attach(host);
    QVERIFY(ui::Application::instance()->hasErrorHandler());
    // Attaching prepares the window without showing it; it appears when an error is raised.
    QVERIFY(!F_Erro->isVisible());
    QCOMPARE(F_Erro->windowTitle(), QStringLiteral("Mensagem"));
    QCOMPARE(F_Erro->size(), QSize(479, 208));
    QVERIFY(F_Erro->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(F_Erro->SpeedButton1->text(), QStringLiteral("&OK"));
    QCOMPARE(F_Erro->SpeedButton1->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(F_Erro->Memo1->isReadOnly());
    QCOMPARE(F_Erro->Memo1->frameShape(), QFrame::NoFrame);
    QCOMPARE(F_Erro->Memo1->palette().color(QPalette::Text), QColor(0, 0, 128));
    QCOMPARE(F_Erro->Copiarinformaestcnicas1->text(), QStringLiteral("Copiar informações técnicas"));
    QCOMPARE(F_Erro->Fechar1->text(), QStringLiteral("Fechar"));
    // The same key that closeWithEnter() sends to the memo.
    QCOMPARE(F_Erro->Fechar1->shortcut(), QKeySequence(Qt::Key_Return));
    QVERIFY(!F_Erro->Image1->pixmap().isNull());
    QVERIFY(!F_Erro->Image2->pixmap().isNull());
    // The OK button closes the window as Enter does.
    int showings = errtest::withModals([&] { errtest::clickRaising([] { throw db::Error(QStringLiteral("x")); }); },
                                       [&](QWidget *modal) {
                                           if (modal == F_Erro)
                                               QTest::mouseClick(F_Erro->SpeedButton1, Qt::LeftButton);
                                           else
                                               modal->close();
                                       });
    // One showing, closed by the button: the error is not shown again after OK.
    QCOMPARE(showings, 1);
    QVERIFY(!F_Erro->isVisible());
}

QTEST_MAIN(TstErrorWindow)
#include "tst_error_window.moc"
