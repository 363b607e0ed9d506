#pragma once
// The seven movement sources of the stock audit (opening balance, entry invoice items,
// production output and consumption, service invoice items, order items and order lots
// shipped), each a select over its own tables, and the movement set that unites them.
#include "Dialect.h"

#include <QList>
#include <QStringList>

namespace audit::statements {

// What a source's rows add to in the synthetic report.
enum class Measure { OpeningBalance, Entries, Exits };

// What kind of movement a source's rows are, as the summary by movement type sums them.
enum class MovementType { OpeningBalance, Purchases, ProductionOutput, ProductionConsumption, ServiceNotes, Sales };

// What one movement source puts in each column of the movement set, and where it reads it.
struct MovementSource {
    int ordem = 0;                  // the source's number (column ordem): the output order's tie-breaker
    Measure measure = Measure::Entries;
    MovementType type = MovementType::Purchases;
    QString driving;                // the table the source is read from, filtered by company and period
    QStringList joins;              // "table alias on condition" in reading order; products as p, warehouses as a
    // The same tables read from the chosen product p (talvo_ven.produto, found by its code
    // or material) through the indexes on the product or material columns, when a product
    // is chosen: its rows, not the period's, are what such a run reads.
    QStringList productJoins;
    QStringList where;              // conditions besides the shared ones
    QStringList groupBy = {};       // non-empty for a source that sums its rows
    // The expressions of the movement set's columns.
    QString dataSaldo;              // the day the audit lists the movement on
    QString codigoAlmoxarifado;
    QString origem;                 // 'CC', 'NF', 'OP'
    QString documento;
    QString quantidade;
    QString peso;                   // signed: exits are negative
    QString operacao;               // 'E' or 'S'
    QString dataCusto;              // the date-time the movement is valued at (the day the stock moved)
    QString chave;                  // key of the source row: the last tie-breaker of the output order
    QString dataPeriodo;            // the date-time the period test reads (the driving document's)
    QString produto;                // the chosen product's test on the product p (see movementSet)
};

// The columns a movement set carries: every one (the analytic lists them), those that
// value and place a movement (the sums read no descriptive column, and SQLite computes
// every column of a compound subquery, the day texts and casts included), those and the
// date-time the period test reads (the reconciliation), or none (a count).
enum class MovementColumns { Listing, Valuation, ValuationAndPeriod, Count };

// Which movements the sources read.
struct MovementScope {
    // The audit's: documents dated in the period (from 00:00 of the first day to 00:00 of
    // the last one), the products of the product filter. The reconciliation's: besides,
    // the documents of the day before the period and of the whole last day (the stock
    // ledger books by day, so these may move stock inside the period while the audit
    // counts them outside, or the reverse), and every product of the filtered product's
    // material (the ledger keeps its balance per material).
    enum Kind { Audit, Reconciliation } kind = Audit;
};

// The sources in the order of their numbers.
QList<MovementSource> movementSources(const Dialect &d, MovementScope scope = {});

// The sources' selects joined by "union all". On SQLite, whose planner keeps the written
// order (Dialect::join), each source twice: read from its dated table when the product
// parameter means all products, and from the chosen product otherwise (SQLite evaluates
// the parameter-only test once and skips the other select). PostgreSQL plans with the
// parameters' values and picks the product's indexes by itself.
QStringList movementSet(const Dialect &d, const QList<MovementSource> &sources, MovementColumns columns);

// The sources' rows whose figures (the table columns their quantity and weight read) are
// not finite numbers, at most one: columns tabela, coluna (the table's column), documento,
// origem and valor. The same joins and filters as the sources, without their sums.
QStringList nonFiniteFigures(const Dialect &d, const QList<MovementSource> &sources);

// The numbers (`ordem`, ascending) of the sources whose rows add to `measure`, or are of
// `type`. The sums test a row's number: a text comparison per row and measure cost SQLite
// more than the sums themselves.
QList<int> sourceNumbersOf(const QList<MovementSource> &sources, Measure measure);
QList<int> sourceNumbersOf(const QList<MovementSource> &sources, MovementType type);

// The test that a row's source number is one of `numbers` (ascending): a range where they
// follow each other (SQLite probes a temporary index for an IN list of more than two).
QString sourceNumberIn(const QList<int> &numbers);

} // namespace audit::statements
