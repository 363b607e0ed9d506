select count(*) movimentos from (
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
) x
