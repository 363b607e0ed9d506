#pragma once
// Writes the rows of an open query as CSV: a header line with the column names, then one
// line per row. Numbers use a full stop as decimal separator and at most eight decimals
// (every digit of a weight times an average cost, and no more, so that PostgreSQL's exact
// decimals and SQLite's compensated binary sums print the same), dates as YYYY-MM-DD (with the time when it is not
// midnight); texts are quoted when they hold a comma, a quote or a line break.
#include <QIODevice>
#include <QString>
#include <functional>

namespace db {
class Query;
class Value;
}

namespace audit {

QString csvCell(const db::Value &v);

// Reads the query from its current row to the end. `progress` (optional) is called every
// 10,000 rows with the rows written so far. Returns the number of rows written. A failed
// write (QIODevice::write below zero) stops it with io::Error carrying the device's
// errorString() (the output writer's device puts the whole message there).
qint64 writeCsv(db::Query &q, QIODevice &out, const std::function<void(qint64)> &progress = {});

} // namespace audit
