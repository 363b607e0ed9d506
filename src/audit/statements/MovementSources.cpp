/*
 * Builds the SQL text that turns seven kinds of stock record into one set of movement rows.
 * movementSources describes each kind as data: its tables in two join orders, its conditions and
 * the expression behind each output column. movementSet renders those descriptions through
 * sourceLines as one union, with a select list that depends on what the caller will read, and
 * nonFiniteFigures searches the same tables for figures that are not finite. The number in ordem
 * ties a row to its source: sourceNumbersOf picks numbers by measure or type, and sourceNumberIn
 * turns them into a condition. No query runs here; the text carries named parameters for the
 * caller to bind.
 */
#include "MovementSources.h"

#include "StatementPieces.h"

#include <QRegularExpression>
#include <algorithm>

namespace audit::statements {

namespace {

// Joins from the product p to its material, group and family, shared by every source.
const QStringList &materialJoins()
{
    // The order matters: m reads p, g reads m and f reads g, so the list has to follow joins that
    // have already brought in p. A group is matched on its family code as well as its own code.
    static const QStringList joins{
        QStringLiteral("talvo_mat.material m on m.codigo_material = p.codigo_material"),
        QStringLiteral("talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia"),
        QStringLiteral("talvo_mat.familia f on f.codigo_familia = g.codigo_familia"),
    };
    return joins;
}

// Renders one source as one select: select list, joins, conditions, then grouping. On SQLite a
// source is rendered twice, once per value of byProduct, and the tests on the product parameter
// make the two halves exclude each other. On PostgreSQL byProduct has no effect.
QStringList sourceLines(const Dialect &d, const MovementSource &s, MovementColumns columns, bool byProduct)
{
    QStringList out;
    // A union matches columns by position, so every source must give the same columns in the same
    // order. Writing each select list once here, with just the expressions taken from the source,
    // keeps them aligned. A new column belongs in the source description and in the cases that
    // need it.
    switch (columns) {
    // A constant is enough, since just the number of rows is read. Joins, filters and grouping
    // stay as in the other cases, so a group of lots counts as one movement.
    case MovementColumns::Count:
        out << QStringLiteral("select 1 as um");
        break;
    // What is needed to value a weight: material, company, warehouse and cost date, without the
    // names and texts of the listing. The last arg call fills the lowest place marker left in the
    // text, including one inside an inserted expression, so the source expressions must not
    // contain a percent sign followed by a digit.
    case MovementColumns::Valuation:
        out << QStringLiteral("select p.sequencial_produto, m.codigo_material, %1 codigo_almoxarifado,")
                   .arg(s.codigoAlmoxarifado)
            << QStringLiteral("       a.codigo_empresa, %1 peso, %2 data_custo, %3 ordem").arg(s.peso, s.dataCusto).arg(s.ordem);
        break;
    // Adds the date that decides whether a movement falls in the period. It can differ from
    // data_custo: a consumption row is valued at mp.data_consumo but belongs to the period of
    // id.data.
    case MovementColumns::ValuationAndPeriod:
        out << QStringLiteral("select p.sequencial_produto, m.codigo_material, %1 codigo_almoxarifado,")
                   .arg(s.codigoAlmoxarifado)
            << QStringLiteral("       a.codigo_empresa, %1 peso, %2 data_custo, %3 ordem,").arg(s.peso, s.dataCusto).arg(s.ordem)
            << QStringLiteral("       %1 data_periodo").arg(s.dataPeriodo);
        break;
    // The product code is stored as text and is cast to a number so that an ordering by it puts 9
    // before 10; as text, 10 would come first. chave identifies the source row, or the lowest lot
    // row of a group, and lets a reader settle ties in a fixed order.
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
    // Works on a copy, so the source description stays unchanged for the next rendering. The
    // material type is tested here once for all sources.
    QStringList conditions = s.where;
    conditions << QStringLiteral("m.tipo_material = 'P'");
    if (d.pg()) {
        // One select: PostgreSQL plans the statement with the parameters' values, folds the
        // test of "all products" to a constant and drives the joins from the product
        // through its indexes by itself (planning a second, product-driven select cost it
        // ten times the planning time).
        out << fromLines(d, s.driving, s.joins + materialJoins());
        // The "or" needs its own parentheses because the conditions are strung together with "and"
        // below; without them, rows of the chosen product would escape the other filters.
        conditions << QStringLiteral("(%1 or %2)").arg(d.allProducts(), s.produto);
    } else if (byProduct) {
        // Starts from the product and walks productJoins outward, so a run for one product need
        // not begin with every invoice or production record of the period. productJoins must bring
        // in the same aliases as driving and joins do, since the select list and conditions are
        // shared by both forms.
        out << fromLines(d, QStringLiteral("talvo_ven.produto p"), s.productJoins + materialJoins());
        // With the parameter "000" the test of all products is true and this half gives no rows;
        // with "120" it is false and this half alone supplies them.
        conditions << QStringLiteral("not %1").arg(d.allProducts()) << s.produto;
    } else {
        out << fromLines(d, s.driving, s.joins + materialJoins());
        // The counterpart of the product-driven half. If this test were missing, a run for one
        // product would also receive the movements of all the others.
        conditions << d.allProducts();
    }
    // The list holds at least the material type, so the first line can open with "where" without
    // checking for an empty list.
    for (int i = 0; i < conditions.size(); ++i)
        out << QStringLiteral("%1 %2").arg(i == 0 ? QStringLiteral(" where") : QStringLiteral("   and"), conditions[i]);
    // Needed by the source of sales lots, whose quantity and weight are sums. Each plain column a
    // select list takes from that source must appear in its groupBy, or PostgreSQL rejects the
    // statement.
    if (!s.groupBy.isEmpty())
        out << QStringLiteral(" group by %1").arg(s.groupBy.join(QStringLiteral(", ")));
    return out;
}

} // namespace

// Exits carry negated quantity and weight, so a plain sum over all sources gives the balance; the
// opening balance keeps its stored sign and derives "E" or "S" from the weight. The value of ordem
// is also a sort key of the analytic statement within a day and operation, so renumbering sources
// changes the order of its rows and their running balances.
QList<MovementSource> movementSources(const Dialect &d, MovementScope scope)
{
    QList<MovementSource> list;
    // Used in an equality with ss.data_saldo, so a balance row matches when it is stored at
    // exactly 00:00 of that day. A period starting on 1 March reads the balance of the last day of
    // February.
    const QString dayBefore = d.dayBefore(QStringLiteral("p_data_inicial"));
    // The scope changes two things, the period filter and the product test. Tables, signs, dates
    // and numbers are the same in both scopes, so the source numbers may be taken from either
    // list.
    const bool reconciliation = scope.kind == MovementScope::Reconciliation;
    const auto period = [&](const QString &column) {
        return reconciliation ? periodWithEdgesFilter(d, column) : periodFilter(d, column);
    };
    // The same text goes into every source and into both join orders, so it can name just the
    // aliases they all have, such as p and m.
    const QString product = reconciliation ? materialOfProductChosen(d) : productChosen(d);

    // 1. Opening balance: the balance row of the day before the period, principal products only.
    list << MovementSource{
        .ordem = 1,
        .measure = Measure::OpeningBalance,
        .type = MovementType::OpeningBalance,
        .driving = QStringLiteral("talvo_mat.saldo_estoque ss"),
        .joins = {QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = ss.codigo_almoxarifado"),
                  QStringLiteral("talvo_fis.empresa e on e.codigo_empresa = a.codigo_empresa"),
                  QStringLiteral("talvo_ven.produto p on p.codigo_material = ss.codigo_material")},
        .productJoins = {QStringLiteral("talvo_mat.saldo_estoque ss on ss.codigo_material = p.codigo_material"),
                         QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = ss.codigo_almoxarifado"),
                         QStringLiteral("talvo_fis.empresa e on e.codigo_empresa = a.codigo_empresa")},
        .where = {QStringLiteral("ss.data_saldo = %1").arg(dayBefore),
                  QStringLiteral("p.principal = 1"),
                  warehouseFilter(d, QStringLiteral("ss.codigo_almoxarifado")),
                  QStringLiteral("(%1 = 0 or a.codigo_empresa = %1)").arg(d.code(QStringLiteral("p_codigo_empresa"))),
                  QStringLiteral("coalesce(ss.quantidade_atual2, 0) + round(coalesce(ss.quantidade_atual, 0), 3) <> 0")},
        .dataSaldo = dayBefore,
        .codigoAlmoxarifado = QStringLiteral("a.codigo_almoxarifado"),
        .origem = QStringLiteral("'CC'"),
        .documento = QStringLiteral("'Saldo Inicial'"),
        .quantidade = QStringLiteral("ss.quantidade_atual2"),
        .peso = QStringLiteral("ss.quantidade_atual"),
        .operacao = QStringLiteral("case when ss.quantidade_atual >= 0 then 'E' else 'S' end"),
        .dataCusto = dayBefore,
        .chave = QStringLiteral("0"),
        .dataPeriodo = dayBefore,
        .produto = product,
    };

    // The listed date drops the time, so that movements of one day tie on it and the operation
    // decides their order. A sale at 09:00 and a purchase at 14:30 of the same day and product are
    // listed purchase first.
    const QString invoiceDay = d.truncDay(QStringLiteral("nfe.data_saida_entrada"));
    // The cost routine values a date-time at its day, so an item hands it the invoice's
    // stored date-time as the production sources do: SQLite would otherwise compute a day
    // text for every row only to have the routine read its date back.
    const QString invoiceTime = QStringLiteral("nfe.data_saida_entrada");
    // The document column shares its place in the union with the text 'Saldo Inicial', and
    // PostgreSQL does not unite a number with a text.
    const QString invoiceNumber = d.numberToText(QStringLiteral("nfe.numero_documento"));
    // Shared by the four sources that read invoices, each of which must bring in the aliases nfe
    // and a. The company is tested on the invoice, while the codigo_empresa of a row is that of
    // its warehouse.
    const QStringList invoiceConditions{companyEquals(d, QStringLiteral("nfe.codigo_empresa")),
                                        period(QStringLiteral("nfe.data_saida_entrada")),
                                        warehouseFilter(d, QStringLiteral("a.codigo_almoxarifado")),
                                        QStringLiteral("nfe.situacao = 'A'")};

    // 2. Entry invoice items: under the invoiced material's principal product (every product
    // of a material without one).
    list << MovementSource{
        .ordem = 2,
        .measure = Measure::Entries,
        .type = MovementType::Purchases,
        .driving = QStringLiteral("talvo_nfe.nota_fiscal nfe"),
        .joins = {QStringLiteral("talvo_mat.nota_entrada ne on ne.id_nota_fiscal = nfe.id_nota_fiscal"),
                  QStringLiteral("talvo_mat.item_entrada ie on ie.sequencial_nota_entrada = ne.sequencial_nota_entrada"),
                  QStringLiteral("talvo_mat.conta_corrente_estoque cc on cc.sequencial_material = ie.sequencial_material"),
                  QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado"),
                  QStringLiteral("talvo_ven.produto p on p.codigo_material = ie.codigo_material")},
        .productJoins = {QStringLiteral("talvo_mat.item_entrada ie on ie.codigo_material = p.codigo_material"),
                         QStringLiteral("talvo_mat.nota_entrada ne on ne.sequencial_nota_entrada = ie.sequencial_nota_entrada"),
                         QStringLiteral("talvo_nfe.nota_fiscal nfe on nfe.id_nota_fiscal = ne.id_nota_fiscal"),
                         QStringLiteral("talvo_mat.conta_corrente_estoque cc on cc.sequencial_material = ie.sequencial_material"),
                         QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado")},
        .where = invoiceConditions + QStringList{d.positiveOrJunk(QStringLiteral("ie.quantidade")), entryProductRule()},
        .dataSaldo = invoiceDay,
        .codigoAlmoxarifado = QStringLiteral("cc.codigo_almoxarifado"),
        .origem = QStringLiteral("'NF'"),
        .documento = invoiceNumber,
        .quantidade = QStringLiteral("ie.quantidade_caixa"),
        .peso = QStringLiteral("ie.quantidade"),
        .operacao = QStringLiteral("'E'"),
        .dataCusto = invoiceTime,
        .chave = QStringLiteral("ie.sequencial_item_entrada"),
        .dataPeriodo = invoiceTime,
        .produto = product,
    };

    // Both production sources are filtered by the date of the production record, whatever date
    // their rows show. Output recorded on the 20th is listed on the 1st of that month but valued
    // at the 20th. Consumption on 1 February under a record of 31 January belongs to a January run
    // and is listed with its February date.
    const QStringList productionConditions{companyEquals(d, QStringLiteral("id.id_unidade")),
                                           period(QStringLiteral("id.data")),
                                           warehouseFilter(d, QStringLiteral("a.codigo_almoxarifado"))};

    // 3. Production output, dated on the first day of the production month.
    list << MovementSource{
        .ordem = 3,
        .measure = Measure::Entries,
        .type = MovementType::ProductionOutput,
        .driving = QStringLiteral("talvo_cst.industrial id"),
        .joins = {QStringLiteral("talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao"),
                  QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao"),
                  QStringLiteral("talvo_cst.industrial_produto idp on idp.id_industrial = id.id_industrial"),
                  QStringLiteral("talvo_ven.produto p on p.sequencial_produto = idp.id_produto")},
        .productJoins = {QStringLiteral("talvo_cst.industrial_produto idp on idp.id_produto = p.sequencial_produto"),
                         QStringLiteral("talvo_cst.industrial id on id.id_industrial = idp.id_industrial"),
                         QStringLiteral("talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao"),
                         QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao")},
        .where = productionConditions,
        .dataSaldo = d.truncMonth(QStringLiteral("id.data")),
        .codigoAlmoxarifado = QStringLiteral("a.codigo_almoxarifado"),
        .origem = QStringLiteral("'OP'"),
        .documento = d.numberToText(QStringLiteral("idp.id_ordem_producao")),
        .quantidade = QStringLiteral("idp.caixas"),
        .peso = QStringLiteral("idp.peso"),
        .operacao = QStringLiteral("'E'"),
        .dataCusto = QStringLiteral("id.data"),
        .chave = QStringLiteral("idp.id_industrial_produto"),
        .dataPeriodo = QStringLiteral("id.data"),
        .produto = product,
    };

    // 4. Production consumption, in the period of its production record.
    list << MovementSource{
        .ordem = 4,
        .measure = Measure::Exits,
        .type = MovementType::ProductionConsumption,
        .driving = QStringLiteral("talvo_cst.industrial id"),
        .joins = {QStringLiteral("talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao"),
                  QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao"),
                  QStringLiteral("talvo_cst.industrial_mp mp on mp.id_industrial = id.id_industrial"),
                  QStringLiteral("talvo_ven.produto p on p.sequencial_produto = mp.id_produto_acabado")},
        .productJoins = {QStringLiteral("talvo_cst.industrial_mp mp on mp.id_produto_acabado = p.sequencial_produto"),
                         QStringLiteral("talvo_cst.industrial id on id.id_industrial = mp.id_industrial"),
                         QStringLiteral("talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao"),
                         QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao")},
        .where = productionConditions,
        .dataSaldo = d.truncDay(QStringLiteral("mp.data_consumo")),
        .codigoAlmoxarifado = QStringLiteral("a.codigo_almoxarifado"),
        .origem = QStringLiteral("'OP'"),
        .documento = d.numberToText(QStringLiteral("mp.id_ordem_producao")),
        .quantidade = QStringLiteral("-mp.quantidade"),
        .peso = QStringLiteral("-mp.peso"),
        .operacao = QStringLiteral("'S'"),
        .dataCusto = QStringLiteral("mp.data_consumo"),
        .chave = QStringLiteral("mp.id_industrial_mp"),
        .dataPeriodo = QStringLiteral("id.data"),
        .produto = product,
    };

    // 5. Service invoice items.
    list << MovementSource{
        .ordem = 5,
        .measure = Measure::Exits,
        .type = MovementType::ServiceNotes,
        .driving = QStringLiteral("talvo_nfe.nota_fiscal nfe"),
        .joins = {QStringLiteral("talvo_mat.nota_saida ns on ns.id_nota_fiscal = nfe.id_nota_fiscal"),
                  QStringLiteral("talvo_mat.item_nota_servico ins on ins.sequencial_nota_saida = ns.sequencial_nota_saida"),
                  QStringLiteral("talvo_ven.conta_corrente_produto cc on cc.sequencial_conta_corrente = ins.sequencial_conta_corrente"),
                  QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado"),
                  QStringLiteral("talvo_ven.produto p on p.sequencial_produto = ins.sequencial_produto")},
        .productJoins = {QStringLiteral("talvo_mat.item_nota_servico ins on ins.sequencial_produto = p.sequencial_produto"),
                         QStringLiteral("talvo_mat.nota_saida ns on ns.sequencial_nota_saida = ins.sequencial_nota_saida"),
                         QStringLiteral("talvo_nfe.nota_fiscal nfe on nfe.id_nota_fiscal = ns.id_nota_fiscal"),
                         QStringLiteral("talvo_ven.conta_corrente_produto cc on cc.sequencial_conta_corrente = ins.sequencial_conta_corrente"),
                         QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado")},
        .where = invoiceConditions + QStringList{d.positiveOrJunk(QStringLiteral("ins.quantidade"))},
        .dataSaldo = invoiceDay,
        .codigoAlmoxarifado = QStringLiteral("cc.codigo_almoxarifado"),
        .origem = QStringLiteral("'NF'"),
        .documento = invoiceNumber,
        .quantidade = QStringLiteral("-ins.quantidade"),
        .peso = QStringLiteral("-ins.peso"),
        .operacao = QStringLiteral("'S'"),
        .dataCusto = invoiceTime,
        .chave = QStringLiteral("ins.sequencial_item_nota_servico"),
        .dataPeriodo = invoiceTime,
        .produto = product,
    };

    // 6. Sales order items shipped by item.
    list << MovementSource{
        .ordem = 6,
        .measure = Measure::Exits,
        .type = MovementType::Sales,
        .driving = QStringLiteral("talvo_nfe.nota_fiscal nfe"),
        .joins = {QStringLiteral("talvo_mat.nota_saida ns on ns.id_nota_fiscal = nfe.id_nota_fiscal"),
                  QStringLiteral("talvo_ven.item_pedido ip on ip.sequencial_pedido = ns.sequencial_pedido"),
                  QStringLiteral("talvo_ven.conta_corrente_produto cc on cc.sequencial_conta_corrente = ip.sequencial_conta_corrente"),
                  QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado"),
                  QStringLiteral("talvo_ven.produto p on p.sequencial_produto = ip.sequencial_produto")},
        .productJoins = {QStringLiteral("talvo_ven.item_pedido ip on ip.sequencial_produto = p.sequencial_produto"),
                         QStringLiteral("talvo_mat.nota_saida ns on ns.sequencial_pedido = ip.sequencial_pedido"),
                         QStringLiteral("talvo_nfe.nota_fiscal nfe on nfe.id_nota_fiscal = ns.id_nota_fiscal"),
                         QStringLiteral("talvo_ven.conta_corrente_produto cc on cc.sequencial_conta_corrente = ip.sequencial_conta_corrente"),
                         QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado")},
        .where = invoiceConditions + QStringList{QStringLiteral("ip.modo_embarque = 'B'")},
        .dataSaldo = invoiceDay,
        .codigoAlmoxarifado = QStringLiteral("cc.codigo_almoxarifado"),
        .origem = QStringLiteral("'NF'"),
        .documento = invoiceNumber,
        .quantidade = QStringLiteral("-ip.quantidade_faturar"),
        .peso = QStringLiteral("-ip.quantidade_peso"),
        .operacao = QStringLiteral("'S'"),
        .dataCusto = invoiceTime,
        .chave = QStringLiteral("ip.sequencial_item_pedido"),
        .dataPeriodo = invoiceTime,
        .produto = product,
    };

    // 7. Sales order lots shipped by lot: one exit row per invoice, product and lot warehouse.
    list << MovementSource{
        .ordem = 7,
        .measure = Measure::Exits,
        .type = MovementType::Sales,
        .driving = QStringLiteral("talvo_nfe.nota_fiscal nfe"),
        .joins = {QStringLiteral("talvo_mat.nota_saida ns on ns.id_nota_fiscal = nfe.id_nota_fiscal"),
                  QStringLiteral("talvo_ven.item_pedido ip on ip.sequencial_pedido = ns.sequencial_pedido"),
                  QStringLiteral("talvo_ven.item_pedido_lote ipl on ipl.sequencial_item_pedido = ip.sequencial_item_pedido"),
                  QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = ipl.codigo_almoxarifado"),
                  QStringLiteral("talvo_ven.produto p on p.sequencial_produto = ipl.sequencial_produto")},
        .productJoins = {QStringLiteral("talvo_ven.item_pedido_lote ipl on ipl.sequencial_produto = p.sequencial_produto"),
                         QStringLiteral("talvo_ven.item_pedido ip on ip.sequencial_item_pedido = ipl.sequencial_item_pedido"),
                         QStringLiteral("talvo_mat.nota_saida ns on ns.sequencial_pedido = ip.sequencial_pedido"),
                         QStringLiteral("talvo_nfe.nota_fiscal nfe on nfe.id_nota_fiscal = ns.id_nota_fiscal"),
                         QStringLiteral("talvo_mat.almoxarifado a on a.codigo_almoxarifado = ipl.codigo_almoxarifado")},
        .where = invoiceConditions + QStringList{QStringLiteral("ip.modo_embarque = 'L'")},
        .groupBy = {QStringLiteral("p.sequencial_produto"), QStringLiteral("p.codigo_produto"), QStringLiteral("m.codigo_material"),
                    QStringLiteral("p.descricao"), QStringLiteral("g.codigo_grupo"), QStringLiteral("g.nome"),
                    QStringLiteral("f.codigo_familia"), QStringLiteral("f.nome"), invoiceDay,
                    QStringLiteral("ipl.codigo_almoxarifado"), QStringLiteral("nfe.numero_documento"),
                    QStringLiteral("a.codigo_empresa")},
        .dataSaldo = invoiceDay,
        .codigoAlmoxarifado = QStringLiteral("ipl.codigo_almoxarifado"),
        .origem = QStringLiteral("'NF'"),
        .documento = invoiceNumber,
        .quantidade = QStringLiteral("-") + d.sum(QStringLiteral("ipl.quantidade")),
        .peso = QStringLiteral("-") + d.sum(QStringLiteral("ipl.peso")),
        .operacao = QStringLiteral("'S'"),
        .dataCusto = invoiceDay,
        .chave = QStringLiteral("min(ipl.sequencial_item_pedido_lote)"),
        .dataPeriodo = QStringLiteral("min(nfe.data_saida_entrada)"),
        .produto = product,
    };
    return list;
}

// Uses "union all" because two movements may agree in every selected column and both must count; a
// plain union would merge them. The list of sources must not be empty, since callers place the
// text inside a subquery.
QStringList movementSet(const Dialect &d, const QList<MovementSource> &sources, MovementColumns columns)
{
    QStringList out;
    // PostgreSQL gets one select per source, SQLite two: first the selects for all products, then
    // the product-driven ones. The full list gives 7 selects on the former and 14 on the latter.
    for (bool byProduct : d.pg() ? QList<bool>{false} : QList<bool>{false, true})
        for (int i = 0; i < sources.size(); ++i) {
            // Each select but the very first needs the connector. The first source of the second
            // round has i = 0 again, which is why byProduct is tested too.
            if (byProduct || i > 0) out << QStringLiteral(" union all");
            out << sourceLines(d, sources[i], columns, byProduct);
        }
    return out;
}

namespace {

// The table of each alias a source reads ("talvo_mat.item_entrada ie on ..." gives ie).
QHash<QString, QString> tablesByAlias(const MovementSource &s)
{
    // Relies on how the relations are written: table, one space, alias, then the condition.
    // Writing "as" before an alias would register "as" in its place. The material joins are not
    // read, so a figure taken from m, g or f would be reported under its alias.
    QHash<QString, QString> tables;
    for (const QString &relation : QStringList{s.driving} + s.joins) {
        const QStringList words = relation.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() >= 2) tables.insert(words[1], words[0]);
    }
    return tables;
}

// The table columns ("ie.quantidade") an expression of a source reads.
QStringList columnsRead(const QString &expression)
{
    // Finds columns inside a larger expression: the negated sum of ipl.peso yields ipl.peso,
    // because a function name has no dot after it. An alias containing a digit would not match,
    // and its figures would go unsearched; digits in the column name are accepted, as in
    // ss.quantidade_atual2.
    static const QRegularExpression column(QStringLiteral("\\b([a-z_]+)\\.([a-z_0-9]+)\\b"));
    QStringList out;
    for (auto it = column.globalMatch(expression); it.hasNext();) out << it.next().captured(0);
    return out;
}

} // namespace

// Gives a statement that returns one row naming the table, column, document and value of a figure
// that is not finite, or no row if there is none. Each column behind a quantity or weight gets its
// own select, so the row can name the exact column. The list of sources must not be empty.
QStringList nonFiniteFigures(const Dialect &d, const QList<MovementSource> &sources)
{
    QStringList out{QStringLiteral("select tabela, coluna, documento, origem, valor from (")};
    // Kept outside both loops, because the connector is needed between the figures of one source
    // as well as between sources.
    bool first = true;
    for (const MovementSource &s : sources) {
        const QHash<QString, QString> tables = tablesByAlias(s);
        for (const QString &figure : columnsRead(s.quantidade) + columnsRead(s.peso)) {
            // For ie.quantidade the alias is ie, which is looked up as talvo_mat.item_entrada; the
            // part after the dot becomes the reported column.
            const QString alias = figure.section(QLatin1Char('.'), 0, 0);
            if (!first) out << QStringLiteral(" union all");
            first = false;
            out << QStringLiteral("select '%1' tabela, '%2' coluna, %3 documento, %4 origem, %5 valor")
                       .arg(tables.value(alias, alias), figure.section(QLatin1Char('.'), 1), s.documento, s.origem, figure);
            // The joins and filters match those of the movement set, so a bad figure outside the
            // run's selection is not reported. Grouping is left out on purpose: lots are tested
            // row by row, before any sum. This needs documento and origem to be free of aggregates
            // in every source.
            out << fromLines(d, s.driving, s.joins + materialJoins());
            QStringList conditions = s.where;
            conditions << QStringLiteral("m.tipo_material = 'P'") << QStringLiteral("(%1 or %2)").arg(d.allProducts(), s.produto)
                       << d.notFinite(figure);
            for (int i = 0; i < conditions.size(); ++i)
                out << QStringLiteral("%1 %2").arg(i == 0 ? QStringLiteral(" where") : QStringLiteral("   and"), conditions[i]);
        }
    }
    // One finding is enough to stop a run. Without an ordering, which of several findings comes
    // back is not fixed.
    out << QStringLiteral(") x limit 1");
    return out;
}

namespace {

// The numbers come out ascending whatever the order of the sources, because sourceNumberIn reads
// the first and last as the lowest and highest.
template <typename Test>
QList<int> numbersWhere(const QList<MovementSource> &sources, Test test)
{
    QList<int> numbers;
    for (const MovementSource &s : sources)
        if (test(s)) numbers << s.ordem;
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

} // namespace

// A measure can cover several types: Entries gives 2 and 3, the purchases and the production
// output.
QList<int> sourceNumbersOf(const QList<MovementSource> &sources, Measure measure)
{
    return numbersWhere(sources, [measure](const MovementSource &s) { return s.measure == measure; });
}

// One type can also come from several sources: Sales gives 6 and 7, for items shipped by item and
// by lot.
QList<int> sourceNumbersOf(const QList<MovementSource> &sources, MovementType type)
{
    return numbersWhere(sources, [type](const MovementSource &s) { return s.type == type; });
}

// Writes a condition on an unqualified ordem, so the query using it must have a single column of
// that name in reach. The numbers must be ascending and distinct: 2, 2, 4 would pass the range
// test below and wrongly take in source 3.
QString sourceNumberIn(const QList<int> &numbers)
{
    // An empty "in ()" is a syntax error on PostgreSQL; a condition that is false for every row
    // keeps the statement valid and selects nothing.
    if (numbers.isEmpty())
        return QStringLiteral("1 = 0");
    if (numbers.size() == 1)
        return QStringLiteral("ordem = %1").arg(numbers.first());
    // Distinct ascending numbers have no gap exactly when their span is one less than their count.
    // Exits are 4, 5, 6, 7: 7 - 4 = 3 = 4 - 1, giving "ordem between 4 and 7".
    if (numbers.last() - numbers.first() == numbers.size() - 1)
        return QStringLiteral("ordem between %1 and %2").arg(numbers.first()).arg(numbers.last());
    // Numbers with a gap are listed one by one: for 2 and 5 the span is 3 and the count less one
    // is 1, giving "ordem in (2, 5)".
    QStringList list;
    for (int n : numbers) list << QString::number(n);
    return QStringLiteral("ordem in (%1)").arg(list.join(QStringLiteral(", ")));
}

} // namespace audit::statements
