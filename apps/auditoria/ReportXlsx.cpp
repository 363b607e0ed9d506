#include "ReportXlsx.h"
#include "Commands.h"
#include "ProgressLine.h"

#include "audit/AuditRun.h"
#include "audit/OutputFingerprint.h"
#include "audit/XlsxExport.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/RowFingerprint.h"
#include "io/Error.h"
#include "io/OutputFile.h"
#include "xlsx/Workbook.h"

#include <QTextStream>

namespace auditoria {

namespace {

// The audit statement of the kind, bound to the filters and open, streaming its rows.
void openAudit(db::Query &q, const audit::AuditFilters &filters, bool synthetic)
{
    q.setForwardOnly(true);
    // The run path of the stock audit window: the company rule, the statement, the filters.
    audit::prepareRun(q, synthetic ? audit::ReportKind::Sintetico : audit::ReportKind::Analitico, filters);
    q.open();
}

int writeWorkbook(const QString &database, const audit::AuditFilters &filters, bool synthetic, const QString &path);

} // namespace

int writeReportXlsx(const QString &database, const audit::AuditFilters &filters, bool synthetic, const QString &path)
{
    try {
        return writeWorkbook(database, filters, synthetic, path);
    } catch (const xlsx::Error &e) {
        throw io::Error(e.message());   // reported like any output failure
    }
}

namespace {

int writeWorkbook(const QString &database, const audit::AuditFilters &filters, bool synthetic, const QString &path)
{
    xlsx::Workbook book(path);   // the output is opened first: a refused one costs no statement
    db::Query q;
    openAudit(q, filters, synthetic);
    db::RowFingerprint rows;
    qint64 written = 0;
    {
        ProgressLine progress;
        written = audit::writeXlsx(q, book, rows, [&](qint64 n) { progress.show(QStringLiteral("%1 linhas").arg(n)); });
        const db::OutputFingerprint fingerprint =
            db::makeFingerprint(audit::describeFilters(filters, synthetic), database, rows);
        const xlsx::Properties properties = xlsx::fingerprintProperties(
            synthetic ? QStringLiteral("Auditoria de estoque - sintético") : QStringLiteral("Auditoria de estoque - analítico"),
            fingerprint);
        book.setProperties(properties);
        progress.show(QStringLiteral("%1 linhas; gravando a planilha").arg(written));
        book.save();
    }
    if (!io::isStandardOutputName(path))
        QTextStream(stderr) << written << (written == 1 ? " linha gravada em " : " linhas gravadas em ") << path
                            << Qt::endl;
    return kExitOk;
}

} // namespace

int printFingerprint(const QString &database, const audit::AuditFilters &filters, bool synthetic)
{
    db::Query q;
    openAudit(q, filters, synthetic);
    db::RowFingerprint rows;
    {
        ProgressLine progress;
        db::fingerprintRows(q, rows, [&](qint64 n) { progress.show(QStringLiteral("%1 linhas").arg(n)); });
    }
    io::OutputFile out(QStringLiteral("-"));   // checked: a closed or full output, or a database file behind it
    out.open();
    out.device().write(db::makeFingerprint(audit::describeFilters(filters, synthetic), database, rows).text().toUtf8());
    out.commit();
    return kExitOk;
}

} // namespace auditoria
