#include "RunSinks.h"

#include "AuditReport.h"
#include "CsvExport.h"
#include "ReconciliationReport.h"
#include "XlsxExport.h"

#include <db/FormatSettings.h>
#include <db/OutputFingerprint.h>
#include <db/Query.h>
#include <db/RowFingerprint.h>
#include <io/Error.h>
#include <report/DisplayFormat.h>
#include <xlsx/Workbook.h>

namespace audit {

namespace {

std::function<void(qint64)> rowsProgress(const RunProgress &progress)
{
    return [progress](qint64 n) {
        if (progress) progress(QStringLiteral("%1 linhas").arg(n));
    };
}

// The title of a workbook's document properties.
QString workbookTitle(ReportKind kind)
{
    switch (kind) {
    case ReportKind::Sintetico: return QStringLiteral("Auditoria de estoque - sintético");
    case ReportKind::Analitico: return QStringLiteral("Auditoria de estoque - analítico");
    case ReportKind::Conciliacao: return QStringLiteral("Conciliação de estoque");
    case ReportKind::Movimentos: return QStringLiteral("Auditoria de estoque - por tipo de movimento");
    }
    return {};
}

// The printed audit report from one reading of the rows: the fingerprint, which the
// metadata at the head of the file carries, and every pass over the pages read the rows
// that reading kept.
void writeAuditPdf(const AuditRun &run, db::Query &q, const QString &path, const RunProgress &progress,
                   RunResult &result)
{
    AuditReport report(run.kind(), q);
    report.readQueryOnce();
    report.setEcho(run.echo());
    db::RowFingerprint rows;
    report.pipeline().readRows([&](const std::vector<db::Value> &row) {
        rows.addRow(row);
        if (progress && rows.rows() % 10000 == 0) progress(QStringLiteral("%1 linhas lidas").arg(rows.rows()));
    });
    report.report().setDocumentProperties(
        db::makeFingerprint(run.filtersText(), run.databaseText(), rows).properties());
    result.rows = rows.rows();
    report.writePdf(path, [&](int n) {
        result.pages = n;
        if (progress) progress(QStringLiteral("%1 páginas").arg(n));
    });
}

void writeReconciliationPdf(const AuditRun &run, db::Query &q, const QString &path, RunResult &result)
{
    const ReconciliationOptions &options = run.request().reconciliation;
    ReconciliationReport report(q, options.all);
    report.setFingerprint(run.filtersText(), run.databaseText());
    report.setEcho(run.echo());
    report.setTolerance(report::formatNumber(options.tolerance, QStringLiteral("#,0.000###"),
                                             db::FormatSettings::module()) +
                        QStringLiteral(" kg"));
    result.pages = report.writePdf(path);
}

} // namespace

CsvSink::CsvSink(const QString &path) : m_out(path) {}

void CsvSink::open(const AuditRun &)
{
    m_out.open();
}

void CsvSink::write(const AuditRun &, db::Query &rows, const RunProgress &progress, RunResult &result)
{
    result.rows = writeCsv(rows, m_out.device(), rowsProgress(progress));
    m_out.commit();
}

XlsxSink::XlsxSink(const QString &path) : m_path(path) {}
XlsxSink::~XlsxSink() = default;

void XlsxSink::open(const AuditRun &)
{
    m_book = std::make_unique<xlsx::Workbook>(m_path);
}

void XlsxSink::write(const AuditRun &run, db::Query &q, const RunProgress &progress, RunResult &result)
{
    db::RowFingerprint rows;
    result.rows = writeXlsx(q, *m_book, rows, rowsProgress(progress));
    m_book->setProperties(xlsx::fingerprintProperties(
        workbookTitle(run.kind()), db::makeFingerprint(run.filtersText(), run.databaseText(), rows)));
    if (progress) progress(QStringLiteral("%1 linhas; gravando a planilha").arg(result.rows));
    m_book->save();
}

FingerprintSink::FingerprintSink() : m_out(QStringLiteral("-")) {}

void FingerprintSink::open(const AuditRun &)
{
    m_out.open();
}

void FingerprintSink::write(const AuditRun &run, db::Query &q, const RunProgress &progress, RunResult &result)
{
    db::RowFingerprint rows;
    db::fingerprintRows(q, rows, rowsProgress(progress));
    result.rows = rows.rows();
    const QByteArray text = db::makeFingerprint(run.filtersText(), run.databaseText(), rows).text().toUtf8();
    if (m_out.device().write(text) != text.size())
        throw io::Error(m_out.errorString());
    m_out.commit();
}

PdfSink::PdfSink(const QString &path) : m_path(path) {}

void PdfSink::write(const AuditRun &run, db::Query &q, const RunProgress &progress, RunResult &result)
{
    if (run.kind() == ReportKind::Conciliacao)
        writeReconciliationPdf(run, q, m_path, result);
    else
        writeAuditPdf(run, q, m_path, progress, result);
}

} // namespace audit
