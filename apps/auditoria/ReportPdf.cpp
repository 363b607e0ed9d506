#include "ReportPdf.h"
#include "Commands.h"
#include "ProgressLine.h"

#include "audit/AuditFilterEcho.h"
#include "audit/AuditReport.h"
#include "audit/OutputFingerprint.h"
#include "audit/AuditRun.h"
#include "data/U_Datamodule_Library.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/RowFingerprint.h"
#include "io/OutputFile.h"

#include <QTextStream>

namespace auditoria {

namespace {

const QString kAlias = QStringLiteral("Data_Base");

db::OutputFingerprint fingerprintOf(db::Query &q, const audit::AuditFilters &filters, bool synthetic)
{
    db::RowFingerprint rows;
    {
        ProgressLine progress;
        q.open();
        db::fingerprintRows(q, rows, [&](qint64 n) { progress.show(QStringLiteral("%1 linhas lidas").arg(n)); });
        q.close();
    }
    return db::makeFingerprint(audit::describeFilters(filters, synthetic), db::describeDatabase(kAlias), rows);
}

} // namespace

audit::FilterEcho sessionFilterEcho(const audit::AuditFilters &filters)
{
    // The session's current company, as the host sets it before it hands its connection over.
    TDataModule_Library::SetEmpresa(filters.company);
    QStringList warnings;
    const audit::FilterEcho echo = audit::filterEcho(filters, &warnings);
    QTextStream err(stderr);
    for (const QString &w : warnings)
        err << "Aviso: " << w << Qt::endl;
    return echo;
}

int writeReportPdf(const audit::AuditFilters &filters, bool synthetic, const QString &path)
{
    QTextStream err(stderr);
    db::Query q(kAlias);
    q.setForwardOnly(true);   // rows stream from the database to the pages
    // The run path of the stock audit window: the company rule first, so that nothing is
    // written for a company the user may not see.
    const audit::ReportKind kind = synthetic ? audit::ReportKind::Sintetico : audit::ReportKind::Analitico;
    audit::prepareRun(q, kind, filters);
    const audit::FilterEcho echo = sessionFilterEcho(filters);

    audit::AuditReport report(kind, q);
    report.setEcho(echo);
    // The file names the rows it shows: one read of the rows for their fingerprint, which
    // the metadata at the head of the file carries.
    report.report().setDocumentProperties(fingerprintOf(q, filters, synthetic).properties());
    int pages = 0;
    {
        ProgressLine progress;
        report.writePdf(path, [&](int n) {
            pages = n;
            progress.show(QStringLiteral("%1 páginas").arg(n));
        });
    }
    if (!io::isStandardOutputName(path))
        err << pages << (pages == 1 ? " página gravada em " : " páginas gravadas em ") << path << Qt::endl;
    return kExitOk;
}

} // namespace auditoria
