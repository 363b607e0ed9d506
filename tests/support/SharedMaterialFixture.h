/*
 * Supplies SQL inserts that set up two contrasting cases of one material sold as several products:
 * one with a principal product and recorded balances, one with neither. Purchases are booked on
 * the material, through conta_corrente_estoque, while the sale is booked on a product, through
 * conta_corrente_produto, so the sale reaches its material only by way of the product row. The
 * statements are plain text with fixed keys and are meant to run once, in list order, on a
 * database that already holds the shared codes they refer to.
 */
#pragma once
// Company 5 of the audit fixture (AuditFixture.h runs first: classification, planning group,
// material group and its account), warehouse 50, March 2026 (opening balance on 2 March):
//   material 501 has three products, 50101 its principal one, 50102 and 50103 variants: an
//   opening balance of 100 kg, a purchase of 60 kg on the 10th (counted once, under 50101),
//   a sale of 8 kg of 50102 on the 20th; the recorded balance follows (152 kg on the 31st);
//   material 502 has two products and no principal one: its purchase of 30 kg on the 12th
//   reaches both (and no recorded balance is read for it).
#include <QStringList>

namespace testsupport {

// Builds the list afresh on each call and touches no database. The same numbers serve as keys in
// several tables, so read each one with its column: 502 is the material Cupim, but as
// sequencial_produto it is product 50102, a variant of material 501. The sale names product 502
// and therefore lowers the stock of material 501, not of 502, whose own products are 511 and 512.
// Likewise 503 is both the product 50103 and the invoice of the sale.
inline QStringList sharedMaterialFixture()
{
    // Rows that others refer to come first. The balances must follow the movements: 100 + 60 = 160
    // kg on the 10th, then 160 - 8 = 152 on the 20th, and in quantidade_atual2 10 + 6 = 16, then
    // 16 - 1 = 15. The row of the 10th is stamped 00:00 yet already includes the purchase of
    // 09:00, so it holds the day's closing balance. In item_entrada quantidade is the weight (60)
    // and quantidade_caixa the 6 that the movement calls quantidade. Purchase prices equal the
    // average costs, 10 and 20, so buying leaves the unit cost unchanged.
    return {
        "insert into talvo_fis.empresa (codigo_empresa, razao_social) values (5, 'FRIGORIFICO VARIANTES LTDA')",
        "insert into talvo.usuario_empresa (usuario, codigo_empresa) values ('*', 5)",
        "insert into talvo_mat.almoxarifado (codigo_almoxarifado, nome, codigo_empresa, ativo) values (50, 'Câmara Variantes', 5, 1)",
        "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia) values (501, 'Fraldinha', 'P', 1, 1)",
        "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia) values (502, 'Cupim', 'P', 1, 1)",
        "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (501, '50101', 'Fraldinha Resfriada', 501, 1, 1, 1)",
        "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (502, '50102', 'Fraldinha - Bandeja 1 kg', 501, 0, 1, 1)",
        "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (503, '50103', 'Fraldinha - Exportação', 501, 0, 1, 1)",
        "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (511, '50201', 'Cupim Resfriado', 502, 0, 1, 1)",
        "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (512, '50202', 'Cupim Congelado', 502, 0, 1, 1)",
        "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (5, 501, '2026-01-01 00:00:00', 10)",
        "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (5, 502, '2026-01-01 00:00:00', 20)",
        "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (501, 50, '2026-03-02 00:00:00', 100, 10)",
        "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (501, 50, '2026-03-10 00:00:00', 160, 16)",
        "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (501, 50, '2026-03-20 00:00:00', 152, 15)",
        "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (501, 50, '2026-03-31 00:00:00', 152, 15)",
        "insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, tipo, situacao, data_emissao, data_saida_entrada) values (501, 5, 55001, '1', 'E', 'A', '2026-03-10 09:00:00', '2026-03-10 09:00:00')",
        "insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, tipo, situacao, data_emissao, data_saida_entrada) values (502, 5, 55002, '1', 'E', 'A', '2026-03-12 09:00:00', '2026-03-12 09:00:00')",
        "insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, tipo, situacao, data_emissao, data_saida_entrada) values (503, 5, 56001, '1', 'S', 'A', '2026-03-20 00:00:00', '2026-03-20 00:00:00')",
        "insert into talvo_mat.conta_corrente_estoque (sequencial_material, codigo_material, codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (501, 501, 50, '2026-03-10 09:00:00', 'E', 6, 60)",
        "insert into talvo_mat.conta_corrente_estoque (sequencial_material, codigo_material, codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (502, 502, 50, '2026-03-12 09:00:00', 'E', 3, 30)",
        "insert into talvo_mat.nota_entrada (sequencial_nota_entrada, id_nota_fiscal, codigo_fornecedor) values (501, 501, 900)",
        "insert into talvo_mat.nota_entrada (sequencial_nota_entrada, id_nota_fiscal, codigo_fornecedor) values (502, 502, 900)",
        "insert into talvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, sequencial_material, quantidade, quantidade_caixa, valor_unitario) values (501, 501, 501, 501, 60, 6, 10)",
        "insert into talvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, sequencial_material, quantidade, quantidade_caixa, valor_unitario) values (502, 502, 502, 502, 30, 3, 20)",
        "insert into talvo_mat.nota_saida (sequencial_nota_saida, id_nota_fiscal, sequencial_pedido) values (501, 503, 5501)",
        "insert into talvo_ven.conta_corrente_produto (sequencial_conta_corrente, sequencial_produto, codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (501, 502, 50, '2026-03-20 00:00:00', 'S', 1, 8)",
        "insert into talvo_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, sequencial_conta_corrente, modo_embarque, quantidade_faturar, quantidade_peso, valor_unitario) values (501, 5501, 502, 501, 'B', 1, 8, 30)",
    };
}

} // namespace testsupport
