// Pages as they come and cancelling a run, in the stock audit window with the real preview
// window, over the audit fixture on SQLite and PostgreSQL: page 1 shows while the rest is
// laid out (paging works meanwhile, the status says the pages are still counted), a run
// is cancelled while its statement still runs (Cancelar, Esc, closing the window) or while
// the preview lays out its pages, and the window, the connection and the temporary folder
// come back as they were; a preview runs its statement once, counted by the server.
#include "support/AuditFixtureDatabases.h"
#include "support/NextModal.h"
#include "support/PdfReadBack.h"
#include "support/AuditoriaProgram.h"

#include "audit/U_RAuditoriaEstoque.h"
#include "data/U_Datamodule_Library.h"
#include "db/Database.h"
#include "db/Query.h"
#include "erpdb/SqliteErp.h"
#include "framework/NumEdit.h"
#include "framework/U_Preview.h"
#include "host/Library.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageRecorder.h"
#include "report/OutlinePane.h"
#include "report/PageText.h"
#include "report/PrinterDevice.h"
#include "report/Report.h"
#include "report/Viewer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSpinBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include "platform/ui/DateEdit.h"
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QSocketNotifier>
#include <unistd.h>
#include <platform/db/CancellableWork.h>
#include <QtTest>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

using testsupport::onNextModal;

namespace {

// How many times the slowed cost routine ran (SQLite).
int g_slowCalls = 0;

// The cost routine made slow: 50 ms a call, so that the statement runs for seconds
// before its first row.
void slowCost(sqlite3_context *context, int, sqlite3_value **)
{
    ++g_slowCalls;
    QThread::msleep(50);
    sqlite3_result_double(context, 0.0);
}

// A second connection to the test database, as its owner.
struct AdminConnection {
    PGconn *conn = nullptr;
    explicit AdminConnection(const QString &conninfo) : conn(PQconnectdb(conninfo.toUtf8().constData())) {}
    ~AdminConnection() { PQfinish(conn); }
    // The first value of the first row; the error text (prefixed "ERRO: ") on failure.
    QString value(const QString &sql) const
    {
        PGresult *r = PQexec(conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        QString out;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            out = QStringLiteral("ERRO: ") + QString::fromUtf8(PQresultErrorMessage(r));
        else if (status == PGRES_TUPLES_OK && PQntuples(r) > 0)
            out = QString::fromUtf8(PQgetvalue(r, 0, 0));
        PQclear(r);
        return out;
    }
};

// The texts of a preview's pages, the print time left out.
QStringList pageTexts(report::Viewer &viewer)
{
    static const QRegularExpression time(QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d(:\\d\\d)?"));
    QStringList texts;
    for (int i = 1; i <= viewer.pageCount(); ++i)
        texts << report::PageTextIndex::pageText(viewer.page(i)).replace(time, QStringLiteral("<hora>"));
    return texts;
}

// A print to a file in `folder` has begun: the output writer's temporary file is there.
bool pdfBegun(const QString &folder)
{
    return !QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
}

QString grabDir()
{
    const QString dir =
        qEnvironmentVariable("AUDITORIA_GRAB_DIR", QCoreApplication::applicationDirPath() + QStringLiteral("/grabs"));
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class TestPreviewProgress : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pagesComeWhileTheRestIsLaidOut_data() { addEngines(); }
    void pagesComeWhileTheRestIsLaidOut();
    void cancelStopsTheRun_data();
    void cancelStopsTheRun();
    void cancelledPrintLeavesNoFile_data();
    void cancelledPrintLeavesNoFile();
    void printFromThePreviewCanBeCancelled();
    void previewRunsItsStatementOnce_data();
    void previewRunsItsStatementOnce();
    void hostWaitsWhileTheRunGoes_data() { addEngines(); }
    void hostWaitsWhileTheRunGoes();
    void failedGenerationShowsOneError_data();
    void failedGenerationShowsOneError();
    void printToFileIsTheCommandLinesPdf_data();
    void printToFileIsTheCommandLinesPdf();
    void syntheticStatusKeepsItsCount();

private:
    static void addEngines();
    bool useEngine(const QString &engine);
    TF_RAuditoriaEstoque *openWindow();
    // The layout of each row made 10 ms slower (the report's own handler runs after), and
    // the rows four times as tall.
    void slowLayout(report::Report &r);
    // "Visualiza" with the real preview, closed once its pages are done; the page texts.
    QStringList previewPages(TF_RAuditoriaEstoque *w);

    std::unique_ptr<testsupport::AuditFixtureDatabases> m_fixture;
    QPointer<TF_RAuditoriaEstoque> m_window;
    std::unique_ptr<ui::ScopedMessageRecorder> m_messages;
    QStringList m_errors;
    std::function<void()> m_restoreLayout;
};

void TestPreviewProgress::initTestCase()
{
    // Small batches of a streamed statement's rows: a report's rows still come from the
    // server while its first pages are laid out.
    qputenv("AUDITORIA_PG_FETCH_ROWS", "5");
    try {
        m_fixture = std::make_unique<testsupport::AuditFixtureDatabases>(
            testsupport::AuditFixtureDatabases::Connections::KeepOpen);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TestPreviewProgress::cleanupTestCase()
{
    m_fixture.reset();
}

void TestPreviewProgress::init()
{
    host::startUp();   // the real preview window
    m_messages = std::make_unique<ui::ScopedMessageRecorder>();
    m_errors.clear();
    ui::Application::instance()->setErrorHandler(
        [this](QObject *, const std::exception &e) { m_errors << QString::fromUtf8(e.what()); });
    useEngine(QStringLiteral("sqlite"));
}

void TestPreviewProgress::cleanup()
{
    if (m_restoreLayout)
        m_restoreLayout();
    m_restoreLayout = nullptr;
    if (m_window)
        m_window->release();
    m_messages.reset();
    host::LibExit();
    host::unload();
}

void TestPreviewProgress::addEngines()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

bool TestPreviewProgress::useEngine(const QString &engine)
{
    return m_fixture->attachTo(DataModule_Library->Database1, engine);
}

TF_RAuditoriaEstoque *TestPreviewProgress::openWindow()
{
    m_window = ui::Application::instance()->createForm<TF_RAuditoriaEstoque>();
    m_window->Executa(false);
    if (!QTest::qWaitForWindowExposed(m_window))
        qWarning("window not exposed");
    m_window->cxDataInicial->setDate(QDate(2026, 3, 3));
    m_window->cxDataFinal->setDate(QDate(2026, 3, 31));
    m_window->rbAnalitico->setChecked(true);
    // The company of the page fixture: its analytic report has several pages.
    m_window->dbLookEmpresa->setCurrentIndex(m_window->dbLookEmpresa->findData(3));
    return m_window;
}

void TestPreviewProgress::slowLayout(report::Report &r)
{
    report::Band &detail = r.detail();
    const auto previous = detail.beforePrint;
    detail.beforePrint = [previous](report::Band &band) {
        QThread::msleep(10);
        if (previous)
            previous(band);
    };
    // Taller rows: more pages from the same rows.
    const double height = detail.height();
    detail.setHeight(height * 4);
    m_restoreLayout = [&detail, previous, height] {
        detail.beforePrint = previous;
        detail.setHeight(height);
    };
}

QStringList TestPreviewProgress::previewPages(TF_RAuditoriaEstoque *w)
{
    QStringList texts;
    QTimer probe;
    db::CancellableWork::markOwn(&probe);   // stands in for the user at the module's windows
    probe.setInterval(5);
    connect(&probe, &QTimer::timeout, [&] {
        if (F_Preview && F_Preview->isVisible() && F_Preview->executed()) {
            texts = pageTexts(*F_Preview->ppViewer1);
            F_Preview->close();
        }
    });
    probe.start();
    w->B_Visualiza->click();
    return texts;
}

// Page 1 shows while the report is still being laid out; paging, the outline and the
// status work on the pages there are ("(contando...)"), printing waits; at the end the
// status gives the whole count.
void TestPreviewProgress::pagesComeWhileTheRestIsLaidOut()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    TF_RAuditoriaEstoque *w = openWindow();
    slowLayout(w->ppReport_Analitico);

    struct Seen {
        int pages;
        QString status;
        bool printEnabled;
        bool cancelVisible;
    };
    QList<Seen> seen;
    bool paged = false;
    int outlineNodes = 0;
    QString grab;
    QString finalStatus;
    int finalPages = 0;
    QTimer probe;
    db::CancellableWork::markOwn(&probe);   // stands in for the user at the module's windows
    probe.setInterval(5);
    connect(&probe, &QTimer::timeout, [&] {
        TF_Preview *preview = F_Preview;
        if (!preview || !preview->isVisible())
            return;
        report::Viewer *viewer = preview->ppViewer1;
        if (preview->generating()) {
            seen << Seen{viewer->pageCount(), preview->L_Status->text(), preview->B_Imprime->isEnabled(),
                         preview->B_Cancelar->isVisible()};
            if (!paged && viewer->pageCount() >= 2) {
                viewer->lastPage();
                paged = viewer->absolutePageNo() == viewer->pageCount();
                viewer->firstPage();
                paged = paged && viewer->absolutePageNo() == 1;
                outlineNodes = preview->Estrutura->topLevelItemCount();
                grab = grabDir() + QStringLiteral("/preview_contando_%1.png").arg(engine);
                QVERIFY(preview->grab().toImage().save(grab));
            }
        } else if (preview->executed() && finalPages == 0) {
            finalStatus = preview->L_Status->text();
            finalPages = viewer->pageCount();
            preview->close();
        }
    });
    probe.start();
    w->B_Visualiza->click();
    probe.stop();

    QVERIFY(m_errors.isEmpty());
    QVERIFY2(finalPages >= 3, qPrintable(QString::number(finalPages)));
    QCOMPARE(finalStatus, QStringLiteral("Página 1 de %1").arg(finalPages));
    QVERIFY(!seen.isEmpty());
    bool shownEarly = false;
    for (const Seen &s : seen) {
        QVERIFY(!s.printEnabled);
        QVERIFY(s.cancelVisible);
        if (s.pages >= 1 && s.pages < finalPages) {
            QVERIFY2(s.status.endsWith(QStringLiteral("(contando...)")), qPrintable(s.status));
            shownEarly = true;
        }
    }
    QVERIFY(shownEarly);
    QVERIFY(paged);
    QVERIFY(outlineNodes >= 2);   // a node per page there was
    QVERIFY(!grab.isEmpty());
    qInfo("grab while counting: %s", qPrintable(grab));
    QVERIFY(!w->Q_RelatorioAnalitico.isActive());
}

void TestPreviewProgress::cancelStopsTheRun_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("how");
    for (const char *engine : {"sqlite", "postgres"})
        for (const char *how : {"Cancelar", "Esc", "fechar", "Esc na visualizacao"})
            QTest::addRow("%s, %s", engine, how) << QString::fromLatin1(engine) << QString::fromLatin1(how);
}

// A run is cancelled while its statement runs (before its first row) or while the preview
// lays out the pages: the run returns, the statement is stopped on the server, nothing is
// left open (query, statement, transaction, cursor, temporary file), no message is shown,
// the window comes back as it was; the next run shows the same pages as before.
void TestPreviewProgress::cancelStopsTheRun()
{
    QFETCH(QString, engine);
    QFETCH(QString, how);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const bool sqlite = engine == QLatin1String("sqlite");
    const bool duringLayout = how == QLatin1String("Esc na visualizacao");
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    const auto restoreTemp = qScopeGuard([&] { qputenv("TMPDIR", oldTemp); });

    TF_RAuditoriaEstoque *w = openWindow();
    w->NumProduto->setText(QStringLiteral("0"));
    const QStringList expected = previewPages(w);
    QVERIFY(expected.size() >= 2);

    // The run made long: the statement before its first row, or the layout.
    std::unique_ptr<AdminConnection> locker;
    g_slowCalls = 0;
    if (duringLayout) {
        slowLayout(w->ppReport_Analitico);
    } else if (sqlite) {
        QCOMPARE(sqlite3_create_function_v2(m_fixture->sqlite(), "talvo_mat_custo_medio", 3, SQLITE_UTF8, nullptr,
                                            slowCost, nullptr, nullptr, nullptr),
                 SQLITE_OK);
    } else {
        locker = std::make_unique<AdminConnection>(m_fixture->pgConninfo());
        QCOMPARE(locker->value(QStringLiteral("begin")), QString());
        QCOMPARE(locker->value(QStringLiteral("lock table talvo_mat.saldo_estoque in access exclusive mode")), QString());
    }

    struct During {
        bool seen = false;
        bool cancelVisible = false;
        bool visualizaEnabled = true;
        bool fieldEnabled = true;
        int previewPages = 0;
        QString progress;
    } during;
    bool previewOpened = false;
    QTimer probe;
    db::CancellableWork::markOwn(&probe);   // stands in for the user at the module's windows
    probe.setInterval(5);
    QElapsedTimer since;
    connect(&probe, &QTimer::timeout, [&] {
        if (F_Preview && F_Preview->isVisible())
            previewOpened = true;
        if (during.seen || since.elapsed() < 300)
            return;
        if (duringLayout && !(F_Preview && F_Preview->generating() && F_Preview->ppViewer1->pageCount() >= 1))
            return;
        during.seen = true;
        during.cancelVisible = w->B_Cancelar->isVisible();
        during.progress = w->L_Progresso->isVisible() ? w->L_Progresso->text() : QString();
        during.visualizaEnabled = w->B_Visualiza->isEnabled();
        during.fieldEnabled = w->NumProduto->isEnabled();
        if (how == QLatin1String("Cancelar"))
            QVERIFY(w->grab().toImage().save(grabDir() + QStringLiteral("/auditoria_executando_%1.png").arg(engine)));
        // A second "Visualiza" meanwhile is refused.
        QTest::mouseClick(w->B_Visualiza, Qt::LeftButton);
        if (how == QLatin1String("Cancelar")) {
            QTest::mouseClick(w->B_Cancelar, Qt::LeftButton);
        } else if (how == QLatin1String("Esc")) {
            QTest::keyClick(w, Qt::Key_Escape);
        } else if (how == QLatin1String("fechar")) {
            w->close();
        } else {
            during.previewPages = F_Preview->ppViewer1->pageCount();
            QTest::keyClick(F_Preview, Qt::Key_Escape);
        }
    });
    probe.start();
    since.start();
    w->B_Visualiza->click();
    probe.stop();
    const int slowCalls = g_slowCalls;
    if (m_restoreLayout)
        m_restoreLayout();
    m_restoreLayout = nullptr;
    std::string error;
    if (sqlite && !duringLayout)
        QVERIFY(erpdb::sqlite::registerRoutines(m_fixture->sqlite(), &error));

    QVERIFY(during.seen);
    QVERIFY(during.cancelVisible);
    QCOMPARE(during.progress, QStringLiteral("Executando o relatório..."));
    QVERIFY(!w->L_Progresso->isVisible());
    QVERIFY(!during.visualizaEnabled);
    QVERIFY(!during.fieldEnabled);
    if (duringLayout) {
        QVERIFY(previewOpened);
        QVERIFY(during.previewPages >= 1);
        QVERIFY(!F_Preview || !F_Preview->isVisible());
    } else {
        QVERIFY(!previewOpened);   // the statement never gave its rows
        if (sqlite)
            QVERIFY(slowCalls >= 1);
    }
    if (locker) {
        // Stopped on the server while the lock is still held: the backend is idle.
        const QString pid = QString::number(PQbackendPID(m_fixture->postgres()));
        QCOMPARE(locker->value(QStringLiteral("select state from pg_stat_activity where pid = ") + pid),
                 QStringLiteral("idle"));
        QCOMPARE(locker->value(QStringLiteral("rollback")), QString());
    }

    // Nothing shown, nothing left open.
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE((*m_messages)->count(), 0);
    QVERIFY(!w->Q_RelatorioAnalitico.isActive());
    QVERIFY(!w->clickInProgress());
    if (sqlite) {
        // No statement is running (the routines keep some prepared, reset).
        for (sqlite3_stmt *s = sqlite3_next_stmt(m_fixture->sqlite(), nullptr); s; s = sqlite3_next_stmt(m_fixture->sqlite(), s))
            QVERIFY2(!sqlite3_stmt_busy(s), sqlite3_sql(s));
        QVERIFY(sqlite3_get_autocommit(m_fixture->sqlite()));
    } else {
        QCOMPARE(int(PQtransactionStatus(m_fixture->postgres())), int(PQTRANS_IDLE));
        db::Query cursors(QStringLiteral("Data_Base"));
        cursors.setSql(QStringLiteral("select count(*) from pg_cursors where name <> ''"));
        cursors.open();
        QCOMPARE(cursors.field(0).asInteger(), 0);
    }
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    if (how == QLatin1String("fechar")) {
        QTRY_VERIFY(!w->isVisible());   // closed once the run stopped
        return;
    }
    // The window as it was, and the next run as before.
    QVERIFY(w->isVisible());
    QVERIFY(!w->B_Cancelar->isVisible());
    QVERIFY(w->B_Visualiza->isEnabled());
    QVERIFY(w->B_Imprime->isEnabled());
    QVERIFY(w->B_Sair->isEnabled());
    QVERIFY(w->NumProduto->isEnabled());
    QCOMPARE(w->cxDataInicial->date(), QDate(2026, 3, 3));
    QCOMPARE(w->cxDataFinal->date(), QDate(2026, 3, 31));
    QVERIFY(w->rbAnalitico->isChecked());
    QCOMPARE(previewPages(w), expected);
    QVERIFY(m_errors.isEmpty());
}

// "Imprime" to a PDF file, cancelled while the pages are printed: no file, nothing open,
// no message, the window as it was.
void TestPreviewProgress::cancelledPrintLeavesNoFile_data()
{
    QTest::addColumn<bool>("existing");   // a file of that name was there before
    QTest::newRow("no file before") << false;
    QTest::newRow("a file before: kept as it was") << true;
}

void TestPreviewProgress::cancelledPrintLeavesNoFile()
{
    QFETCH(bool, existing);
    TF_RAuditoriaEstoque *w = openWindow();
    slowLayout(w->ppReport_Analitico);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("auditoria.pdf"));
    if (existing) {
        QFile before(path);
        QVERIFY(before.open(QIODevice::WriteOnly));
        before.write("relatório anterior");
    }
    const int entriesBefore = existing ? 1 : 0;
    // The print dialog proposes the file (the session's last choice) and is accepted.
    report::PrintChoice &choice = report::PrintChoice::session();
    choice.clear();
    choice.chosen = true;
    choice.outputFileName = path;
    const auto forget = qScopeGuard([&choice] { choice.clear(); });
    onNextModal([](QWidget *modal) {
        auto *dialog = qobject_cast<QPrintDialog *>(modal);
        QVERIFY(dialog);
        dialog->accept();
    });
    bool printing = false;
    QString progress;
    QTimer probe;
    db::CancellableWork::markOwn(&probe);   // stands in for the user at the module's windows
    probe.setInterval(5);
    connect(&probe, &QTimer::timeout, [&] {
        if (printing || QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size() <= entriesBefore ||
            QApplication::activeModalWidget() || !w->L_Progresso->text().startsWith(QStringLiteral("Imprimindo: página ")))
            return;
        printing = true;   // page 1 went to the file (its temporary file beside it)
        progress = w->L_Progresso->text();
        QTest::mouseClick(w->B_Cancelar, Qt::LeftButton);
    });
    probe.start();
    w->B_Imprime->click();
    probe.stop();

    QVERIFY(printing);
    QVERIFY2(progress.startsWith(QStringLiteral("Imprimindo: página ")), qPrintable(progress));
    if (existing) {
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), QByteArray("relatório anterior"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("auditoria.pdf")});
    } else {
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE((*m_messages)->count(), 0);
    QVERIFY(!w->Q_RelatorioAnalitico.isActive());
    QVERIFY(!w->clickInProgress());
    QVERIFY(!w->B_Cancelar->isVisible());
    QVERIFY(w->B_Imprime->isEnabled());
}

// A print from the preview, cancelled half way with the preview's "Cancelar": no file,
// the preview still shows its pages and prints again afterwards; a second "Imprime"
// meanwhile is ignored.
void TestPreviewProgress::printFromThePreviewCanBeCancelled()
{
    TF_RAuditoriaEstoque *w = openWindow();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("auditoria.pdf"));
    report::PrintChoice &choice = report::PrintChoice::session();
    choice.clear();
    choice.chosen = true;
    choice.outputFileName = path;
    const auto forget = qScopeGuard([&choice] { choice.clear(); });

    enum class Step { Generating, Printing, Cancelled, Printed } step = Step::Generating;
    int pages = 0;
    bool secondPrintIgnored = false;
    bool cancelShown = false;
    bool fileAfterCancel = true;
    QTimer probe;
    db::CancellableWork::markOwn(&probe);   // stands in for the user at the module's windows
    probe.setInterval(5);
    connect(&probe, &QTimer::timeout, [&] {
        TF_Preview *preview = F_Preview;
        if (!preview || !preview->isVisible())
            return;
        if (auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget())) {
            dialog->accept();
            return;
        }
        switch (step) {
        case Step::Generating:
            if (!preview->executed())
                return;
            pages = preview->ppViewer1->pageCount();
            slowLayout(w->ppReport_Analitico);   // the print's pages made slow
            step = Step::Printing;
            // From timers of their own: this probe goes on answering meanwhile.
            QTimer::singleShot(0, preview, [&, preview] {
                preview->B_Imprime->Click();   // returns when the print is cancelled
                step = Step::Cancelled;
                fileAfterCancel = QFile::exists(path);
                if (m_restoreLayout)
                    m_restoreLayout();
                m_restoreLayout = nullptr;
                QTimer::singleShot(0, preview, [&, preview] {
                    preview->B_Imprime->Click();   // prints whole
                    step = Step::Printed;
                    preview->close();
                });
            });
            return;
        case Step::Printing:
            if (!pdfBegun(dir.path()) || !preview->L_Status->text().startsWith(QStringLiteral("Imprimindo: página ")))
                return;
            cancelShown = preview->B_Cancelar->isVisible() && !preview->B_Imprime->isEnabled() &&
                          preview->L_Status->text().startsWith(QStringLiteral("Imprimindo: página "));
            preview->B_Imprime->Click();
            secondPrintIgnored = true;
            QTest::mouseClick(preview->B_Cancelar, Qt::LeftButton);
            return;
        default:
            return;
        }
    });
    QFile::remove(path);
    probe.start();
    w->B_Visualiza->click();
    probe.stop();

    QCOMPARE(step, Step::Printed);
    QVERIFY(secondPrintIgnored);
    QVERIFY(cancelShown);
    QVERIFY(!fileAfterCancel);   // the cancelled print left no file
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE((*m_messages)->count(), 0);
    QVERIFY(pages >= 1);
    // The whole print after the cancelled one.
    QVERIFY(QFile::exists(path));
    QCOMPARE(testsupport::pdfPageCount(path), pages);
}

void TestPreviewProgress::previewRunsItsStatementOnce_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("marker");   // a piece of the statement's text found in no other
    QTest::addColumn<bool>("empty");       // a period without rows
    const QString sintetico = QStringLiteral("ss.quantidade_atual peso, (cast(");
    const QString analitico = QStringLiteral("'Saldo Inicial' documento");
    QTest::newRow("sintetico (two passes)") << QStringLiteral("sintetico") << sintetico << false;
    QTest::newRow("analitico") << QStringLiteral("analitico") << analitico << false;
    QTest::newRow("sintetico without rows") << QStringLiteral("sintetico") << sintetico << true;
    QTest::newRow("analitico without rows") << QStringLiteral("analitico") << analitico << true;
}

// The server counts the executions of the report's statement during one preview (and its
// print from the preview would not add any): one, also for the two-pass synthetic report.
void TestPreviewProgress::previewRunsItsStatementOnce()
{
    QFETCH(QString, kind);
    QFETCH(QString, marker);
    QFETCH(bool, empty);
    if (!useEngine(QStringLiteral("postgres")))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    AdminConnection admin(m_fixture->pgConninfo());
    const QString created = admin.value(QStringLiteral("create extension if not exists pg_stat_statements"));
    QVERIFY2(created.isEmpty(), qPrintable(created));
    const QString reset = admin.value(QStringLiteral("select pg_stat_statements_reset()"));
    if (reset.startsWith(QStringLiteral("ERRO:")))
        QSKIP("the test server does not load pg_stat_statements (scripts/pg-cluster loads it)");

    TF_RAuditoriaEstoque *w = openWindow();
    (kind == QLatin1String("sintetico") ? w->rbSintetico : w->rbAnalitico)->setChecked(true);
    if (kind == QLatin1String("sintetico"))
        QVERIFY(w->ppReport_Sintetico.usesTwoPasses());
    if (empty) {
        w->cxDataInicial->setDate(QDate(2019, 1, 1));
        w->cxDataFinal->setDate(QDate(2019, 1, 31));
    }
    const QStringList pages = previewPages(w);
    QVERIFY(!pages.isEmpty());
    QVERIFY(m_errors.isEmpty());

    QString pattern = marker;
    pattern.replace(QLatin1String("'"), QLatin1String("''"));
    const QString calls = admin.value(
        QStringLiteral("select coalesce(sum(calls), 0) from pg_stat_statements "
                       "where dbid = (select oid from pg_database where datname = current_database()) "
                       "and query like '%%1%' and query not like '%pg_stat_statements%'")
            .arg(pattern));
    QCOMPARE(calls, QStringLiteral("1"));
}

// While a run's statement and layout go on, the code of the program around the module (a
// host's timer, a socket it watches, an entry point it calls from there) does not run:
// the timer fires and the socket is read once the run is over, the entry point is refused
// with a message; the module's own windows answer meanwhile (this probe, the preview).
void TestPreviewProgress::hostWaitsWhileTheRunGoes()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    TF_RAuditoriaEstoque *w = openWindow();
    slowLayout(w->ppReport_Analitico);
    std::unique_ptr<AdminConnection> locker;
    if (engine == QLatin1String("postgres")) {
        locker = std::make_unique<AdminConnection>(m_fixture->pgConninfo());
        QCOMPARE(locker->value(QStringLiteral("begin")), QString());
        QCOMPARE(locker->value(QStringLiteral("lock table talvo_mat.saldo_estoque in access exclusive mode")), QString());
    }

    // The host's: a timer, and a socket with data waiting.
    int hostTimerDuringRun = 0;
    int hostTimerFired = 0;
    QTimer hostTimer;
    hostTimer.setInterval(5);
    connect(&hostTimer, &QTimer::timeout, [&] {
        ++hostTimerFired;
        if (db::CancellableWork::active())
            ++hostTimerDuringRun;
    });
    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    const auto closePipe = qScopeGuard([&] {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
    });
    QCOMPARE(::write(pipeEnds[1], "x", 1), ssize_t(1));
    int socketDuringRun = 0;
    int socketRead = 0;
    QSocketNotifier hostSocket(pipeEnds[0], QSocketNotifier::Read);
    connect(&hostSocket, &QSocketNotifier::activated, [&] {
        char c;
        if (::read(pipeEnds[0], &c, 1) == 1)
            ++socketRead;
        if (db::CancellableWork::active())
            ++socketDuringRun;
    });
    QCoreApplication::processEvents();   // the socket read once: it is written again in the run
    QTRY_COMPARE(socketRead, 1);

    bool sawRun = false;
    QString refused;
    QString otherSessions;
    QElapsedTimer since;
    QTimer probe;
    db::CancellableWork::markOwn(&probe);   // stands in for the user at the module's windows
    probe.setInterval(5);
    connect(&probe, &QTimer::timeout, [&] {
        // On PostgreSQL the statement has waited for the lock well past a second by then.
        if (!db::CancellableWork::active() || since.elapsed() < (locker ? 1600 : 300))
            return;
        if (!sawRun) {
            sawRun = true;
            if (locker)   // no session of the module's own besides the connection it was given
                otherSessions = locker->value(
                    QStringLiteral("select count(*) from pg_stat_activity where datname = current_database() "
                                   "and pid not in (pg_backend_pid(), %1)")
                        .arg(PQbackendPID(m_fixture->postgres())));
            QCOMPARE(::write(pipeEnds[1], "y", 1), ssize_t(1));
            try {
                host::Ex_F_RAuditoriaEstoque(false);   // a host's call that was already queued
            } catch (const std::exception &e) {
                refused = QString::fromUtf8(e.what());
            }
            if (locker)
                QCOMPARE(locker->value(QStringLiteral("rollback")), QString());
        }
        if (F_Preview && F_Preview->isVisible() && F_Preview->executed())
            F_Preview->close();
    });
    hostTimer.start();
    probe.start();
    since.start();
    w->B_Visualiza->click();
    probe.stop();

    QVERIFY(sawRun);
    if (locker)
        QCOMPARE(otherSessions, QStringLiteral("0"));
    QCOMPARE(hostTimerDuringRun, 0);
    QCOMPARE(socketDuringRun, 0);
    QCOMPARE(refused, QStringLiteral("Chamada a Ex_F_RAuditoriaEstoque recusada: o módulo ainda está executando outra "
                                     "chamada ou uma consulta. Tente novamente quando ela terminar."));
    // Held, not lost: the host's timer and socket are served once the run is over.
    const int firedBefore = hostTimerFired;
    QTRY_VERIFY(hostTimerFired > firedBefore);
    QTRY_COMPARE(socketRead, 2);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE((*m_messages)->count(), 0);
}

void TestPreviewProgress::failedGenerationShowsOneError_data()
{
    addEngines();
}

// The preview's generation fails half way: on PostgreSQL another session ends the
// connection's backend while rows are still to come, on SQLite the statement is
// interrupted. The error is reported once (here the error handler opens and closes a
// modal window, as the error window does, so that the preview becomes active again); the
// preview stays empty and generates nothing by itself; the window is usable after it. On
// PostgreSQL the failure says first that the connection was lost, and since it is the
// host's connection the next run says the host must connect again.
void TestPreviewProgress::failedGenerationShowsOneError()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const bool sqlite = engine == QLatin1String("sqlite");
    TF_RAuditoriaEstoque *w = openWindow();
    slowLayout(w->ppReport_Analitico);
    int generations = 0;
    const auto startHandler = w->ppReport_Analitico.beforePrint;
    w->ppReport_Analitico.beforePrint = [&generations, startHandler](report::Report &r) {
        ++generations;
        startHandler(r);
    };
    const auto restoreStart = qScopeGuard([w, startHandler] { w->ppReport_Analitico.beforePrint = startHandler; });
    ui::Application::instance()->setErrorHandler([this](QObject *, const std::exception &e) {
        m_errors << QString::fromUtf8(e.what());
        QDialog shown;   // the error window's place: modal, closed by the user
        QTimer user;
        user.setSingleShot(true);
        db::CancellableWork::markOwn(&shown);   // the module's error window
        db::CancellableWork::markOwn(&user);    // stands in for the user at it
        connect(&user, &QTimer::timeout, &shown, &QDialog::accept);
        user.start(30);
        shown.exec();
    });

    bool ended = false;
    int pagesWhenEnded = 0;
    int pagesAfter = -1;
    QString statusAfter;
    QElapsedTimer sinceError;
    QTimer probe;
    db::CancellableWork::markOwn(&probe);   // stands in for the user at the module's windows
    probe.setInterval(5);
    connect(&probe, &QTimer::timeout, [&] {
        TF_Preview *preview = F_Preview;
        if (!preview || !preview->isVisible() || QApplication::activeModalWidget() != preview)
            return;
        if (!ended) {
            if (!preview->generating() || preview->ppViewer1->pageCount() < 1)
                return;
            ended = true;
            pagesWhenEnded = preview->ppViewer1->pageCount();
            if (sqlite) {
                sqlite3_interrupt(m_fixture->sqlite());
            } else {
                AdminConnection admin(m_fixture->pgConninfo());
                const QString pid = QString::number(PQbackendPID(m_fixture->postgres()));
                QCOMPARE(admin.value(QStringLiteral("select pg_terminate_backend(%1)").arg(pid)), QStringLiteral("t"));
            }
            return;
        }
        if (preview->generating())
            return;
        if (!sinceError.isValid()) {
            sinceError.start();
            // Back from the error window, the preview active again.
            QApplication::setActiveWindow(preview);
            preview->activateWindow();
            return;
        }
        if (sinceError.elapsed() < 600 && m_errors.size() < 5)
            return;   // time for a second generation to start, if anything started one
        pagesAfter = preview->ppViewer1->pageCount();
        statusAfter = preview->L_Status->text();
        preview->close();
    });
    probe.start();
    w->B_Visualiza->click();
    probe.stop();

    QVERIFY(ended);
    QVERIFY(pagesWhenEnded >= 1);
    QCOMPARE(generations, 1);
    QCOMPARE(m_errors.size(), 1);
    if (sqlite)
        QVERIFY2(m_errors.first().contains(QStringLiteral("interrupt")), qPrintable(m_errors.first()));
    else
        QVERIFY2(m_errors.first().startsWith(QStringLiteral("A conexão com o banco de dados foi perdida.\n")),
                 qPrintable(m_errors.first()));
    QCOMPARE(pagesAfter, 0);   // empty: no half report
    QCOMPARE(statusAfter, QStringLiteral("Não foi possível gerar as páginas do relatório."));
    QVERIFY(!F_Preview);
    QVERIFY(!w->Q_RelatorioAnalitico.isActive());
    QVERIFY(!w->clickInProgress());
    QVERIFY(w->B_Visualiza->isEnabled());

    if (m_restoreLayout)
        m_restoreLayout();
    m_restoreLayout = nullptr;
    if (sqlite) {
        // The next run works as before.
        QVERIFY(!previewPages(w).isEmpty());
        QCOMPARE(m_errors.size(), 1);
        return;
    }
    // The host's connection is gone: the next run says so at once and leaves it to the host.
    w->B_Visualiza->click();
    QCOMPARE(m_errors.size(), 2);
    QVERIFY2(m_errors.last().startsWith(QStringLiteral("A conexão com o banco de dados foi perdida.\n")) &&
                 m_errors.last().contains(QStringLiteral("conecte o sistema de novo ao banco de dados")),
             qPrintable(m_errors.last()));
    QCOMPARE(generations, 1);
    // The host connects again: the next run works.
    PQreset(m_fixture->postgres());
    QCOMPARE(int(PQstatus(m_fixture->postgres())), int(CONNECTION_OK));
    QVERIFY(useEngine(engine));
    QVERIFY(!previewPages(w).isEmpty());
    QCOMPARE(m_errors.size(), 2);
}

void TestPreviewProgress::printToFileIsTheCommandLinesPdf_data()
{
    addEngines();
}

namespace {

// The bookmarks of a PDF as qpdf reads them: "title @page", children indented.
QStringList pdfOutline(const QString &path)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), path});
    qpdf.waitForFinished(60000);
    const QJsonArray top =
        QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object().value(QStringLiteral("outlines")).toArray();
    QStringList out;
    std::function<void(const QJsonArray &, int)> walk = [&](const QJsonArray &items, int depth) {
        for (const QJsonValue &v : items) {
            const QJsonObject o = v.toObject();
            out << QString(depth * 2, QLatin1Char(' ')) + o.value(QStringLiteral("title")).toString() + QStringLiteral(" @") +
                       QString::number(o.value(QStringLiteral("destpageposfrom1")).toInt());
            walk(o.value(QStringLiteral("kids")).toArray(), depth + 1);
        }
    };
    walk(top, 0);
    return out;
}

// One line of pdfinfo's answer ("Title", "Pages"); the fonts as pdffonts lists them.
QString pdfInfo(const QString &path, const QString &key)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(60000);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return {};
}

QStringList pdfFonts(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdffonts"), {path});
    p.waitForFinished(60000);
    QStringList fonts;
    static const QRegularExpression subset(QStringLiteral("^[A-Z]{6}\\+"));
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')).mid(2))
        if (!line.trimmed().isEmpty())
            fonts << line.section(QLatin1Char(' '), 0, 0).remove(subset) + QLatin1Char(' ') +
                         line.simplified().section(QLatin1Char(' '), 1, 3);
    fonts.sort();
    return fonts;
}

} // namespace

// "Imprime" in the preview to a file that exists: the print dialog (in Portuguese, grabbed)
// proposes every page; its question before overwriting (in Portuguese, grabbed) is
// answered yes; the file is then what `auditoria report --pdf` writes for the same filters:
// the same bookmarks, title, fonts, text and fingerprint of the rows. A second print of the
// same preview with page 2 chosen, then a new report's print: its dialog proposes all
// its pages again.
void TestPreviewProgress::printToFileIsTheCommandLinesPdf()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    TF_RAuditoriaEstoque *w = openWindow();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("janela.pdf"));
    const QString range = dir.filePath(QStringLiteral("paginas.pdf"));
    QFile previous(path);
    QVERIFY(previous.open(QIODevice::WriteOnly));
    previous.write("conteúdo anterior");
    previous.close();
    report::PrintChoice &choice = report::PrintChoice::session();
    choice.clear();
    choice.chosen = true;
    choice.outputFileName = path;
    const auto forget = qScopeGuard([&choice] { choice.clear(); });

    struct DialogSeen {
        bool allPages = false;
        int maxPage = 0;
        QString title;
        QStringList buttons;
    };
    QList<DialogSeen> dialogs;
    QString question;
    int pages = 0;
    int step = 0;   // 0: generating; 1: printing whole; 2: printing a range; 3: done
    QTimer probe;
    db::CancellableWork::markOwn(&probe);   // stands in for the user at the module's windows
    probe.setInterval(5);
    connect(&probe, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (!question.isEmpty())
                return;
            question = box->text();
            if (engine == QLatin1String("sqlite"))
                QVERIFY(box->grab().save(grabDir() + QStringLiteral("/pergunta_sobrescrever.png")));
            QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Yes)->click(); });
            return;
        }
        if (auto *dialog = qobject_cast<QPrintDialog *>(modal)) {
            if (!dialog->isVisible() || dialog->property("visto").toBool())
                return;
            dialog->setProperty("visto", true);
            DialogSeen seen{dialog->printer()->printRange() == QPrinter::AllPages, dialog->maxPage(),
                            dialog->windowTitle(), {}};
            for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
                if (b->isVisible() && !b->text().isEmpty())
                    seen.buttons << b->text();
            dialogs << seen;
            if (dialogs.size() == 1 && engine == QLatin1String("sqlite")) {
                QVERIFY(dialog->grab().save(grabDir() + QStringLiteral("/dialogo_impressao.png")));
                // With its options open: pages, copies.
                for (QPushButton *b : dialog->findChildren<QPushButton *>())
                    if (b->text().endsWith(QStringLiteral(">>")))
                        b->click();
                QCoreApplication::processEvents();
                QVERIFY(dialog->grab().save(grabDir() + QStringLiteral("/dialogo_impressao_opcoes.png")));
            }
            if (step == 2) {
                dialog->findChild<QLineEdit *>(QStringLiteral("filename"))->setText(range);
                dialog->findChild<QRadioButton *>(QStringLiteral("printRange"))->setChecked(true);
                dialog->findChild<QSpinBox *>(QStringLiteral("from"))->setValue(2);
                dialog->findChild<QSpinBox *>(QStringLiteral("to"))->setValue(2);
            }
            if (step == 4) {
                dialog->reject();
                return;
            }
            // The dialog's own button, which checks the fields (and asks before overwriting).
            // From a timer of its own: the probe goes on answering the question it may ask.
            QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
            QTimer::singleShot(0, ok, [ok] { ok->click(); });
            return;
        }
        TF_Preview *preview = F_Preview;
        if (!preview || modal != preview || step != 0 || !preview->executed())
            return;
        pages = preview->ppViewer1->pageCount();
        step = 1;
        QTimer::singleShot(0, preview, [&, preview] {
            preview->B_Imprime->Click();
            step = 2;
            preview->B_Imprime->Click();
            step = 3;
            preview->close();
        });
    });
    probe.start();
    w->B_Visualiza->click();
    QCOMPARE(step, 3);
    // A new report, printed from the window: the dialog proposes all of its pages.
    step = 4;
    w->rbSintetico->setChecked(true);
    w->B_Imprime->click();
    probe.stop();

    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
    QCOMPARE(dialogs.size(), 3);
    QVERIFY(dialogs.at(0).allPages && dialogs.at(1).allPages && dialogs.at(2).allPages);
    QCOMPARE(dialogs.at(0).maxPage, pages);
    QCOMPARE(dialogs.at(2).maxPage, 99999);   // printed from the window: pages not known yet
    // Qt's texts in Portuguese.
    QCOMPARE(dialogs.at(0).title, QStringLiteral("Imprimir"));
    QVERIFY2(dialogs.at(0).buttons.contains(QStringLiteral("Cancelar")) &&
                 !dialogs.at(0).buttons.contains(QStringLiteral("Cancel")),
             qPrintable(dialogs.at(0).buttons.join(QLatin1Char('|'))));
    QVERIFY2(question.contains(path) && !question.contains(QStringLiteral("already exists")), qPrintable(question + QStringLiteral(" / ") + path));

    // What the command line writes for the same report.
    const QString cli = dir.filePath(QStringLiteral("linha-de-comando.pdf"));
    const testsupport::ProgramRun run = testsupport::runAuditoria(
        QStringList{QStringLiteral("report")} + m_fixture->databaseArgs(engine) +
        QStringList{QStringLiteral("--company"), QStringLiteral("3"), QStringLiteral("--from"), QStringLiteral("2026-03-03"),
                    QStringLiteral("--to"), QStringLiteral("2026-03-31"), QStringLiteral("--kind"),
                    QStringLiteral("analytic"), QStringLiteral("--pdf"), cli});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(testsupport::pdfPageCount(path), pages);
    const QStringList outline = pdfOutline(path);
    QVERIFY(outline.size() > pages);   // a page node each, products under them
    QCOMPARE(outline, pdfOutline(cli));
    QCOMPARE(pdfInfo(path, QStringLiteral("Title")), pdfInfo(cli, QStringLiteral("Title")));
    QVERIFY(pdfInfo(path, QStringLiteral("Title")).contains(QStringLiteral("Analítico")));
    QCOMPARE(pdfFonts(path), pdfFonts(cli));
    for (const QString &property : {QStringLiteral("SHA256daslinhas"), QStringLiteral("Linhas")}) {
        QVERIFY(!testsupport::pdfProperty(path, property).isEmpty());
        QCOMPARE(testsupport::pdfProperty(path, property), testsupport::pdfProperty(cli, property));
    }
    // The range print: page 2 only.
    QCOMPARE(testsupport::pdfPageCount(range), 1);
}

// The synthetic report counts its pages in a first pass: while its pages then come the
// status gives that count, never "(contando...)" again.
void TestPreviewProgress::syntheticStatusKeepsItsCount()
{
    TF_RAuditoriaEstoque *w = openWindow();
    w->rbSintetico->setChecked(true);
    slowLayout(w->ppReport_Sintetico);
    QStringList statuses;
    int finalPages = 0;
    QTimer probe;
    db::CancellableWork::markOwn(&probe);   // stands in for the user at the module's windows
    probe.setInterval(5);
    connect(&probe, &QTimer::timeout, [&] {
        TF_Preview *preview = F_Preview;
        if (!preview || !preview->isVisible())
            return;
        if (preview->generating()) {
            if (statuses.isEmpty() || statuses.last() != preview->L_Status->text())
                statuses << preview->L_Status->text();
        } else if (preview->executed()) {
            finalPages = preview->ppViewer1->pageCount();
            preview->close();
        }
    });
    probe.start();
    w->B_Visualiza->click();
    probe.stop();
    QVERIFY(finalPages >= 2);
    QVERIFY(!statuses.isEmpty());
    for (const QString &status : statuses)
        QVERIFY2(status.startsWith(QStringLiteral("Contando as páginas: ")) ||
                     status == QStringLiteral("...") || status == QStringLiteral("Gerando as páginas...") ||
                     (status.startsWith(QStringLiteral("Página ")) &&
                      status.endsWith(QStringLiteral(" de %1").arg(finalPages))),
                 qPrintable(statuses.join(QLatin1Char('|'))));
}

QTEST_MAIN(TestPreviewProgress)
#include "tst_preview_progress.moc"
