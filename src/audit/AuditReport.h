#pragma once
// A stock audit report ready to generate without the stock audit window: one of the two
// layouts over an audit query (synthetic, analytic or by movement type), with the print-start and row handlers wired as the window
// wires them, the logo and user read by LogotipoEmpresa and UsuarioAtual over the
// module's database, and a filter echo given by the caller. Used by the command line.
#include "AuditReportLayouts.h"

#include <report/DataPipeline.h>
#include <report/KeptRows.h>
#include <report/Report.h>

#include <functional>

namespace db {
class Query;
}

namespace audit {

class AuditReport {
public:
    // `query` holds the statement of `kind` with its parameters bound; the report opens it
    // (or runs it again) each time it generates. It must outlive the report.
    AuditReport(ReportKind kind, db::Query &query);
    AuditReport(const AuditReport &) = delete;
    AuditReport &operator=(const AuditReport &) = delete;

    ReportKind kind() const { return m_kind; }
    report::Report &report() { return m_report; }
    db::Query &query() { return m_query; }
    report::DataPipeline &pipeline() { return m_pipeline; }

    const FilterEcho &echo() const { return m_echo; }
    void setEcho(const FilterEcho &echo) { m_echo = echo; }
    // Where the echo comes from at each print start instead (the stock audit window reads
    // its fields and labels then, so a print from the preview shows their current texts).
    using EchoSource = std::function<FilterEcho()>;
    void setEchoSource(EchoSource source) { m_echoSource = std::move(source); }

    // The run that starts now reads the query once: its rows are kept (in memory up to
    // `memoryCells`, then in a temporary file) for every later generation of the same run
    // (the second pass, printing from the preview, a fingerprint read before the pages),
    // so that each shows the rows of that one reading. Call it after the query was bound.
    void readQueryOnce(qint64 memoryCells = report::KeptRows::kDefaultMemoryCells);

    // Every row the next generation's first pass reads is also handed to `watch` (the
    // fingerprint of the rows a file shows, taken while its pages are written). Call it
    // after readQueryOnce, when that is called.
    void watchRows(report::WatchedSource::Watch watch);

    // A PDF file of the report (a print to a file) carries the fingerprint of the rows it
    // shows, as the command line's --pdf writes it: read from the run's rows when the file
    // begins. Call it after readQueryOnce.
    void fingerprintWhenWritten(const QString &filtersText, const QString &databaseText);

    // Generates the report into the PDF file `path` (replaced only when complete).
    // `progress`, when given, is called after each page with the pages written so far;
    // `lastProperties`, when given, after the last page: the document properties then
    // written into the file's metadata in place of the report's.
    void writePdf(const QString &path, const std::function<void(int)> &progress = {},
                  const std::function<report::DocumentProperties()> &lastProperties = {});

private:
    ReportKind m_kind;
    db::Query &m_query;
    report::DataPipeline m_pipeline;
    report::Report m_report;
    FilterEcho m_echo;
    EchoSource m_echoSource;
};

// Generates `report` into the PDF file `path` (replaced only when complete), with its
// document properties in the metadata; `progress`, when given, is called after each page
// with the pages written so far; `lastProperties`, when given, gives the document
// properties after the last page (see AuditReport::writePdf). Returns the pages written.
int writeReportPdf(report::Report &report, const QString &path, const std::function<void(int)> &progress = {},
                   const std::function<report::DocumentProperties()> &lastProperties = {});

} // namespace audit
