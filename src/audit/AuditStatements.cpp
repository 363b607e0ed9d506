#include "AuditStatements.h"

#include "db/Error.h"
#include "db/Query.h"

namespace audit {

namespace {

// The few places where the engines spell a thing differently, kept in one table.
struct Dialect {
    Engine engine;

    bool pg() const { return engine == Engine::Postgres; }

    QString truncDay(const QString &x) const
    {
        return pg() ? QStringLiteral("date_trunc('day', %1)").arg(x)
                    : QStringLiteral("datetime(%1, 'start of day')").arg(x);
    }
    // A date-time as a number that orders and compares as the date-time does, for a grouping
    // by day and its windows: on SQLite its Julian day (a day text would be copied at every
    // step), on PostgreSQL the timestamp itself. dayNumberOfDay gives the start of its day,
    // fromDayNumber the date-time back.
    QString dayNumber(const QString &x) const { return pg() ? x : QStringLiteral("julianday(%1)").arg(x); }
    QString dayNumberOfDay(const QString &x) const
    {
        return pg() ? truncDay(x) : QStringLiteral("(cast(julianday(%1) + 0.5 as integer) - 0.5)").arg(x);
    }
    QString fromDayNumber(const QString &x) const { return pg() ? x : QStringLiteral("datetime(%1)").arg(x); }
    // The earlier of two date-times, neither of them null.
    QString earlier(const QString &a, const QString &b) const
    {
        return pg() ? QStringLiteral("least(%1, %2)").arg(a, b) : QStringLiteral("min(%1, %2)").arg(a, b);
    }
    QString truncMonth(const QString &x) const
    {
        return pg() ? QStringLiteral("date_trunc('month', %1)").arg(x)
                    : QStringLiteral("datetime(%1, 'start of month')").arg(x);
    }
    // Date parameters arrive as date-times at 00:00.
    QString date(const QString &param) const
    {
        return pg() ? QStringLiteral("cast(:%1 as timestamp)").arg(param) : QStringLiteral(":%1").arg(param);
    }
    QString dayBefore(const QString &param) const
    {
        return pg() ? QStringLiteral("(cast(:%1 as timestamp) - interval '1 day')").arg(param)
                    : QStringLiteral("datetime(:%1, '-1 day')").arg(param);
    }
    // Codes (company, warehouse, account) are whole numbers; PostgreSQL compares them
    // as bigint so that the key indexes stay usable.
    QString code(const QString &param) const
    {
        return pg() ? QStringLiteral("cast(:%1 as bigint)").arg(param) : QStringLiteral(":%1").arg(param);
    }
    QString real(const QString &param) const
    {
        return pg() ? QStringLiteral("cast(:%1 as double precision)").arg(param) : QStringLiteral(":%1").arg(param);
    }
    QString text(const QString &param) const
    {
        return pg() ? QStringLiteral("cast(:%1 as varchar)").arg(param) : QStringLiteral(":%1").arg(param);
    }
    QString numberToText(const QString &x) const
    {
        return pg() ? QStringLiteral("cast(%1 as varchar)").arg(x) : QStringLiteral("cast(%1 as text)").arg(x);
    }
    QString textToNumber(const QString &x) const
    {
        return pg() ? QStringLiteral("cast(%1 as bigint)").arg(x) : QStringLiteral("cast(%1 as integer)").arg(x);
    }
    // Sums of weights and values. SQLite's sum drifts in the last digits over long runs of
    // binary floating-point values; its compensated sum stays at the rounded exact result.
    QString sum(const QString &x) const
    {
        return pg() ? QStringLiteral("sum(%1)").arg(x) : QStringLiteral("soma_compensada(%1)").arg(x);
    }
    // Inner join in the written order. SQLite's planner, left to itself, drives some
    // sources from the unfiltered dimension tables and builds temporary indexes on the
    // movement tables; its CROSS JOIN keeps the order in which a statement is written.
    QString join() const { return pg() ? QStringLiteral("join") : QStringLiteral("cross join"); }
    QString custoMedio(const QString &material, const QString &date, const QString &company) const
    {
        return QStringLiteral("%1(%2, %3, %4)")
            .arg(pg() ? QStringLiteral("talvo_mat.custo_medio") : QStringLiteral("talvo_mat_custo_medio"),
                 material, date, company);
    }
    // Keeps a subquery from being merged into the query that reads it, so that each of its
    // rows is computed once: a routine called in one of its columns runs once per row, however
    // often the reader names the column.
    QString unmerged() const { return pg() ? QStringLiteral(" offset 0") : QStringLiteral(" limit -1 offset 0"); }
    // Keeps a subquery that drives a join planned on its own on SQLite, whose planner would
    // otherwise build a Bloom filter over the whole joined table (a pass over every row of
    // it) when it expects many outer rows. PostgreSQL plans the merged join as before.
    QString plannedAlone() const { return pg() ? QString() : QStringLiteral(" limit -1 offset 0"); }
    // Hands the rows of a subquery to a grouping by `keys` already in that order, on
    // PostgreSQL: its planner expects far fewer groups of movements by material, warehouse
    // and day than there are (39,000 for 903,000 at scale 50), plans a hash aggregate that
    // spills to disk and then sorts the groups again for the window that follows; sorted
    // first, the rows are grouped as they come and the window reads them in that order.
    // SQLite groups by sorting and would sort twice.
    QString orderedFor(const QString &keys) const { return pg() ? QStringLiteral(" order by %1").arg(keys) : QString(); }
    // The product codes of a material as one text, the principal product first, then by code.
    QString productList(const QString &material) const
    {
        return pg() ? QStringLiteral("(select string_agg(p.codigo_produto, ', ' order by p.principal desc, "
                                     "cast(p.codigo_produto as bigint)) from talvo_ven.produto p "
                                     "where p.codigo_material = %1)").arg(material)
                    : QStringLiteral("(select group_concat(codigo_produto, ', ') from (select p.codigo_produto "
                                     "from talvo_ven.produto p where p.codigo_material = %1 "
                                     "order by p.principal desc, cast(p.codigo_produto as integer)))").arg(material);
    }
    // The product parameter means "all products" when it is a number equal to 0: a text
    // made only of zeros (the product field holds digits only).
    QString allProducts() const
    {
        return pg() ? QStringLiteral("trim(cast(:p_codigo_produto as varchar)) ~ '^0+$'")
                    : QStringLiteral("(trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')");
    }
};

// Filters shared by the sources.
QString productFilter(const Dialect &d)
{
    return QStringLiteral("(%1 or p.codigo_produto = %2)").arg(d.allProducts(), d.text(QStringLiteral("p_codigo_produto")));
}

QString warehouseFilter(const Dialect &d, const QString &column)
{
    const QString p = d.code(QStringLiteral("p_codigo_almoxarifado"));
    return QStringLiteral("(%1 = 0 or %2 = %1)").arg(p, column);
}

QString periodFilter(const Dialect &d, const QString &column)
{
    return QStringLiteral("%1 between %2 and %3")
        .arg(column, d.date(QStringLiteral("p_data_inicial")), d.date(QStringLiteral("p_data_final")));
}

QString companyEquals(const Dialect &d, const QString &column)
{
    return QStringLiteral("%1 = %2").arg(column, d.code(QStringLiteral("p_codigo_empresa")));
}

// What one movement source puts in each column of the movement set.
struct Source {
    QString dataSaldo, codigoAlmoxarifado, origem, documento, quantidade, peso, operacao, dataCusto;
    int ordem;
    QString chave;          // key of the source row: the last tie-breaker of the output order
    QString driving;        // the table the source is read from, filtered by company and period
    QStringList joins;      // "table alias on condition" in reading order; products as p, warehouses as a
    QStringList where;      // conditions besides the shared ones
    QStringList groupBy;    // non-empty for a source that sums its rows
};

// The columns a movement set carries: every one (the analytic lists them), those that
// value and place a movement (the sums read no descriptive column, and SQLite computes
// every column of a compound subquery, the day texts and casts included), or none (a count).
enum class MovementColumns { Listing, Valuation, Count };

// Joins from the product p to its material, group and family, shared by every source.
const QStringList &materialJoins()
{
    static const QStringList joins{
        QStringLiteral("talvo_mat.material m on m.codigo_material = p.codigo_material"),
        QStringLiteral("talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia"),
        QStringLiteral("talvo_mat.familia f on f.codigo_familia = g.codigo_familia"),
    };
    return joins;
}

QStringList fromLines(const Dialect &d, const QString &driving, const QStringList &joins)
{
    QStringList out{QStringLiteral("  from ") + driving};
    for (const QString &j : joins) out << QStringLiteral("       %1 %2").arg(d.join(), j);
    return out;
}

QStringList sourceLines(const Dialect &d, const Source &s, MovementColumns columns)
{
    QStringList out;
    switch (columns) {
    case MovementColumns::Count:
        out << QStringLiteral("select 1 as um");
        break;
    case MovementColumns::Valuation:
        out << QStringLiteral("select p.sequencial_produto, m.codigo_material, %1 codigo_almoxarifado,")
                   .arg(s.codigoAlmoxarifado)
            << QStringLiteral("       a.codigo_empresa, %1 peso, %2 data_custo, %3 ordem").arg(s.peso, s.dataCusto).arg(s.ordem);
        break;
    case MovementColumns::Listing:
        out << QStringLiteral("select p.sequencial_produto, %1 codigo_produto, m.codigo_material,")
                   .arg(d.textToNumber(QStringLiteral("p.codigo_produto")))
            << QStringLiteral("       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,")
            << QStringLiteral("       f.codigo_familia, f.nome nome_familia,")
            << QStringLiteral("       %1 data_saldo, %2 codigo_almoxarifado, %3 origem, %4 documento,")
                   .arg(s.dataSaldo, s.codigoAlmoxarifado, s.origem, s.documento)
            << QStringLiteral("       a.codigo_empresa, %1 quantidade, %2 peso, %3 operacao,")
                   .arg(s.quantidade, s.peso, s.operacao)
            << QStringLiteral("       %1 data_custo, %2 ordem, %3 chave").arg(s.dataCusto).arg(s.ordem).arg(s.chave);
        break;
    }
    out << fromLines(d, s.driving, s.joins + materialJoins());
    QStringList conditions = s.where;
    conditions << QStringLiteral("m.tipo_material = 'P'") << productFilter(d);
    for (int i = 0; i < conditions.size(); ++i)
        out << QStringLiteral("%1 %2").arg(i == 0 ? QStringLiteral(" where") : QStringLiteral("   and"), conditions[i]);
    if (!s.groupBy.isEmpty())
        out << QStringLiteral(" group by %1").arg(s.groupBy.join(QStringLiteral(", ")));
    return out;
}

QList<Source> sources(const Dialect &d)
{
    QList<Source> list;
    const QString dayBefore = d.dayBefore(QStringLiteral("p_data_inicial"));

    // 1. Opening balance: the balance row of the day before the period, principal products only.
    list << Source{dayBefore,
                   QStringLiteral("a.codigo_almoxarifado"),
                   QStringLiteral("'CC'"),
                   QStringLiteral("'Saldo Inicial'"),
                   QStringLiteral("ss.quantidade_atual2"),
                   QStringLiteral("ss.quantidade_atual"),
                   QStringLiteral("case when ss.quantidade_atual >= 0 then 'E' else 'S' end"),
                   dayBefore,
                   1,
                   QStringLiteral("0"),
                   QStringLiteral("talvo_mat.saldo_estoque ss"),
                   {QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = ss.codigo_almoxarifado"),
                    QStringLiteral("talvo_fis.empresa e on e.codigo_empresa = a.codigo_empresa"),
                    QStringLiteral("talvo_ven.produto p on p.codigo_material = ss.codigo_material")},
                   {QStringLiteral("ss.data_saldo = %1").arg(dayBefore),
                    QStringLiteral("p.principal = 1"),
                    warehouseFilter(d, QStringLiteral("ss.codigo_almoxarifado")),
                    QStringLiteral("(%1 = 0 or a.codigo_empresa = %1)").arg(d.code(QStringLiteral("p_codigo_empresa"))),
                    QStringLiteral("coalesce(ss.quantidade_atual2, 0) + round(coalesce(ss.quantidade_atual, 0), 3) <> 0")},
                   {}};

    const QString invoiceDay = d.truncDay(QStringLiteral("nfe.data_saida_entrada"));
    // The cost routine values a date-time at its day, so an item hands it the invoice's
    // stored date-time as the production sources do: SQLite would otherwise compute a day
    // text for every row only to have the routine read its date back.
    const QString invoiceTime = QStringLiteral("nfe.data_saida_entrada");
    const QString invoiceNumber = d.numberToText(QStringLiteral("nfe.numero_documento"));
    const QStringList invoiceConditions{companyEquals(d, QStringLiteral("nfe.codigo_empresa")),
                                        periodFilter(d, QStringLiteral("nfe.data_saida_entrada")),
                                        warehouseFilter(d, QStringLiteral("a.codigo_almoxarifado")),
                                        QStringLiteral("nfe.situacao = 'A'")};

    // 2. Entry invoice items: every product of the invoiced material.
    list << Source{invoiceDay,
                   QStringLiteral("cc.codigo_almoxarifado"),
                   QStringLiteral("'NF'"),
                   invoiceNumber,
                   QStringLiteral("ie.quantidade_caixa"),
                   QStringLiteral("ie.quantidade"),
                   QStringLiteral("'E'"),
                   invoiceTime,
                   2,
                   QStringLiteral("ie.sequencial_item_entrada"),
                   QStringLiteral("talvo_nfe.nota_fiscal nfe"),
                   {QStringLiteral("talvo_mat.nota_entrada ne on ne.id_nota_fiscal = nfe.id_nota_fiscal"),
                    QStringLiteral("talvo_mat.item_entrada ie on ie.sequencial_nota_entrada = ne.sequencial_nota_entrada"),
                    QStringLiteral("talvo_mat.conta_corrente_estoque cc on cc.sequencial_material = ie.sequencial_material"),
                    QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado"),
                    QStringLiteral("talvo_ven.produto p on p.codigo_material = ie.codigo_material")},
                   invoiceConditions + QStringList{QStringLiteral("ie.quantidade > 0")},
                   {}};

    const QStringList productionConditions{companyEquals(d, QStringLiteral("id.id_unidade")),
                                           periodFilter(d, QStringLiteral("id.data")),
                                           warehouseFilter(d, QStringLiteral("a.codigo_almoxarifado"))};

    // 3. Production output, dated on the first day of the production month.
    list << Source{d.truncMonth(QStringLiteral("id.data")),
                   QStringLiteral("a.codigo_almoxarifado"),
                   QStringLiteral("'OP'"),
                   d.numberToText(QStringLiteral("idp.id_ordem_producao")),
                   QStringLiteral("idp.caixas"),
                   QStringLiteral("idp.peso"),
                   QStringLiteral("'E'"),
                   QStringLiteral("id.data"),
                   3,
                   QStringLiteral("idp.id_industrial_produto"),
                   QStringLiteral("talvo_cst.industrial id"),
                   {QStringLiteral("talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao"),
                    QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao"),
                    QStringLiteral("talvo_cst.industrial_produto idp on idp.id_industrial = id.id_industrial"),
                    QStringLiteral("talvo_ven.produto p on p.sequencial_produto = idp.id_produto")},
                   productionConditions,
                   {}};

    // 4. Production consumption, in the period of its production record.
    list << Source{d.truncDay(QStringLiteral("mp.data_consumo")),
                   QStringLiteral("a.codigo_almoxarifado"),
                   QStringLiteral("'OP'"),
                   d.numberToText(QStringLiteral("mp.id_ordem_producao")),
                   QStringLiteral("-mp.quantidade"),
                   QStringLiteral("-mp.peso"),
                   QStringLiteral("'S'"),
                   QStringLiteral("mp.data_consumo"),
                   4,
                   QStringLiteral("mp.id_industrial_mp"),
                   QStringLiteral("talvo_cst.industrial id"),
                   {QStringLiteral("talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao"),
                    QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao"),
                    QStringLiteral("talvo_cst.industrial_mp mp on mp.id_industrial = id.id_industrial"),
                    QStringLiteral("talvo_ven.produto p on p.sequencial_produto = mp.id_produto_acabado")},
                   productionConditions,
                   {}};

    // 5. Service invoice items.
    list << Source{invoiceDay,
                   QStringLiteral("cc.codigo_almoxarifado"),
                   QStringLiteral("'NF'"),
                   invoiceNumber,
                   QStringLiteral("-ins.quantidade"),
                   QStringLiteral("-ins.peso"),
                   QStringLiteral("'S'"),
                   invoiceTime,
                   5,
                   QStringLiteral("ins.sequencial_item_nota_servico"),
                   QStringLiteral("talvo_nfe.nota_fiscal nfe"),
                   {QStringLiteral("talvo_mat.nota_saida ns on ns.id_nota_fiscal = nfe.id_nota_fiscal"),
                    QStringLiteral("talvo_mat.item_nota_servico ins on ins.sequencial_nota_saida = ns.sequencial_nota_saida"),
                    QStringLiteral("talvo_ven.conta_corrente_produto cc on cc.sequencial_conta_corrente = ins.sequencial_conta_corrente"),
                    QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado"),
                    QStringLiteral("talvo_ven.produto p on p.sequencial_produto = ins.sequencial_produto")},
                   invoiceConditions + QStringList{QStringLiteral("ins.quantidade > 0")},
                   {}};

    // 6. Sales order items shipped by item.
    list << Source{invoiceDay,
                   QStringLiteral("cc.codigo_almoxarifado"),
                   QStringLiteral("'NF'"),
                   invoiceNumber,
                   QStringLiteral("-ip.quantidade_faturar"),
                   QStringLiteral("-ip.quantidade_peso"),
                   QStringLiteral("'S'"),
                   invoiceTime,
                   6,
                   QStringLiteral("ip.sequencial_item_pedido"),
                   QStringLiteral("talvo_nfe.nota_fiscal nfe"),
                   {QStringLiteral("talvo_mat.nota_saida ns on ns.id_nota_fiscal = nfe.id_nota_fiscal"),
                    QStringLiteral("talvo_ven.item_pedido ip on ip.sequencial_pedido = ns.sequencial_pedido"),
                    QStringLiteral("talvo_ven.conta_corrente_produto cc on cc.sequencial_conta_corrente = ip.sequencial_conta_corrente"),
                    QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado"),
                    QStringLiteral("talvo_ven.produto p on p.sequencial_produto = ip.sequencial_produto")},
                   invoiceConditions + QStringList{QStringLiteral("ip.modo_embarque = 'B'")},
                   {}};

    // 7. Sales order lots shipped by lot: one exit row per invoice, product and lot warehouse.
    list << Source{invoiceDay,
                   QStringLiteral("ipl.codigo_almoxarifado"),
                   QStringLiteral("'NF'"),
                   invoiceNumber,
                   QStringLiteral("-") + d.sum(QStringLiteral("ipl.quantidade")),
                   QStringLiteral("-") + d.sum(QStringLiteral("ipl.peso")),
                   QStringLiteral("'S'"),
                   invoiceDay,
                   7,
                   QStringLiteral("min(ipl.sequencial_item_pedido_lote)"),
                   QStringLiteral("talvo_nfe.nota_fiscal nfe"),
                   {QStringLiteral("talvo_mat.nota_saida ns on ns.id_nota_fiscal = nfe.id_nota_fiscal"),
                    QStringLiteral("talvo_ven.item_pedido ip on ip.sequencial_pedido = ns.sequencial_pedido"),
                    QStringLiteral("talvo_ven.item_pedido_lote ipl on ipl.sequencial_item_pedido = ip.sequencial_item_pedido"),
                    QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = ipl.codigo_almoxarifado"),
                    QStringLiteral("talvo_ven.produto p on p.sequencial_produto = ipl.sequencial_produto")},
                   invoiceConditions + QStringList{QStringLiteral("ip.modo_embarque = 'L'")},
                   {QStringLiteral("p.sequencial_produto"), QStringLiteral("p.codigo_produto"), QStringLiteral("m.codigo_material"),
                    QStringLiteral("p.descricao"), QStringLiteral("g.codigo_grupo"), QStringLiteral("g.nome"),
                    QStringLiteral("f.codigo_familia"), QStringLiteral("f.nome"), invoiceDay,
                    QStringLiteral("ipl.codigo_almoxarifado"), QStringLiteral("nfe.numero_documento"),
                    QStringLiteral("a.codigo_empresa")}};
    return list;
}

QStringList movementSet(const Dialect &d, const QList<Source> &list, MovementColumns columns)
{
    QStringList out;
    for (int i = 0; i < list.size(); ++i) {
        if (i > 0) out << QStringLiteral(" union all");
        out << sourceLines(d, list[i], columns);
    }
    return out;
}

// From `driving` (a relation x with the product's sequencial_produto) to the product p, its
// material m, fiscal classification cf, group g (and family f when asked), the group's
// account mapping gc and stock account c; with the account filter. `planningGroup` keeps
// only products with a production-planning group and family.
QStringList productJoins(const Dialect &d, const QString &driving, bool planningGroup, bool family)
{
    QStringList joins{QStringLiteral("talvo_ven.produto p on p.sequencial_produto = x.sequencial_produto"),
                      QStringLiteral("talvo_mat.material m on m.codigo_material = p.codigo_material"),
                      QStringLiteral("talvo_fis.classificacao_fiscal cf on cf.id_classificacao_fiscal = p.id_classificacao_fiscal"),
                      QStringLiteral("talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia")};
    if (family) joins << QStringLiteral("talvo_mat.familia f on f.codigo_familia = g.codigo_familia");
    joins << QStringLiteral("talvo_mat.grupo_conta_contabil gc on gc.codigo_grupo = m.codigo_grupo and gc.codigo_familia = m.codigo_familia");
    QStringList out = fromLines(d, driving, joins);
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

// The average cost of the movement row x on its cost date.
QString movementCost(const Dialect &d)
{
    return d.custoMedio(QStringLiteral("x.codigo_material"), QStringLiteral("x.data_custo"), QStringLiteral("x.codigo_empresa"));
}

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
    out << movementSet(d, sources(d), MovementColumns::Listing);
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

// An average cost: value over weight, 0 when the weight is 0. Weights carry three
// decimals; a sum of binary floating-point weights that should be 0 can come out as
// 1e-15, so "0" is tested at a millionth of a unit.
QString averageCost(const QString &value, const QString &weight)
{
    return QStringLiteral("case when abs(%2) < 0.0000005 then 0 else %1 / %2 end").arg(value, weight);
}

const QStringList kDescriptiveColumns{
    QStringLiteral("codigo_produto"), QStringLiteral("codigo_material"), QStringLiteral("descricao_produto"),
    QStringLiteral("codigo_grupo"), QStringLiteral("nome_grupo"), QStringLiteral("codigo_familia"),
    QStringLiteral("nome_familia"), QStringLiteral("codigo_almoxarifado"), QStringLiteral("codigo_ncm"),
    QStringLiteral("conta_estoque"), QStringLiteral("codigo_empenho"), QStringLiteral("conta"),
    QStringLiteral("conta_descricao")};

const QStringList kMeasures{QStringLiteral("saldo_inicial"), QStringLiteral("entradas"), QStringLiteral("saidas"),
                            QStringLiteral("saldo_final")};

} // namespace

Engine engineOfDriver(const QString &driver)
{
    const QString d = driver.trimmed().toUpper();
    if (d == QLatin1String("SQLITE")) return Engine::Sqlite;
    if (d == QLatin1String("POSTGRES")) return Engine::Postgres;
    throw db::Error(QStringLiteral("Driver de banco de dados desconhecido: '%1'").arg(driver));
}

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
               .arg(averageCost(d.sum(QStringLiteral("peso * valor_unitario")) + QStringLiteral(" over w"),
                                d.sum(QStringLiteral("peso")) + QStringLiteral(" over w")))
        << QStringLiteral("       row_number() over w exibir_produto")
        << QStringLiteral("  from movimento_valorizado")
        << QStringLiteral("window w as (%1)").arg(window)
        << QStringLiteral(" order by codigo_produto, data_saldo, operacao, ordem, codigo_almoxarifado, chave");
    return out;
}

// The source numbers (`ordem`) of the measures the synthetic sums, in the order of
// kMeasures: the opening balance, the entries and the exits, read from the sources' origin
// and direction. The sums test a row's number: a text comparison per row and measure cost
// SQLite more than the sums themselves.
QList<QList<int>> sourceNumbersByMeasure(const QList<Source> &list)
{
    QList<QList<int>> numbers(3);
    for (const Source &s : list) {
        if (s.origem == QLatin1String("'CC'"))
            numbers[0] << s.ordem;
        else if (s.operacao == QLatin1String("'E'"))
            numbers[1] << s.ordem;
        else if (s.operacao == QLatin1String("'S'"))
            numbers[2] << s.ordem;
        else
            qFatal("Movement source %d has no measure", s.ordem);
    }
    return numbers;
}

// The test that a row's source number is one of `numbers` (ascending): a range where they
// follow each other (SQLite probes a temporary index for an IN list of more than two).
QString sourceNumberIn(const QList<int> &numbers)
{
    if (numbers.isEmpty())
        return QStringLiteral("1 = 0");
    if (numbers.size() == 1)
        return QStringLiteral("ordem = %1").arg(numbers.first());
    if (numbers.last() - numbers.first() == numbers.size() - 1)
        return QStringLiteral("ordem between %1 and %2").arg(numbers.first()).arg(numbers.last());
    QStringList list;
    for (int n : numbers) list << QString::number(n);
    return QStringLiteral("ordem in (%1)").arg(list.join(QStringLiteral(", ")));
}

QStringList statementRelatorioSintetico(Engine engine)
{
    const Dialect d{engine};
    const QString groupColumns = kDescriptiveColumns.join(QStringLiteral(", "));
    // The movements are summed by product and warehouse on narrow rows; the product's
    // descriptive and accounting columns (and the filters on them) are joined to the sums,
    // a few thousand rows, instead of to every movement. Each row's cost is read in exactly
    // one of the three value sums (the branch of its measure), so the valued rows stream
    // into the grouping.
    QStringList out;
    const QList<Source> list = sources(d);
    out << QStringLiteral("with movimento as (") << movementSet(d, list, MovementColumns::Valuation)
        << QStringLiteral("), movimento_valorizado as not materialized (")
        << QStringLiteral("select x.sequencial_produto, x.codigo_almoxarifado, x.ordem, x.peso,")
        << QStringLiteral("       %1 valor_unitario").arg(movementCost(d))
        << QStringLiteral("  from movimento x")
        << QStringLiteral("), por_produto_almoxarifado as (")
        << QStringLiteral("select sequencial_produto, codigo_almoxarifado,");
    const QList<QList<int>> numbers = sourceNumbersByMeasure(list);
    for (int i = 0; i < numbers.size(); ++i) {
        const QString when = sourceNumberIn(numbers[i]);
        out << QStringLiteral("       %1 %2_peso,").arg(d.sum(QStringLiteral("case when %1 then peso else 0 end").arg(when)), kMeasures[i])
            << QStringLiteral("       %1 %2_valor%3")
                   .arg(d.sum(QStringLiteral("case when %1 then peso * valor_unitario else 0 end").arg(when)), kMeasures[i],
                        i + 1 < numbers.size() ? QStringLiteral(",") : QString());
    }
    out << QStringLiteral("  from movimento_valorizado")
        << QStringLiteral(" group by sequencial_produto, codigo_almoxarifado")
        << QStringLiteral("), por_almoxarifado as (")
        << QStringLiteral("select %1 codigo_produto, m.codigo_material, p.descricao descricao_produto,")
               .arg(d.textToNumber(QStringLiteral("p.codigo_produto")))
        << QStringLiteral("       g.codigo_grupo, g.nome nome_grupo, f.codigo_familia, f.nome nome_familia,")
        << QStringLiteral("       x.codigo_almoxarifado, cf.codigo_ncm, gc.conta_estoque, g.codigo_empenho,")
        << QStringLiteral("       c.conta, c.descricao conta_descricao,")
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
    QStringList totals;
    for (const auto &m : kMeasures) {
        for (const auto &part : {QStringLiteral("peso"), QStringLiteral("valor")}) {
            const QString column = m + QLatin1Char('_') + part;
            totals << QStringLiteral("       %1 over () total_%2").arg(d.sum(column), column)
                   << QStringLiteral("       %1 over (partition by codigo_produto) total_pr_%2").arg(d.sum(column), column);
        }
    }
    out << totals.join(QStringLiteral(",\n")).split(QLatin1Char('\n'));
    out << QStringLiteral("  from com_saldo_final t")
        << QStringLiteral(")")
        << QStringLiteral("select %1,").arg(groupColumns);
    for (const auto &m : kMeasures) {
        for (const auto &prefix : {QString(), QStringLiteral("total_"), QStringLiteral("total_pr_")}) {
            const QString peso = prefix + m + QStringLiteral("_peso");
            const QString valor = prefix + m + QStringLiteral("_valor");
            out << QStringLiteral("       %1, %2, %3 %4_cmp,")
                       .arg(peso, valor, averageCost(valor, peso), prefix + m);
        }
    }
    out << QStringLiteral("       row_number() over (partition by codigo_produto order by codigo_almoxarifado) exibir_produto")
        << QStringLiteral("  from com_totais")
        << QStringLiteral(" order by codigo_produto, codigo_almoxarifado");
    return out;
}

QStringList statementContagemMovimentos(Engine engine)
{
    const Dialect d{engine};
    QStringList out;
    out << QStringLiteral("select count(*) movimentos from (");
    out << movementSet(d, sources(d), MovementColumns::Count);
    out << QStringLiteral(") x");
    return out;
}

namespace {

// The findings of the reconciliation: flag column, code and the text shown to the user.
struct Finding {
    const char *column;
    const char *code;
    const char *text;
};

const Finding kFindings[] = {
    {"achado_saldo_ausente", "SALDO_AUSENTE", "Saldo registrado ausente no último dia"},
    {"achado_diferenca", "DIFERENCA", "Saldo registrado difere do saldo dos movimentos"},
    {"achado_negativo", "NEGATIVO", "Estoque negativo no período"},
    {"achado_valor_sem_peso", "VALOR_SEM_PESO", "Valor sem peso no saldo final"},
    {"achado_sem_custo", "SEM_CUSTO", "Movimento sem custo médio do dia (valorizado a 0)"},
    {"achado_entrada_compartilhada", "ENTRADA_COMPARTILHADA", "Entradas listadas em vários produtos na auditoria"},
};

} // namespace

const QList<ReconciliationFinding> &reconciliationFindings()
{
    static const QList<ReconciliationFinding> list = [] {
        QList<ReconciliationFinding> l;
        for (const Finding &f : kFindings)
            l.append({QString::fromLatin1(f.code), QString::fromUtf8(f.text), QString::fromLatin1(f.column),
                      QStringLiteral("valor_") + QString::fromLatin1(f.column)});
        return l;
    }();
    return list;
}

QStringList statementConciliacao(Engine engine)
{
    const Dialect d{engine};
    // Days are day numbers from the movement rows to the pairs (see Dialect::dayNumber).
    const QString from = d.dayNumber(d.date(QStringLiteral("p_data_inicial")));
    const QString to = d.dayNumber(d.date(QStringLiteral("p_data_final")));
    const QString pair = QStringLiteral("codigo_material, codigo_almoxarifado");
    // A weight is 0 at a millionth of a kilogram (see averageCost); a difference counts
    // when it passes the tolerance by more than that.
    const QString zero = QStringLiteral("0.0000005");
    const QString cost = movementCost(d);
    const QString listed = QStringLiteral("x.sequencial_produto in (select q.sequencial_produto from produto_auditado q%1)");
    QStringList out;
    out << QStringLiteral("with movimento as (") << movementSet(d, sources(d), MovementColumns::Valuation)
        // The products the audit lists movements under (fiscal classification, account
        // mapping, the account and product filters), qualified once: the movement rows are
        // narrow and only tested against them. Each material's first listed product, and its
        // first principal one, mark the one listing of a row that the audit repeats.
        << QStringLiteral("), produto_auditado as materialized (")
        << QStringLiteral("select p.sequencial_produto, p.codigo_material, count(*) over (partition by p.codigo_material) listagens,")
        << QStringLiteral("       case when row_number() over (partition by p.codigo_material order by p.sequencial_produto) = 1")
        << QStringLiteral("            then 1 else 0 end primeiro_do_material,")
        << QStringLiteral("       case when p.principal = 1 and row_number() over (partition by p.codigo_material")
        << QStringLiteral("            order by p.principal desc, p.sequencial_produto) = 1 then 1 else 0 end principal_do_material")
        << productJoins(d, QStringLiteral("talvo_ven.produto x"), false, true)
        << QStringLiteral("   and m.tipo_material = 'P'")
        << QStringLiteral("   and %1").arg(productFilter(d))
        // Each source row once per material and warehouse: an entry invoice item reaches
        // every product of its material in the movement set (and the opening balance every
        // principal product); here it counts under the first one only. Every other source
        // row belongs to one product. The day the stock moved is the cost date, so production
        // output counts on its own day and not on the first of its month; a consumption after
        // the period (of a production record inside it) counts on the last day, as the audit's
        // closing balance holds it.
        << QStringLiteral("), movimento_material as (")
        << QStringLiteral("select x.codigo_material, x.codigo_almoxarifado, x.ordem, x.peso, %1 valor_unitario,").arg(cost)
        << QStringLiteral("       %1 dia").arg(d.earlier(d.dayNumberOfDay(QStringLiteral("x.data_custo")), to))
        << QStringLiteral("  from movimento x")
        << QStringLiteral(" where case x.ordem when 1 then %1").arg(listed.arg(QStringLiteral(" where q.principal_do_material = 1")))
        << QStringLiteral("                    when 2 then %1").arg(listed.arg(QStringLiteral(" where q.primeiro_do_material = 1")))
        << QStringLiteral("                    else %1 end").arg(listed.arg(QString()))
        << d.unmerged()
        // The balance the ERP recorded for each day of the period, read by key for each
        // material whose principal product the audit lists, in the company's warehouses.
        << QStringLiteral("), registrado as (")
        << QStringLiteral("select ss.codigo_material, ss.codigo_almoxarifado, %1 dia, ss.quantidade_atual peso")
               .arg(d.dayNumber(QStringLiteral("ss.data_saldo")))
        << QStringLiteral("  from (select q.codigo_material, a.codigo_almoxarifado")
        << fromLines(d, QStringLiteral("produto_auditado q"),
                     {QStringLiteral("talvo_mat.almoxarifado a on %1").arg(companyEquals(d, QStringLiteral("a.codigo_empresa")))})
        << QStringLiteral(" where q.principal_do_material = 1")
        << QStringLiteral("   and %1").arg(warehouseFilter(d, QStringLiteral("a.codigo_almoxarifado")))
        << QStringLiteral("%1) r").arg(d.plannedAlone())
        << QStringLiteral("       %1 talvo_mat.saldo_estoque ss on ss.codigo_material = r.codigo_material "
                          "and ss.codigo_almoxarifado = r.codigo_almoxarifado").arg(d.join())
        << QStringLiteral(" where %1").arg(periodFilter(d, QStringLiteral("ss.data_saldo")))
        // Per material, warehouse and day: the movements' weight and value, the recorded
        // weight, and the running sums from the opening balance in the same pass (the
        // window runs in the order of the grouping).
        << QStringLiteral("), por_dia as (")
        << QStringLiteral("select %1, dia,").arg(pair)
        << QStringLiteral("       max(peso_registrado) peso_registrado,")
        << QStringLiteral("       %1 over corrido saldo_peso,").arg(d.sum(d.sum(QStringLiteral("peso_movimentos"))))
        << QStringLiteral("       %1 over corrido saldo_valor,").arg(d.sum(d.sum(QStringLiteral("valor_movimentos"))))
        << QStringLiteral("       sum(sum(sem_custo)) over corrido movimentos_sem_custo,")
        << QStringLiteral("       min(case when sum(sem_custo) > 0 then dia end) over corrido primeiro_dia_sem_custo,")
        << QStringLiteral("       max(max(entrada)) over corrido entradas,")
        << QStringLiteral("       lead(dia) over corrido dia_seguinte")
        << QStringLiteral("  from (select %1, dia, peso peso_movimentos, peso * coalesce(valor_unitario, 0) valor_movimentos,").arg(pair)
        << QStringLiteral("               null peso_registrado,")
        << QStringLiteral("               case when abs(peso) >= %1 and coalesce(valor_unitario, 0) = 0 then 1 else 0 end sem_custo,").arg(zero)
        << QStringLiteral("               case when ordem = 2 then 1 else 0 end entrada")
        << QStringLiteral("          from movimento_material")
        << QStringLiteral("         union all")
        << QStringLiteral("        select %1, dia, 0, 0, peso, 0, 0 from registrado%2) u")
               .arg(pair, d.orderedFor(pair + QStringLiteral(", dia")))
        << QStringLiteral(" group by %1, dia").arg(pair)
        << QStringLiteral("window corrido as (partition by %1 order by dia rows between unbounded preceding and current row)").arg(pair)
        << QStringLiteral("), marcado as (")
        << QStringLiteral("select d.*,")
        << QStringLiteral("       case when dia >= %1 and peso_registrado is not null").arg(from)
        << QStringLiteral("             and abs(saldo_peso - peso_registrado) > %1 + %2 then dia end dia_divergente,")
               .arg(d.real(QStringLiteral("p_tolerancia")), zero)
        << QStringLiteral("       case when saldo_peso < -%1 then (case when dia < %2 then %2 else dia end) end dia_negativo,")
               .arg(zero, from)
        << QStringLiteral("       case when dia_seguinte is null then 1 else 0 end ultimo_dia")
        << QStringLiteral("  from por_dia d")
        // Only the days that decide a pair's result go on: those on which the balances part
        // or the running weight is below zero, and the last one (which holds the sums).
        << QStringLiteral("), decisivo as (")
        << QStringLiteral("select m.*, min(dia_divergente) over (partition by %1) primeiro_dia_divergente").arg(pair)
        << QStringLiteral("  from marcado m")
        << QStringLiteral(" where dia_divergente is not null or dia_negativo is not null or ultimo_dia = 1")
        << QStringLiteral("), par as (")
        << QStringLiteral("select %1,").arg(pair)
        << QStringLiteral("       max(case when ultimo_dia = 1 then saldo_peso end) peso_final,")
        << QStringLiteral("       max(case when ultimo_dia = 1 then saldo_valor end) valor_final,")
        << QStringLiteral("       max(case when dia = %1 then peso_registrado end) peso_registrado,").arg(to)
        << QStringLiteral("       min(primeiro_dia_divergente) primeiro_dia_divergente,")
        << QStringLiteral("       max(case when dia = primeiro_dia_divergente then saldo_peso end) peso_movimentos_dia_divergente,")
        << QStringLiteral("       max(case when dia = primeiro_dia_divergente then peso_registrado end) peso_registrado_dia_divergente,")
        << QStringLiteral("       min(dia_negativo) primeiro_dia_negativo,")
        << QStringLiteral("       min(saldo_peso) menor_saldo_peso,")
        << QStringLiteral("       max(case when ultimo_dia = 1 then movimentos_sem_custo end) movimentos_sem_custo,")
        << QStringLiteral("       max(case when ultimo_dia = 1 then primeiro_dia_sem_custo end) primeiro_dia_sem_custo,")
        << QStringLiteral("       max(case when ultimo_dia = 1 then entradas end) entradas")
        << QStringLiteral("  from decisivo")
        << QStringLiteral(" group by %1").arg(pair)
        // An entry item of the pair was listed under every listed product of its material.
        << QStringLiteral("), com_diferenca as (")
        << QStringLiteral("select r.*, %1 custo_medio_final, peso_final - peso_registrado diferenca_peso,")
               .arg(averageCost(QStringLiteral("valor_final"), QStringLiteral("peso_final")))
        << QStringLiteral("       case when r.entradas = 1 then q.listagens else 1 end produtos_por_entrada")
        << QStringLiteral("  from par r")
        << QStringLiteral("       left join produto_auditado q on q.codigo_material = r.codigo_material and q.primeiro_do_material = 1")
        << QStringLiteral("), com_achados as (")
        << QStringLiteral("select r.*, diferenca_peso * custo_medio_final diferenca_valor,")
        << QStringLiteral("       case when peso_registrado is null then 1 else 0 end achado_saldo_ausente,")
        << QStringLiteral("       case when primeiro_dia_divergente is not null then 1 else 0 end achado_diferenca,")
        << QStringLiteral("       case when menor_saldo_peso < -%1 then 1 else 0 end achado_negativo,").arg(zero)
        << QStringLiteral("       case when abs(peso_final) < %1 and abs(valor_final) >= 0.005 then 1 else 0 end achado_valor_sem_peso,")
               .arg(zero)
        << QStringLiteral("       case when movimentos_sem_custo > 0 then 1 else 0 end achado_sem_custo,")
        << QStringLiteral("       case when produtos_por_entrada > 1 then 1 else 0 end achado_entrada_compartilhada")
        << QStringLiteral("  from com_diferenca r")
        << QStringLiteral("), com_totais as (");
    QStringList flags, codes, texts;
    for (const Finding &f : kFindings) {
        flags << QString::fromLatin1(f.column);
        codes << QStringLiteral("case when %1 = 1 then ' %2' else '' end").arg(QString::fromLatin1(f.column), QString::fromLatin1(f.code));
        texts << QStringLiteral("case when %1 = 1 then '; %2' else '' end").arg(QString::fromLatin1(f.column), QString::fromUtf8(f.text));
    }
    const QString atStake = QStringLiteral("abs(coalesce(diferenca_valor, 0))");
    out << QStringLiteral("select a.*, %1 quantidade_achados,").arg(flags.join(QStringLiteral(" + ")))
        << QStringLiteral("       count(*) over () pares_verificados,")
        << QStringLiteral("       sum(case when %1 > 0 then 1 else 0 end) over () pares_com_achados,").arg(flags.join(QStringLiteral(" + ")))
        << QStringLiteral("       %1 over () valor_em_jogo")
               .arg(d.sum(QStringLiteral("case when %1 > 0 then %2 else 0 end").arg(flags.join(QStringLiteral(" + ")), atStake)));
    for (const Finding &f : kFindings)
        out << QStringLiteral("     , %1 over () valor_%2")
                   .arg(d.sum(QStringLiteral("case when %1 = 1 then %2 else 0 end").arg(QString::fromLatin1(f.column), atStake)),
                        QString::fromLatin1(f.column));
    out << QStringLiteral("  from com_achados a")
        << QStringLiteral(")")
        << QStringLiteral("select (select %1 from talvo_ven.produto p where p.codigo_material = t.codigo_material")
               .arg(d.textToNumber(QStringLiteral("p.codigo_produto")))
        << QStringLiteral("         order by p.principal desc, %1 limit 1) codigo_produto,")
               .arg(d.textToNumber(QStringLiteral("p.codigo_produto")))
        << QStringLiteral("       (select p.descricao from talvo_ven.produto p where p.codigo_material = t.codigo_material")
        << QStringLiteral("         order by p.principal desc, %1 limit 1) descricao_produto,")
               .arg(d.textToNumber(QStringLiteral("p.codigo_produto")))
        << QStringLiteral("       %1 produtos,").arg(d.productList(QStringLiteral("t.codigo_material")))
        << QStringLiteral("       codigo_material, codigo_almoxarifado,")
        << QStringLiteral("       peso_final, valor_final, custo_medio_final, peso_registrado, diferenca_peso, diferenca_valor,")
        << QStringLiteral("       %1 primeiro_dia_divergente, peso_movimentos_dia_divergente, peso_registrado_dia_divergente,")
               .arg(d.fromDayNumber(QStringLiteral("primeiro_dia_divergente")))
        << QStringLiteral("       %1 primeiro_dia_negativo,").arg(d.fromDayNumber(QStringLiteral("primeiro_dia_negativo")))
        << QStringLiteral("       case when menor_saldo_peso < -%1 then menor_saldo_peso end menor_saldo_peso,").arg(zero)
        << QStringLiteral("       movimentos_sem_custo, %1 primeiro_dia_sem_custo, produtos_por_entrada,")
               .arg(d.fromDayNumber(QStringLiteral("primeiro_dia_sem_custo")))
        << QStringLiteral("       quantidade_achados,")
        << QStringLiteral("       substr(%1, 2) achados,").arg(codes.join(QStringLiteral(" || ")))
        << QStringLiteral("       substr(%1, 3) descricao_achados,").arg(texts.join(QStringLiteral(" || ")))
        << QStringLiteral("       %1,").arg(flags.join(QStringLiteral(", ")))
        << QStringLiteral("       pares_verificados, pares_com_achados, valor_em_jogo,");
    QStringList totals;
    for (const Finding &f : kFindings) totals << QStringLiteral("valor_") + QString::fromLatin1(f.column);
    out << QStringLiteral("       %1").arg(totals.join(QStringLiteral(", ")))
        << QStringLiteral("  from com_totais t")
        << QStringLiteral(" where %1 = 1 or quantidade_achados > 0").arg(d.code(QStringLiteral("p_todos")))
        << QStringLiteral(" order by codigo_produto, codigo_material, codigo_almoxarifado");
    return out;
}

void bindReconciliationParameters(db::Query &q, const AuditFilters &f, const ReconciliationOptions &o)
{
    bindParameters(q, f);
    q.paramByName(QStringLiteral("p_tolerancia")).setValue(db::Value(o.tolerance));
    q.paramByName(QStringLiteral("p_todos")).setValue(db::Value(double(o.all ? 1 : 0)));
}

void bindParameters(db::Query &q, const AuditFilters &f)
{
    // The movement count has no account filter: bind what the statement names.
    const auto bind = [&q](const char *name, const db::Value &v) {
        if (db::Param *p = q.findParam(QString::fromLatin1(name))) p->setValue(v);
    };
    bind("p_codigo_produto", db::Value(f.product));
    bind("p_codigo_almoxarifado", db::Value(f.warehouse));
    bind("p_codigo_empresa", db::Value(f.company));
    bind("p_data_inicial", db::Value(f.from));
    bind("p_data_final", db::Value(f.to));
    bind("conta_estoque", db::Value(f.account));
}

} // namespace audit
