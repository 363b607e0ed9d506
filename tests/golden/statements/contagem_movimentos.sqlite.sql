select count(*) movimentos from (
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
select 1 as um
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
) x
