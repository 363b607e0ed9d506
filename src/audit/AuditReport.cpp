/*
 * Binds one audit query to one report. The constructor picks the names and the layout from the
 * kind, then hooks two handlers: the print start fills in echo, logo and user, and the detail band
 * decides row by row whether the product's fields show. Before a run the pipeline's row source can
 * be swapped for one that keeps the rows, and that one wrapped by one that watches them. PDF
 * output goes through a free function that hands the page callback and the closing properties to
 * the PDF writer.
 */
#include "AuditReport.h"

#include <data/U_TALVO.h>
#include <db/OutputFingerprint.h>
#include <db/RowFingerprint.h>
#include <report/PdfDevice.h>

namespace audit {

namespace {

// The names of the pipeline and the report of each kind.
QString pipelineName(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Analitico: return QStringLiteral("ppRelatorioAnalitico");
    case ReportKind::Movimentos: return QStringLiteral("ppRelatorioMovimentos");
    default: return QStringLiteral("ppRelatorioSntético");
    }
}

QString reportName(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Analitico: return QStringLiteral("ppReport_Analitico");
    case ReportKind::Movimentos: return QStringLiteral("ppReport_Movimentos");
    default: return QStringLiteral("ppReport_Sintetico");
    }
}

} // namespace

AuditReport::AuditReport(ReportKind kind, db::Query &query)
    : m_kind(kind),
      m_query(query),
      m_pipeline(pipelineName(kind), query),
      m_report(reportName(kind))
{
    // A kind other than these two gets the synthetic layout, in step with the default names chosen
    // above.
    if (kind == ReportKind::Analitico)
        buildAnaliticoLayout(m_report, m_pipeline);
    else if (kind == ReportKind::Movimentos)
        buildMovimentosLayout(m_report, m_pipeline);
    else
        buildSinteticoLayout(m_report, m_pipeline);
    // Both handlers capture `this`; that holds because the class cannot be copied or moved.
    m_report.beforePrint = [this](report::Report &r) {
        // The source's answer replaces an echo set earlier, so echo() then returns the texts of
        // the latest print start.
        if (m_echoSource)
            m_echo = m_echoSource();
        printStart(r, m_kind, m_echo, [] { return LogotipoEmpresa(); }, [] { return UsuarioAtual(); });
    };
    m_report.detail().beforePrint = [this](report::Band &) { showProductOfRow(m_report, m_kind, m_pipeline); };
}

void AuditReport::readQueryOnce(qint64 memoryCells)
{
    m_pipeline.setSource(std::make_unique<report::KeptRowsSource>(m_query, memoryCells));
}

void AuditReport::watchRows(report::WatchedSource::Watch watch)
{
    // The watcher wraps the source in place now; setting another source afterwards would drop it.
    m_pipeline.setSource(std::make_unique<report::WatchedSource>(m_pipeline.takeSource(), std::move(watch)));
}

void AuditReport::fingerprintWhenWritten(const QString &filtersText, const QString &databaseText)
{
    // The rows are read when the properties are asked for, not here, so both texts are captured by
    // value.
    m_report.setDocumentPropertiesSource([this, filtersText, databaseText] {
        db::RowFingerprint rows;
        m_pipeline.readRows([&rows](const std::vector<db::Value> &row) { rows.addRow(row); });
        return db::makeFingerprint(filtersText, databaseText, rows).properties();
    });
}

void AuditReport::writePdf(const QString &path, const std::function<void(int)> &progress,
                           const std::function<report::DocumentProperties()> &lastProperties)
{
    writeReportPdf(m_report, path, progress, lastProperties);
}

int writeReportPdf(report::Report &report, const QString &path, const std::function<void(int)> &progress,
                   const std::function<report::DocumentProperties()> &lastProperties)
{
    // The one path of every PDF of a report: the command line's, a print to a file.
    report::PdfPages pages;
    pages.written = progress;
    pages.lastProperties = lastProperties;
    return report::writePdf(report, path, pages);
}

} // namespace audit
