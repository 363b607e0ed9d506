/*
 * Turns the filters of a run into one line of text. Each overload starts from the same common part
 * and adds what sets its output apart.
 */
#include "OutputFingerprint.h"

namespace audit {

namespace {

QString describeCommon(const AuditFilters &f)
{
    const auto code = [](double c) { return QString::number(c, 'f', 0); };
    // One arg() call with all the values replaces in a single pass, so a "%1" inside the product
    // text stays as it is.
    return QStringLiteral("empresa=%1 período=%2..%3 almoxarifado=%4 produto=%5 conta=%6")
        .arg(code(f.company), f.from.toString(Qt::ISODate), f.to.toString(Qt::ISODate), code(f.warehouse), f.product,
             code(f.account));
}

} // namespace

QString describeFilters(const AuditFilters &f, bool synthetic)
{
    return describeCommon(f) + QStringLiteral(" tipo=") +
           (synthetic ? QStringLiteral("sintético") : QStringLiteral("analítico"));
}

QString describeFilters(const AuditFilters &f, ReportKind kind)
{
    if (kind == ReportKind::Movimentos)
        return describeCommon(f) + QStringLiteral(" tipo=movimentos");
    // Other kinds go through the bool overload, which keeps the wording in one place.
    return describeFilters(f, kind == ReportKind::Sintetico);
}

QString describeFilters(const AuditFilters &f, const ReconciliationOptions &o)
{
    return describeCommon(f) + QStringLiteral(" tolerância=") + QString::number(o.tolerance, 'g', 12) +
           QStringLiteral(" todos=") + (o.all ? QStringLiteral("sim") : QStringLiteral("não"));
}

} // namespace audit
