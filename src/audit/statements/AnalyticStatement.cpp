// The analytic stock audit statement: every movement of the period with its valuation and
// the running balance of its product.
#include "MovementSources.h"
#include "StatementPieces.h"

namespace audit {

using namespace statements;

namespace {

// The analytic's rows: the movement set joined to the product's fiscal classification,
// group account mapping and stock account, valued at the average cost of its cost date.
// The running sums read the cost several times per row, so the valued rows are kept apart
// from their reader and the cost is looked up once per row. SQLite materializes them;
// PostgreSQL streams them through the unmerged subquery straight into the sort of the
// window, where a materialized copy would first write every wide row to a temporary file
// (measured in docs/statement-performance.md).
QStringList enrichedMovements(const Dialect &d)
{
    QStringList out;
    out << QStringLiteral("with movimento as (");
    out << movementSet(d, movementSources(d), MovementColumns::Listing);
    out << QStringLiteral("),")
        << (d.pg() ? QStringLiteral("movimento_valorizado as (") : QStringLiteral("movimento_valorizado as materialized ("))
        << QStringLiteral("select x.codigo_produto, x.codigo_material, x.descricao_produto, x.codigo_grupo, x.nome_grupo,")
        << QStringLiteral("       x.codigo_familia, x.nome_familia, x.data_saldo, x.codigo_almoxarifado, x.origem,")
        << QStringLiteral("       x.documento, x.codigo_empresa, x.quantidade, x.peso, x.operacao,")
        << QStringLiteral("       %1 valor_unitario,").arg(movementCost(d));
    out << QStringLiteral("       x.ordem, x.chave, cf.codigo_ncm, gc.conta_estoque, g.codigo_empenho,")
        << QStringLiteral("       c.conta, c.descricao conta_descricao")
        << productJoins(d, QStringLiteral("movimento x"), false, false);
    if (d.pg()) out << d.unmerged();
    out << QStringLiteral(")");
    return out;
}

} // namespace

QStringList statementRelatorioAnalitico(Engine engine)
{
    const Dialect d{engine};
    // Output order: product, date, operation ("E" before "S"); then source, warehouse and
    // the source row's key, so that rows agreeing on the first three come in one fixed order.
    const QString window = QStringLiteral(
        "partition by codigo_produto order by data_saldo, operacao, ordem, codigo_almoxarifado, chave "
        "rows between unbounded preceding and current row");
    QStringList out = enrichedMovements(d);
    out << QStringLiteral("select codigo_produto, codigo_material, descricao_produto, codigo_grupo, nome_grupo,")
        << QStringLiteral("       codigo_familia, nome_familia, data_saldo, codigo_almoxarifado, origem, documento,")
        << QStringLiteral("       codigo_empresa, quantidade, peso, operacao, valor_unitario, ordem,")
        << QStringLiteral("       codigo_ncm, conta_estoque, codigo_empenho, conta, conta_descricao,")
        << QStringLiteral("       peso * valor_unitario total_movimento,")
        << QStringLiteral("       %1 over w saldo_valor,").arg(d.sum(QStringLiteral("peso * valor_unitario")))
        << QStringLiteral("       %1 over w saldo_peso,").arg(d.sum(QStringLiteral("peso")))
        << QStringLiteral("       %1 saldo_valor_medio,")
               .arg(averageCost(d, d.sum(QStringLiteral("peso * valor_unitario")) + QStringLiteral(" over w"),
                                d.sum(QStringLiteral("peso")) + QStringLiteral(" over w")))
        << QStringLiteral("       row_number() over w exibir_produto")
        << QStringLiteral("  from movimento_valorizado")
        << QStringLiteral("window w as (%1)").arg(window)
        << QStringLiteral(" order by codigo_produto, data_saldo, operacao, ordem, codigo_almoxarifado, chave");
    return out;
}

} // namespace audit
