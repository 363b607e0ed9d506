/*
 * Supplies the rows that the audit suites load into a newly built ERP schema, as plain SQL text
 * with no database access of its own. The constant list carries hand-chosen cases whose keys refer
 * to one another across tables, and the function generates a larger, regular block in separate key
 * ranges. AuditFixtureDatabases joins the two, constant list first, appends a suite's extra
 * statements and runs the same result on SQLite and PostgreSQL. That order matters, because the
 * generated products use group 1 of family 1, fiscal classification 1 and planning group 1, which
 * the constant list inserts.
 */
#pragma once
// The hand-built ERP data of the stock audit suites: two companies, warehouses, products
// that each show one rule of the audit statements, average costs, balances, invoices,
// production and exits around March 2026. Statements for both engines, run in order.
#include <QStringList>

namespace testsupport {

// Rows link by key across tables, so change a figure or date together with its partners. Receipt
// item 1 has quantity 50 in 5 boxes and names stock movement 1, which holds 5 and weight 50 at the
// invoice's own date and time; item 7 names the same movement with zero quantity. Order item 2 has
// no movement: its 3 units weighing 6 are split by lot into 3 and 2 in warehouse 10 and 1 in
// warehouse 11. Production record 1 is dated 15 March but its consumption 16 March, when material
// 5's cost goes from 20 to 22, so weight 40 is worth 800 or 880 depending on the date used.
inline const QStringList kAuditFixture{
    "insert into talvo_fis.empresa (codigo_empresa, razao_social) values (1, 'FRIGORIFICO TESTE LTDA')",
    "insert into talvo_fis.empresa (codigo_empresa, razao_social) values (2, 'OUTRA EMPRESA SA')",
    // Account numbers (conta) differ from the keys (codigo_conta_contabil) the group
    // mappings hold; the number of ESTOQUE MIUDOS is the key of ESTOQUE CARNES.
    "insert into talvo_fis.conta_contabil (codigo_conta_contabil, conta, descricao, classificacao, codigo_conta_pai, analitica) values (100, 1103, 'ESTOQUES', '1.1.03', null, 0)",
    "insert into talvo_fis.conta_contabil (codigo_conta_contabil, conta, descricao, classificacao, codigo_conta_pai, analitica) values (101, 11031, 'ESTOQUE CARNES', '1.1.03.001', 100, 1)",
    "insert into talvo_fis.conta_contabil (codigo_conta_contabil, conta, descricao, classificacao, codigo_conta_pai, analitica) values (102, 101, 'ESTOQUE MIUDOS', '1.1.03.002', 100, 1)",
    "insert into talvo_fis.classificacao_fiscal (id_classificacao_fiscal, codigo_ncm, descricao) values (1, '02013000', 'Carnes desossadas')",
    "insert into talvo_pcp.familia (id_familia, descricao) values (1, 'Bovinos PCP')",
    "insert into talvo_pcp.grupo (id_grupo, descricao, id_familia) values (1, 'Cortes PCP', 1)",
    "insert into talvo_mat.almoxarifado (codigo_almoxarifado, nome, codigo_empresa, ativo) values (10, 'Câmara Fria 1', 1, 1)",
    "insert into talvo_mat.almoxarifado (codigo_almoxarifado, nome, codigo_empresa, ativo) values (11, 'Câmara Fria 2', 1, 1)",
    "insert into talvo_mat.almoxarifado (codigo_almoxarifado, nome, codigo_empresa, ativo) values (12, 'Produção', 1, 1)",
    "insert into talvo_mat.almoxarifado (codigo_almoxarifado, nome, codigo_empresa, ativo) values (20, 'Outra Câmara', 2, 1)",
    "insert into talvo_pcp.linha_producao (id_linha_producao, descricao, codigo_almoxarifado_producao) values (1, 'Desossa', 12)",
    "insert into talvo_mat.familia (codigo_familia, nome) values (1, 'Bovinos')",
    "insert into talvo_mat.familia (codigo_familia, nome) values (2, 'Suínos')",
    "insert into talvo_mat.grupo (codigo_grupo, codigo_familia, nome, codigo_empenho) values (1, 1, 'Carcaças', 7)",
    "insert into talvo_mat.grupo (codigo_grupo, codigo_familia, nome, codigo_empenho) values (2, 1, 'Miúdos', 8)",
    "insert into talvo_mat.grupo (codigo_grupo, codigo_familia, nome, codigo_empenho) values (1, 2, 'Cortes Suínos', 9)",
    "insert into talvo_mat.grupo_conta_contabil (codigo_grupo, codigo_familia, conta_estoque) values (1, 1, 101)",
    "insert into talvo_mat.grupo_conta_contabil (codigo_grupo, codigo_familia, conta_estoque) values (2, 1, 102)",
    "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia) values (1, 'Traseiro', 'P', 1, 1)",
    "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia) values (2, 'Fígado', 'P', 2, 1)",
    "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia) values (3, 'Dianteiro', 'P', 1, 1)",
    "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia) values (4, 'Pernil', 'P', 1, 2)",
    "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia) values (5, 'Contrafilé', 'P', 1, 1)",
    "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia) values (6, 'Caixa de papelão', 'M', 1, 1)",
    "insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, codigo_familia) values (7, 'Coração', 'P', 2, 1)",
    // 1002 shares the material of 1001 without being principal; 2001 has no planning group;
    // 3001 no fiscal classification; 4001 a group without account mapping; 6001 is packaging.
    "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (1, '1001', 'Traseiro Resfriado', 1, 1, 1, 1)",
    "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (2, '1002', 'Traseiro Congelado', 1, 0, 1, 1)",
    "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (3, '2001', 'Fígado Bovino', 2, 1, 1, null)",
    "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (4, '3001', 'Dianteiro', 3, 1, null, 1)",
    "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (5, '4001', 'Pernil Suíno', 4, 1, 1, 1)",
    "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (6, '5001', 'Contrafilé', 5, 1, 1, 1)",
    "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (7, '6001', 'Caixa', 6, 1, 1, 1)",
    "insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, codigo_material, principal, id_classificacao_fiscal, id_grupo) values (8, '7001', 'Coração Bovino', 7, 1, 1, 1)",
    // Average costs: material 1 changes on 10 March, material 5 on 16 March; company 2 has its own.
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (1, 1, '2026-01-01 00:00:00', 10)",
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (1, 1, '2026-03-10 00:00:00', 12)",
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (1, 2, '2026-01-01 00:00:00', 5)",
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (1, 3, '2026-01-01 00:00:00', 7)",
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (1, 4, '2026-01-01 00:00:00', 9)",
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (1, 5, '2026-01-01 00:00:00', 20)",
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (1, 5, '2026-03-16 00:00:00', 22)",
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (1, 7, '2026-01-01 00:00:00', 8)",
    "insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, custo_medio) values (2, 1, '2026-01-01 00:00:00', 99)",
    // Balances. Material 5 in warehouse 10 has none on 2 March (only on the 1st); material 2
    // starts negative; material 7's balance rounds to zero; material 3 has no fiscal class.
    "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (1, 10, '2026-02-27 00:00:00', 90, 9)",
    "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (1, 10, '2026-03-02 00:00:00', 100, 10)",
    "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (1, 10, '2026-03-30 00:00:00', 140, 14)",
    "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (2, 11, '2026-03-02 00:00:00', -5, 0)",
    "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (5, 10, '2026-03-01 00:00:00', 50, 5)",
    "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (5, 11, '2026-03-02 00:00:00', 30, 3)",
    "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (7, 10, '2026-03-02 00:00:00', 0.0004, 0)",
    "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (3, 10, '2026-03-02 00:00:00', 10, 1)",
    "insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, quantidade_atual, quantidade_atual2) values (1, 20, '2026-03-02 00:00:00', 77, 7)",
    // Fiscal documents: 5002 is cancelled, 5003 lies on the end date with a time of day,
    // 5004 belongs to company 2, 6004 lies on the end date at midnight.
    "insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, tipo, situacao, data_emissao, data_saida_entrada) values (1, 1, 5001, '1', 'E', 'A', '2026-03-10 08:30:00', '2026-03-10 08:30:00')",
    "insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, tipo, situacao, data_emissao, data_saida_entrada) values (2, 1, 5002, '1', 'E', 'C', '2026-03-11 00:00:00', '2026-03-11 00:00:00')",
    "insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, tipo, situacao, data_emissao, data_saida_entrada) values (3, 1, 5003, '1', 'E', 'A', '2026-03-31 14:25:00', '2026-03-31 14:25:00')",
    "insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, tipo, situacao, data_emissao, data_saida_entrada) values (4, 2, 5004, '1', 'E', 'A', '2026-03-12 00:00:00', '2026-03-12 00:00:00')",
    "insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, tipo, situacao, data_emissao, data_saida_entrada) values (5, 1, 6001, '1', 'S', 'A', '2026-03-20 10:00:00', '2026-03-20 10:00:00')",
    "insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, tipo, situacao, data_emissao, data_saida_entrada) values (6, 1, 6002, '1', 'S', 'A', '2026-03-25 00:00:00', '2026-03-25 00:00:00')",
    "insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, tipo, situacao, data_emissao, data_saida_entrada) values (7, 1, 6003, '1', 'S', 'A', '2026-03-26 11:00:00', '2026-03-26 11:00:00')",
    "insert into talvo_nfe.nota_fiscal (id_nota_fiscal, codigo_empresa, numero_documento, serie, tipo, situacao, data_emissao, data_saida_entrada) values (8, 1, 6004, '1', 'E', 'A', '2026-03-31 00:00:00', '2026-03-31 00:00:00')",
    "insert into talvo_mat.conta_corrente_estoque (sequencial_material, codigo_material, codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (1, 1, 10, '2026-03-10 08:30:00', 'E', 5, 50)",
    "insert into talvo_mat.conta_corrente_estoque (sequencial_material, codigo_material, codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (2, 1, 10, '2026-03-11 00:00:00', 'E', 1, 10)",
    "insert into talvo_mat.conta_corrente_estoque (sequencial_material, codigo_material, codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (3, 1, 10, '2026-03-31 14:25:00', 'E', 1, 10)",
    "insert into talvo_mat.conta_corrente_estoque (sequencial_material, codigo_material, codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (4, 1, 20, '2026-03-12 00:00:00', 'E', 1, 10)",
    "insert into talvo_mat.conta_corrente_estoque (sequencial_material, codigo_material, codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (5, 2, 11, '2026-03-31 00:00:00', 'E', 1, 8)",
    "insert into talvo_mat.conta_corrente_estoque (sequencial_material, codigo_material, codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (6, 6, 10, '2026-03-10 08:30:00', 'E', 1, 100)",
    "insert into talvo_mat.nota_entrada (sequencial_nota_entrada, id_nota_fiscal, codigo_fornecedor) values (1, 1, 900)",
    "insert into talvo_mat.nota_entrada (sequencial_nota_entrada, id_nota_fiscal, codigo_fornecedor) values (2, 2, 900)",
    "insert into talvo_mat.nota_entrada (sequencial_nota_entrada, id_nota_fiscal, codigo_fornecedor) values (3, 3, 900)",
    "insert into talvo_mat.nota_entrada (sequencial_nota_entrada, id_nota_fiscal, codigo_fornecedor) values (4, 4, 900)",
    "insert into talvo_mat.nota_entrada (sequencial_nota_entrada, id_nota_fiscal, codigo_fornecedor) values (5, 8, 900)",
    "insert into talvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, sequencial_material, quantidade, quantidade_caixa, valor_unitario) values (1, 1, 1, 1, 50, 5, 11)",
    "insert into talvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, sequencial_material, quantidade, quantidade_caixa, valor_unitario) values (2, 2, 1, 2, 10, 1, 11)",
    "insert into talvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, sequencial_material, quantidade, quantidade_caixa, valor_unitario) values (3, 3, 1, 3, 10, 1, 11)",
    "insert into talvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, sequencial_material, quantidade, quantidade_caixa, valor_unitario) values (4, 4, 1, 4, 10, 1, 11)",
    "insert into talvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, sequencial_material, quantidade, quantidade_caixa, valor_unitario) values (5, 5, 2, 5, 8, 1, 4)",
    "insert into talvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, sequencial_material, quantidade, quantidade_caixa, valor_unitario) values (6, 1, 6, 6, 100, 1, 1)",
    "insert into talvo_mat.item_entrada (sequencial_item_entrada, sequencial_nota_entrada, codigo_material, sequencial_material, quantidade, quantidade_caixa, valor_unitario) values (7, 1, 1, 1, 0, 0, 11)",
    // Production: record 1 on 15 March, record 2 on the end date (its consumption on 1 April),
    // record 3 after and record 4 before the period.
    "insert into talvo_cst.industrial (id_industrial, data, id_unidade, id_linha_producao) values (1, '2026-03-15 10:00:00', 1, 1)",
    "insert into talvo_cst.industrial (id_industrial, data, id_unidade, id_linha_producao) values (2, '2026-03-31 00:00:00', 1, 1)",
    "insert into talvo_cst.industrial (id_industrial, data, id_unidade, id_linha_producao) values (3, '2026-04-01 00:00:00', 1, 1)",
    "insert into talvo_cst.industrial (id_industrial, data, id_unidade, id_linha_producao) values (4, '2026-03-02 23:00:00', 1, 1)",
    "insert into talvo_cst.industrial_produto (id_industrial_produto, id_industrial, id_produto, id_ordem_producao, caixas, peso) values (1, 1, 6, 9001, 4, 40)",
    "insert into talvo_cst.industrial_produto (id_industrial_produto, id_industrial, id_produto, id_ordem_producao, caixas, peso) values (2, 4, 6, 9000, 1, 5)",
    "insert into talvo_cst.industrial_produto (id_industrial_produto, id_industrial, id_produto, id_ordem_producao, caixas, peso) values (3, 3, 6, 9002, 1, 5)",
    "insert into talvo_cst.industrial_produto (id_industrial_produto, id_industrial, id_produto, id_ordem_producao, caixas, peso) values (4, 1, 3, 9001, 1, 2)",
    "insert into talvo_cst.industrial_mp (id_industrial_mp, id_industrial, id_produto_acabado, id_ordem_producao, data_consumo, quantidade, peso) values (1, 1, 6, 9001, '2026-03-16 09:00:00', 4, 40)",
    "insert into talvo_cst.industrial_mp (id_industrial_mp, id_industrial, id_produto_acabado, id_ordem_producao, data_consumo, quantidade, peso) values (2, 2, 6, 9003, '2026-04-01 06:00:00', 1, 1)",
    // Exits: a service invoice, an order shipped by item, an order shipped by lot.
    "insert into talvo_mat.nota_saida (sequencial_nota_saida, id_nota_fiscal, sequencial_pedido) values (1, 5, null)",
    "insert into talvo_mat.nota_saida (sequencial_nota_saida, id_nota_fiscal, sequencial_pedido) values (2, 6, 500)",
    "insert into talvo_mat.nota_saida (sequencial_nota_saida, id_nota_fiscal, sequencial_pedido) values (3, 7, 501)",
    "insert into talvo_ven.conta_corrente_produto (sequencial_conta_corrente, sequencial_produto, codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (1, 6, 11, '2026-03-20 10:00:00', 'S', 3, 30)",
    "insert into talvo_ven.conta_corrente_produto (sequencial_conta_corrente, sequencial_produto, codigo_almoxarifado, data_movimento, operacao, quantidade, peso) values (2, 6, 10, '2026-03-25 00:00:00', 'S', 1, 5)",
    "insert into talvo_mat.item_nota_servico (sequencial_item_nota_servico, sequencial_nota_saida, sequencial_produto, sequencial_conta_corrente, quantidade, peso) values (1, 1, 6, 1, 3, 30)",
    "insert into talvo_mat.item_nota_servico (sequencial_item_nota_servico, sequencial_nota_saida, sequencial_produto, sequencial_conta_corrente, quantidade, peso) values (2, 1, 6, 1, 0, 1)",
    "insert into talvo_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, sequencial_conta_corrente, modo_embarque, quantidade_faturar, quantidade_peso, valor_unitario) values (1, 500, 6, 2, 'B', 1, 5, 30)",
    "insert into talvo_ven.item_pedido (sequencial_item_pedido, sequencial_pedido, sequencial_produto, sequencial_conta_corrente, modo_embarque, quantidade_faturar, quantidade_peso, valor_unitario) values (2, 501, 1, null, 'L', 3, 6, 30)",
    "insert into talvo_ven.item_pedido_lote (sequencial_item_pedido_lote, sequencial_item_pedido, sequencial_produto, codigo_almoxarifado, lote, quantidade, peso) values (1, 2, 1, 10, 'L1', 1, 3)",
    "insert into talvo_ven.item_pedido_lote (sequencial_item_pedido_lote, sequencial_item_pedido, sequencial_produto, codigo_almoxarifado, lote, quantidade, peso) values (2, 2, 1, 10, 'L2', 1, 2)",
    "insert into talvo_ven.item_pedido_lote (sequencial_item_pedido_lote, sequencial_item_pedido, sequencial_produto, codigo_almoxarifado, lote, quantidade, peso) values (3, 2, 1, 11, 'L3', 1, 1)",
};

// Company 3 holds fourteen products with an opening balance in each of three warehouses
// (and no movement): enough rows for more than one page. Company 1 may be seen by everybody.
inline QStringList auditPageFixture()
{
    // The '*' rows cover companies 1 and 3; company 2 gets none in this header, so a suite that
    // needs it visible has to add the row itself. Company 1 comes from kAuditFixture, while
    // company 3 exists only through the third statement here. The list is built anew on each call,
    // so a caller may append to its copy without affecting others. Loading it twice into one
    // database would insert the same keys again, because nothing in the generated values depends
    // on the call.
    QStringList sql{
        "insert into talvo.usuario_empresa (usuario, codigo_empresa) values ('*', 1)",
        "insert into talvo.usuario_empresa (usuario, codigo_empresa) values ('*', 3)",
        "insert into talvo_fis.empresa (codigo_empresa, razao_social) values (3, 'FRIGORIFICO PAGINAS LTDA')",
    };
    // Warehouses 30 to 32 stay clear of 10, 11, 12 and 20 in kAuditFixture, so the balances of
    // company 3 do not mix with those of the other companies. The bounds must match the inner loop
    // over w further down: a warehouse added only there would get balances without a row of its
    // own, and one added only here would have no stock. A single arg(w) fills both %1 markers,
    // because QString::arg replaces every occurrence of the lowest-numbered marker: for w = 30 the
    // values become (30, 'Câmara 30', 3, 1), where 3 is the company and 1 the active flag.
    for (int w = 30; w <= 32; ++w)
        sql << QStringLiteral("insert into talvo_mat.almoxarifado (codigo_almoxarifado, nome, codigo_empresa, ativo) "
                              "values (%1, 'Câmara %1', 3, 1)")
                   .arg(w);
    // Fourteen products in three warehouses give 42 opening balances. A pass appends six
    // statements, so with the three rows at the top and the three warehouses the list holds 3 + 3
    // + 14 x 6 = 90. Within a pass the material comes first, then its product, its cost and its
    // balances, so rows follow the ones they refer to. The number in the description is not
    // padded: compared as text, 'Corte 10' comes before 'Corte 2', while the codes 8001 to 8014
    // have equal length and sort alike as text and as numbers. An expected order in a paging test
    // depends on which of the two is sorted.
    for (int i = 1; i <= 14; ++i) {
        // The offset gives materials 101 to 114, away from 1 to 7 in kAuditFixture. The same
        // number also serves as sequencial_produto, where the constant list uses 1 to 8, so
        // product and material match one to one and neither key repeats. A smaller offset has to
        // respect both ranges: with 7, the first pass would give 8, free as a material but already
        // taken as a product. Account keys 101 and 102 belong to another table, so their equality
        // with the first two materials carries no meaning.
        const int material = 100 + i;
        // These inserts lean on rows of kAuditFixture: group 1 of family 1, whose mapping leads to
        // account key 101, fiscal classification 1 and planning group 1. With these links filled,
        // type 'P' and the principal flag set, the generated products have none of the gaps of the
        // hand-made ones. Chained arg calls fill the markers in numeric order, so the order of the
        // calls matters: for i = 3 the product gets key 103, code '8003' and text 'Corte 3', and
        // %1 is used again for its material. The cost of 2.5 is dated 1 January, before the
        // balances of 2 March, so it already exists on that day.
        sql << QStringLiteral("insert into talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo, "
                              "codigo_familia) values (%1, 'Corte %2', 'P', 1, 1)")
                   .arg(material)
                   .arg(i)
            << QStringLiteral("insert into talvo_ven.produto (sequencial_produto, codigo_produto, descricao, "
                              "codigo_material, principal, id_classificacao_fiscal, id_grupo) "
                              "values (%1, '%2', 'Corte %3', %1, 1, 1, 1)")
                   .arg(material)
                   .arg(8000 + i)
                   .arg(i)
            << QStringLiteral("insert into talvo_mat.custo_medio_diario (codigo_empresa, codigo_material, data, "
                              "custo_medio) values (3, %1, '2026-01-01 00:00:00', 2.5)")
                   .arg(material);
        // The quantity tells where a row comes from: the hundreds give the product and the rest
        // the warehouse. It runs from 130 (i = 1, w = 30) to 1432 (i = 14, w = 32), and 732 can
        // only be product 7 in warehouse 32. Because w stays below 100, all 42 quantities differ,
        // so a row repeated or lost between pages shows by its figure. Sorting by quantity also
        // equals sorting by product number and then warehouse. Keep the date in step with the 2
        // March balances of kAuditFixture. The second quantity is 1 throughout, so it cannot tell
        // rows apart.
        for (int w = 30; w <= 32; ++w)
            sql << QStringLiteral("insert into talvo_mat.saldo_estoque (codigo_material, codigo_almoxarifado, data_saldo, "
                                  "quantidade_atual, quantidade_atual2) values (%1, %2, '2026-03-02 00:00:00', %3, 1)")
                       .arg(material)
                       .arg(w)
                       .arg(i * 100 + w);
    }
    // The sums can be checked by hand. A product's three balances add up to 300 x i + 93, for
    // example 393 for the first, and i adds up to 105 over the fourteen products, so company 3
    // holds 300 x 105 + 14 x 93 = 32802 in all. At the single cost of 2.5 that is worth 82005. A
    // change to the loop bounds, the quantity formula or the cost moves these totals. Statements
    // that alter these rows must run after this list, which is where the AuditFixtureDatabases
    // constructor puts its extra ones.
    return sql;
}

} // namespace testsupport
