// The stock audit's summary by movement type: per product and warehouse (the rows and
// filters of the synthetic report), the opening balance, purchases, production output,
// production consumption, service notes, sales and closing balance of the period in weight
// and value, with the totals per product and of the whole report and the period's
// production yield of each product.
#include "MovementSources.h"
#include "StatementPieces.h"

namespace audit {

using namespace statements;

namespace {

// The movement types the movements are summed into, each with the column prefix it is
// written under; the closing balance is their sum.
struct SummedType {
    MovementType type;
    QString column;
};
const QList<SummedType> kSummedTypes{{MovementType::OpeningBalance, QStringLiteral("saldo_inicial")},
                                     {MovementType::Purchases, QStringLiteral("compras")},
                                     {MovementType::ProductionOutput, QStringLiteral("producao")},
                                     {MovementType::ProductionConsumption, QStringLiteral("consumo")},
                                     {MovementType::ServiceNotes, QStringLiteral("servicos")},
                                     {MovementType::Sales, QStringLiteral("vendas")}};

QStringList measureColumns()
{
    QStringList columns;
    for (const SummedType &t : kSummedTypes) columns << t.column;
    return columns << QStringLiteral("saldo_final");
}

// The sum of the types' columns of `part` (peso, valor).
QString closingBalance(const QString &part)
{
    QStringList terms;
    for (const SummedType &t : kSummedTypes) terms << QStringLiteral("coalesce(%1_%2, 0)").arg(t.column, part);
    return terms.join(QStringLiteral(" + "));
}

} // namespace

QStringList statementRelatorioMovimentos(Engine engine)
{
    const Dialect d{engine};
    const QStringList measures = measureColumns();
    // As in the synthetic report: the movements are valued once and summed by product and
    // warehouse on narrow rows, then the product's columns (and their filters) are joined
    // to the sums.
    QStringList out;
    const QList<MovementSource> sources = movementSources(d);
    out << QStringLiteral("with movimento as (") << movementSet(d, sources, MovementColumns::Valuation)
        << QStringLiteral("), movimento_valorizado as not materialized (")
        << QStringLiteral("select x.sequencial_produto, x.codigo_almoxarifado, x.ordem, x.peso,")
        << QStringLiteral("       %1 valor_unitario").arg(movementCost(d))
        << QStringLiteral("  from movimento x")
        // Two sums per movement, by source; the types are then read off a few rows per
        // product and warehouse (a sum per type and movement would cost twice as much).
        << QStringLiteral("), por_origem as (")
        << QStringLiteral("select sequencial_produto, codigo_almoxarifado, ordem,")
        << QStringLiteral("       %1 peso, %2 valor").arg(d.sum(QStringLiteral("peso")), d.sum(QStringLiteral("peso * valor_unitario")))
        << QStringLiteral("  from movimento_valorizado")
        << QStringLiteral(" group by sequencial_produto, codigo_almoxarifado, ordem")
        << QStringLiteral("), por_produto_almoxarifado as (")
        << QStringLiteral("select sequencial_produto, codigo_almoxarifado,");
    QStringList sums;
    for (const SummedType &t : kSummedTypes) {
        const QString when = sourceNumberIn(sourceNumbersOf(sources, t.type));
        sums << QStringLiteral("       %1 %2_peso").arg(d.sum(QStringLiteral("case when %1 then peso else 0 end").arg(when)), t.column)
             << QStringLiteral("       %1 %2_valor")
                    .arg(d.sum(QStringLiteral("case when %1 then valor else 0 end").arg(when)), t.column);
    }
    out << sums.join(QStringLiteral(",\n")).split(QLatin1Char('\n'));
    QStringList typeColumns;
    for (const SummedType &t : kSummedTypes)
        typeColumns << QStringLiteral("x.%1_peso, x.%1_valor").arg(t.column);
    out << QStringLiteral("  from por_origem")
        << QStringLiteral(" group by sequencial_produto, codigo_almoxarifado")
        << QStringLiteral("), por_almoxarifado as (")
        << summaryDescriptiveSelect(d)
        << QStringLiteral("       %1").arg(typeColumns.join(QStringLiteral(", ")))
        << productJoins(d, QStringLiteral("por_produto_almoxarifado x"), true, true)
        << QStringLiteral("), com_saldo_final as (")
        << QStringLiteral("select b.*,")
        << QStringLiteral("       %1 saldo_final_peso,").arg(closingBalance(QStringLiteral("peso")))
        << QStringLiteral("       %1 saldo_final_valor").arg(closingBalance(QStringLiteral("valor")))
        << QStringLiteral("  from por_almoxarifado b")
        << QStringLiteral("), com_totais as (")
        << QStringLiteral("select t.*,");
    out << measureTotals(d, measures);
    // The stock is recorded per material: a material's products together (total_mt_) give
    // the balance that is real where a material has several products, each of which
    // moves on its own. The material's rows follow each other, from its first product on.
    out.last().append(QLatin1Char(','));
    for (const QString &m : measures)
        for (const auto &part : {QStringLiteral("peso"), QStringLiteral("valor")})
            out << QStringLiteral("       %1 over (partition by codigo_material) total_mt_%2_%3,")
                       .arg(d.sum(m + QLatin1Char('_') + part), m, part);
    out << QStringLiteral("       min(codigo_produto) over (partition by codigo_material) primeiro_produto_material,")
        << QStringLiteral("       row_number() over (partition by codigo_produto order by codigo_almoxarifado) exibir_produto")
        << QStringLiteral("  from com_saldo_final t")
        << QStringLiteral(")")
        << QStringLiteral("select %1,").arg(summaryDescriptiveColumns().join(QStringLiteral(", ")));
    for (const QString &m : measures)
        for (const auto &prefix : {QString(), QStringLiteral("total_"), QStringLiteral("total_pr_"), QStringLiteral("total_mt_")})
            out << QStringLiteral("       %1%2_peso, %1%2_valor,").arg(prefix, m);
    out << QStringLiteral("       sum(case when exibir_produto = 1 then 1 else 0 end) over (partition by codigo_material) "
                          "produtos_do_material,");
    // The yield: the product's output weight over the weight its production consumed (a
    // negative exit), when it has both.
    out << QStringLiteral("       case when abs(total_pr_producao_peso) < 0.0000005 or abs(total_pr_consumo_peso) < 0.0000005")
        << QStringLiteral("            then null else 1.0 * total_pr_producao_peso / -total_pr_consumo_peso end rendimento_producao,")
        << QStringLiteral("       exibir_produto")
        << QStringLiteral("  from com_totais")
        << QStringLiteral(" order by primeiro_produto_material, codigo_produto, codigo_almoxarifado");
    return out;
}

} // namespace audit
