// The preview of a month's analytic report with its side pane and text search, timed from
// the end of layout (offscreen): the pages generated into the preview window, then the
// outline and the visible thumbnails ready, then searches for a document number and a
// product code (hits counted over every page).
//
// First, page 1 against the statement: the month's statement alone (run, every row read),
// then a preview as the window makes it (statement, then the preview window generating its
// pages), timed until page 1 is painted; wall and processor time, and their ratios (the
// goal: page 1 within 1.5 times the statement). --kind sintetico times the synthetic
// report, whose page 1 waits for its counting pass.
//
//   bench_preview (--sqlite DIR | --postgres CONNINFO) [--company N] [--from yyyy-mm-dd] [--to yyyy-mm-dd]
//                 [--document TEXT] [--product TEXT] [--kind analitico|sintetico]
//
// Without --document and --product, the last document and product of the report are
// searched (the worst case: every page is read).
#include "audit/AuditRun.h"
#include "audit/AuditReport.h"
#include "audit/AuditStatements.h"
#include "db/Database.h"
#include "db/Query.h"
#include "erpdb/SqliteErp.h"
#include <libpq-fe.h>
#include "framework/U_Preview.h"
#include "report/OutlinePane.h"
#include "report/PageText.h"
#include "report/ThumbnailPane.h"
#include "report/Viewer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTabWidget>
#include <QTextStream>

#include <ctime>

namespace {

QTextStream out(stdout);

double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Wall and processor time since it was made.
struct Stopwatch {
    QElapsedTimer wall;
    double cpu0 = processorSeconds();
    Stopwatch() { wall.start(); }
    double wallSeconds() const { return wall.nsecsElapsed() / 1e9; }
    double cpuSeconds() const { return processorSeconds() - cpu0; }
};

// Notes the time when the viewer has painted its first page.
class FirstPaint : public QObject {
public:
    FirstPaint(report::Viewer &viewer, const Stopwatch &clock) : m_viewer(viewer), m_clock(clock) {}
    bool done = false;
    double wall = 0, cpu = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (done || event->type() != QEvent::Paint || m_viewer.pageCount() == 0)
            return false;
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);   // the page painted
        done = true;
        wall = m_clock.wallSeconds();
        cpu = m_clock.cpuSeconds();
        return true;
    }

private:
    report::Viewer &m_viewer;
    const Stopwatch &m_clock;
};

// The statement of `request` alone, every row read; then page 1 of its preview.
void firstPageAgainstTheStatement(const audit::RunRequest &request)
{
    audit::AuditRun run(request);
    run.check();
    qint64 rows = 0;
    const auto readAll = [&run, &rows] {
        db::Query q;
        q.setForwardOnly(true);
        run.bind(q);
        q.open();
        for (rows = 0; !q.eof(); q.next())
            ++rows;
    };
    readAll();   // the database's pages in the cache, as for the preview after it
    Stopwatch statement;
    readAll();
    const double statementWall = statement.wallSeconds(), statementCpu = statement.cpuSeconds();

    db::Query q;
    q.setForwardOnly(true);
    audit::AuditReport auditReport(request.kind, q);
    auditReport.setEcho(run.echo());
    TF_Preview window;
    window.resize(1280, 900);
    Stopwatch clock;   // the click on "Visualiza"
    run.bind(q);
    q.open();
    auditReport.readQueryOnce();
    window.ppViewer1->setReport(&auditReport.report());
    FirstPaint first(*window.ppViewer1, clock);
    window.ppViewer1->viewport()->installEventFilter(&first);
    window.show();   // the page field takes the focus and the report generates its pages
    window.activateWindow();
    while (!window.executed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double allWall = clock.wallSeconds(), allCpu = clock.cpuSeconds();
    const int pages = window.ppViewer1->pageCount();
    window.ppViewer1->setReport(nullptr);

    out << QStringLiteral("%1: %2 rows, %3 pages\n")
               .arg(request.kind == audit::ReportKind::Sintetico ? QStringLiteral("synthetic") : QStringLiteral("analytic"))
               .arg(rows)
               .arg(pages);
    out << QStringLiteral("statement alone: %1 s wall, %2 s processor\n").arg(statementWall, 0, 'f', 3).arg(statementCpu, 0, 'f', 3);
    if (!first.done) {
        out << "page 1 was never painted\n";
        return;
    }
    out << QStringLiteral("page 1 painted: %1 s wall, %2 s processor; every page: %3 s wall, %4 s processor\n")
               .arg(first.wall, 0, 'f', 3).arg(first.cpu, 0, 'f', 3).arg(allWall, 0, 'f', 3).arg(allCpu, 0, 'f', 3);
    out << QStringLiteral("page 1 / statement: %1 wall, %2 processor (goal <= 1.5)\n")
               .arg(first.wall / statementWall, 0, 'f', 2).arg(first.cpu / statementCpu, 0, 'f', 2);
    out.flush();
}

double seconds(QElapsedTimer &clock)
{
    const double s = clock.nsecsElapsed() / 1e9;
    clock.restart();
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser p;
    p.addOptions({{"sqlite", "pasta", "dir"},
                  {"postgres", "conninfo", "conninfo"},
                  {"company", "n", "n", "1"},
                  {"from", "data", "from", "2026-03-01"},
                  {"to", "data", "to", "2026-03-31"},
                  {"document", "texto", "document"},
                  {"product", "texto", "product"},
                  {"kind", "tipo", "kind", "analitico"}});
    p.process(app);
    db::Database database(QStringLiteral("Data_Base"));
    PGconn *pg = nullptr;
    if (p.isSet("postgres")) {
        pg = PQconnectdb(p.value("postgres").toUtf8().constData());
        if (PQstatus(pg) != CONNECTION_OK) {
            out << "erro: " << PQerrorMessage(pg) << Qt::endl;
            return 1;
        }
        database.setDriver(QStringLiteral("POSTGRES"));
        database.attach(pg);
    } else {
        std::string error;
        sqlite3 *lite = erpdb::sqlite::open(p.value("sqlite").toStdString(), false, erpdb::sqlite::kDefaultUser, &error);
        if (!lite) {
            out << "erro: " << QString::fromStdString(error) << Qt::endl;
            return 1;
        }
        database.setDriver(QStringLiteral("SQLITE"));
        database.attach(lite);
    }
    audit::AuditFilters filters;
    filters.company = p.value("company").toDouble();
    filters.from = QDate::fromString(p.value("from"), Qt::ISODate);
    filters.to = QDate::fromString(p.value("to"), Qt::ISODate);
    audit::RunRequest request;
    request.kind = p.value("kind") == QLatin1String("sintetico") ? audit::ReportKind::Sintetico : audit::ReportKind::Analitico;
    request.filters = filters;
    firstPageAgainstTheStatement(request);
    if (request.kind != audit::ReportKind::Analitico) {
        database.detach();
        return 0;
    }
    audit::AuditRun run(request);
    run.check();   // the company rule, the session's company, the echo
    db::Query q;
    q.setForwardOnly(true);
    run.bind(q);
    audit::AuditReport auditReport(audit::ReportKind::Analitico, q);
    auditReport.setEcho(run.echo());
    qint64 rows = 0;
    report::Band &detail = auditReport.report().detail();
    detail.beforePrint = [&rows, previous = detail.beforePrint](report::Band &band) {
        ++rows;
        previous(band);
    };

    TF_Preview window;
    window.resize(1280, 900);
    window.ppViewer1->setReport(&auditReport.report());
    QElapsedTimer clock;
    clock.start();
    window.show();   // the page field takes the focus and the report generates its pages
    window.activateWindow();
    while (!window.executed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double layout = seconds(clock);
    QApplication::processEvents();   // the outline built on the new pages, the window painted
    const double panes = seconds(clock);
    window.PainelLateral->setCurrentWidget(window.Miniaturas);
    window.repaint();
    QApplication::processEvents();
    const double thumbnails = seconds(clock);

    report::Viewer &viewer = *window.ppViewer1;
    const QString lastPage = report::PageTextIndex::pageText(viewer.page(viewer.pageCount()));
    QString document = p.value("document");
    QString product = p.value("product");
    if (document.isEmpty() || product.isEmpty()) {
        // The last row's document and the last product printed.
        const QStringList texts = lastPage.split(QLatin1Char('\n'));
        const QRegularExpression code(QStringLiteral("^\\d{5}$"));
        for (const QString &t : texts)
            if (product.isEmpty() && code.match(t).hasMatch())
                product = t;
        if (document.isEmpty())
            document = auditReport.pipeline().value(QStringLiteral("DOCUMENTO")).toText();
    }
    viewer.firstPage();
    const int documentHits = viewer.find(document);
    const double documentSearch = seconds(clock);
    viewer.firstPage();
    const int productHits = viewer.find(product);
    const double productSearch = seconds(clock);

    out << "rows " << rows << ", pages " << viewer.pageCount() << ", outline nodes " << viewer.outline().size() << "\n";
    out << QStringLiteral("layout into the preview %1 s (%2 pages/s)\n").arg(layout, 0, 'f', 2).arg(viewer.pageCount() / layout, 0, 'f', 0);
    out << QStringLiteral("after layout: outline and window painted %1 s; thumbnails shown %2 s (%3 drawn of %4)\n")
               .arg(panes, 0, 'f', 3).arg(thumbnails, 0, 'f', 3).arg(window.Miniaturas->drawnPages().size()).arg(viewer.pageCount());
    out << QStringLiteral("search \"%1\": %2 hits, first on page %3, %4 s\n")
               .arg(document).arg(documentHits).arg(viewer.hitPage(1)).arg(documentSearch, 0, 'f', 3);
    out << QStringLiteral("search \"%1\": %2 hits, %3 s\n").arg(product).arg(productHits).arg(productSearch, 0, 'f', 3);
    out.flush();
    window.ppViewer1->setReport(nullptr);
    database.detach();
    return 0;
}
