#include "RunSinks.h"

#include "AuditReport.h"
#include "CsvExport.h"
#include "ReconciliationReport.h"
#include "XlsxExport.h"
#include "XlsxReportSheet.h"
#include "AuditStatements.h"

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

// The printed audit report from one reading of the rows. Pages are written as the rows
// arrive; the fingerprint of the rows is taken as the first pass reads them and written
// into the document's information and metadata after the last page. A report of two
// passes keeps the rows of its first for its second.
void writeAuditPdf(const AuditRun &run, db::Query &q, const QString &path, qint64 memoryCells, bool readAhead,
                   const RunProgress &progress, RunResult &result)
{
    AuditReport report(run.kind(), q);
    report.setEcho(run.echo());
    db::RowFingerprint rows;
    const auto fingerprint = [&rows](const std::vector<db::Value> &row) { rows.addRow(row); };
    if (report.report().usesTwoPasses()) {
        report.readQueryOnce(memoryCells);
        report.watchRows(fingerprint);
    } else if (readAhead) {
        // The rows read and fingerprinted on their own thread.
        report.pipeline().setSource(std::make_unique<report::ReadAheadSource>(q, fingerprint));
    } else {
        report.watchRows(fingerprint);
    }
    report.writePdf(
        path,
        [&](int n) {
            result.pages = n;
            if (progress) progress(QStringLiteral("%1 páginas").arg(n));
        },
        [&] {
            result.rows = rows.rows();
            return db::makeFingerprint(run.filtersText(), run.databaseText(), rows).properties();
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

SpreadsheetCsvSink::SpreadsheetCsvSink(const QString &path) : m_out(path) {}

void SpreadsheetCsvSink::open(const AuditRun &)
{
    m_out.open();
}

void SpreadsheetCsvSink::write(const AuditRun &, db::Query &rows, const RunProgress &progress, RunResult &result)
{
    result.rows = writeSpreadsheetCsv(rows, m_out.device(), rowsProgress(progress));
    m_out.commit();
}

namespace {

// The first rows of the report's sheet: the filters as the printed header echoes them, the
// fingerprint, and the reconciliation's summary.
QList<SheetHeadLine> sheetHead(const AuditRun &run, const db::OutputFingerprint &fingerprint, db::Query &q)
{
    const FilterEcho &echo = run.echo();
    QList<SheetHeadLine> head{{QStringLiteral("Empresa:"), echo.empresa},
                              {QStringLiteral("Almoxarifado:"), echo.almoxarifado},
                              {QStringLiteral("Produto:"), echo.produto},
                              {QStringLiteral("Conta Estoque:"), echo.contaEstoque},
                              {QStringLiteral("Período:"), echo.periodLine()}};
    for (const auto &[name, text] : fingerprint.properties())
        head.append({name + QLatin1Char(':'), name == QLatin1String("Linhas") ? db::Value(fingerprint.rows) : db::Value(text)});
    if (run.kind() != ReportKind::Conciliacao)
        return head;
    const auto value = [&q](const char *field) {
        return q.eof() ? db::Value(qint64(0)) : q.currentValue(q.fieldByName(QString::fromLatin1(field)).index());
    };
    head.append({QStringLiteral("Materiais/almoxarifados verificados:"), value("pares_verificados")});
    head.append({QStringLiteral("Com achados a corrigir:"), value("pares_com_achados")});
    head.append({QStringLiteral("Apenas com explicações (nada a corrigir):"), value("pares_apenas_com_explicacoes")});
    head.append({QStringLiteral("Valor em jogo (diferenças a corrigir, em valor absoluto):"), value("valor_em_jogo")});
    head.append({QStringLiteral("Tolerância de peso:"),
                 report::formatNumber(run.request().reconciliation.tolerance, QStringLiteral("#,0.000###"),
                                      db::FormatSettings::module()) +
                     QStringLiteral(" kg")});
    return head;
}

// The reconciliation's totals after its rows (the same on every row of the statement), as
// the printed report ends: the value of the differences per finding that needs action, the
// value at stake, which counts each such pair once and so is not the sum of the lines
// above it, and apart the explanations with the value of the movements they account for.
QList<SheetHeadLine> sheetSummary(const AuditRun &run, db::Query &q)
{
    if (run.kind() != ReportKind::Conciliacao || q.eof())
        return {};
    const auto value = [&q](const QString &column) { return q.currentValue(q.fieldByName(column).index()); };
    QList<SheetHeadLine> summary{
        {QStringLiteral("Achados a corrigir: valor das diferenças por achado (em valor absoluto; um "
                        "material/almoxarifado com vários achados entra em cada um)"),
         db::Value()}};
    const auto &findings = reconciliationFindings();
    for (const ReconciliationFinding &f : findings)
        if (f.needsAction) summary.append({f.code + QStringLiteral(" - ") + f.text, value(f.totalColumn)});
    summary.append({QStringLiteral("Valor em jogo (cada material/almoxarifado com achados a corrigir uma vez; não é a "
                                   "soma das linhas acima)"),
                    value(QStringLiteral("valor_em_jogo"))});
    summary.append({QString(), db::Value()});
    summary.append({QStringLiteral("Explicações (nada a corrigir; fora do valor em jogo): valor dos movimentos que "
                                   "explicam a diferença"),
                    db::Value()});
    for (const ReconciliationFinding &f : findings)
        if (!f.needsAction) summary.append({f.code + QStringLiteral(" - ") + f.text, value(f.totalColumn)});
    return summary;
}

} // namespace

namespace {
constexpr qint64 kWorkbookRowsInMemory = 200'000;   // cells: a few MB
}

XlsxSink::XlsxSink(const QString &path) : m_path(path) {}
XlsxSink::~XlsxSink() = default;

void XlsxSink::open(const AuditRun &)
{
    m_book = std::make_unique<xlsx::Workbook>(m_path);
    if (m_rowsPerSheet > 0) m_book->setRowsPerSheet(m_rowsPerSheet);
}

void XlsxSink::write(const AuditRun &run, db::Query &q, const RunProgress &progress, RunResult &result)
{
    // The reconciliation reads every pair for its summary and shows the rows asked for.
    const bool every = run.request().reconciliation.all;
    std::function<bool(const db::Query &)> keep;
    if (run.kind() == ReportKind::Conciliacao && !every) {
        const int findings = q.fieldByName(QStringLiteral("quantidade_achados")).index();
        const int explanations = q.fieldByName(QStringLiteral("quantidade_explicacoes")).index();
        keep = [findings, explanations](const db::Query &row) {
            return reconciliationRowListed(row.currentValue(findings), row.currentValue(explanations));
        };
    }

    // The report's sheet carries the fingerprint of the rows at its head: the rows are read
    // once, fingerprinted and kept, then written from the kept rows twice, the report's
    // sheets first (a long report goes on to "… (2)" right after its first sheet), then
    // "Dados". Every sheet shows the rows of that one reading.
    // A workbook is the output of long runs: few rows stay in memory, the rest wait in the
    // temporary file, which is read front to back.
    report::KeptRows kept(kWorkbookRowsInMemory);
    db::RowFingerprint rows;
    const std::vector<db::ColumnInfo> columns = q.columns();
    std::vector<db::Value> row;
    for (; !q.eof(); q.next()) {
        row.clear();
        for (int c = 0; c < int(columns.size()); ++c) row.push_back(q.currentValue(c));
        kept.add(row);
        if (!keep || keep(q)) rows.addRow(q);
        if (progress && kept.rows() % 10000 == 0) progress(QStringLiteral("%1 linhas lidas").arg(kept.rows()));
    }
    if (progress) progress(QStringLiteral("%1 linhas lidas; gravando as folhas").arg(kept.rows()));
    const db::OutputFingerprint fingerprint = db::makeFingerprint(run.filtersText(), run.databaseText(), rows);
    const auto keptRows = [&] {
        auto query = std::make_unique<db::Query>(q.databaseName());
        query->openRows(std::make_unique<report::KeptRowsCursor>(kept, columns));
        return query;
    };

    const std::unique_ptr<db::Query> sheetRows = keptRows();
    const QList<SheetHeadLine> head = sheetHead(run, fingerprint, *sheetRows);
    const QList<SheetHeadLine> summary = sheetSummary(run, *sheetRows);
    writeReportSheet(run.kind(), *sheetRows, *m_book, m_book->addSheet(reportSheetName(run.kind())), head, summary, keep,
                     [&](qint64 n) {
                         if (progress) progress(QStringLiteral("%1 linhas do relatório").arg(n));
                     });
    result.rows = writeXlsx(*keptRows(), *m_book, rowsProgress(progress), QStringLiteral("Dados"), keep);

    m_book->setProperties(xlsx::fingerprintProperties(workbookTitle(run.kind()), fingerprint));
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
        writeAuditPdf(run, q, m_path, m_memoryCells, m_readAhead, progress, result);
}

} // namespace audit
