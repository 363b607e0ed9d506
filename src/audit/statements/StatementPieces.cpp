/*
 * Builds pieces of SQL text that the audit statements put together; parameters appear only as the
 * references the Dialect writes, and their values are bound later by name. The pieces fit through
 * fixed aliases: p is the product, m its material, g its group, c its stock account and x the
 * driving relation. The joins must therefore supply each alias the descriptive select reads, and
 * that select must give each name in the descriptive column list. The totals and averages then
 * work on weight and value columns that are already summed.
 */
#include "StatementPieces.h"

namespace audit::statements {

QString productChosen(const Dialect &d)
{
    return QStringLiteral("p.codigo_produto = %1").arg(d.text(QStringLiteral("p_codigo_produto")));
}

// Products of the same material pass too: if A1 and A2 share material 7, choosing A1 keeps both.
// For an unknown code the subquery is null, so the equality holds for no row.
QString materialOfProductChosen(const Dialect &d)
{
    // Product codes are unique: the subquery gives one material (or none), computed once,
    // and the planners estimate the equality as they do the product filter's own.
    return QStringLiteral("p.codigo_material = (select pf.codigo_material from talvo_ven.produto pf "
                          "where pf.codigo_produto = %1)")
        .arg(d.text(QStringLiteral("p_codigo_produto")));
}

QString materialOfProductFilter(const Dialect &d)
{
    // The outer parentheses let a caller add this to other conditions: "and" binds tighter than
    // "or".
    return QStringLiteral("(%1 or %2)").arg(d.allProducts(), materialOfProductChosen(d));
}

// If a material has products A (principal = 1) and B, only A passes; if neither is principal, the
// "not exists" holds for both and both pass.
QString entryProductRule()
{
    return QStringLiteral("(p.principal = 1 or not exists (select 1 from talvo_ven.produto pp "
                          "where pp.codigo_material = p.codigo_material and pp.principal = 1))");
}

QString warehouseFilter(const Dialect &d, const QString &column)
{
    const QString p = d.code(QStringLiteral("p_codigo_almoxarifado"));
    // With code 0 the first test holds for every row; with 12 only rows whose column is 12 pass.
    return QStringLiteral("(%1 = 0 or %2 = %1)").arg(p, column);
}

QString periodFilter(const Dialect &d, const QString &column)
{
    return QStringLiteral("%1 between %2 and %3")
        .arg(column, d.date(QStringLiteral("p_data_inicial")), d.date(QStringLiteral("p_data_final")));
}

QString periodWithEdgesFilter(const Dialect &d, const QString &column)
{
    // The upper bound is exclusive so that times on the last day count: for 10 to 20 March, 20
    // March 18:30 passes and 21 March 00:00 does not.
    return QStringLiteral("%1 >= %2 and %1 < %3")
        .arg(column, d.dayBefore(QStringLiteral("p_data_inicial")), d.dayAfter(QStringLiteral("p_data_final")));
}

// Unlike warehouseFilter, 0 does not mean all here: it would match only rows of company 0.
QString companyEquals(const Dialect &d, const QString &column)
{
    return QStringLiteral("%1 = %2").arg(column, d.code(QStringLiteral("p_codigo_empresa")));
}

QStringList fromLines(const Dialect &d, const QString &driving, const QStringList &joins)
{
    QStringList out{QStringLiteral("  from ") + driving};
    for (const QString &j : joins) out << QStringLiteral("       %1 %2").arg(d.join(), j);
    return out;
}

// Each join condition uses aliases from earlier lines, so the order counts: f needs g, and fr
// needs gr. Pass `family` as true when the select lines come from summaryDescriptiveSelect, which
// reads f. The text ends inside the where clause, so a caller can add conditions with "and" but no
// further joins.
QStringList productJoins(const Dialect &d, const QString &driving, bool planningGroup, bool family)
{
    QStringList joins{QStringLiteral("talvo_ven.produto p on p.sequencial_produto = x.sequencial_produto"),
                      QStringLiteral("talvo_mat.material m on m.codigo_material = p.codigo_material"),
                      QStringLiteral("talvo_fis.classificacao_fiscal cf on cf.id_classificacao_fiscal = p.id_classificacao_fiscal"),
                      QStringLiteral("talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia")};
    if (family) joins << QStringLiteral("talvo_mat.familia f on f.codigo_familia = g.codigo_familia");
    joins << QStringLiteral("talvo_mat.grupo_conta_contabil gc on gc.codigo_grupo = m.codigo_grupo and gc.codigo_familia = m.codigo_familia");
    QStringList out = fromLines(d, driving, joins);
    // The left join keeps a product whose mapping leads to no account, with null account columns,
    // while the account parameter is 0. Once an account is chosen, the null c.conta fails the
    // comparison and the row drops out.
    out << QStringLiteral("       left join talvo_fis.conta_contabil c on c.codigo_conta_contabil = gc.conta_estoque");
    if (planningGroup)
        out << QStringLiteral("       %1 talvo_pcp.grupo gr on gr.id_grupo = p.id_grupo").arg(d.join())
            << QStringLiteral("       %1 talvo_pcp.familia fr on fr.id_familia = gr.id_familia").arg(d.join());
    // The account filter names the stock account by its number (conta), the number the
    // account search returns and a controller knows; the group mapping holds the account's
    // key (codigo_conta_contabil), which may differ from its number.
    out << QStringLiteral(" where (%1 = 0 or c.conta = %1)").arg(d.code(QStringLiteral("conta_estoque")));
    return out;
}

QString movementCost(const Dialect &d)
{
    return d.custoMedio(QStringLiteral("x.codigo_material"), QStringLiteral("x.data_custo"), QStringLiteral("x.codigo_empresa"));
}

// The synthetic statement's outer select reads these names from its inner queries, so a name added
// here also needs a column in summaryDescriptiveSelect.
const QStringList &summaryDescriptiveColumns()
{
    static const QStringList columns{
        QStringLiteral("codigo_produto"), QStringLiteral("codigo_material"), QStringLiteral("descricao_produto"),
        QStringLiteral("codigo_grupo"), QStringLiteral("nome_grupo"), QStringLiteral("codigo_familia"),
        QStringLiteral("nome_familia"), QStringLiteral("codigo_almoxarifado"), QStringLiteral("codigo_ncm"),
        QStringLiteral("conta_estoque"), QStringLiteral("codigo_empenho"), QStringLiteral("conta"),
        QStringLiteral("conta_descricao")};
    return columns;
}

QStringList summaryDescriptiveSelect(const Dialect &d)
{
    // The product code becomes a number, so ordering by it puts 9 before 10, which text order
    // would not.
    return {QStringLiteral("select %1 codigo_produto, m.codigo_material, p.descricao descricao_produto,")
                .arg(d.textToNumber(QStringLiteral("p.codigo_produto"))),
            QStringLiteral("       g.codigo_grupo, g.nome nome_grupo, f.codigo_familia, f.nome nome_familia,"),
            QStringLiteral("       x.codigo_almoxarifado, cf.codigo_ncm, gc.conta_estoque, g.codigo_empenho,"),
            QStringLiteral("       c.conta, c.descricao conta_descricao,")};
}

QStringList measureTotals(const Dialect &d, const QStringList &measures)
{
    QStringList totals;
    for (const QString &m : measures) {
        for (const auto &part : {QStringLiteral("peso"), QStringLiteral("valor")}) {
            // For entradas the columns read are entradas_peso and entradas_valor, and four lines
            // come out, such as total_entradas_peso and total_pr_entradas_peso. Window sums keep
            // the detail rows, repeating the total on each.
            const QString column = m + QLatin1Char('_') + part;
            totals << QStringLiteral("       %1 over () total_%2,").arg(d.sum(column), column)
                   << QStringLiteral("       %1 over (partition by codigo_produto) total_pr_%2,").arg(d.sum(column), column);
        }
    }
    // The list is empty when there are no measures, and last() needs at least one element.
    if (!totals.isEmpty())
        totals.last().chop(1);
    return totals;
}

QString averageCost(const Dialect &d, const QString &value, const QString &weight)
{
    // abs lets negative weights through: -50 over -5 gives 10. A weight that passes the test is at
    // least 0.0000005 in size, which eight decimals still show, so the divisor cannot round to 0.
    return QStringLiteral("case when abs(%1) < 0.0000005 then 0.0 else %2 end")
        .arg(weight, d.round(d.round(value, 8) + QStringLiteral(" / ") + d.round(weight, 8), 12));
}

} // namespace audit::statements
