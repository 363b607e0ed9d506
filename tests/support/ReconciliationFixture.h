#pragma once
// Company 4 of the audit fixture (AuditFixture.h runs first): nine materials, each in
// warehouse 40, for March 2026 (opening balance on 2 March), so that every finding of the
// stock reconciliation but ENTRADA_COMPARTILHADA occurs and two materials agree:
//   401 agrees (a sale the recorded balance follows);
//   402 DIFERENCA (recorded balance edited to 58 kg from 25 March; the documents hold 50);
//   403 SALDO_AUSENTE (no recorded balance on 31 March);
//   404 NEGATIVO (a 12 kg sale on the 12th before a 20 kg purchase on the 14th);
//   405 VALOR_SEM_PESO (bought at 10, sold at 12 after the cost changed: 0 kg, -20 left);
//   406 SEM_CUSTO (the average cost of 18 March stored as 0, a sale that day);
//   407 agrees (a purchase of a material that two products share counts once, under its
//       principal product);
//   408 FORA_DO_PERIODO (a production recorded at 00:00 on 31 March consumes 5 kg at 00:01
//       on 1 April: the audit counts it in March, the ledger books it in April);
//   409 FORA_DO_PERIODO (a 4 kg sale at 10:00 on 31 March: the audit's period ends at 00:00
//       of that day, the ledger books it on the 31st).
#include <QStringList>

namespace testsupport {

inline QStringList reconciliationFixture()
{
    QStringList sql{
        "insert into talvo_fis.empresa (codigo_empresa, razao_social) values (4, 'FRIGORIFICO CONCILIACAO LTDA')",
        "insert into talvo.usuario_empresa (usuario, codigo_empresa) values ('*', 4)",
        "insert into talvo_mat.almoxarifado (codigo_almoxarifado, nome, codigo_empresa, ativo) values (40, 'Câmara Conciliação', 4, 1)",
    };
    const char *names[] = {"Picanha", "Maminha", "Cupim", "Acém", "Paleta", "Fraldinha", "Costela", "Lagarto", "Patinho"};
    for (int i = 1; i <= 9; ++i) {
        const int material = 400 + i;
        sql << QStringLiteral("insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, "
                              "codigo_familia) values (%1, '%2', 'P', 1, 1)")
                   .arg(material)
                   .arg(QString::fromUtf8(names[i - 1]))
            << QStringLiteral("insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, "
                              "principal, id_classificacao_fiscal, id_grupo) values (%1, '%2', '%3', %1, 1, 1, 1)")
                   .arg(material)
                   .arg(material * 100 + 1)
                   .arg(QString::fromUtf8(names[i - 1]))
            << QStringLiteral("insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) "
                              "values (4, %1, '2026-01-01 00:00:00', %2)")
                   .arg(material)
                   .arg(material == 406 ? 8 : 10);
    }
    sql << "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (417, '40702', 'Costela Congelada', 407, 0, 1, 1)"
        << "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (4, 405, '2026-03-10 00:00:00', 12)"
        << "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (4, 406, '2026-03-18 00:00:00', 0)"
        << "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (4, 406, '2026-03-19 00:00:00', 8)";
    // Recorded balances: material, day, weight.
    const struct {
        int material;
        const char *day;
        double weight;
    } balances[] = {
        {401, "02", 100}, {401, "10", 90}, {401, "31", 90},
        {402, "02", 50},  {402, "20", 50}, {402, "25", 58}, {402, "31", 58},
        {403, "02", 20},  {403, "15", 20},
        {404, "02", 5},   {404, "12", -7}, {404, "14", 13}, {404, "31", 13},
        {405, "02", 10},  {405, "20", 0},  {405, "31", 0},
        {406, "02", 30},  {406, "18", 25}, {406, "31", 25},
        {407, "02", 40},  {407, "05", 55}, {407, "31", 55},
        {408, "02", 30},  {408, "31", 30},
        {409, "02", 20},  {409, "31", 16},
    };
    for (const auto &b : balances)
        sql << QStringLiteral("insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, "
                              "quantidade_atual, quantidade_atual2) values (%1, 40, '2026-03-%2 00:00:00', %3, 1)")
                   .arg(b.material)
                   .arg(QString::fromLatin1(b.day))
                   .arg(b.weight);
    // Purchases: 15 kg of material 407 on the 5th, 20 kg of material 404 on the 14th.
    const struct {
        int id;
        int material;
        const char *day;
        double weight;
    } purchases[] = {{40, 407, "05", 15}, {41, 404, "14", 20}};
    for (const auto &p : purchases)
        sql << QStringLiteral("insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, "
                              "tipo, situacao, data_emissao, data_saida_entrada) values (%1, 4, %2, '1', 'E', 'A', "
                              "'2026-03-%3 09:00:00', '2026-03-%3 09:00:00')")
                   .arg(p.id)
                   .arg(7000 + p.id)
                   .arg(QString::fromLatin1(p.day))
            << QStringLiteral("insert into talvo_mat.nota_entrada (sequencial_nota_entrada, id_nota_fiscal, codigo_fornecedor) "
                              "values (%1, %1, 900)")
                   .arg(p.id)
            << QStringLiteral("insert into talvo_mat.conta_corrente_estoque (sequencial_material, codigo_material, "
                              "codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (%1, %2, 40, "
                              "'2026-03-%3 09:00:00', 'E', 1, %4)")
                   .arg(p.id)
                   .arg(p.material)
                   .arg(QString::fromLatin1(p.day))
                   .arg(p.weight)
            << QStringLiteral("insert into talvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, "
                              "codigo_material, sequencial_material, quantidade, quantidade_caixa, valor_unitario) "
                              "values (%1, %1, %2, %1, %3, 1, 10)")
                   .arg(p.id)
                   .arg(p.material)
                   .arg(p.weight);
    // Sales by item: product (its material), day, weight.
    const struct {
        int id;
        int material;
        const char *day;
        double weight;
        const char *time;
    } sales[] = {{42, 401, "10", 10, "00:00"}, {43, 404, "12", 12, "00:00"}, {44, 405, "20", 10, "00:00"},
                 {45, 406, "18", 5, "00:00"},  {46, 409, "31", 4, "10:00"}};
    for (const auto &s : sales)
        sql << QStringLiteral("insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, "
                              "tipo, situacao, data_emissao, data_saida_entrada) values (%1, 4, %2, '1', 'S', 'A', "
                              "'2026-03-%3 %4:00', '2026-03-%3 %4:00')")
                   .arg(s.id)
                   .arg(8000 + s.id)
                   .arg(QString::fromLatin1(s.day), QString::fromLatin1(s.time))
            << QStringLiteral("insert into talvo_mat.nota_saida (sequencial_nota_saida, id_nota_fiscal, sequencial_pedido) "
                              "values (%1, %1, %2)")
                   .arg(s.id)
                   .arg(4000 + s.id)
            << QStringLiteral("insert into talvo_ven.conta_corrente_produto (sequencial_conta_corrente, sequencial_produto, "
                              "codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (%1, %2, 40, "
                              "'2026-03-%3 %4:00', 'S', 1, %5)")
                   .arg(s.id)
                   .arg(s.material)
                   .arg(QString::fromLatin1(s.day), QString::fromLatin1(s.time))
                   .arg(s.weight)
            << QStringLiteral("insert into talvo_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, "
                              "sequencial_produto, sequencial_conta_corrente, modo_embarque, quantidade_faturar, "
                              "quantidade_peso, valor_unitario) values (%1, %2, %3, %1, 'B', 1, %4, 30)")
                   .arg(s.id)
                   .arg(4000 + s.id)
                   .arg(s.material)
                   .arg(s.weight);
    // A production line of warehouse 40; its record of 00:00 on 31 March consumes material
    // 408 the next morning.
    sql << "insert into talvo_pcp.linha_producao (id_linha_producao, descricao, codigo_almoxarifado_producao) values (40, 'Desossa Conciliação', 40)"
        << "insert into talvo_cst.industrial (id_industrial, data, id_unidade, id_linha_producao) values (40, '2026-03-31 00:00:00', 4, 40)"
        << "insert into talvo_cst.industrial_mp (id_industrial_mp, id_industrial, id_produto_acabado, id_ordem_producao, data_consumo, quantidade, peso) values (40, 40, 408, 9400, '2026-04-01 00:01:00', 1, 5)";
    return sql;
}

} // namespace testsupport
