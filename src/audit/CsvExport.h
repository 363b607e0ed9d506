#pragma once
// Writes the rows of an open query as CSV: a header line with the column names, then one
// line per row, each cell as db::csvCell writes it (numbers with a full stop and at most
// eight decimals, dates as YYYY-MM-DD, texts quoted when needed; see db/RowFingerprint.h).
// The lines after the header are the ones the rows' fingerprint is taken of.
#include <QIODevice>
#include <QString>
#include <functional>

namespace db {
class Query;
}

namespace audit {

// Reads the query from its current row to the end. `progress` (optional) is called every
// 10,000 rows with the rows written so far. Returns the number of rows written. A failed
// write (QIODevice::write below zero) stops it with io::Error carrying the device's
// errorString() (the output writer's device puts the whole message there).
qint64 writeCsv(db::Query &q, QIODevice &out, const std::function<void(qint64)> &progress = {});

// The same rows as a CSV that a spreadsheet set up for Brazil opens into columns, also
// under a spreadsheet's default import (which splits at ",", ";" and tab alike): UTF-8
// with a byte-order mark, ";" between cells, numbers with a decimal comma (no thousands
// separator, at most eight decimals), dates as yyyy-mm-dd (with Thh:mm:ss when not
// midnight), every cell that holds ",", ";", a tab, a quote or a line break quoted (so
// "882,288" stays one figure). A text beginning with "=", "+", "-", "@", tab or carriage
// return gets a leading apostrophe: a spreadsheet shows it as text, never runs it as a
// formula. Numbers, negative ones included, stay numbers.
qint64 writeSpreadsheetCsv(db::Query &q, QIODevice &out, const std::function<void(qint64)> &progress = {});

} // namespace audit
