with movimento as (
select p.sequencial_produto, m.codigo_material, a.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, ss.quantidade_atual peso, datetime(:p_data_inicial, '-1 day') data_custo, 1 ordem,
       datetime(:p_data_inicial, '-1 day') data_periodo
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
       a.codigo_empresa, ie.quantidade peso, nfe.data_saida_entrada data_custo, 2 ordem,
       nfe.data_saida_entrada data_periodo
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
   and nfe.data_saida_entrada >= datetime(:p_data_inicial, '-1 day') and nfe.data_saida_entrada < datetime(:p_data_final, '+1 day')
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and (ie.quantidade > 0 or ie.quantidade = -9e999)
   and (p.principal = 1 or not exists (select 1 from talvo_ven.produto pp where pp.codigo_material = p.codigo_material and pp.principal = 1))
   and m.tipo_material = 'P'
   and (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
 union all
select p.sequencial_produto, m.codigo_material, a.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, idp.peso peso, id.data data_custo, 3 ordem,
       id.data data_periodo
  from talvo_cst.industrial id
       cross join talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao
       cross join talvo_cst.industrial_produto idp on idp.id_industrial = id.id_industrial
       cross join talvo_ven.produto p on p.sequencial_produto = idp.id_produto
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where id.id_unidade = :p_codigo_empresa
   and id.data >= datetime(:p_data_inicial, '-1 day') and id.data < datetime(:p_data_final, '+1 day')
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and m.tipo_material = 'P'
   and (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
 union all
select p.sequencial_produto, m.codigo_material, a.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -mp.peso peso, mp.data_consumo data_custo, 4 ordem,
       id.data data_periodo
  from talvo_cst.industrial id
       cross join talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao
       cross join talvo_cst.industrial_mp mp on mp.id_industrial = id.id_industrial
       cross join talvo_ven.produto p on p.sequencial_produto = mp.id_produto_acabado
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where id.id_unidade = :p_codigo_empresa
   and id.data >= datetime(:p_data_inicial, '-1 day') and id.data < datetime(:p_data_final, '+1 day')
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and m.tipo_material = 'P'
   and (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
 union all
select p.sequencial_produto, m.codigo_material, cc.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -ins.peso peso, nfe.data_saida_entrada data_custo, 5 ordem,
       nfe.data_saida_entrada data_periodo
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
   and nfe.data_saida_entrada >= datetime(:p_data_inicial, '-1 day') and nfe.data_saida_entrada < datetime(:p_data_final, '+1 day')
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and (ins.quantidade > 0 or ins.quantidade = -9e999)
   and m.tipo_material = 'P'
   and (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
 union all
select p.sequencial_produto, m.codigo_material, cc.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -ip.quantidade_peso peso, nfe.data_saida_entrada data_custo, 6 ordem,
       nfe.data_saida_entrada data_periodo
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
   and nfe.data_saida_entrada >= datetime(:p_data_inicial, '-1 day') and nfe.data_saida_entrada < datetime(:p_data_final, '+1 day')
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and ip.modo_embarque = 'B'
   and m.tipo_material = 'P'
   and (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
 union all
select p.sequencial_produto, m.codigo_material, ipl.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -soma_compensada(ipl.peso) peso, datetime(nfe.data_saida_entrada, 'start of day') data_custo, 7 ordem,
       min(nfe.data_saida_entrada) data_periodo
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
   and nfe.data_saida_entrada >= datetime(:p_data_inicial, '-1 day') and nfe.data_saida_entrada < datetime(:p_data_final, '+1 day')
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and ip.modo_embarque = 'L'
   and m.tipo_material = 'P'
   and (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
 group by p.sequencial_produto, p.codigo_produto, m.codigo_material, p.descricao, g.codigo_grupo, g.nome, f.codigo_familia, f.nome, datetime(nfe.data_saida_entrada, 'start of day'), ipl.codigo_almoxarifado, nfe.numero_documento, a.codigo_empresa
 union all
select p.sequencial_produto, m.codigo_material, a.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, ss.quantidade_atual peso, datetime(:p_data_inicial, '-1 day') data_custo, 1 ordem,
       datetime(:p_data_inicial, '-1 day') data_periodo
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
   and p.codigo_material = (select pf.codigo_material from talvo_ven.produto pf where pf.codigo_produto = :p_codigo_produto)
 union all
select p.sequencial_produto, m.codigo_material, cc.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, ie.quantidade peso, nfe.data_saida_entrada data_custo, 2 ordem,
       nfe.data_saida_entrada data_periodo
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
   and nfe.data_saida_entrada >= datetime(:p_data_inicial, '-1 day') and nfe.data_saida_entrada < datetime(:p_data_final, '+1 day')
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and (ie.quantidade > 0 or ie.quantidade = -9e999)
   and (p.principal = 1 or not exists (select 1 from talvo_ven.produto pp where pp.codigo_material = p.codigo_material and pp.principal = 1))
   and m.tipo_material = 'P'
   and not (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
   and p.codigo_material = (select pf.codigo_material from talvo_ven.produto pf where pf.codigo_produto = :p_codigo_produto)
 union all
select p.sequencial_produto, m.codigo_material, a.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, idp.peso peso, id.data data_custo, 3 ordem,
       id.data data_periodo
  from talvo_ven.produto p
       cross join talvo_cst.industrial_produto idp on idp.id_produto = p.sequencial_produto
       cross join talvo_cst.industrial id on id.id_industrial = idp.id_industrial
       cross join talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where id.id_unidade = :p_codigo_empresa
   and id.data >= datetime(:p_data_inicial, '-1 day') and id.data < datetime(:p_data_final, '+1 day')
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and m.tipo_material = 'P'
   and not (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
   and p.codigo_material = (select pf.codigo_material from talvo_ven.produto pf where pf.codigo_produto = :p_codigo_produto)
 union all
select p.sequencial_produto, m.codigo_material, a.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -mp.peso peso, mp.data_consumo data_custo, 4 ordem,
       id.data data_periodo
  from talvo_ven.produto p
       cross join talvo_cst.industrial_mp mp on mp.id_produto_acabado = p.sequencial_produto
       cross join talvo_cst.industrial id on id.id_industrial = mp.id_industrial
       cross join talvo_pcp.linha_producao lp on lp.id_linha_producao = id.id_linha_producao
       cross join talvo_mat.almoxarifado a on a.codigo_almoxarifado = lp.codigo_almoxarifado_producao
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
 where id.id_unidade = :p_codigo_empresa
   and id.data >= datetime(:p_data_inicial, '-1 day') and id.data < datetime(:p_data_final, '+1 day')
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and m.tipo_material = 'P'
   and not (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
   and p.codigo_material = (select pf.codigo_material from talvo_ven.produto pf where pf.codigo_produto = :p_codigo_produto)
 union all
select p.sequencial_produto, m.codigo_material, cc.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -ins.peso peso, nfe.data_saida_entrada data_custo, 5 ordem,
       nfe.data_saida_entrada data_periodo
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
   and nfe.data_saida_entrada >= datetime(:p_data_inicial, '-1 day') and nfe.data_saida_entrada < datetime(:p_data_final, '+1 day')
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and (ins.quantidade > 0 or ins.quantidade = -9e999)
   and m.tipo_material = 'P'
   and not (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
   and p.codigo_material = (select pf.codigo_material from talvo_ven.produto pf where pf.codigo_produto = :p_codigo_produto)
 union all
select p.sequencial_produto, m.codigo_material, cc.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -ip.quantidade_peso peso, nfe.data_saida_entrada data_custo, 6 ordem,
       nfe.data_saida_entrada data_periodo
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
   and nfe.data_saida_entrada >= datetime(:p_data_inicial, '-1 day') and nfe.data_saida_entrada < datetime(:p_data_final, '+1 day')
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and ip.modo_embarque = 'B'
   and m.tipo_material = 'P'
   and not (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
   and p.codigo_material = (select pf.codigo_material from talvo_ven.produto pf where pf.codigo_produto = :p_codigo_produto)
 union all
select p.sequencial_produto, m.codigo_material, ipl.codigo_almoxarifado codigo_almoxarifado,
       a.codigo_empresa, -soma_compensada(ipl.peso) peso, datetime(nfe.data_saida_entrada, 'start of day') data_custo, 7 ordem,
       min(nfe.data_saida_entrada) data_periodo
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
   and nfe.data_saida_entrada >= datetime(:p_data_inicial, '-1 day') and nfe.data_saida_entrada < datetime(:p_data_final, '+1 day')
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
   and nfe.situacao = 'A'
   and ip.modo_embarque = 'L'
   and m.tipo_material = 'P'
   and not (trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*')
   and p.codigo_material = (select pf.codigo_material from talvo_ven.produto pf where pf.codigo_produto = :p_codigo_produto)
 group by p.sequencial_produto, p.codigo_produto, m.codigo_material, p.descricao, g.codigo_grupo, g.nome, f.codigo_familia, f.nome, datetime(nfe.data_saida_entrada, 'start of day'), ipl.codigo_almoxarifado, nfe.numero_documento, a.codigo_empresa
), produto_auditado as materialized (
select p.sequencial_produto, p.codigo_material,
       sum(case when (p.principal = 1 or not exists (select 1 from talvo_ven.produto pp where pp.codigo_material = p.codigo_material and pp.principal = 1)) then 1 else 0 end) over (partition by p.codigo_material) listagens,
       case when row_number() over (partition by p.codigo_material order by p.principal desc,
            p.sequencial_produto) = 1 then 1 else 0 end primeiro_do_material,
       case when p.principal = 1 and row_number() over (partition by p.codigo_material
            order by p.principal desc, p.sequencial_produto) = 1 then 1 else 0 end principal_do_material
  from talvo_ven.produto x
       cross join talvo_ven.produto p on p.sequencial_produto = x.sequencial_produto
       cross join talvo_mat.material m on m.codigo_material = p.codigo_material
       cross join talvo_fis.classificacao_fiscal cf on cf.id_classificacao_fiscal = p.id_classificacao_fiscal
       cross join talvo_mat.grupo g on g.codigo_grupo = m.codigo_grupo and g.codigo_familia = m.codigo_familia
       cross join talvo_mat.familia f on f.codigo_familia = g.codigo_familia
       cross join talvo_mat.grupo_conta_contabil gc on gc.codigo_grupo = m.codigo_grupo and gc.codigo_familia = m.codigo_familia
       left join talvo_fis.conta_contabil c on c.codigo_conta_contabil = gc.conta_estoque
 where (:conta_estoque = 0 or c.conta = :conta_estoque)
   and m.tipo_material = 'P'
   and ((trim(:p_codigo_produto) <> '' and trim(:p_codigo_produto) not glob '*[^0]*') or p.codigo_material = (select pf.codigo_material from talvo_ven.produto pf where pf.codigo_produto = :p_codigo_produto))
), movimento_material as (
select v.*, case when ordem = 1 or dia_livro between julianday(:p_data_inicial) and julianday(:p_data_final) then 1 else 0 end no_livro
  from (select x.codigo_material, x.codigo_almoxarifado, x.ordem, x.peso, talvo_mat_custo_medio(x.codigo_material, x.data_custo, x.codigo_empresa) valor_unitario,
               (cast(julianday(x.data_custo) + 0.5 as integer) - 0.5) dia_livro,
               case when x.ordem = 1 or x.data_periodo between :p_data_inicial and :p_data_final then 1 else 0 end na_auditoria
          from movimento x
         where case x.ordem when 1 then x.sequencial_produto in (select q.sequencial_produto from produto_auditado q where q.principal_do_material = 1)
                            when 2 then x.sequencial_produto in (select q.sequencial_produto from produto_auditado q where q.primeiro_do_material = 1)
                            else x.sequencial_produto in (select q.sequencial_produto from produto_auditado q) end
        limit -1 offset 0) v
), registrado as (
select ss.codigo_material, ss.codigo_almoxarifado, julianday(ss.data_saldo) dia, ss.quantidade_atual peso
  from (select q.codigo_material, a.codigo_almoxarifado
  from produto_auditado q
       cross join talvo_mat.almoxarifado a on a.codigo_empresa = :p_codigo_empresa
 where q.principal_do_material = 1
   and (:p_codigo_almoxarifado = 0 or a.codigo_almoxarifado = :p_codigo_almoxarifado)
 limit -1 offset 0) r
       cross join talvo_mat.saldo_estoque ss on ss.codigo_material = r.codigo_material and ss.codigo_almoxarifado = r.codigo_almoxarifado
 where ss.data_saldo between :p_data_inicial and :p_data_final
), por_dia as (
select codigo_material, codigo_almoxarifado, dia,
       max(peso_registrado) peso_registrado,
       soma_compensada(soma_compensada(peso_movimentos)) over corrido saldo_peso,
       soma_compensada(soma_compensada(valor_movimentos)) over corrido saldo_valor,
       sum(sum(sem_custo)) over corrido movimentos_sem_custo,
       min(case when sum(sem_custo) > 0 then dia end) over corrido primeiro_dia_sem_custo,
       max(max(entrada)) over corrido entradas,
       lead(dia) over corrido dia_seguinte,
       sum(fora) movimentos_fora, soma_compensada(peso_fora) peso_fora, soma_compensada(valor_fora) valor_fora,
       min(dia_fora) primeiro_dia_fora, max(dia_fora) ultimo_dia_fora
  from (select codigo_material, codigo_almoxarifado,
               case when no_livro = 1 then dia_livro when dia_livro > julianday(:p_data_final) then julianday(:p_data_final) else julianday(:p_data_inicial) end dia,
               no_livro * peso peso_movimentos,
               na_auditoria * peso * coalesce(valor_unitario, 0) valor_movimentos,
               (na_auditoria - no_livro) * peso peso_fora,
               (na_auditoria - no_livro) * peso * coalesce(valor_unitario, 0) valor_fora,
               case when na_auditoria <> no_livro then 1 else 0 end fora,
               case when na_auditoria <> no_livro then dia_livro end dia_fora,
               null peso_registrado,
               case when na_auditoria = 1 and abs(peso) >= 0.0000005 and coalesce(valor_unitario, 0) = 0
                    then 1 else 0 end sem_custo,
               case when na_auditoria = 1 and ordem = 2 then 1 else 0 end entrada
          from movimento_material
         where na_auditoria = 1 or no_livro = 1
         union all
        select codigo_material, codigo_almoxarifado, dia, 0, 0, 0, 0, 0, null, peso, 0, 0 from registrado) u
 group by codigo_material, codigo_almoxarifado, dia
window corrido as (partition by codigo_material, codigo_almoxarifado order by dia rows between unbounded preceding and current row)
), marcado as (
select d.*,
       case when dia >= julianday(:p_data_inicial) and peso_registrado is not null
             and abs(saldo_peso - peso_registrado) > :p_tolerancia + 0.0000005 then dia end dia_divergente,
       case when saldo_peso < -0.0000005 then (case when dia < julianday(:p_data_inicial) then julianday(:p_data_inicial) else dia end) end dia_negativo,
       case when dia_seguinte is null then 1 else 0 end ultimo_dia
  from por_dia d
), decisivo as (
select m.*, min(dia_divergente) over (partition by codigo_material, codigo_almoxarifado) primeiro_dia_divergente
  from marcado m
 where dia_divergente is not null or dia_negativo is not null or movimentos_fora > 0 or ultimo_dia = 1
), par as (
select codigo_material, codigo_almoxarifado,
       max(case when ultimo_dia = 1 then saldo_peso end) + soma_compensada(peso_fora) peso_final,
       max(case when ultimo_dia = 1 then saldo_valor end) valor_final,
       max(case when dia = julianday(:p_data_final) then peso_registrado end) peso_registrado,
       min(primeiro_dia_divergente) primeiro_dia_divergente,
       max(case when dia = primeiro_dia_divergente then saldo_peso end) peso_movimentos_dia_divergente,
       max(case when dia = primeiro_dia_divergente then peso_registrado end) peso_registrado_dia_divergente,
       min(dia_negativo) primeiro_dia_negativo,
       min(saldo_peso) menor_saldo_peso,
       max(case when ultimo_dia = 1 then movimentos_sem_custo end) movimentos_sem_custo,
       max(case when ultimo_dia = 1 then primeiro_dia_sem_custo end) primeiro_dia_sem_custo,
       max(case when ultimo_dia = 1 then entradas end) entradas,
       sum(movimentos_fora) movimentos_fora_do_periodo,
       soma_compensada(peso_fora) peso_fora_do_periodo, soma_compensada(valor_fora) valor_fora_do_periodo,
       min(primeiro_dia_fora) primeiro_dia_fora_do_periodo, max(ultimo_dia_fora) ultimo_dia_fora_do_periodo
  from decisivo
 group by codigo_material, codigo_almoxarifado
), com_diferenca as (
select r.*, case when abs(peso_final) < 0.0000005 then 0.0 else arredonda(arredonda(valor_final, 8) / arredonda(peso_final, 8), 12) end custo_medio_final, peso_final - peso_registrado diferenca_peso,
       case when r.entradas = 1 then q.listagens else 0 end produtos_por_entrada
  from par r
       left join produto_auditado q on q.codigo_material = r.codigo_material and q.primeiro_do_material = 1
), com_achados as (
select r.*, diferenca_peso * custo_medio_final diferenca_valor,
       case when peso_registrado is null then 1 else 0 end achado_saldo_ausente,
       case when primeiro_dia_divergente is not null then 1 else 0 end achado_diferenca,
       case when menor_saldo_peso < -0.0000005 then 1 else 0 end achado_negativo,
       case when abs(peso_final) < 0.0000005 and abs(valor_final) >= 0.005 then 1 else 0 end achado_valor_sem_peso,
       case when movimentos_sem_custo > 0 then 1 else 0 end achado_sem_custo,
       case when produtos_por_entrada > 1 then 1 else 0 end achado_entrada_compartilhada,
       case when movimentos_fora_do_periodo > 0 then 1 else 0 end achado_fora_do_periodo
  from com_diferenca r
), com_totais as (
select a.*, case when quantidade_achados > 0
            then round(abs(coalesce((diferenca_peso - coalesce(peso_fora_do_periodo, 0)) * custo_medio_final, 0.0)), 8)
            else 0.0 end valor_a_corrigir
  from (select c.*, achado_saldo_ausente + achado_diferenca + achado_negativo + achado_valor_sem_peso + achado_sem_custo quantidade_achados, achado_entrada_compartilhada + achado_fora_do_periodo quantidade_explicacoes from com_achados c) a
), com_resumo as (
select a.*, count(*) over () pares_verificados,
       sum(case when quantidade_achados > 0 then 1 else 0 end) over () pares_com_achados,
       sum(case when quantidade_achados = 0 and quantidade_explicacoes > 0 then 1 else 0 end) over () pares_apenas_com_explicacoes,
       soma_compensada(valor_a_corrigir) over () valor_em_jogo
     , sum(achado_saldo_ausente) over () pares_achado_saldo_ausente
     , soma_compensada(case when achado_saldo_ausente = 1 then valor_a_corrigir else 0 end) over () valor_achado_saldo_ausente
     , sum(achado_diferenca) over () pares_achado_diferenca
     , soma_compensada(case when achado_diferenca = 1 then valor_a_corrigir else 0 end) over () valor_achado_diferenca
     , sum(achado_negativo) over () pares_achado_negativo
     , soma_compensada(case when achado_negativo = 1 then valor_a_corrigir else 0 end) over () valor_achado_negativo
     , sum(achado_valor_sem_peso) over () pares_achado_valor_sem_peso
     , soma_compensada(case when achado_valor_sem_peso = 1 then valor_a_corrigir else 0 end) over () valor_achado_valor_sem_peso
     , sum(achado_sem_custo) over () pares_achado_sem_custo
     , soma_compensada(case when achado_sem_custo = 1 then valor_a_corrigir else 0 end) over () valor_achado_sem_custo
     , sum(achado_entrada_compartilhada) over () pares_achado_entrada_compartilhada
     , null valor_achado_entrada_compartilhada
     , sum(achado_fora_do_periodo) over () pares_achado_fora_do_periodo
     , soma_compensada(case when achado_fora_do_periodo = 1 then abs(coalesce(valor_fora_do_periodo, 0)) else 0 end) over () valor_achado_fora_do_periodo
  from com_totais a
)
select (select cast(p.codigo_produto as integer) from talvo_ven.produto p where p.codigo_material = t.codigo_material
         order by p.principal desc, cast(p.codigo_produto as integer) limit 1) codigo_produto,
       (select p.descricao from talvo_ven.produto p where p.codigo_material = t.codigo_material
         order by p.principal desc, cast(p.codigo_produto as integer) limit 1) descricao_produto,
       (select group_concat(codigo_produto, ', ') from (select p.codigo_produto from talvo_ven.produto p where p.codigo_material = t.codigo_material order by p.principal desc, cast(p.codigo_produto as integer))) produtos,
       codigo_material, codigo_almoxarifado,
       peso_final, valor_final, custo_medio_final, peso_registrado, diferenca_peso, diferenca_valor,
       datetime(primeiro_dia_divergente) primeiro_dia_divergente, peso_movimentos_dia_divergente, peso_registrado_dia_divergente,
       datetime(primeiro_dia_negativo) primeiro_dia_negativo,
       case when menor_saldo_peso < -0.0000005 then menor_saldo_peso end menor_saldo_peso,
       cast(movimentos_sem_custo as integer) movimentos_sem_custo, datetime(primeiro_dia_sem_custo) primeiro_dia_sem_custo, produtos_por_entrada,
       cast(movimentos_fora_do_periodo as integer) movimentos_fora_do_periodo, peso_fora_do_periodo, valor_fora_do_periodo,
       datetime(primeiro_dia_fora_do_periodo) primeiro_dia_fora_do_periodo, datetime(ultimo_dia_fora_do_periodo) ultimo_dia_fora_do_periodo,
       valor_a_corrigir, quantidade_achados,
       substr(case when achado_saldo_ausente = 1 then ' SALDO_AUSENTE' else '' end || case when achado_diferenca = 1 then ' DIFERENCA' else '' end || case when achado_negativo = 1 then ' NEGATIVO' else '' end || case when achado_valor_sem_peso = 1 then ' VALOR_SEM_PESO' else '' end || case when achado_sem_custo = 1 then ' SEM_CUSTO' else '' end, 2) achados,
       substr(case when achado_saldo_ausente = 1 then '; Saldo registrado ausente no último dia' else '' end || case when achado_diferenca = 1 then '; Saldo registrado difere do saldo dos movimentos' else '' end || case when achado_negativo = 1 then '; Estoque negativo no período' else '' end || case when achado_valor_sem_peso = 1 then '; Valor sem peso no saldo final' else '' end || case when achado_sem_custo = 1 then '; Movimento sem custo médio do dia (valorizado a 0)' else '' end, 3) descricao_achados,
       quantidade_explicacoes,
       substr(case when achado_entrada_compartilhada = 1 then ' ENTRADA_COMPARTILHADA' else '' end || case when achado_fora_do_periodo = 1 then ' FORA_DO_PERIODO' else '' end, 2) explicacoes,
       substr(case when achado_entrada_compartilhada = 1 then '; Entradas listadas em vários produtos na auditoria' else '' end || case when achado_fora_do_periodo = 1 then '; Movimento na borda do período, lançado em outro dia' else '' end, 3) descricao_explicacoes,
       achado_saldo_ausente, achado_diferenca, achado_negativo, achado_valor_sem_peso, achado_sem_custo, achado_entrada_compartilhada, achado_fora_do_periodo,
       pares_verificados, pares_com_achados, pares_apenas_com_explicacoes, valor_em_jogo,
       cast(pares_achado_saldo_ausente as integer) pares_achado_saldo_ausente, valor_achado_saldo_ausente, cast(pares_achado_diferenca as integer) pares_achado_diferenca, valor_achado_diferenca, cast(pares_achado_negativo as integer) pares_achado_negativo, valor_achado_negativo, cast(pares_achado_valor_sem_peso as integer) pares_achado_valor_sem_peso, valor_achado_valor_sem_peso, cast(pares_achado_sem_custo as integer) pares_achado_sem_custo, valor_achado_sem_custo, cast(pares_achado_entrada_compartilhada as integer) pares_achado_entrada_compartilhada, valor_achado_entrada_compartilhada, cast(pares_achado_fora_do_periodo as integer) pares_achado_fora_do_periodo, valor_achado_fora_do_periodo
  from com_resumo t
 where :p_todos = 1 or quantidade_achados > 0 or quantidade_explicacoes > 0
 order by codigo_produto, codigo_material, codigo_almoxarifado
