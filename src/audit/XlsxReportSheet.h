#pragma once
// The first sheet of the workbook of a run: the rows shaped like the printed report, for a
// controller who works in a spreadsheet.
//  - the report's title, the filters as the header echoes them, the database and the
//    fingerprint of the rows on the first rows (then the reconciliation's summary);
//  - the printed column headings, in Portuguese and in the printed order, under their
//    super-headings ("Saldo", "Entradas"…), frozen, with a filter over them;
//  - one row per statement row, the product's identity on each (so that a filter or a
//    sort keeps it), weights to the gram, money to the cent, unit costs as printed;
//  - a subtotal row per product where the printed report has its product footer, and a
//    grand-total row: SUBTOTAL formulas (a filter gives the sums of what it shows), with
//    their values stored so that programs that do not calculate show them too;
//  - the rows of a product grouped (outline level 1) under its subtotal, so that the
//    sheet folds to the product totals.
// What each kind shows is one table (a SheetShape) in XlsxReportSheet.cpp. Rows stream to
// the sheet as they are read; past a sheet's 1,048,576 rows they continue on "<name> (2)"…,
// and the formulas of a product or of the total that spans sheets name both.
#include "AuditReportLayouts.h"

#include <db/Value.h>

#include <QList>
#include <QPair>
#include <functional>

namespace db {
class Query;
class RowFingerprint;
}
namespace xlsx {
class Workbook;
class Sheet;
}

namespace audit {

// The name of the first sheet for a kind of report ("Auditoria Analítica", "Auditoria
// Sintética", "Conciliação").
QString reportSheetName(ReportKind kind);

// A caption and its value on the first rows ("Empresa:", " 01 - FRIGORIFICO").
using SheetHeadLine = QPair<QString, db::Value>;

// Writes the rows of the open query from its current row to the end on `sheet` (the
// workbook's first sheet, still empty), shaped for `kind`. `head` goes on the first rows;
// `summary` (the reconciliation's totals per finding) after the rows. Rows for which `keep`
// (optional) is false are skipped. `progress` is called
// every 10,000 rows. Returns the statement rows written.
qint64 writeReportSheet(ReportKind kind, db::Query &q, xlsx::Workbook &book, xlsx::Sheet sheet,
                        const QList<SheetHeadLine> &head, const QList<SheetHeadLine> &summary,
                        const std::function<bool(const db::Query &)> &keep = {},
                        const std::function<void(qint64)> &progress = {});

} // namespace audit
