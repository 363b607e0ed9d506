// The synthetic stock audit statement: per product and warehouse, the opening balance,
// entries, exits and closing balance of the period in weight, value and average cost, with
// the totals per product and of the whole report.
#include "MovementSources.h"
#include "StatementPieces.h"

namespace audit {

using namespace statements;

namespace {

// The measures the movements are summed into, each with the column prefix it is written
// under; the closing balance is their sum.
struct SummedMeasure {
    Measure measure;
    QString column;
};
const QList<SummedMeasure> kSummedMeasures{{Measure::OpeningBalance, QStringLiteral("saldo_inicial")},
                                           {Measure::Entries, QStringLiteral("entradas")},
                                           {Measure::Exits, QStringLiteral("saidas")}};
const QStringList kMeasureColumns{QStringLiteral("saldo_inicial"), QStringLiteral("entradas"), QStringLiteral("saidas"),
                                  QStringLiteral("saldo_final")};

} // namespace

QStringList statementRelatorioSintetico(Engine engine)
{
    const Dialect d{engine};
    const QString groupColumns = summaryDescriptiveColumns().join(QStringLiteral(", "));
    // The movements are summed by product and warehouse on narrow rows; the product's
    // descriptive and accounting columns (and the filters on them) are joined to the sums,
    // a few thousand rows, instead of to every movement. Each row's cost is read in exactly
    // one of the three value sums (the branch of its measure), so the valued rows stream
    // into the grouping.
    QStringList out;
    const QList<MovementSource> sources = movementSources(d);
    out << QStringLiteral("with movimento as (") << movementSet(d, sources, MovementColumns::Valuation)
        << QStringLiteral("), movimento_valorizado as not materialized (")
        << QStringLiteral("select x.sequencial_produto, x.codigo_almoxarifado, x.ordem, x.peso,")
        << QStringLiteral("       %1 valor_unitario").arg(movementCost(d))
        << QStringLiteral("  from movimento x")
        << QStringLiteral("), por_produto_almoxarifado as (")
        << QStringLiteral("select sequencial_produto, codigo_almoxarifado,");
    for (qsizetype i = 0; i < kSummedMeasures.size(); ++i) {
        const SummedMeasure &m = kSummedMeasures[i];
        const QString when = sourceNumberIn(sourceNumbersOf(sources, m.measure));
        out << QStringLiteral("       %1 %2_peso,").arg(d.sum(QStringLiteral("case when %1 then peso else 0 end").arg(when)), m.column)
            << QStringLiteral("       %1 %2_valor%3")
                   .arg(d.sum(QStringLiteral("case when %1 then peso * valor_unitario else 0 end").arg(when)), m.column,
                        i + 1 < kSummedMeasures.size() ? QStringLiteral(",") : QString());
    }
    out << QStringLiteral("  from movimento_valorizado")
        << QStringLiteral(" group by sequencial_produto, codigo_almoxarifado")
        << QStringLiteral("), por_almoxarifado as (")
        << summaryDescriptiveSelect(d)
        << QStringLiteral("       x.saldo_inicial_peso, x.saldo_inicial_valor, x.entradas_peso, x.entradas_valor,")
        << QStringLiteral("       x.saidas_peso, x.saidas_valor")
        << productJoins(d, QStringLiteral("por_produto_almoxarifado x"), true, true)
        << QStringLiteral("), com_saldo_final as (")
        << QStringLiteral("select b.*,")
        << QStringLiteral("       coalesce(saldo_inicial_peso, 0) + coalesce(entradas_peso, 0) + coalesce(saidas_peso, 0) saldo_final_peso,")
        << QStringLiteral("       coalesce(saldo_inicial_valor, 0) + coalesce(entradas_valor, 0) + coalesce(saidas_valor, 0) saldo_final_valor")
        << QStringLiteral("  from por_almoxarifado b")
        << QStringLiteral("), com_totais as (")
        << QStringLiteral("select t.*,");
    out << measureTotals(d, kMeasureColumns);
    out << QStringLiteral("  from com_saldo_final t")
        << QStringLiteral(")")
        << QStringLiteral("select %1,").arg(groupColumns);
    for (const auto &m : kMeasureColumns) {
        for (const auto &prefix : {QString(), QStringLiteral("total_"), QStringLiteral("total_pr_")}) {
            const QString peso = prefix + m + QStringLiteral("_peso");
            const QString valor = prefix + m + QStringLiteral("_valor");
            out << QStringLiteral("       %1, %2, %3 %4_cmp,")
                       .arg(peso, valor, averageCost(d, valor, peso), prefix + m);
        }
    }
    out << QStringLiteral("       row_number() over (partition by codigo_produto order by codigo_almoxarifado) exibir_produto")
        << QStringLiteral("  from com_totais")
        << QStringLiteral(" order by codigo_produto, codigo_almoxarifado");
    return out;
}

} // namespace audit
