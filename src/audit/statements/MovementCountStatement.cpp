// The floor the benchmarks compare the audit statements with: one count over the movement
// sources with the same joins and filters.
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

} // namespace audit
