with movimento as (
select p.sequencial_produto, cast(p.codigo_produto as integer) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       datetime(:p_data_inicial, '-1 day') data_saldo, a.codigo_almoxarifado codigo_almoxarifado, 'CC' origem, 'Saldo Inicial' documento,
       a.codigo_empresa, ss.quantidade_atual2 quantidade, ss.quantidade_atual peso, case when ss.quantidade_atual >= 0 then 'E' else 'S' end operacao,
       datetime(:p_data_inicial, '-1 day') data_custo, 1 ordem, 0 chave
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
select p.sequencial_produto, cast(p.codigo_produto as integer) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       datetime(nfe.data_saida_entrada, 'start of day') data_saldo, cc.codigo_almoxarifado codigo_almoxarifado, 'NF' origem, cast(nfe.numero_documento as text) documento,
       a.codigo_empresa, ie.quantidade_caixa quantidade, ie.quantidade peso, 'E' operacao,
       nfe.data_saida_entrada data_custo, 2 ordem, ie.sequencial_item_entrada chave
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
select p.sequencial_produto, cast(p.codigo_produto as integer) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       datetime(id.data, 'start of month') data_saldo, a.codigo_almoxarifado codigo_almoxarifado, 'OP' origem, cast(idp.id_ordem_producao as text) documento,
       a.codigo_empresa, idp.caixas quantidade, idp.peso peso, 'E' operacao,
       id.data data_custo, 3 ordem, idp.id_industrial_produto chave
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
select p.sequencial_produto, cast(p.codigo_produto as integer) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       datetime(mp.data_consumo, 'start of day') data_saldo, a.codigo_almoxarifado codigo_almoxarifado, 'OP' origem, cast(mp.id_ordem_producao as text) documento,
       a.codigo_empresa, -mp.quantidade quantidade, -mp.peso peso, 'S' operacao,
       mp.data_consumo data_custo, 4 ordem, mp.id_industrial_mp chave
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
select p.sequencial_produto, cast(p.codigo_produto as integer) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       datetime(nfe.data_saida_entrada, 'start of day') data_saldo, cc.codigo_almoxarifado codigo_almoxarifado, 'NF' origem, cast(nfe.numero_documento as text) documento,
       a.codigo_empresa, -ins.quantidade quantidade, -ins.peso peso, 'S' operacao,
       nfe.data_saida_entrada data_custo, 5 ordem, ins.sequencial_item_nota_servico chave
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
select p.sequencial_produto, cast(p.codigo_produto as integer) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       datetime(nfe.data_saida_entrada, 'start of day') data_saldo, cc.codigo_almoxarifado codigo_almoxarifado, 'NF' origem, cast(nfe.numero_documento as text) documento,
       a.codigo_empresa, -ip.quantidade_faturar quantidade, -ip.quantidade_peso peso, 'S' operacao,
       nfe.data_saida_entrada data_custo, 6 ordem, ip.sequencial_item_pedido chave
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
select p.sequencial_produto, cast(p.codigo_produto as integer) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       datetime(nfe.data_saida_entrada, 'start of day') data_saldo, ipl.codigo_almoxarifado codigo_almoxarifado, 'NF' origem, cast(nfe.numero_documento as text) documento,
       a.codigo_empresa, -soma_compensada(ipl.quantidade) quantidade, -soma_compensada(ipl.peso) peso, 'S' operacao,
       datetime(nfe.data_saida_entrada, 'start of day') data_custo, 7 ordem, min(ipl.sequencial_item_pedido_lote) chave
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
select p.sequencial_produto, cast(p.codigo_produto as integer) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       datetime(:p_data_inicial, '-1 day') data_saldo, a.codigo_almoxarifado codigo_almoxarifado, 'CC' origem, 'Saldo Inicial' documento,
       a.codigo_empresa, ss.quantidade_atual2 quantidade, ss.quantidade_atual peso, case when ss.quantidade_atual >= 0 then 'E' else 'S' end operacao,
       datetime(:p_data_inicial, '-1 day') data_custo, 1 ordem, 0 chave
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
select p.sequencial_produto, cast(p.codigo_produto as integer) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       datetime(nfe.data_saida_entrada, 'start of day') data_saldo, cc.codigo_almoxarifado codigo_almoxarifado, 'NF' origem, cast(nfe.numero_documento as text) documento,
       a.codigo_empresa, ie.quantidade_caixa quantidade, ie.quantidade peso, 'E' operacao,
       nfe.data_saida_entrada data_custo, 2 ordem, ie.sequencial_item_entrada chave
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
select p.sequencial_produto, cast(p.codigo_produto as integer) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       datetime(id.data, 'start of month') data_saldo, a.codigo_almoxarifado codigo_almoxarifado, 'OP' origem, cast(idp.id_ordem_producao as text) documento,
       a.codigo_empresa, idp.caixas quantidade, idp.peso peso, 'E' operacao,
       id.data data_custo, 3 ordem, idp.id_industrial_produto chave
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
select p.sequencial_produto, cast(p.codigo_produto as integer) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       datetime(mp.data_consumo, 'start of day') data_saldo, a.codigo_almoxarifado codigo_almoxarifado, 'OP' origem, cast(mp.id_ordem_producao as text) documento,
       a.codigo_empresa, -mp.quantidade quantidade, -mp.peso peso, 'S' operacao,
       mp.data_consumo data_custo, 4 ordem, mp.id_industrial_mp chave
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
select p.sequencial_produto, cast(p.codigo_produto as integer) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       datetime(nfe.data_saida_entrada, 'start of day') data_saldo, cc.codigo_almoxarifado codigo_almoxarifado, 'NF' origem, cast(nfe.numero_documento as text) documento,
       a.codigo_empresa, -ins.quantidade quantidade, -ins.peso peso, 'S' operacao,
       nfe.data_saida_entrada data_custo, 5 ordem, ins.sequencial_item_nota_servico chave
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
select p.sequencial_produto, cast(p.codigo_produto as integer) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       datetime(nfe.data_saida_entrada, 'start of day') data_saldo, cc.codigo_almoxarifado codigo_almoxarifado, 'NF' origem, cast(nfe.numero_documento as text) documento,
       a.codigo_empresa, -ip.quantidade_faturar quantidade, -ip.quantidade_peso peso, 'S' operacao,
       nfe.data_saida_entrada data_custo, 6 ordem, ip.sequencial_item_pedido chave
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
select p.sequencial_produto, cast(p.codigo_produto as integer) codigo_produto, m.codigo_material,
       p.descricao descricao_produto, g.codigo_grupo, g.nome nome_grupo,
       f.codigo_familia, f.nome nome_familia,
       datetime(nfe.data_saida_entrada, 'start of day') data_saldo, ipl.codigo_almoxarifado codigo_almoxarifado, 'NF' origem, cast(nfe.numero_documento as text) documento,
       a.codigo_empresa, -soma_compensada(ipl.quantidade) quantidade, -soma_compensada(ipl.peso) peso, 'S' operacao,
       datetime(nfe.data_saida_entrada, 'start of day') data_custo, 7 ordem, min(ipl.sequencial_item_pedido_lote) chave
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
),
movimento_valorizado as materialized (
select x.codigo_produto, x.codigo_material, x.descricao_produto, x.codigo_grupo, x.nome_grupo,
       x.codigo_familia, x.nome_familia, x.data_saldo, x.codigo_almoxarifado, x.origem,
       x.documento, x.codigo_empresa, x.quantidade, x.peso, x.operacao,
       talvo_mat_custo_medio(x.codigo_material, x.data_custo, x.codigo_empresa) valor_unitario,
       x.ordem, x.chave, cf.codigo_ncm, gc.conta_estoque, g.codigo_empenho,
       c.conta, c.descricao conta_descricao
  from movimento x
       cross join talvo_ven.produto p on p.sequencial_produto = x.sequencial_produto
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_fis.classificacao_fiscal cf on cf.id_classificacao_fiscal = p.id_classificacao_fiscal
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.grupo_conta_contabil gc on gc.codigo_grupo = m.codigo_grupo and gc.codigo_familia = m.codigo_familia
       left join talvo_fis.conta_contabil c on c.codigo_conta_contabil = gc.conta_estoque
 where (:conta_estoque = 0 or c.conta = :conta_estoque)
)
select codigo_produto, codigo_material, descricao_produto, codigo_grupo, nome_grupo,
       codigo_familia, nome_familia, data_saldo, codigo_almoxarifado, origem, documento,
       codigo_empresa, quantidade, peso, operacao, valor_unitario, ordem,
       codigo_ncm, conta_estoque, codigo_empenho, conta, conta_descricao,
       peso * valor_unitario total_movimento,
       soma_compensada(peso * valor_unitario) over w saldo_valor,
       soma_compensada(peso) over w saldo_peso,
       case when abs(soma_compensada(peso) over w) < 0.0000005 then 0.0 else arredonda(arredonda(soma_compensada(peso * valor_unitario) over w, 8) / arredonda(soma_compensada(peso) over w, 8), 12) end saldo_valor_medio,
       row_number() over w exibir_produto
  from movimento_valorizado
window w as (partition by codigo_produto order by data_saldo, operacao, ordem, codigo_almoxarifado, chave rows between unbounded preceding and current row)
 order by codigo_produto, data_saldo, operacao, ordem, codigo_almoxarifado, chave
