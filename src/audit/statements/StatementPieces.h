#pragma once
// Pieces that more than one audit statement writes the same way: the shared filters, the
// joins from a product to its classification and stock account, the valuation of a
// movement row and the average cost.
#include "Dialect.h"

#include <QStringList>

namespace audit::statements {

// "all products, or every product of the material of this one" on the product p.
QString materialOfProductFilter(const Dialect &d);
// The product p is the chosen one; is of the chosen one's material.
QString productChosen(const Dialect &d);
QString materialOfProductChosen(const Dialect &d);
// The products an entry invoice item of the product p's material is listed under: the
// material's principal product (the one its opening balance goes to), or every product of
// a material that has none. The stock is recorded per material, so a purchase listed
// under every product of its material would count once per product.
QString entryProductRule();
// "all warehouses, or this one" on the given column.
QString warehouseFilter(const Dialect &d, const QString &column);
// The column lies in the period (both ends included).
QString periodFilter(const Dialect &d, const QString &column);
// The column lies from 00:00 of the day before the period to the end of its last day.
QString periodWithEdgesFilter(const Dialect &d, const QString &column);
// The column is the company of the run.
QString companyEquals(const Dialect &d, const QString &column);

// "  from driving" and one line per join, in the written order (see Dialect::join).
QStringList fromLines(const Dialect &d, const QString &driving, const QStringList &joins);

// From `driving` (a relation x with the product's sequencial_produto) to the product p, its
// material m, fiscal classification cf, group g (and family f when asked), the group's
// account mapping gc and stock account c; with the account filter. `planningGroup` keeps
// only products with a production-planning group and family.
QStringList productJoins(const Dialect &d, const QString &driving, bool planningGroup, bool family);

// The product's descriptive and accounting columns of a summary per product and warehouse
// (codigo_produto ... conta_descricao), by name, and the select lines that give them from
// productJoins over a relation x with codigo_almoxarifado (each line ends with a comma).
const QStringList &summaryDescriptiveColumns();
QStringList summaryDescriptiveSelect(const Dialect &d);

// The report's totals (total_<measure>_<peso|valor>) and the product's
// (total_pr_<measure>_<peso|valor>) of each measure's weight and value, as window sums, one
// select line each, every line but the last ending with a comma.
QStringList measureTotals(const Dialect &d, const QStringList &measures);

// The average cost of the movement row x on its cost date.
QString movementCost(const Dialect &d);

// An average cost: value over weight, 0 when the weight is 0. Weights carry three
// decimals; a sum of binary floating-point weights that should be 0 can come out as
// 1e-15, so "0" is tested at a millionth of a unit. Value and weight are divided as the
// outputs show them, at eight decimals: over a small weight the digits beyond those,
// where the engines' sums part (binary on SQLite, exact on PostgreSQL), would reach the
// average's own eight. The quotient is rounded to twelve decimals: PostgreSQL divides
// exactly, so a quotient that ends in a 5 at the ninth decimal (17,680.072662 / 701.568 =
// 25.200796875) is a half there and goes up, while SQLite's binary quotient falls just
// below it; at twelve decimals both are that decimal.
QString averageCost(const Dialect &d, const QString &value, const QString &weight);

} // namespace audit::statements
