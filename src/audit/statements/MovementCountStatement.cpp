// The floor the benchmarks compare the audit statements with: one count over the movement
// sources with the same joins and filters; and the search of those sources for figures
// that are not finite numbers.
#include "MovementSources.h"

namespace audit {

using namespace statements;

QStringList statementContagemMovimentos(Engine engine)
{
    const Dialect d{engine};
    QStringList out;
    out << QStringLiteral("select count(*) movimentos from (");
    out << movementSet(d, movementSources(d), MovementColumns::Count);
    out << QStringLiteral(") x");
    return out;
}

QStringList statementFigurasNaoFinitas(Engine engine, bool reconciliation)
{
    const Dialect d{engine};
    return nonFiniteFigures(d, movementSources(d, {reconciliation ? MovementScope::Reconciliation : MovementScope::Audit}));
}

} // namespace audit
