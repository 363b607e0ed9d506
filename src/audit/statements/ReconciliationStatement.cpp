// The stock reconciliation statement: per material and warehouse, the balance the audit's
// movements build up day by day against the balance the ERP recorded (docs/reconciliation.md).
#include "MovementSources.h"
#include "StatementPieces.h"

#include <db/Value.h>

namespace audit {

using namespace statements;

namespace {

// The findings of the reconciliation: flag column, code, the text shown to the user, whether
// it needs action (else it explains a difference that is no fault), and the value the
// run's totals give it per pair: the difference still to correct, the value of the
// movements an explanation accounts for, or none.
struct Finding {
    const char *column;
    const char *code;
    const char *text;
    bool needsAction;
    const char *value;   // null: no value of its own
};

const char kToCorrect[] = "valor_a_corrigir";

const Finding kFindings[] = {
    {"achado_saldo_ausente", "SALDO_AUSENTE", "Saldo registrado ausente no último dia", true, kToCorrect},
    {"achado_diferenca", "DIFERENCA", "Saldo registrado difere do saldo dos movimentos", true, kToCorrect},
    {"achado_negativo", "NEGATIVO", "Estoque negativo no período", true, kToCorrect},
    {"achado_valor_sem_peso", "VALOR_SEM_PESO", "Valor sem peso no saldo final", true, kToCorrect},
    {"achado_sem_custo", "SEM_CUSTO", "Movimento sem custo médio do dia (valorizado a 0)", true, kToCorrect},
    {"achado_entrada_compartilhada", "ENTRADA_COMPARTILHADA", "Entradas listadas em vários produtos na auditoria", false,
     nullptr},
    {"achado_fora_do_periodo", "FORA_DO_PERIODO", "Movimento na borda do período, lançado em outro dia", false,
     "abs(coalesce(valor_fora_do_periodo, 0))"},
};

} // namespace

const QList<ReconciliationFinding> &reconciliationFindings()
{
    static const QList<ReconciliationFinding> list = [] {
        QList<ReconciliationFinding> l;
        for (const Finding &f : kFindings)
            l.append({QString::fromLatin1(f.code), QString::fromUtf8(f.text), QString::fromLatin1(f.column),
                      QStringLiteral("valor_") + QString::fromLatin1(f.column),
                      QStringLiteral("pares_") + QString::fromLatin1(f.column), f.needsAction});
        return l;
    }();
    return list;
}

bool reconciliationRowListed(const db::Value &findings, const db::Value &explanations)
{
    return findings.toInt() > 0 || explanations.toInt() > 0;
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
    out << QStringLiteral("with movimento as (") << movementSet(d, movementSources(d, {MovementScope::Reconciliation}), MovementColumns::ValuationAndPeriod)
        // The products the audit lists movements under (fiscal classification, account
        // mapping, the account filter; with a product filter, every product of its
        // material, whose balance the ledger keeps as one), qualified once: the movement rows are
        // narrow and only tested against them. Each material's first listed product (its
        // principal one first) marks the one listing of a row that the audit repeats; the
        // listings of an entry item are the listed products its material's entries go to.
        << QStringLiteral("), produto_auditado as materialized (")
        << QStringLiteral("select p.sequencial_produto, p.codigo_material,")
        << QStringLiteral("       sum(case when %1 then 1 else 0 end) over (partition by p.codigo_material) listagens,")
               .arg(entryProductRule())
        << QStringLiteral("       case when row_number() over (partition by p.codigo_material order by p.principal desc,")
        << QStringLiteral("            p.sequencial_produto) = 1 then 1 else 0 end primeiro_do_material,")
        << QStringLiteral("       case when p.principal = 1 and row_number() over (partition by p.codigo_material")
        << QStringLiteral("            order by p.principal desc, p.sequencial_produto) = 1 then 1 else 0 end principal_do_material")
        << productJoins(d, QStringLiteral("talvo_ven.produto x"), false, true)
        << QStringLiteral("   and m.tipo_material = 'P'")
        << QStringLiteral("   and %1").arg(materialOfProductFilter(d))
        // Each source row once per material and warehouse: an entry invoice item reaches
        // the principal product of its material in the movement set (every product of a
        // material without one), and the opening balance every principal product; here each
        // counts under the first one only. Every other source
        // row belongs to one product. The ledger books a movement on the day the stock moved,
        // its cost date (dia_livro): production output on its own day and not on the first of
        // its month. The audit counts it when its document lies in the period (na_auditoria).
        // At the period's edges the two part: a consumption after the period of a production
        // record inside it, a document of the last day with a time of day, the consumption in
        // the period of a record of the day before. Such a movement is compared on the day
        // the ledger books it and reported as a timing difference, never as a divergence.
        << QStringLiteral("), movimento_material as (")
        << QStringLiteral("select v.*, case when ordem = 1 or dia_livro between %1 and %2 then 1 else 0 end no_livro").arg(from, to)
        << QStringLiteral("  from (select x.codigo_material, x.codigo_almoxarifado, x.ordem, x.peso, %1 valor_unitario,").arg(cost)
        << QStringLiteral("               %1 dia_livro,").arg(d.dayNumberOfDay(QStringLiteral("x.data_custo")))
        << QStringLiteral("               case when x.ordem = 1 or %1 then 1 else 0 end na_auditoria")
               .arg(periodFilter(d, QStringLiteral("x.data_periodo")))
        << QStringLiteral("          from movimento x")
        << QStringLiteral("         where case x.ordem when 1 then %1").arg(listed.arg(QStringLiteral(" where q.principal_do_material = 1")))
        << QStringLiteral("                            when 2 then %1").arg(listed.arg(QStringLiteral(" where q.primeiro_do_material = 1")))
        << QStringLiteral("                            else %1 end").arg(listed.arg(QString()))
        << QStringLiteral("       %1) v").arg(d.unmerged())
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
        // Per material, warehouse and day: the weight the ledger books, the value the audit
        // counts, the recorded weight, the running sums from the opening balance in the same
        // pass (the window runs in the order of the grouping), and the day's timing
        // differences (a movement the audit counts and the ledger books outside the period
        // adds to the audit's closing only; the reverse is compared and left out of it). A
        // movement outside the period for both is left out.
        << QStringLiteral("), por_dia as (")
        << QStringLiteral("select %1, dia,").arg(pair)
        << QStringLiteral("       max(peso_registrado) peso_registrado,")
        << QStringLiteral("       %1 over corrido saldo_peso,").arg(d.sum(d.sum(QStringLiteral("peso_movimentos"))))
        << QStringLiteral("       %1 over corrido saldo_valor,").arg(d.sum(d.sum(QStringLiteral("valor_movimentos"))))
        << QStringLiteral("       sum(sum(sem_custo)) over corrido movimentos_sem_custo,")
        << QStringLiteral("       min(case when sum(sem_custo) > 0 then dia end) over corrido primeiro_dia_sem_custo,")
        << QStringLiteral("       max(max(entrada)) over corrido entradas,")
        << QStringLiteral("       lead(dia) over corrido dia_seguinte,")
        << QStringLiteral("       sum(fora) movimentos_fora, %1 peso_fora, %2 valor_fora,")
               .arg(d.sum(QStringLiteral("peso_fora")), d.sum(QStringLiteral("valor_fora")))
        << QStringLiteral("       min(dia_fora) primeiro_dia_fora, max(dia_fora) ultimo_dia_fora")
        << QStringLiteral("  from (select %1,").arg(pair)
        << QStringLiteral("               case when no_livro = 1 then dia_livro when dia_livro > %1 then %1 else %2 end dia,").arg(to, from)
        << QStringLiteral("               no_livro * peso peso_movimentos,")
        << QStringLiteral("               na_auditoria * peso * coalesce(valor_unitario, 0) valor_movimentos,")
        << QStringLiteral("               (na_auditoria - no_livro) * peso peso_fora,")
        << QStringLiteral("               (na_auditoria - no_livro) * peso * coalesce(valor_unitario, 0) valor_fora,")
        << QStringLiteral("               case when na_auditoria <> no_livro then 1 else 0 end fora,")
        << QStringLiteral("               case when na_auditoria <> no_livro then dia_livro end dia_fora,")
        << QStringLiteral("               null peso_registrado,")
        << QStringLiteral("               case when na_auditoria = 1 and abs(peso) >= %1 and coalesce(valor_unitario, 0) = 0")
               .arg(zero)
        << QStringLiteral("                    then 1 else 0 end sem_custo,")
        << QStringLiteral("               case when na_auditoria = 1 and ordem = 2 then 1 else 0 end entrada")
        << QStringLiteral("          from movimento_material")
        << QStringLiteral("         where na_auditoria = 1 or no_livro = 1")
        << QStringLiteral("         union all")
        << QStringLiteral("        select %1, dia, 0, 0, 0, 0, 0, null, peso, 0, 0 from registrado%2) u")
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
        // Only the days that decide a pair's result go on: those on which the balances part,
        // the running weight is below zero or a movement lies at the period's edge, and the
        // last one (which holds the running sums).
        << QStringLiteral("), decisivo as (")
        << QStringLiteral("select m.*, min(dia_divergente) over (partition by %1) primeiro_dia_divergente").arg(pair)
        << QStringLiteral("  from marcado m")
        << QStringLiteral(" where dia_divergente is not null or dia_negativo is not null or movimentos_fora > 0 or ultimo_dia = 1")
        << QStringLiteral("), par as (")
        << QStringLiteral("select %1,").arg(pair)
        << QStringLiteral("       max(case when ultimo_dia = 1 then saldo_peso end) + %1 peso_final,")
               .arg(d.sum(QStringLiteral("peso_fora")))
        << QStringLiteral("       max(case when ultimo_dia = 1 then saldo_valor end) valor_final,")
        << QStringLiteral("       max(case when dia = %1 then peso_registrado end) peso_registrado,").arg(to)
        << QStringLiteral("       min(primeiro_dia_divergente) primeiro_dia_divergente,")
        << QStringLiteral("       max(case when dia = primeiro_dia_divergente then saldo_peso end) peso_movimentos_dia_divergente,")
        << QStringLiteral("       max(case when dia = primeiro_dia_divergente then peso_registrado end) peso_registrado_dia_divergente,")
        << QStringLiteral("       min(dia_negativo) primeiro_dia_negativo,")
        << QStringLiteral("       min(saldo_peso) menor_saldo_peso,")
        << QStringLiteral("       max(case when ultimo_dia = 1 then movimentos_sem_custo end) movimentos_sem_custo,")
        << QStringLiteral("       max(case when ultimo_dia = 1 then primeiro_dia_sem_custo end) primeiro_dia_sem_custo,")
        << QStringLiteral("       max(case when ultimo_dia = 1 then entradas end) entradas,")
        << QStringLiteral("       sum(movimentos_fora) movimentos_fora_do_periodo,")
        << QStringLiteral("       %1 peso_fora_do_periodo, %2 valor_fora_do_periodo,")
               .arg(d.sum(QStringLiteral("peso_fora")), d.sum(QStringLiteral("valor_fora")))
        << QStringLiteral("       min(primeiro_dia_fora) primeiro_dia_fora_do_periodo, max(ultimo_dia_fora) ultimo_dia_fora_do_periodo")
        << QStringLiteral("  from decisivo")
        << QStringLiteral(" group by %1").arg(pair)
        // An entry item of the pair was listed under every listed product of its material.
        << QStringLiteral("), com_diferenca as (")
        << QStringLiteral("select r.*, %1 custo_medio_final, peso_final - peso_registrado diferenca_peso,")
               .arg(averageCost(d, QStringLiteral("valor_final"), QStringLiteral("peso_final")))
        << QStringLiteral("       case when r.entradas = 1 then q.listagens else 0 end produtos_por_entrada")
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
        << QStringLiteral("       case when produtos_por_entrada > 1 then 1 else 0 end achado_entrada_compartilhada,")
        << QStringLiteral("       case when movimentos_fora_do_periodo > 0 then 1 else 0 end achado_fora_do_periodo")
        << QStringLiteral("  from com_diferenca r")
        << QStringLiteral("), com_totais as (");
    QStringList actions, explanations, codes, texts, explanationCodes, explanationTexts, flags;
    for (const Finding &f : kFindings) {
        const QString column = QString::fromLatin1(f.column);
        flags << column;
        (f.needsAction ? actions : explanations) << column;
        (f.needsAction ? codes : explanationCodes)
            << QStringLiteral("case when %1 = 1 then ' %2' else '' end").arg(column, QString::fromLatin1(f.code));
        (f.needsAction ? texts : explanationTexts)
            << QStringLiteral("case when %1 = 1 then '; %2' else '' end").arg(column, QString::fromUtf8(f.text));
    }
    // The value at stake of a pair that needs action: its difference less the movements at
    // the period's edge, which explain their part of it, at the closing average cost (a
    // pair without a recorded balance on the last day has no difference to value). Rounded
    // as the outputs show it, so that the run's sums of it add up the shown figures and
    // come out the same on both engines.
    out << QStringLiteral("select a.*, case when quantidade_achados > 0")
        << QStringLiteral("            then round(abs(coalesce((diferenca_peso - coalesce(peso_fora_do_periodo, 0)) * custo_medio_final, 0.0)), 8)")
        << QStringLiteral("            else 0.0 end valor_a_corrigir")
        << QStringLiteral("  from (select c.*, %1 quantidade_achados, %2 quantidade_explicacoes from com_achados c) a")
               .arg(actions.join(QStringLiteral(" + ")), explanations.join(QStringLiteral(" + ")))
        << QStringLiteral("), com_resumo as (")
        << QStringLiteral("select a.*, count(*) over () pares_verificados,")
        << QStringLiteral("       sum(case when quantidade_achados > 0 then 1 else 0 end) over () pares_com_achados,")
        << QStringLiteral("       sum(case when quantidade_achados = 0 and quantidade_explicacoes > 0 then 1 else 0 end) over ()"
                          " pares_apenas_com_explicacoes,")
        << QStringLiteral("       %1 over () valor_em_jogo").arg(d.sum(QString::fromLatin1(kToCorrect)));
    for (const Finding &f : kFindings) {
        const QString column = QString::fromLatin1(f.column);
        out << QStringLiteral("     , sum(%1) over () pares_%1").arg(column);
        out << (f.value ? QStringLiteral("     , %1 over () valor_%2")
                              .arg(d.sum(QStringLiteral("case when %1 = 1 then %2 else 0 end").arg(column, QString::fromLatin1(f.value))), column)
                        : QStringLiteral("     , null valor_%1").arg(column));
    }
    out << QStringLiteral("  from com_totais a")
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
        // Counts as integers on both engines (PostgreSQL sums integers as numeric), so that
        // a workbook writes them alike.
        << QStringLiteral("       cast(movimentos_sem_custo as integer) movimentos_sem_custo, %1 primeiro_dia_sem_custo, produtos_por_entrada,")
               .arg(d.fromDayNumber(QStringLiteral("primeiro_dia_sem_custo")))
        << QStringLiteral("       cast(movimentos_fora_do_periodo as integer) movimentos_fora_do_periodo, peso_fora_do_periodo, valor_fora_do_periodo,")
        << QStringLiteral("       %1 primeiro_dia_fora_do_periodo, %2 ultimo_dia_fora_do_periodo,")
               .arg(d.fromDayNumber(QStringLiteral("primeiro_dia_fora_do_periodo")),
                    d.fromDayNumber(QStringLiteral("ultimo_dia_fora_do_periodo")))
        << QStringLiteral("       valor_a_corrigir, quantidade_achados,")
        << QStringLiteral("       substr(%1, 2) achados,").arg(codes.join(QStringLiteral(" || ")))
        << QStringLiteral("       substr(%1, 3) descricao_achados,").arg(texts.join(QStringLiteral(" || ")))
        << QStringLiteral("       quantidade_explicacoes,")
        << QStringLiteral("       substr(%1, 2) explicacoes,").arg(explanationCodes.join(QStringLiteral(" || ")))
        << QStringLiteral("       substr(%1, 3) descricao_explicacoes,").arg(explanationTexts.join(QStringLiteral(" || ")))
        << QStringLiteral("       %1,").arg(flags.join(QStringLiteral(", ")))
        << QStringLiteral("       pares_verificados, pares_com_achados, pares_apenas_com_explicacoes, valor_em_jogo,");
    QStringList totals;
    for (const Finding &f : kFindings)
        totals << QStringLiteral("cast(pares_%1 as integer) pares_%1").arg(QString::fromLatin1(f.column))
               << QStringLiteral("valor_") + QString::fromLatin1(f.column);
    out << QStringLiteral("       %1").arg(totals.join(QStringLiteral(", ")))
        << QStringLiteral("  from com_resumo t")
        << QStringLiteral(" where %1 = 1 or quantidade_achados > 0 or quantidade_explicacoes > 0").arg(d.code(QStringLiteral("p_todos")))
        << QStringLiteral(" order by codigo_produto, codigo_material, codigo_almoxarifado");
    return out;
}

} // namespace audit
