with movimento as (
select p.sequencial_produto, cast(p.codigo_produto as bigint) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       (cast(:p_data_inicial as timestamp) - interval '1 day') data_saldo, a.codigo_almoxarifado codigo_almoxarifado, 'CC' origem, 'Saldo Inicial' documento,
       a.codigo_empresa, ss.quantidade_atual2 quantidade, ss.quantidade_atual peso, case when ss.quantidade_atual >= 0 then 'E' else 'S' end operacao,
       (cast(:p_data_inicial as timestamp) - interval '1 day') data_custo, 1 ordem, 0 chave
  from talvo_mat.saldo_estoque ss
       join talvo_mat.almoxarifado a on a.codigo_almoxarifado = ss.codigo_almoxarifado
       join talvo_fis.empresa e on e.codigo_empresa = a.codigo_empresa
       join talvo_ven.produto p on p.codigo_material = ss.codigo_material
       join talvo_mat.material m on m.codigo_material = p.codigo_material
       join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where ss.data_saldo = (cast(:p_data_inicial as timestamp) - interval '1 day')
   and p.principal = 1
   and (cast(:p_codigo_almoxarifado as bigint) = 0 or ss.codigo_almoxarifado = cast(:p_codigo_almoxarifado as bigint))
   and (cast(:p_codigo_empresa as bigint) = 0 or a.codigo_empresa = cast(:p_codigo_empresa as bigint))
   and coalesce(ss.quantidade_atual2, 0) + round(coalesce(ss.quantidade_atual, 0), 3) <> 0
   and m.tipo_material = 'P'
   and (trim(cast(:p_codigo_produto as varchar)) ~ '^0+$' or p.codigo_produto = cast(:p_codigo_produto as varchar))
 union all
select p.sequencial_produto, cast(p.codigo_produto as bigint) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       date_trunc('day', nfe.data_saida_entrada) data_saldo, cc.codigo_almoxarifado codigo_almoxarifado, 'NF' origem, cast(nfe.numero_documento as varchar) documento,
       a.codigo_empresa, ie.quantidade_caixa quantidade, ie.quantidade peso, 'E' operacao,
       nfe.data_saida_entrada data_custo, 2 ordem, ie.sequencial_item_entrada chave
  from talvo_nfe.nota_fiscal nfe
       join talvo_mat.nota_entrada ne on ne.id_nota_fiscal = nfe.id_nota_fiscal
       join talvo_mat.item_entrada ie on ie.sequencial_nota_entrada = ne.sequencial_nota_entrada
       join talvo_mat.conta_corrente_estoque cc on cc.sequencial_material = ie.sequencial_material
       join talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado
       join talvo_ven.produto p on p.codigo_material = ie.codigo_material
       join talvo_mat.material m on m.codigo_material = p.codigo_material
       join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where nfe.codigo_empresa = cast(:p_codigo_empresa as bigint)
   and nfe.data_saida_entrada between cast(:p_data_inicial as timestamp) and cast(:p_data_final as timestamp)
   and (cast(:p_codigo_almoxarifado as bigint) = 0 or a.codigo_almoxarifado = cast(:p_codigo_almoxarifado as bigint))
   and nfe.situacao = 'A'
   and (ie.quantidade > 0 or ie.quantidade = '-Infinity')
   and (p.principal = 1 or not exists (select 1 from talvo_ven.produto pp where pp.codigo_material = p.codigo_material and pp.principal = 1))
   and m.tipo_material = 'P'
   and (trim(cast(:p_codigo_produto as varchar)) ~ '^0+$' or p.codigo_produto = cast(:p_codigo_produto as varchar))
 union all
select p.sequencial_produto, cast(p.codigo_produto as bigint) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       date_trunc('month', id.data) data_saldo, a.codigo_almoxarifado codigo_almoxarifado, 'OP' origem, cast(idp.id_ordem_producao as varchar) documento,
       a.codigo_empresa, idp.caixas quantidade, idp.peso peso, 'E' operacao,
       id.data data_custo, 3 ordem, idp.id_industrial_produto chave
  from talvo_cst.industrial id
       join talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao
       join talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao
       join talvo_cst.industrial_produto idp on idp.id_industrial = id.id_industrial
       join talvo_ven.produto p on p.sequencial_produto = idp.id_produto
       join talvo_mat.material m on m.codigo_material = p.codigo_material
       join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where id.id_unidade = cast(:p_codigo_empresa as bigint)
   and id.data between cast(:p_data_inicial as timestamp) and cast(:p_data_final as timestamp)
   and (cast(:p_codigo_almoxarifado as bigint) = 0 or a.codigo_almoxarifado = cast(:p_codigo_almoxarifado as bigint))
   and m.tipo_material = 'P'
   and (trim(cast(:p_codigo_produto as varchar)) ~ '^0+$' or p.codigo_produto = cast(:p_codigo_produto as varchar))
 union all
select p.sequencial_produto, cast(p.codigo_produto as bigint) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       date_trunc('day', mp.data_consumo) data_saldo, a.codigo_almoxarifado codigo_almoxarifado, 'OP' origem, cast(mp.id_ordem_producao as varchar) documento,
       a.codigo_empresa, -mp.quantidade quantidade, -mp.peso peso, 'S' operacao,
       mp.data_consumo data_custo, 4 ordem, mp.id_industrial_mp chave
  from talvo_cst.industrial id
       join talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao
       join talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao
       join talvo_cst.industrial_mp mp on mp.id_industrial = id.id_industrial
       join talvo_ven.produto p on p.sequencial_produto = mp.id_produto_acabado
       join talvo_mat.material m on m.codigo_material = p.codigo_material
       join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where id.id_unidade = cast(:p_codigo_empresa as bigint)
   and id.data between cast(:p_data_inicial as timestamp) and cast(:p_data_final as timestamp)
   and (cast(:p_codigo_almoxarifado as bigint) = 0 or a.codigo_almoxarifado = cast(:p_codigo_almoxarifado as bigint))
   and m.tipo_material = 'P'
   and (trim(cast(:p_codigo_produto as varchar)) ~ '^0+$' or p.codigo_produto = cast(:p_codigo_produto as varchar))
 union all
select p.sequencial_produto, cast(p.codigo_produto as bigint) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       date_trunc('day', nfe.data_saida_entrada) data_saldo, cc.codigo_almoxarifado codigo_almoxarifado, 'NF' origem, cast(nfe.numero_documento as varchar) documento,
       a.codigo_empresa, -ins.quantidade quantidade, -ins.peso peso, 'S' operacao,
       nfe.data_saida_entrada data_custo, 5 ordem, ins.sequencial_item_nota_servico chave
  from talvo_nfe.nota_fiscal nfe
       join talvo_mat.nota_saida ns on ns.id_nota_fiscal = nfe.id_nota_fiscal
       join talvo_mat.item_nota_servico ins on ins.sequencial_nota_saida = ns.sequencial_nota_saida
       join talvo_ven.conta_corrente_produto cc on cc.sequencial_conta_corrente = ins.sequencial_conta_corrente
       join talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado
       join talvo_ven.produto p on p.sequencial_produto = ins.sequencial_produto
       join talvo_mat.material m on m.codigo_material = p.codigo_material
       join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where nfe.codigo_empresa = cast(:p_codigo_empresa as bigint)
   and nfe.data_saida_entrada between cast(:p_data_inicial as timestamp) and cast(:p_data_final as timestamp)
   and (cast(:p_codigo_almoxarifado as bigint) = 0 or a.codigo_almoxarifado = cast(:p_codigo_almoxarifado as bigint))
   and nfe.situacao = 'A'
   and (ins.quantidade > 0 or ins.quantidade = '-Infinity')
   and m.tipo_material = 'P'
   and (trim(cast(:p_codigo_produto as varchar)) ~ '^0+$' or p.codigo_produto = cast(:p_codigo_produto as varchar))
 union all
select p.sequencial_produto, cast(p.codigo_produto as bigint) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       date_trunc('day', nfe.data_saida_entrada) data_saldo, cc.codigo_almoxarifado codigo_almoxarifado, 'NF' origem, cast(nfe.numero_documento as varchar) documento,
       a.codigo_empresa, -ip.quantidade_faturar quantidade, -ip.quantidade_peso peso, 'S' operacao,
       nfe.data_saida_entrada data_custo, 6 ordem, ip.sequencial_item_pedido chave
  from talvo_nfe.nota_fiscal nfe
       join talvo_mat.nota_saida ns on ns.id_nota_fiscal = nfe.id_nota_fiscal
       join talvo_ven.item_pedido ip on ip.sequencial_pedido = ns.sequencial_pedido
       join talvo_ven.conta_corrente_produto cc on cc.sequencial_conta_corrente = ip.sequencial_conta_corrente
       join talvo_mat.almoxarifado a on a.codigo_almoxarifado = cc.codigo_almoxarifado
       join talvo_ven.produto p on p.sequencial_produto = ip.sequencial_produto
       join talvo_mat.material m on m.codigo_material = p.codigo_material
       join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where nfe.codigo_empresa = cast(:p_codigo_empresa as bigint)
   and nfe.data_saida_entrada between cast(:p_data_inicial as timestamp) and cast(:p_data_final as timestamp)
   and (cast(:p_codigo_almoxarifado as bigint) = 0 or a.codigo_almoxarifado = cast(:p_codigo_almoxarifado as bigint))
   and nfe.situacao = 'A'
   and ip.modo_embarque = 'B'
   and m.tipo_material = 'P'
   and (trim(cast(:p_codigo_produto as varchar)) ~ '^0+$' or p.codigo_produto = cast(:p_codigo_produto as varchar))
 union all
select p.sequencial_produto, cast(p.codigo_produto as bigint) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       date_trunc('day', nfe.data_saida_entrada) data_saldo, ipl.codigo_almoxarifado codigo_almoxarifado, 'NF' origem, cast(nfe.numero_documento as varchar) documento,
       a.codigo_empresa, -sum(ipl.quantidade) quantidade, -sum(ipl.peso) peso, 'S' operacao,
       date_trunc('day', nfe.data_saida_entrada) data_custo, 7 ordem, min(ipl.sequencial_item_pedido_lote) chave
  from talvo_nfe.nota_fiscal nfe
       join talvo_mat.nota_saida ns on ns.id_nota_fiscal = nfe.id_nota_fiscal
       join talvo_ven.item_pedido ip on ip.sequencial_pedido = ns.sequencial_pedido
       join talvo_ven.item_pedido_lote ipl on ipl.sequencial_item_pedido = ip.sequencial_item_pedido
       join talvo_mat.almoxarifado a on a.codigo_almoxarifado = ipl.codigo_almoxarifado
       join talvo_ven.produto p on p.sequencial_produto = ipl.sequencial_produto
       join talvo_mat.material m on m.codigo_material = p.codigo_material
       join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where nfe.codigo_empresa = cast(:p_codigo_empresa as bigint)
   and nfe.data_saida_entrada between cast(:p_data_inicial as timestamp) and cast(:p_data_final as timestamp)
   and (cast(:p_codigo_almoxarifado as bigint) = 0 or a.codigo_almoxarifado = cast(:p_codigo_almoxarifado as bigint))
   and nfe.situacao = 'A'
   and ip.modo_embarque = 'L'
   and m.tipo_material = 'P'
   and (trim(cast(:p_codigo_produto as varchar)) ~ '^0+$' or p.codigo_produto = cast(:p_codigo_produto as varchar))
 group by p.sequencial_produto, p.codigo_produto, m.codigo_material, p.descricao, g.codigo_grupo, g.nome, f.codigo_familia, f.nome, date_trunc('day', nfe.data_saida_entrada), ipl.codigo_almoxarifado, nfe.numero_documento, a.codigo_empresa
),
movimento_valorizado as (
select x.codigo_produto, x.codigo_material, x.descricao_produto, x.codigo_grupo, x.nome_grupo,
       x.codigo_familia, x.nome_familia, x.data_saldo, x.codigo_almoxarifado, x.origem,
       x.documento, x.codigo_empresa, x.quantidade, x.peso, x.operacao,
       talvo_mat.custo_medio(x.codigo_material, x.data_custo, x.codigo_empresa) valor_unitario,
       x.ordem, x.chave, cf.codigo_ncm, gc.conta_estoque, g.codigo_empenho,
       c.conta, c.descricao conta_descricao
  from movimento x
       join talvo_ven.produto p on p.sequencial_produto = x.sequencial_produto
       join talvo_mat.material m on m.codigo_material = p.codigo_material
       join talvo_fis.classificacao_fiscal cf on cf.id_classificacao_fiscal = p.id_classificacao_fiscal
       join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       join talvo_mat.grupo_conta_contabil gc on gc.codigo_grupo = m.codigo_grupo and gc.codigo_familia = m.codigo_familia
       left join talvo_fis.conta_contabil c on c.codigo_conta_contabil = gc.conta_estoque
 where (cast(:conta_estoque as bigint) = 0 or c.conta = cast(:conta_estoque as bigint))
 offset 0
)
select codigo_produto, codigo_material, descricao_produto, codigo_grupo, nome_grupo,
       codigo_familia, nome_familia, data_saldo, codigo_almoxarifado, origem, documento,
       codigo_empresa, quantidade, peso, operacao, valor_unitario, ordem,
       codigo_ncm, conta_estoque, codigo_empenho, conta, conta_descricao,
       peso * valor_unitario total_movimento,
       sum(peso * valor_unitario) over w saldo_valor,
       sum(peso) over w saldo_peso,
       case when abs(sum(peso) over w) < 0.0000005 then 0.0 else round(round(sum(peso * valor_unitario) over w, 8) / round(sum(peso) over w, 8), 12) end saldo_valor_medio,
       row_number() over w exibir_produto
  from movimento_valorizado
window w as (partition by codigo_produto order by data_saldo, operacao, ordem, codigo_almoxarifado, chave rows between unbounded preceding and current row)
 order by codigo_produto, data_saldo, operacao, ordem, codigo_almoxarifado, chave
