/*
 * Dresses a reconciliation query handed in by the caller with its fingerprint, filter echo and
 * tolerance text, and writes the pages only after these are set, since they belong to the document
 * being written.
 */
#include "ReconcilePdf.h"
#include "Commands.h"

#include "audit/OutputFingerprint.h"
#include "audit/ReconciliationReport.h"
#include "db/FormatSettings.h"
#include "report/DisplayFormat.h"
#include "db/Query.h"
#include "io/OutputFile.h"

#include <QTextStream>

namespace auditoria {

int writeReconciliationPdf(db::Query &q, const audit::AuditFilters &filters, const audit::FilterEcho &echo,
                           const audit::ReconciliationOptions &options, const QString &path)
{
    audit::ReconciliationReport report(q, options.all);
    report.setFingerprint(audit::describeFilters(filters, options), db::describeDatabase(q.databaseName()));
    report.setEcho(echo);
    // Three decimals at least and six at most, so a tolerance of 0.0005 is not shown rounded to
    // 0.001.
    report.setTolerance(report::formatNumber(options.tolerance, QStringLiteral("#,0.000###"),
                                             db::FormatSettings::module()) +
                        QStringLiteral(" kg"));
    report.writePdf(path);
    if (!io::isStandardOutputName(path))
        QTextStream(stderr) << "Relatório de conciliação gravado em " << path << Qt::endl;
    return kExitOk;
}

} // namespace auditoria
