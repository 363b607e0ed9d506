#include "AuditReport.h"

#include <data/U_TALVO.h>
#include <report/PdfDevice.h>

namespace audit {

namespace {

// Hands the pages on to the PDF file and counts them.
// The file is titled as the print-start handler leaves the report.
class CountingSink : public report::PageSink {
public:
    CountingSink(report::Report &report, report::PdfFileDevice &target, const std::function<void(int)> &progress,
                 const std::function<report::DocumentProperties()> &lastProperties)
        : m_report(report), m_target(target), m_progress(progress), m_lastProperties(lastProperties) {}
    void begin() override
    {
        m_target.setTitle(m_report.pdfTitle());
        m_target.begin();
    }
    void page(report::Page &&page) override
    {
        m_target.page(std::move(page));
        ++m_pages;
        if (m_progress)
            m_progress(m_pages);
    }
    void end() override
    {
        if (m_lastProperties)
            m_target.setDocumentProperties(m_lastProperties());
        m_target.end();
    }
    int pages() const { return m_pages; }

private:
    report::Report &m_report;
    report::PdfFileDevice &m_target;
    const std::function<void(int)> &m_progress;
    const std::function<report::DocumentProperties()> &m_lastProperties;
    int m_pages = 0;
};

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
    if (kind == ReportKind::Analitico)
        buildAnaliticoLayout(m_report, m_pipeline);
    else if (kind == ReportKind::Movimentos)
        buildMovimentosLayout(m_report, m_pipeline);
    else
        buildSinteticoLayout(m_report, m_pipeline);
    m_report.beforePrint = [this](report::Report &r) {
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
    m_pipeline.setSource(std::make_unique<report::WatchedSource>(m_pipeline.takeSource(), std::move(watch)));
}

void AuditReport::writePdf(const QString &path, const std::function<void(int)> &progress,
                           const std::function<report::DocumentProperties()> &lastProperties)
{
    writeReportPdf(m_report, path, progress, lastProperties);
}

int writeReportPdf(report::Report &report, const QString &path, const std::function<void(int)> &progress,
                   const std::function<report::DocumentProperties()> &lastProperties)
{
    report::PdfFileDevice file(path, report.pageSetup(), report.pdfTitle());
    file.setDocumentProperties(report.documentProperties());
    CountingSink sink(report, file, progress, lastProperties);
    report.generate(sink);
    return sink.pages();
}

} // namespace audit
