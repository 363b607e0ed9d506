// The stock audit window in process, over the audit fixture on SQLite and PostgreSQL: the
// clock check of the modal opening, the company list, the exit checks, the searches and
// the runs (what they bind, the print path leaving the query open, errors of a run).
#include "support/AuditFixtureDatabases.h"
#include "support/NextModal.h"

#include "audit/AuditStatements.h"
#include "audit/U_RAuditoriaEstoque.h"
#include "data/U_Datamodule_Library.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/FormatSettings.h"
#include "db/Query.h"
#include "framework/NumEdit.h"
#include "host/Library.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageRecorder.h"
#include "report/Report.h"
#include "report/TextDump.h"
#include "search/C_PesquisaGlobal5.h"
#include "search/C_PesquisaGlobal5Report.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <libpq-fe.h>
#include <QComboBox>
#include "platform/ui/DateEdit.h"
#include <QLabel>
#include <QPointer>
#include <QPrintDialog>
#include <QRadioButton>
#include <QTimer>
#include <QScopeGuard>
#include <QtTest>
#include <report/TextDump.h>

#include <functional>
#include <memory>

using testsupport::onNextModal;

namespace {

void typeInto(QWidget *field, const QString &text)
{
    // A modal window that closed may have left the window inactive.
    QApplication::setActiveWindow(field->window());
    field->setFocus();
    auto *edit = qobject_cast<QLineEdit *>(field);
    edit->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// A run's preview, replaced: what the run bound, without showing the preview window.
struct Run {
    report::Report *report = nullptr;
    QString product;
    double warehouse = -1;
    double account = -1;
    QDate from, to;
};

} // namespace

class TestAuditWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void clockCheck_data();
    void clockCheck();
    void nonModalNeverComparesClocks();
    void layout();
    void companyNotPermittedLeavesFirst_data() { addEngines(); }
    void companyNotPermittedLeavesFirst();
    void warehouseChecks_data();
    void warehouseChecks();
    void productAndAccountLabels_data() { addEngines(); }
    void productAndAccountLabels();
    void searchesByF3_data() { addEngines(); }
    void searchesByF3();
    void runBindsTheFilters_data() { addEngines(); }
    void runBindsTheFilters();
    void productStoredWithALeadingZero_data() { addEngines(); }
    void productStoredWithALeadingZero();
    void movementTypeRunsItsOwnReport_data() { addEngines(); }
    void movementTypeRunsItsOwnReport();
    void printLeavesTheQueryOpen();
    void printFromThePreviewShowsThePreviewedRows_data() { addEngines(); }
    void printFromThePreviewShowsThePreviewedRows();
    void errorOfARunReachesTheHandler();
    void nonFiniteFigureRefused_data() { addEngines(); }
    void nonFiniteFigureRefused();
    void typedDates_data();
    void typedDates();
    void calendarPopup();
    void nextRunReconnectsTheModulesOwnConnection_data();
    void nextRunReconnectsTheModulesOwnConnection();

private:
    static void addEngines();
    bool useEngine(const QString &engine);
    TF_RAuditoriaEstoque *openWindow();
    void exec(const QString &sql);

    std::unique_ptr<testsupport::AuditFixtureDatabases> m_fixture;
    QPointer<TF_RAuditoriaEstoque> m_window;
    std::unique_ptr<ui::ScopedMessageRecorder> m_messages;
    QList<Run> m_runs;
    std::function<void()> m_onPreview;
};

void TestAuditWindow::initTestCase()
{
    try {
        m_fixture = std::make_unique<testsupport::AuditFixtureDatabases>(
            testsupport::AuditFixtureDatabases::Connections::KeepOpen);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TestAuditWindow::cleanupTestCase()
{
    m_fixture.reset();
}

void TestAuditWindow::init()
{
    host::startUp();
    m_messages = std::make_unique<ui::ScopedMessageRecorder>();
    m_runs.clear();
    m_onPreview = nullptr;
    // The preview shows nothing here: it records what the run bound.
    TF_Print_Form5::setPreviewHook([this](report::Report *r) {
        db::Query &q = m_window->rbSintetico->isChecked()    ? m_window->Q_RelatorioSintetico
                       : m_window->rbMovimentos->isChecked() ? m_window->Q_RelatorioMovimentos
                                                             : m_window->Q_RelatorioAnalitico;
        QVERIFY(q.isActive());
        m_runs << Run{r,
                      q.paramByName(QStringLiteral("p_codigo_produto")).value().toText(),
                      q.paramByName(QStringLiteral("p_codigo_almoxarifado")).value().toDouble(),
                      q.paramByName(QStringLiteral("conta_estoque")).value().toDouble(),
                      q.paramByName(QStringLiteral("p_data_inicial")).value().toDateTime().date(),
                      q.paramByName(QStringLiteral("p_data_final")).value().toDateTime().date()};
        if (m_onPreview)
            m_onPreview();
    });
    useEngine(QStringLiteral("sqlite"));
}

void TestAuditWindow::cleanup()
{
    if (m_window)
        m_window->release();
    m_messages.reset();
    host::LibExit();
    host::unload();
}

void TestAuditWindow::addEngines()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

// The module's database over the engine's connection, the session on company 1; false
// without a PostgreSQL server.
bool TestAuditWindow::useEngine(const QString &engine)
{
    return m_fixture->attachTo(DataModule_Library->Database1, engine);
}

void TestAuditWindow::exec(const QString &sql)
{
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(sql);
    q.execSQL();
}

// A non-modal window, shown (FormShow has run).
TF_RAuditoriaEstoque *TestAuditWindow::openWindow()
{
    m_window = ui::Application::instance()->createForm<TF_RAuditoriaEstoque>();
    m_window->Executa(false);
    if (!QTest::qWaitForWindowExposed(m_window))
        qWarning("window not exposed");
    return m_window;
}

void TestAuditWindow::clockCheck_data()
{
    QTest::addColumn<int>("localMinusServer");
    QTest::addColumn<bool>("opens");
    QTest::newRow("local 3 h ahead") << 3 * 3600 << true;
    QTest::newRow("local 3 h behind") << -3 * 3600 << true;
    QTest::newRow("local 3 h 1 s ahead") << 3 * 3600 + 1 << false;
    QTest::newRow("local 3 h 1 s behind") << -3 * 3600 - 1 << false;
    QTest::newRow("same time") << 0 << true;
}

// Modal: the window opens when the clocks are at most 3 hours apart, otherwise only the
// warning shows; either way the window is gone when Executa returns.
void TestAuditWindow::clockCheck()
{
    QFETCH(int, localMinusServer);
    QFETCH(bool, opens);
    const double server = 46100.5 + 1234.0 / 86400;   // a date-time with seconds
    auto *w = ui::Application::instance()->createForm<TF_RAuditoriaEstoque>();
    QPointer<TF_RAuditoriaEstoque> alive(w);
    w->relogioServidor = [server] { return server; };
    w->relogioLocal = [server, localMinusServer] { return server + localMinusServer / 86400.0; };
    bool shown = false;
    if (opens)
        onNextModal([&](QWidget *modal) {
            shown = modal == alive;
            modal->close();
        });
    w->Executa(true);
    QCOMPARE(shown, opens);
    QVERIFY(alive.isNull());
    if (opens) {
        QCOMPARE((*m_messages)->count(), 0);
    } else {
        QCOMPARE((*m_messages)->count(), 1);
        QCOMPARE((*m_messages)->last().message.icon, ui::MsgIcon::Warning);
        QCOMPARE((*m_messages)->last().message.text,
                 QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
    }
}

void TestAuditWindow::nonModalNeverComparesClocks()
{
    auto *w = ui::Application::instance()->createForm<TF_RAuditoriaEstoque>();
    m_window = w;
    int serverReads = 0;
    w->relogioServidor = [&serverReads] { ++serverReads; return 1000.0; };
    w->relogioLocal = [] { return 2000.0; };
    w->Executa(false);
    QVERIFY(w->isVisible());
    QCOMPARE(serverReads, 1);   // still read: an unreachable database fails the call
    QCOMPARE((*m_messages)->count(), 0);
}

void TestAuditWindow::layout()
{
    TF_RAuditoriaEstoque *w = openWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("Relatório Auditoria de Estoque"));
    QCOMPARE(w->objectName(), QStringLiteral("F_RAuditoriaEstoque"));
    QVERIFY(w->B_Visualiza->isVisible());
    QVERIFY(w->B_Imprime->isVisible());
    QVERIFY(w->B_Sair->isVisible());
    QVERIFY(!w->B_Exportar->isVisible());
    QVERIFY(!w->B_Envia->isVisible());
    for (QLabel *l : {w->LblAlmoxarifado, w->LblProduto, w->lblConta}) {
        QCOMPARE(l->width(), 280);
        QVERIFY(l->font().bold());
        QCOMPARE(l->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        QCOMPARE(l->text(), QStringLiteral("< Todos >"));
    }
    QVERIFY(w->rbSintetico->isChecked());
    // Tab order of the number fields.
    w->NumAlmoxarifado->setFocus();
    QTest::keyClick(w->NumAlmoxarifado, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->NumProduto);
    QTest::keyClick(w->NumProduto, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->NumConta);
    // The company list: the text the database builds, the session's company selected.
    QCOMPARE(w->dbLookEmpresa->count(), 2);
    QCOMPARE(w->dbLookEmpresa->itemText(0), QStringLiteral(" 01 - FRIGORIFICO TESTE LTDA"));
    QCOMPARE(w->dbLookEmpresa->itemText(1), QStringLiteral(" 03 - FRIGORIFICO PAGINAS LTDA"));
    QCOMPARE(w->dbLookEmpresa->currentData().toInt(), 1);
    QCOMPARE(w->cxDataInicial->date(), QDate::currentDate());
    QCOMPARE(w->cxDataFinal->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
}

// The session's company 2 is not among the permitted ones: the first permitted stays.
void TestAuditWindow::companyNotPermittedLeavesFirst()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    exec(engine == QLatin1String("sqlite") ? QStringLiteral("select talvo_pkg_talvo_set_empresa(2)")
                                           : QStringLiteral("call talvo.pkg_talvo_set_empresa(2)"));
    TF_RAuditoriaEstoque *w = openWindow();
    QCOMPARE(w->dbLookEmpresa->currentData().toInt(), 1);
    QCOMPARE(w->empresaSelecionada(), 1);
    // Choosing another company moves the list's current row with it.
    w->dbLookEmpresa->setCurrentIndex(1);
    QCOMPARE(w->empresaSelecionada(), 3);
}

void TestAuditWindow::warehouseChecks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("message");
    for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("postgres")}) {
        const auto row = [&](const char *tag) -> QTestData & {
            return QTest::newRow(qPrintable(engine + QStringLiteral(": ") + tag)) << engine;
        };
        row("of the company") << "11" << "Câmara Fria 2" << "";
        row("of another company") << "20" << "< Todos >" << "Almoxarifado não pertence à Empresa!";
        row("unknown") << "99" << "< Todos >" << "Almoxarifado não encontrado!";
        row("zero") << "0" << "< Todos >" << "";
    }
}

// Typed and left with Tab: the label, the message, and the number still bound by the run.
void TestAuditWindow::warehouseChecks()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(QString, label);
    QFETCH(QString, message);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    TF_RAuditoriaEstoque *w = openWindow();
    typeInto(w->NumAlmoxarifado, typed);
    QTest::keyClick(w->NumAlmoxarifado, Qt::Key_Tab);
    QCOMPARE(w->LblAlmoxarifado->text(), label);
    if (message.isEmpty()) {
        QCOMPARE((*m_messages)->count(), 0);
        QCOMPARE(QApplication::focusWidget(), w->NumProduto);
    } else {
        QCOMPARE((*m_messages)->count(), 1);
        QCOMPARE((*m_messages)->last().message.text, message);
        QCOMPARE((*m_messages)->last().caption, QStringLiteral("Relatório Auditoria de Estoque"));
        QCOMPARE((*m_messages)->last().message.icon, ui::MsgIcon::Information);
        QCOMPARE(QApplication::focusWidget(), w->NumAlmoxarifado);
    }
    w->B_Visualiza->click();
    QCOMPARE(m_runs.size(), 1);
    QCOMPARE(m_runs.first().warehouse, typed.toDouble());
}

void TestAuditWindow::productAndAccountLabels()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    TF_RAuditoriaEstoque *w = openWindow();
    typeInto(w->NumProduto, QStringLiteral("1001"));
    QTest::keyClick(w->NumProduto, Qt::Key_Tab);
    QCOMPARE(w->LblProduto->text(), QStringLiteral("Traseiro Resfriado"));
    typeInto(w->NumProduto, QStringLiteral("777"));
    QTest::keyClick(w->NumProduto, Qt::Key_Tab);
    QCOMPARE(w->LblProduto->text(), QStringLiteral("< Todos >"));
    QCOMPARE((*m_messages)->last().message.text, QStringLiteral("O produto informado não foi encontrado!"));
    QCOMPARE(QApplication::focusWidget(), w->NumProduto);
    typeInto(w->NumProduto, QStringLiteral("0"));
    QTest::keyClick(w->NumProduto, Qt::Key_Tab);

    // The account by its number: 11031 is ESTOQUE CARNES, 101 is ESTOQUE MIUDOS (whose key
    // is 102); an unknown number empties the label without a message; 0 reads "< Todas >".
    const int messages = (*m_messages)->count();
    const struct {
        const char *typed;
        const char *label;
    } accounts[] = {{"11031", "ESTOQUE CARNES"}, {"101", "ESTOQUE MIUDOS"}, {"555", ""}, {"0", "< Todas >"}};
    for (const auto &a : accounts) {
        typeInto(w->NumConta, QString::fromLatin1(a.typed));
        QTest::keyClick(w->NumConta, Qt::Key_Tab);
        QCOMPARE(w->lblConta->text(), QString::fromUtf8(a.label));
    }
    QCOMPARE((*m_messages)->count(), messages);
}

// F3 opens the field's search; the chosen row arrives in the field with its name in the
// label; "<Todos>" of the product search writes "0"; a cancelled search changes nothing.
void TestAuditWindow::searchesByF3()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    TF_RAuditoriaEstoque *w = openWindow();

    // The warehouse search lists the company's warehouses: the first row (by the company
    // order, then the database's) is accepted.
    onNextModal([](QWidget *modal) {
        QCOMPARE(modal->objectName(), QStringLiteral("F_PesquisaGlobal5Report"));
        static_cast<TF_PesquisaGlobal5Report *>(modal)->B_OK->click();
    });
    w->NumAlmoxarifado->setFocus();
    QTest::keyClick(w->NumAlmoxarifado, Qt::Key_F3);
    QVERIFY(w->NumAlmoxarifado->Value() == 10 || w->NumAlmoxarifado->Value() == 11 || w->NumAlmoxarifado->Value() == 12);
    QVERIFY(w->LblAlmoxarifado->text() != QStringLiteral("< Todos >"));

    // Cancelled: nothing changes.
    const QString before = w->NumAlmoxarifado->text();
    const QString beforeLabel = w->LblAlmoxarifado->text();
    onNextModal([](QWidget *modal) { static_cast<TF_PesquisaGlobal5Report *>(modal)->B_Cancela->click(); });
    QTest::keyClick(w->NumAlmoxarifado, Qt::Key_F3);
    QCOMPARE(w->NumAlmoxarifado->text(), before);
    QCOMPARE(w->LblAlmoxarifado->text(), beforeLabel);

    // Product: the "<Todos>" row sorts first.
    typeInto(w->NumProduto, QStringLiteral("1001"));
    QTest::keyClick(w->NumProduto, Qt::Key_Tab);
    QCOMPARE(w->LblProduto->text(), QStringLiteral("Traseiro Resfriado"));
    w->NumProduto->setFocus();
    onNextModal([](QWidget *modal) {
        auto *search = static_cast<TF_PesquisaGlobal5 *>(modal);
        QCOMPARE(search->Query->fieldByName(QStringLiteral("Descrição")).asString(), QStringLiteral("<Todos>"));
        search->B_OK->click();
    });
    QTest::keyClick(w->NumProduto, Qt::Key_F3);
    QCOMPARE(w->NumProduto->text(), QStringLiteral("0"));
    QCOMPARE(w->LblProduto->text(), QStringLiteral("< Todos >"));

    // Account: leaf accounts only, by number.
    onNextModal([](QWidget *modal) {
        auto *search = static_cast<TF_PesquisaGlobal5 *>(modal);
        QApplication::setActiveWindow(search);
        search->Word_Search->setFocus();
        QTest::keyClicks(search->Word_Search, QStringLiteral("ESTOQUE MIU"));
        QTest::keyClick(search->Word_Search, Qt::Key_Return);   // searches, moves to the grid
        search->B_OK->click();
    });
    w->NumConta->setFocus();
    QTest::keyClick(w->NumConta, Qt::Key_F3);
    QCOMPARE(w->NumConta->Value(), 101.0);
    QCOMPARE(w->lblConta->text(), QStringLiteral("ESTOQUE MIUDOS"));
    QCOMPARE((*m_messages)->count(), 0);
}

// What a run binds; an emptied product field counts as all products; a reversed period
// is accepted without a message; changing the company does not repeat the warehouse check.
// A product whose code is stored as "01001" is listed as 1001 and chosen by that number, or
// as stored: the label names it without a message, and the run binds the stored code (which
// the statements compare), so the report lists its rows.
void TestAuditWindow::productStoredWithALeadingZero()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    exec(QStringLiteral("update talvo_ven.produto set codigo_produto = '01001' where codigo_produto = '1001'"));
    const auto restore = qScopeGuard(
        [this] { exec(QStringLiteral("update talvo_ven.produto set codigo_produto = '1001' where codigo_produto = '01001'")); });
    TF_RAuditoriaEstoque *w = openWindow();
    w->rbAnalitico->setChecked(true);
    w->cxDataInicial->setDate(QDate(2026, 3, 3));
    w->cxDataFinal->setDate(QDate(2026, 3, 31));
    const int messages = (*m_messages)->count();
    int rows = -1;
    m_onPreview = [&] {
        rows = 0;
        m_window->Analitico.pipeline().readRows([&](const std::vector<db::Value> &) { ++rows; });
    };
    for (const char *typed : {"1001", "01001"}) {
        typeInto(w->NumProduto, QString::fromLatin1(typed));
        QTest::keyClick(w->NumProduto, Qt::Key_Tab);
        QCOMPARE(w->LblProduto->text(), QStringLiteral("Traseiro Resfriado"));
        QCOMPARE((*m_messages)->count(), messages);
        w->B_Visualiza->click();
        QCOMPARE(m_runs.last().product, QStringLiteral("01001"));
        QVERIFY2(rows > 0, typed);
        rows = -1;
    }
}

void TestAuditWindow::runBindsTheFilters()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    TF_RAuditoriaEstoque *w = openWindow();
    // An emptied product field (the label reads "< Todos >") binds "0": all products.
    w->NumProduto->setText(QString());
    QCOMPARE(w->filtros().product, QStringLiteral("0"));
    QCOMPARE(w->LblProduto->text(), QStringLiteral("< Todos >"));
    QCOMPARE(w->ecoDosFiltros().produto, QStringLiteral("0 - < Todos >"));   // as bound
    typeInto(w->NumAlmoxarifado, QStringLiteral("11"));
    QTest::keyClick(w->NumAlmoxarifado, Qt::Key_Tab);
    w->dbLookEmpresa->setCurrentIndex(1);   // company 3; warehouse 11 is of company 1
    w->cxDataInicial->setDate(QDate(2026, 3, 31));
    w->cxDataFinal->setDate(QDate(2026, 3, 3));
    typeInto(w->NumConta, QStringLiteral("11031"));
    w->rbAnalitico->setChecked(true);
    w->B_Visualiza->click();
    QCOMPARE((*m_messages)->count(), 0);
    QCOMPARE(m_runs.size(), 1);
    const Run &run = m_runs.first();
    QCOMPARE(run.report, &w->ppReport_Analitico);
    QCOMPARE(run.product, QStringLiteral("0"));
    QCOMPARE(run.warehouse, 11.0);
    QCOMPARE(run.account, 11031.0);
    QCOMPARE(run.from, QDate(2026, 3, 31));
    QCOMPARE(run.to, QDate(2026, 3, 3));
    QCOMPARE(w->LblAlmoxarifado->text(), QStringLiteral("Câmara Fria 2"));
    QCOMPARE(w->lblConta->text(), QStringLiteral("ESTOQUE CARNES"));   // the click's focus change ran the check
    // After the preview the query is closed.
    QVERIFY(!w->Q_RelatorioAnalitico.isActive());
    const audit::FilterEcho echo = w->ecoDosFiltros();
    QCOMPARE(echo.empresa, QStringLiteral(" 03 - FRIGORIFICO PAGINAS LTDA"));
    QCOMPARE(echo.almoxarifado, QStringLiteral("11 - Câmara Fria 2"));
    QCOMPARE(echo.produto, QStringLiteral("0 - < Todos >"));   // entering the field wrote "0"
    QCOMPARE(echo.contaEstoque, QStringLiteral("11031 - ESTOQUE CARNES"));
    QCOMPARE(echo.periodo, QStringLiteral("31/03/2026 a 03/03/2026"));
}

// The third choice runs the summary by movement type through its own query and layout.
void TestAuditWindow::movementTypeRunsItsOwnReport()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    TF_RAuditoriaEstoque *w = openWindow();
    QCOMPARE(w->rbMovimentos->text(), QStringLiteral("Por tipo de movimento"));
    QVERIFY(w->rbSintetico->isChecked());
    // Beside the other two, whole inside the window, its caption not cut.
    QCOMPARE(w->rbMovimentos->y(), w->rbAnalitico->y());
    QVERIFY(w->rbMovimentos->x() > w->rbAnalitico->geometry().right());
    QVERIFY(w->rect().contains(w->rbMovimentos->geometry()));
    QVERIFY(w->rbMovimentos->sizeHint().width() <= w->rbMovimentos->width());
    if (const QString dir = qEnvironmentVariable("AUDITORIA_GRAB_DIR"); !dir.isEmpty() && engine == QLatin1String("sqlite"))
        QVERIFY(w->grab().save(QDir(dir).filePath(QStringLiteral("audit-window-movimentos.png"))));
    w->cxDataInicial->setDate(QDate(2026, 3, 3));
    w->cxDataFinal->setDate(QDate(2026, 3, 31));
    typeInto(w->NumProduto, QStringLiteral("1001"));
    w->rbMovimentos->setChecked(true);
    QVERIFY(!w->rbSintetico->isChecked() && !w->rbAnalitico->isChecked());
    bool sawRows = false;
    m_onPreview = [w, &sawRows] {
        const audit::Engine e = audit::engineOfDriver(db::Database::byAlias(QStringLiteral("Data_Base")).driver());
        QCOMPARE(w->Q_RelatorioMovimentos.sql(), audit::statementRelatorioMovimentos(e));
        sawRows = !w->Q_RelatorioMovimentos.eof();
    };
    w->B_Visualiza->click();
    QCOMPARE((*m_messages)->count(), 0);
    QCOMPARE(m_runs.size(), 1);
    QCOMPARE(m_runs.first().report, &w->ppReport_Movimentos);
    QCOMPARE(m_runs.first().product, QStringLiteral("1001"));
    QVERIFY(sawRows);
    QVERIFY(!w->Q_RelatorioMovimentos.isActive());
    QVERIFY(!w->Q_RelatorioSintetico.isActive());
}

// "&Imprime" leaves the query open (here the print dialog is cancelled); the next run
// closes it and binds it again.
void TestAuditWindow::printLeavesTheQueryOpen()
{
    TF_RAuditoriaEstoque *w = openWindow();
    w->cxDataInicial->setDate(QDate(2026, 3, 3));
    w->cxDataFinal->setDate(QDate(2026, 3, 31));
    bool dialog = false;
    onNextModal([&dialog](QWidget *modal) {
        dialog = qobject_cast<QPrintDialog *>(modal) != nullptr;
        static_cast<QDialog *>(modal)->reject();
    });
    w->B_Imprime->click();
    QVERIFY(dialog);
    QVERIFY(w->Q_RelatorioSintetico.isActive());
    QCOMPARE(w->ppReport_Sintetico.deviceType(), report::DeviceType::Printer);
    QVERIFY(w->ppReport_Sintetico.allowPrintToFile());

    typeInto(w->NumProduto, QStringLiteral("1001"));
    m_onPreview = [w] { QCOMPARE(w->Q_RelatorioSintetico.paramByName(QStringLiteral("p_codigo_produto")).value().toText(), QStringLiteral("1001")); };
    w->B_Visualiza->click();
    QCOMPARE(m_runs.size(), 1);
    QCOMPARE(m_runs.first().product, QStringLiteral("1001"));
    QCOMPARE(w->ppReport_Sintetico.deviceType(), report::DeviceType::Screen);
    QVERIFY(!w->Q_RelatorioSintetico.isActive());
}

// A print from the preview generates the report again: it shows the rows the preview
// showed, read once, even after the data changed in between (the synthetic report runs
// two passes each time).
void TestAuditWindow::printFromThePreviewShowsThePreviewedRows()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    TF_RAuditoriaEstoque *w = openWindow();
    w->cxDataInicial->setDate(QDate(2026, 3, 3));
    w->cxDataFinal->setDate(QDate(2026, 3, 31));
    QString previewed, printed;
    m_onPreview = [&] {
        report::TextDumpSink preview;
        w->ppReport_Sintetico.generate(preview);
        exec(QStringLiteral("update talvo_ven.produto set descricao = descricao || ' X'"));
        report::TextDumpSink print;
        w->ppReport_Sintetico.generate(print);
        exec(QStringLiteral("update talvo_ven.produto set descricao = substr(descricao, 1, length(descricao) - 2)"));
        previewed = preview.text();
        printed = print.text();
    };
    w->B_Visualiza->click();
    QVERIFY(previewed.contains(QStringLiteral("Traseiro Resfriado")));
    QVERIFY(!printed.contains(QStringLiteral("Traseiro Resfriado X")));
    QCOMPARE(printed, previewed);
}

// A failure during a run reaches the application's error handler; the query is closed.
void TestAuditWindow::errorOfARunReachesTheHandler()
{
    QStringList errors;
    ui::Application::instance()->setErrorHandler(
        [&errors](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); });
    TF_RAuditoriaEstoque *w = openWindow();
    m_onPreview = [] { throw db::Error(QStringLiteral("ORA-03113: fim de arquivo no canal de comunicação")); };
    w->B_Visualiza->click();
    QCOMPARE(errors, QStringList{QStringLiteral("ORA-03113: fim de arquivo no canal de comunicação")});
    QVERIFY(!w->Q_RelatorioSintetico.isActive());
    QVERIFY(!w->clickInProgress());

    // No company chosen: the run stops with a message, nothing is opened.
    m_onPreview = nullptr;
    w->dbLookEmpresa->setCurrentIndex(-1);
    w->B_Visualiza->click();
    QCOMPARE(errors.size(), 2);
    QVERIFY2(errors.last().contains(QStringLiteral("empresa")), qPrintable(errors.last()));
    QCOMPARE(m_runs.size(), 1);

    // A company the user may not see is refused by the run path, as by the command line.
    w->dbLookEmpresa->addItem(QStringLiteral(" 02 - OUTRA EMPRESA SA"), 2);
    w->dbLookEmpresa->setCurrentIndex(w->dbLookEmpresa->count() - 1);
    w->B_Visualiza->click();
    QCOMPARE(errors.last(), QStringLiteral("A empresa 2 não está entre as empresas permitidas ao usuário."));
    QCOMPARE(m_runs.size(), 1);
}

// A figure of the database that is not a finite number: the window's run refuses it
// before any page, with the message that names its table, column and document.
void TestAuditWindow::nonFiniteFigureRefused()
{
    QFETCH(QString, engine);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    QStringList errors;
    ui::Application::instance()->setErrorHandler(
        [&errors](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); });
    const QString item = QStringLiteral("(select min(sequencial_item_entrada) from talvo_mat.item_entrada)");
    db::Query original(QStringLiteral("Data_Base"));
    original.setSql(QStringLiteral("select quantidade from talvo_mat.item_entrada where sequencial_item_entrada = ") + item);
    original.open();
    const QString weight = QString::number(original.field(0).asFloat(), 'g', 17);
    original.close();
    exec(QStringLiteral("update talvo_mat.item_entrada set quantidade = %1 where sequencial_item_entrada = %2")
             .arg(engine == QLatin1String("postgres") ? QStringLiteral("'Infinity'") : QStringLiteral("9e999"), item));
    const auto restore = qScopeGuard([&] {
        exec(QStringLiteral("update talvo_mat.item_entrada set quantidade = %1 where sequencial_item_entrada = %2")
                 .arg(weight, item));
    });
    TF_RAuditoriaEstoque *w = openWindow();
    w->cxDataInicial->setDate(QDate(2026, 3, 1));
    w->cxDataFinal->setDate(QDate(2026, 3, 31));
    for (QRadioButton *kind : {w->rbSintetico, w->rbAnalitico}) {
        kind->setChecked(true);
        w->B_Visualiza->click();
    }
    QCOMPARE(m_runs.size(), 0);   // no preview
    QCOMPARE(errors.size(), 2);
    for (const QString &error : errors)
        QVERIFY2(error.startsWith(QStringLiteral("A coluna quantidade da tabela talvo_mat.item_entrada não tem um número "
                                                 "finito (+inf) no documento \"5001\" (NF)")),
                 qPrintable(error));
}

void TestAuditWindow::typedDates_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("field");     // "inicial" or "final"
    QTest::addColumn<QDate>("before");      // what the field held
    QTest::addColumn<QString>("how");       // how the user gets into the field
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("expected");    // invalid: refused
    const struct {
        const char *name, *field;
        QDate before;
        const char *how, *typed;
        QDate expected;
    } cases[] = {
        {"31122026 over 30/06/2026", "final", QDate(2026, 6, 30), "tab", "31122026", QDate(2026, 12, 31)},
        {"31032026 over 28/02/2026", "final", QDate(2026, 2, 28), "tab", "31032026", QDate(2026, 3, 31)},
        {"Shift+Tab then typing", "final", QDate(2026, 6, 30), "backtab", "15032026", QDate(2026, 3, 15)},
        {"select-all then typing", "inicial", QDate(2026, 6, 30), "selectall", "01022026", QDate(2026, 2, 1)},
        {"click on the year then typing", "inicial", QDate(2026, 3, 1), "clickyear", "2025", QDate(2025, 3, 1)},
        {"31062026 refused", "final", QDate(2026, 6, 30), "tab", "31062026", QDate()},
        {"29022026 refused", "inicial", QDate(2026, 2, 28), "tab", "29022026", QDate()},
        {"half typed refused", "final", QDate(2026, 6, 30), "selectall", "3112", QDate()},
    };
    for (const char *engine : {"sqlite", "postgres"})
        for (const auto &c : cases)
            QTest::addRow("%s, %s", engine, c.name) << QString::fromLatin1(engine) << QString::fromLatin1(c.field)
                                                    << c.before << QString::fromLatin1(c.how)
                                                    << QString::fromLatin1(c.typed) << c.expected;
}

// A date typed into a period field is that date, whatever the field held and however the
// user got into it; the run binds exactly the typed period and the header echoes it. A
// text that is no date is refused on leaving the field (message, focus back) and a
// "Visualiza" then runs nothing.
void TestAuditWindow::typedDates()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(QDate, before);
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QDate, expected);
    if (!useEngine(engine))
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    TF_RAuditoriaEstoque *w = openWindow();
    QApplication::setActiveWindow(w);
    const bool inicial = field == QLatin1String("inicial");
    ui::DateEdit *edit = inicial ? w->cxDataInicial : w->cxDataFinal;
    ui::DateEdit *other = inicial ? w->cxDataFinal : w->cxDataInicial;
    const QDate otherDate(2026, 1, 10);
    edit->setDate(before);
    other->setDate(otherDate);

    if (how == QLatin1String("tab")) {
        (inicial ? static_cast<QWidget *>(w->dbLookEmpresa) : w->cxDataInicial)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else if (how == QLatin1String("backtab")) {
        w->NumAlmoxarifado->setFocus();
        QTest::keyClick(w->NumAlmoxarifado, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (how == QLatin1String("selectall")) {
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    } else {
        // A click where the year begins (the cursor lands before its first digit).
        int x = 0;
        while (x < edit->width() && edit->cursorPositionAt(QPoint(x, edit->height() / 2)) < 6)
            ++x;
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
        QCOMPARE(edit->cursorPosition(), 6);
    }
    QCOMPARE(QApplication::focusWidget(), edit);
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Tab);

    if (!expected.isValid()) {
        QCOMPARE((*m_messages)->count(), 1);
        const auto &box = (*m_messages)->last().message;
        QCOMPARE(box.icon, ui::MsgIcon::Information);
        QCOMPARE((*m_messages)->last().caption, QStringLiteral("Relatório Auditoria de Estoque"));
        QVERIFY2(box.text.startsWith(QStringLiteral("Data inválida: \"") + edit->displayText() + QLatin1Char('"')),
                 qPrintable(box.text));
        QCOMPARE(QApplication::focusWidget(), edit);
        QVERIFY(!edit->date().isValid());
        // "Visualiza" checks the field again and runs nothing.
        w->B_Visualiza->click();
        QCOMPARE((*m_messages)->count(), 2);
        QVERIFY(m_runs.isEmpty());
        QVERIFY(!w->clickInProgress());
        return;
    }
    QCOMPARE((*m_messages)->count(), 0);
    QCOMPARE(edit->date(), expected);
    QCOMPARE(edit->text(), expected.toString(QStringLiteral("dd/MM/yyyy")));
    w->B_Visualiza->click();
    QCOMPARE((*m_messages)->count(), 0);
    QCOMPARE(m_runs.size(), 1);
    QCOMPARE(inicial ? m_runs.first().from : m_runs.first().to, expected);
    QCOMPARE(inicial ? m_runs.first().to : m_runs.first().from, otherDate);
    const QString periodo = inicial ? expected.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral(" a 10/01/2026")
                                    : QStringLiteral("10/01/2026 a ") + expected.toString(QStringLiteral("dd/MM/yyyy"));
    QCOMPARE(w->ecoDosFiltros().periodo, periodo);
}

// The calendar button opens the calendar on the field's date; a date chosen there is the
// field's date.
void TestAuditWindow::calendarPopup()
{
    TF_RAuditoriaEstoque *w = openWindow();
    QApplication::setActiveWindow(w);
    w->cxDataFinal->setDate(QDate(2026, 6, 30));
    w->cxDataFinal->setFocus();
    QTest::keyClick(w->cxDataFinal, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(w->cxDataFinal->calendarVisible());
    QCalendarWidget *calendar = w->cxDataFinal->calendar();
    QCOMPARE(calendar->selectedDate(), QDate(2026, 6, 30));
    QCOMPARE(calendar->locale().name(), QStringLiteral("pt_BR"));   // "junho", the module's language
    // No check while the calendar has the focus.
    QCOMPARE((*m_messages)->count(), 0);
    calendar->setSelectedDate(QDate(2026, 7, 14));
    emit calendar->clicked(QDate(2026, 7, 14));
    QVERIFY(!w->cxDataFinal->calendarVisible());
    QCOMPARE(w->cxDataFinal->date(), QDate(2026, 7, 14));
    QCOMPARE((*m_messages)->count(), 0);
}

void TestAuditWindow::nextRunReconnectsTheModulesOwnConnection_data()
{
    addEngines();
}

// The module's own connection goes away between two runs (the PostgreSQL backend ended
// by another session, the SQLite folder's main file replaced): the next "Visualiza" opens
// it again and runs, without a message, on the company the window shows.
void TestAuditWindow::nextRunReconnectsTheModulesOwnConnection()
{
    QFETCH(QString, engine);
    const bool sqlite = engine == QLatin1String("sqlite");
    if (!sqlite && !m_fixture->hasPostgres())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    QStringList errors;
    ui::Application::instance()->setErrorHandler(
        [&errors](QObject *, const std::exception &e) { errors << QString::fromUtf8(e.what()); });
    QTemporaryDir copy;
    if (sqlite) {
        const QDir from(m_fixture->sqliteFolder());
        for (const QString &name : from.entryList(QDir::Files))
            QVERIFY(QFile::copy(from.filePath(name), copy.filePath(name)));
    }
    db::Database &base = DataModule_Library->Database1;
    base.close();
    base.setDriver(sqlite ? QStringLiteral("SQLITE") : QStringLiteral("POSTGRES"));
    base.setParams({QStringLiteral("SERVER NAME=") + (sqlite ? copy.path() : m_fixture->pgConninfo())});
    int connects = 0;
    // The session as the module's own connection leaves it (the fixture's role needs no password).
    base.afterConnect = [&connects, sqlite](db::Database &d) {
        ++connects;
        db::Query company(d.alias());
        company.setSql(sqlite ? QStringLiteral("select talvo_pkg_talvo_set_empresa(1)")
                              : QStringLiteral("call talvo.pkg_talvo_set_empresa(1)"));
        company.execSQL();
    };
    TF_RAuditoriaEstoque *w = openWindow();
    QCOMPARE(connects, 1);
    w->dbLookEmpresa->setCurrentIndex(w->dbLookEmpresa->findData(3));
    w->cxDataInicial->setDate(QDate(2026, 3, 3));
    w->cxDataFinal->setDate(QDate(2026, 3, 31));
    w->B_Visualiza->click();
    QCOMPARE(m_runs.size(), 1);

    if (sqlite) {
        const QString main = copy.filePath(QStringLiteral("main.db"));
        QVERIFY(QFile::copy(main, main + QStringLiteral(".novo")));
        QVERIFY(::rename(QFile::encodeName(main + QStringLiteral(".novo")).constData(), QFile::encodeName(main).constData()) == 0);
    } else {
        const QString pid = QString::number(PQbackendPID(static_cast<PGconn *>(base.connection().nativeHandle())));
        PGconn *admin = PQconnectdb(m_fixture->pgConninfo().toUtf8().constData());
        PQclear(PQexec(admin, ("select pg_terminate_backend(" + pid + ")").toUtf8().constData()));
        PQfinish(admin);
        QTest::qWait(200);   // the server's farewell reaches the socket
    }
    QVERIFY(base.connectionLost());
    w->B_Visualiza->click();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(connects, 2);
    QCOMPARE(m_runs.size(), 2);
    QVERIFY(!base.connectionLost());
    QCOMPARE(w->ecoDosFiltros().empresa, QStringLiteral(" 03 - FRIGORIFICO PAGINAS LTDA"));
    base.close();
}

QTEST_MAIN(TestAuditWindow)
#include "tst_audit_window.moc"
