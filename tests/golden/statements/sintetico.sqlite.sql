with movimento as (
select p.sequencial_produto, m.codigo_material, a.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, ss.quantidade_atual peso, datetime(:p_data_inicial, '-1 day') data_custo, 1 ordem
  from talvo_mat.saldo_estoque ss
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = ss.codigo_almoxarifado
       cross join talvo_fis.empresa e on e.codigo_empresa = a.codigo_empresa
       cross join talvo_ven.produto p on p.codigo_material = ss.codigo_material
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where ss.data_saldo = datetime(:p_data_inicial, '-1 day')
   and p.principal = 1
   and (:p_codigo_almoxarifado = 0 or ss.codigo_almoxarifado = :p_codigo_almoxarifado)
   and (:p_codigo_empresa = 0 or a.codigo_empresa = :p_codigo_empresa)
   and coalesce(ss.quantidade_atual2, 0) + round(coalesce(ss.quantidade_atual, 0), 3) <> 0
   and m.tipo_material = 'P'
   and (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
 union all
select p.sequencial_produto, m.codigo_material, cc.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, ie.quantidade peso, nfe.data_saida_entrada data_custo, 2 ordem
  from talvo_nfe.nota_fiscal nfe
       cross join talvo_mat.nota_entrada ne on ne.id_nota_fiscal = nfe.id_nota_fiscal
       cross join talvo_mat.item_entrada ie on ie.sequencial_nota_entrada = ne.sequencial_nota_entrada
       cross join talvo_mat.conta_corrente_estoque cc on cc.sequencial_material = ie.sequencial_material
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado
       cross join talvo_ven.produto p on p.codigo_material = ie.codigo_material
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where nfe.codigo_empresa = :p_codigo_empresa
   and nfe.data_saida_entrada between :p_data_inicial and :p_data_final
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and (ie.quantidade > 0 or ie.quantidade = -9e999)
   and (p.principal = 1 or not exists (select 1 from talvo_ven.produto pp where pp.codigo_material = p.codigo_material and pp.principal = 1))
   and m.tipo_material = 'P'
   and (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
 union all
select p.sequencial_produto, m.codigo_material, a.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, idp.peso peso, id.data data_custo, 3 ordem
  from talvo_cst.industrial id
       cross join talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao
       cross join talvo_cst.industrial_produto idp on idp.id_industrial = id.id_industrial
       cross join talvo_ven.produto p on p.sequencial_produto = idp.id_produto
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where id.id_unidade = :p_codigo_empresa
   and id.data between :p_data_inicial and :p_data_final
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and m.tipo_material = 'P'
   and (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
 union all
select p.sequencial_produto, m.codigo_material, a.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -mp.peso peso, mp.data_consumo data_custo, 4 ordem
  from talvo_cst.industrial id
       cross join talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao
       cross join talvo_cst.industrial_mp mp on mp.id_industrial = id.id_industrial
       cross join talvo_ven.produto p on p.sequencial_produto = mp.id_produto_acabado
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where id.id_unidade = :p_codigo_empresa
   and id.data between :p_data_inicial and :p_data_final
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and m.tipo_material = 'P'
   and (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
 union all
select p.sequencial_produto, m.codigo_material, cc.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -ins.peso peso, nfe.data_saida_entrada data_custo, 5 ordem
  from talvo_nfe.nota_fiscal nfe
       cross join talvo_mat.nota_saida ns on ns.id_nota_fiscal = nfe.id_nota_fiscal
       cross join talvo_mat.item_nota_servico ins on ins.sequencial_nota_saida = ns.sequencial_nota_saida
       cross join talvo_ven.conta_corrente_produto cc on cc.sequencial_conta_corrente = ins.sequencial_conta_corrente
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado
       cross join talvo_ven.produto p on p.sequencial_produto = ins.sequencial_produto
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where nfe.codigo_empresa = :p_codigo_empresa
   and nfe.data_saida_entrada between :p_data_inicial and :p_data_final
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and (ins.quantidade > 0 or ins.quantidade = -9e999)
   and m.tipo_material = 'P'
   and (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
 union all
select p.sequencial_produto, m.codigo_material, cc.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -ip.quantidade_peso peso, nfe.data_saida_entrada data_custo, 6 ordem
  from talvo_nfe.nota_fiscal nfe
       cross join talvo_mat.nota_saida ns on ns.id_nota_fiscal = nfe.id_nota_fiscal
       cross join talvo_ven.item_pedido ip on ip.sequencial_pedido = ns.sequencial_pedido
       cross join talvo_ven.conta_corrente_produto cc on cc.sequencial_conta_corrente = ip.sequencial_conta_corrente
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado
       cross join talvo_ven.produto p on p.sequencial_produto = ip.sequencial_produto
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where nfe.codigo_empresa = :p_codigo_empresa
   and nfe.data_saida_entrada between :p_data_inicial and :p_data_final
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and ip.modo_embarque = 'B'
   and m.tipo_material = 'P'
   and (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
 union all
select p.sequencial_produto, m.codigo_material, ipl.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -soma_compensada(ipl.peso) peso, datetime(nfe.data_saida_entrada, 'start of day') data_custo, 7 ordem
  from talvo_nfe.nota_fiscal nfe
       cross join talvo_mat.nota_saida ns on ns.id_nota_fiscal = nfe.id_nota_fiscal
       cross join talvo_ven.item_pedido ip on ip.sequencial_pedido = ns.sequencial_pedido
       cross join talvo_ven.item_pedido_lote ipl on ipl.sequencial_item_pedido = ip.sequencial_item_pedido
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = ipl.codigo_almoxarifado
       cross join talvo_ven.produto p on p.sequencial_produto = ipl.sequencial_produto
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where nfe.codigo_empresa = :p_codigo_empresa
   and nfe.data_saida_entrada between :p_data_inicial and :p_data_final
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and ip.modo_embarque = 'L'
   and m.tipo_material = 'P'
   and (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
 group by p.sequencial_produto, p.codigo_produto, m.codigo_material, p.descricao, g.codigo_grupo, g.nome, f.codigo_familia, f.nome, datetime(nfe.data_saida_entrada, 'start of day'), ipl.codigo_almoxarifado, nfe.numero_documento, a.codigo_empresa
 union all
select p.sequencial_produto, m.codigo_material, a.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, ss.quantidade_atual peso, datetime(:p_data_inicial, '-1 day') data_custo, 1 ordem
  from talvo_ven.produto p
       cross join talvo_mat.saldo_estoque ss on ss.codigo_material = p.codigo_material
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = ss.codigo_almoxarifado
       cross join talvo_fis.empresa e on e.codigo_empresa = a.codigo_empresa
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where ss.data_saldo = datetime(:p_data_inicial, '-1 day')
   and p.principal = 1
   and (:p_codigo_almoxarifado = 0 or ss.codigo_almoxarifado = :p_codigo_almoxarifado)
   and (:p_codigo_empresa = 0 or a.codigo_empresa = :p_codigo_empresa)
   and coalesce(ss.quantidade_atual2, 0) + round(coalesce(ss.quantidade_atual, 0), 3) <> 0
   and m.tipo_material = 'P'
   and not (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
   and p.codigo_produto = :p_codigo_produto
 union all
select p.sequencial_produto, m.codigo_material, cc.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, ie.quantidade peso, nfe.data_saida_entrada data_custo, 2 ordem
  from talvo_ven.produto p
       cross join talvo_mat.item_entrada ie on ie.codigo_material = p.codigo_material
       cross join talvo_mat.nota_entrada ne on ne.sequencial_nota_entrada = ie.sequencial_nota_entrada
       cross join talvo_nfe.nota_fiscal nfe on nfe.id_nota_fiscal = ne.id_nota_fiscal
       cross join talvo_mat.conta_corrente_estoque cc on cc.sequencial_material = ie.sequencial_material
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where nfe.codigo_empresa = :p_codigo_empresa
   and nfe.data_saida_entrada between :p_data_inicial and :p_data_final
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and (ie.quantidade > 0 or ie.quantidade = -9e999)
   and (p.principal = 1 or not exists (select 1 from talvo_ven.produto pp where pp.codigo_material = p.codigo_material and pp.principal = 1))
   and m.tipo_material = 'P'
   and not (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
   and p.codigo_produto = :p_codigo_produto
 union all
select p.sequencial_produto, m.codigo_material, a.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, idp.peso peso, id.data data_custo, 3 ordem
  from talvo_ven.produto p
       cross join talvo_cst.industrial_produto idp on idp.id_produto = p.sequencial_produto
       cross join talvo_cst.industrial id on id.id_industrial = idp.id_industrial
       cross join talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where id.id_unidade = :p_codigo_empresa
   and id.data between :p_data_inicial and :p_data_final
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and m.tipo_material = 'P'
   and not (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
   and p.codigo_produto = :p_codigo_produto
 union all
select p.sequencial_produto, m.codigo_material, a.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -mp.peso peso, mp.data_consumo data_custo, 4 ordem
  from talvo_ven.produto p
       cross join talvo_cst.industrial_mp mp on mp.id_produto_acabado = p.sequencial_produto
       cross join talvo_cst.industrial id on id.id_industrial = mp.id_industrial
       cross join talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where id.id_unidade = :p_codigo_empresa
   and id.data between :p_data_inicial and :p_data_final
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and m.tipo_material = 'P'
   and not (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
   and p.codigo_produto = :p_codigo_produto
 union all
select p.sequencial_produto, m.codigo_material, cc.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -ins.peso peso, nfe.data_saida_entrada data_custo, 5 ordem
  from talvo_ven.produto p
       cross join talvo_mat.item_nota_servico ins on ins.sequencial_produto = p.sequencial_produto
       cross join talvo_mat.nota_saida ns on ns.sequencial_nota_saida = ins.sequencial_nota_saida
       cross join talvo_nfe.nota_fiscal nfe on nfe.id_nota_fiscal = ns.id_nota_fiscal
       cross join talvo_ven.conta_corrente_produto cc on cc.sequencial_conta_corrente = ins.sequencial_conta_corrente
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where nfe.codigo_empresa = :p_codigo_empresa
   and nfe.data_saida_entrada between :p_data_inicial and :p_data_final
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and (ins.quantidade > 0 or ins.quantidade = -9e999)
   and m.tipo_material = 'P'
   and not (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
   and p.codigo_produto = :p_codigo_produto
 union all
select p.sequencial_produto, m.codigo_material, cc.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -ip.quantidade_peso peso, nfe.data_saida_entrada data_custo, 6 ordem
  from talvo_ven.produto p
       cross join talvo_ven.item_pedido ip on ip.sequencial_produto = p.sequencial_produto
       cross join talvo_mat.nota_saida ns on ns.sequencial_pedido = ip.sequencial_pedido
       cross join talvo_nfe.nota_fiscal nfe on nfe.id_nota_fiscal = ns.id_nota_fiscal
       cross join talvo_ven.conta_corrente_produto cc on cc.sequencial_conta_corrente = ip.sequencial_conta_corrente
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where nfe.codigo_empresa = :p_codigo_empresa
   and nfe.data_saida_entrada between :p_data_inicial and :p_data_final
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and ip.modo_embarque = 'B'
   and m.tipo_material = 'P'
   and not (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
   and p.codigo_produto = :p_codigo_produto
 union all
select p.sequencial_produto, m.codigo_material, ipl.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -soma_compensada(ipl.peso) peso, datetime(nfe.data_saida_entrada, 'start of day') data_custo, 7 ordem
  from talvo_ven.produto p
       cross join talvo_ven.item_pedido_lote ipl on ipl.sequencial_produto = p.sequencial_produto
       cross join talvo_ven.item_pedido ip on ip.sequencial_item_pedido = ipl.sequencial_item_pedido
       cross join talvo_mat.nota_saida ns on ns.sequencial_pedido = ip.sequencial_pedido
       cross join talvo_nfe.nota_fiscal nfe on nfe.id_nota_fiscal = ns.id_nota_fiscal
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = ipl.codigo_almoxarifado
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where nfe.codigo_empresa = :p_codigo_empresa
   and nfe.data_saida_entrada between :p_data_inicial and :p_data_final
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and ip.modo_embarque = 'L'
   and m.tipo_material = 'P'
   and not (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
   and p.codigo_produto = :p_codigo_produto
 group by p.sequencial_produto, p.codigo_produto, m.codigo_material, p.descricao, g.codigo_grupo, g.nome, f.codigo_familia, f.nome, datetime(nfe.data_saida_entrada, 'start of day'), ipl.codigo_almoxarifado, nfe.numero_documento, a.codigo_empresa
), movimento_valorizado as not materialized (
select x.sequencial_produto, x.codigo_almoxarifado, x.ordem, x.peso,
       talvo_mat_custo_medio(x.codigo_material, x.data_custo, x.codigo_empresa) valor_unitario
  from movimento x
), por_produto_almoxarifado as (
select sequencial_produto, codigo_almoxarifado,
       soma_compensada(case when ordem = 1 then peso else 0 end) saldo_inicial_peso,
       soma_compensada(case when ordem = 1 then peso * valor_unitario else 0 end) saldo_inicial_valor,
       soma_compensada(case when ordem between 2 and 3 then peso else 0 end) entradas_peso,
       soma_compensada(case when ordem between 2 and 3 then peso * valor_unitario else 0 end) entradas_valor,
       soma_compensada(case when ordem between 4 and 7 then peso else 0 end) saidas_peso,
       soma_compensada(case when ordem between 4 and 7 then peso * valor_unitario else 0 end) saidas_valor
  from movimento_valorizado
 group by sequencial_produto, codigo_almoxarifado
), por_almoxarifado as (
select cast(p.codigo_produto as integer) codigo_produto, m.codigo_material, p.descricao descricao_produto,
       g.codigo_grupo, g.nome nome_grupo, f.codigo_familia, f.nome nome_familia,
       x.codigo_almoxarifado, cf.codigo_ncm, gc.conta_estoque, g.codigo_empenho,
       c.conta, c.descricao conta_descricao,
       x.saldo_inicial_peso, x.saldo_inicial_valor, x.entradas_peso, x.entradas_valor,
       x.saidas_peso, x.saidas_valor
  from por_produto_almoxarifado x
       cross join talvo_ven.produto p on p.sequencial_produto = x.sequencial_produto
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_fis.classificacao_fiscal cf on cf.id_classificacao_fiscal = p.id_classificacao_fiscal
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
       cross join talvo_mat.grupo_conta_contabil gc on gc.codigo_grupo = m.codigo_grupo and gc.codigo_familia = m.codigo_familia
       left join talvo_fis.conta_contabil c on c.codigo_conta_contabil = gc.conta_estoque
       cross join talvo_pcp.grupo gr on gr.id_grupo = p.id_grupo
       cross join talvo_pcp.familia fr on fr.id_familia = gr.id_familia
 where (:conta_estoque = 0 or c.conta = :conta_estoque)
), com_saldo_final as (
select b.*,
       coalesce(saldo_inicial_peso, 0) + coalesce(entradas_peso, 0) + coalesce(saidas_peso, 0) saldo_final_peso,
       coalesce(saldo_inicial_valor, 0) + coalesce(entradas_valor, 0) + coalesce(saidas_valor, 0) saldo_final_valor
  from por_almoxarifado b
), com_totais as (
select t.*,
       soma_compensada(saldo_inicial_peso) over () total_saldo_inicial_peso,
       soma_compensada(saldo_inicial_peso) over (partition by codigo_produto) total_pr_saldo_inicial_peso,
       soma_compensada(saldo_inicial_valor) over () total_saldo_inicial_valor,
       soma_compensada(saldo_inicial_valor) over (partition by codigo_produto) total_pr_saldo_inicial_valor,
       soma_compensada(entradas_peso) over () total_entradas_peso,
       soma_compensada(entradas_peso) over (partition by codigo_produto) total_pr_entradas_peso,
       soma_compensada(entradas_valor) over () total_entradas_valor,
       soma_compensada(entradas_valor) over (partition by codigo_produto) total_pr_entradas_valor,
       soma_compensada(saidas_peso) over () total_saidas_peso,
       soma_compensada(saidas_peso) over (partition by codigo_produto) total_pr_saidas_peso,
       soma_compensada(saidas_valor) over () total_saidas_valor,
       soma_compensada(saidas_valor) over (partition by codigo_produto) total_pr_saidas_valor,
       soma_compensada(saldo_final_peso) over () total_saldo_final_peso,
       soma_compensada(saldo_final_peso) over (partition by codigo_produto) total_pr_saldo_final_peso,
       soma_compensada(saldo_final_valor) over () total_saldo_final_valor,
       soma_compensada(saldo_final_valor) over (partition by codigo_produto) total_pr_saldo_final_valor
  from com_saldo_final t
)
select codigo_produto, codigo_material, descricao_produto, codigo_grupo, nome_grupo, codigo_familia, nome_familia, codigo_almoxarifado, codigo_ncm, conta_estoque, codigo_empenho, conta, conta_descricao,
       saldo_inicial_peso, saldo_inicial_valor, case when abs(saldo_inicial_peso) < 0.0000005 then 0.0 else arredonda(arredonda(saldo_inicial_valor, 8) / arredonda(saldo_inicial_peso, 8), 12) end saldo_inicial_cmp,
       total_saldo_inicial_peso, total_saldo_inicial_valor, case when abs(total_saldo_inicial_peso) < 0.0000005 then 0.0 else arredonda(arredonda(total_saldo_inicial_valor, 8) / arredonda(total_saldo_inicial_peso, 8), 12) end total_saldo_inicial_cmp,
       total_pr_saldo_inicial_peso, total_pr_saldo_inicial_valor, case when abs(total_pr_saldo_inicial_peso) < 0.0000005 then 0.0 else arredonda(arredonda(total_pr_saldo_inicial_valor, 8) / arredonda(total_pr_saldo_inicial_peso, 8), 12) end total_pr_saldo_inicial_cmp,
       entradas_peso, entradas_valor, case when abs(entradas_peso) < 0.0000005 then 0.0 else arredonda(arredonda(entradas_valor, 8) / arredonda(entradas_peso, 8), 12) end entradas_cmp,
       total_entradas_peso, total_entradas_valor, case when abs(total_entradas_peso) < 0.0000005 then 0.0 else arredonda(arredonda(total_entradas_valor, 8) / arredonda(total_entradas_peso, 8), 12) end total_entradas_cmp,
       total_pr_entradas_peso, total_pr_entradas_valor, case when abs(total_pr_entradas_peso) < 0.0000005 then 0.0 else arredonda(arredonda(total_pr_entradas_valor, 8) / arredonda(total_pr_entradas_peso, 8), 12) end total_pr_entradas_cmp,
       saidas_peso, saidas_valor, case when abs(saidas_peso) < 0.0000005 then 0.0 else arredonda(arredonda(saidas_valor, 8) / arredonda(saidas_peso, 8), 12) end saidas_cmp,
       total_saidas_peso, total_saidas_valor, case when abs(total_saidas_peso) < 0.0000005 then 0.0 else arredonda(arredonda(total_saidas_valor, 8) / arredonda(total_saidas_peso, 8), 12) end total_saidas_cmp,
       total_pr_saidas_peso, total_pr_saidas_valor, case when abs(total_pr_saidas_peso) < 0.0000005 then 0.0 else arredonda(arredonda(total_pr_saidas_valor, 8) / arredonda(total_pr_saidas_peso, 8), 12) end total_pr_saidas_cmp,
       saldo_final_peso, saldo_final_valor, case when abs(saldo_final_peso) < 0.0000005 then 0.0 else arredonda(arredonda(saldo_final_valor, 8) / arredonda(saldo_final_peso, 8), 12) end saldo_final_cmp,
       total_saldo_final_peso, total_saldo_final_valor, case when abs(total_saldo_final_peso) < 0.0000005 then 0.0 else arredonda(arredonda(total_saldo_final_valor, 8) / arredonda(total_saldo_final_peso, 8), 12) end total_saldo_final_cmp,
       total_pr_saldo_final_peso, total_pr_saldo_final_valor, case when abs(total_pr_saldo_final_peso) < 0.0000005 then 0.0 else arredonda(arredonda(total_pr_saldo_final_valor, 8) / arredonda(total_pr_saldo_final_peso, 8), 12) end total_pr_saldo_final_cmp,
       row_number() over (partition by codigo_produto order by codigo_almoxarifado) exibir_produto
  from com_totais
 order by codigo_produto, codigo_almoxarifado
