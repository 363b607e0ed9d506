// The preview of a month's analytic report with its side pane and text search, timed from
// the end of layout (offscreen): the pages generated into the preview window, then the
// outline and the visible thumbnails ready, then searches for a document number and a
// product code (hits counted over every page).
//
//   bench_preview --sqlite DIR [--company N] [--from yyyy-mm-dd] [--to yyyy-mm-dd]
//                 [--document TEXT] [--product TEXT]
//
// Without --document and --product, the last document and product of the report are
// searched (the worst case: every page is read).
#include "audit/AuditRun.h"
#include "audit/AuditReport.h"
#include "audit/AuditStatements.h"
#include "db/Database.h"
#include "db/Query.h"
#include "erpdb/SqliteErp.h"
#include "framework/U_Preview.h"
#include "report/OutlinePane.h"
#include "report/PageText.h"
#include "report/ThumbnailPane.h"
#include "report/Viewer.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTextStream>

namespace {

QTextStream out(stdout);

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
                  {"company", "n", "n", "1"},
                  {"from", "data", "from", "2026-03-01"},
                  {"to", "data", "to", "2026-03-31"},
                  {"document", "texto", "document"},
                  {"product", "texto", "product"}});
    p.process(app);
    std::string error;
    sqlite3 *lite = erpdb::sqlite::open(p.value("sqlite").toStdString(), false, erpdb::sqlite::kDefaultUser, &error);
    if (!lite) {
        out << "erro: " << QString::fromStdString(error) << Qt::endl;
        return 1;
    }
    db::Database database(QStringLiteral("Data_Base"));
    database.setDriver(QStringLiteral("SQLITE"));
    database.attach(lite);
    audit::AuditFilters filters;
    filters.company = p.value("company").toDouble();
    filters.from = QDate::fromString(p.value("from"), Qt::ISODate);
    filters.to = QDate::fromString(p.value("to"), Qt::ISODate);
    audit::RunRequest request;
    request.kind = audit::ReportKind::Analitico;
    request.filters = filters;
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
