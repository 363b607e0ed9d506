#pragma once
// A figure of the database that is not a finite number (±infinity, NaN) is junk the audit
// cannot value: it would print "inf" in CSV and PDF, turn the sums it enters into nothing
// and make movements disappear. The run's query refuses it where its rows are read (a row
// check installed by AuditRun::bind, for every output and the window), with a message that
// names the table, the column and the document it came from.
#include "AuditRun.h"

#include <db/Query.h>

namespace audit {

// The row check of a run of `request` over the database of `alias`: throws db::Error on the
// first row with a figure that is not finite, after looking its origin up in the movement
// sources (statementFigurasNaoFinitas).
db::RowCheck figureCheck(const RunRequest &request, const QString &alias);

} // namespace audit
