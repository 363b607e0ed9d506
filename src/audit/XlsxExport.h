#pragma once
// Writes the rows of an open audit query as a workbook a controller can work with at once:
// a bold header row that stays in view, an autofilter over the columns, numbers with the
// decimals the printed report shows (the full value stays in the cell), dates as dates,
// column widths that fit what they hold. Rows stream to disk as they are read (flat memory);
// rows beyond one sheet's limit continue on "<name> (2)", "<name> (3)"… with the same
// header.
#include <QString>
#include <functional>

namespace db {
class Query;
}
namespace xlsx {
class Workbook;
}

namespace audit {

// Reads the query from its current row to the end into `book`, on a sheet named
// `sheetName` (continued on "<sheetName> (2)"…). Rows for which
// `keep` (optional) is false are skipped. `progress` (optional) is called every 10,000
// rows. Returns the rows written. The caller sets the document properties and saves the
// workbook.
qint64 writeXlsx(db::Query &q, xlsx::Workbook &book,
                 const std::function<void(qint64)> &progress = {},
                 const QString &sheetName = QStringLiteral("Auditoria"),
                 const std::function<bool(const db::Query &)> &keep = {});

} // namespace audit
