/*
 * Describes the ERP's tables once and generates from that description the CREATE statements for
 * PostgreSQL or SQLite. The catalog is built on first use and kept; createTableStatements turns
 * one of its tables into the table itself, its indexes and, for a per-session table, whatever
 * hides the rows of other sessions. PostgreSQL does the hiding with row-level security, SQLite
 * with a view and triggers over a renamed table. Foreign keys between schemas exist only on
 * PostgreSQL. Tables stand in the catalog after those they reference, so creating them in order
 * works.
 */
#include "Schema.h"

#include <stdexcept>

namespace erpdb {

namespace {

// typeName gives the SQL type of each for the engine at hand.
constexpr auto I = ColType::Integer;
constexpr auto N = ColType::Numeric;
constexpr auto T = ColType::Text;
constexpr auto D = ColType::Timestamp;
constexpr auto B = ColType::Bytes;

// nn makes a NOT NULL column, c one that may be null.
Column nn(std::string name, ColType t) { return Column{std::move(name), t, true}; }
Column c(std::string name, ColType t) { return Column{std::move(name), t, false}; }

// The order is part of the result: PostgreSQL refuses a foreign key to a table that does not exist
// yet. That is why the sections for talvo_mat and talvo_ven come in several pieces, and why a new
// table belongs after every table it references.
std::vector<Table> buildCatalog()
{
    // Each entry gives schema, name, columns, primary key, foreign keys and indexes, then an
    // optional true for a table whose rows belong to one session. talvo_session has a session_id
    // column but not that flag, so createTableStatements adds no hiding to it.
    std::vector<Table> t;

    // --- talvo: session services ---------------------------------------------------------
    t.push_back({"talvo", "talvo_session",
                 {nn("name", T), c("c_value", T), c("n_value", N), c("d_value", D),
                  c("session_id", I)},
                 {},
                 {},
                 {{"ix_talvo_session_name", {"name"}}}});
    // Wording shown to users for raw database messages: the first pattern (by `ordem`)
    // found in a message gives its sentence.
    t.push_back({"talvo", "traducao_erro",
                 {nn("ordem", I), nn("padrao", T), nn("mensagem", T)},
                 {"ordem"},
                 {},
                 {}});
    // talvo.permissao_empresa compares `usuario` with the upper-case session user or '*', so a
    // name stored in lower case matches nobody, and a '*' row opens the company to everybody.
    // There is no foreign key to empresa.
    t.push_back({"talvo", "usuario_empresa",
                 {nn("usuario", T), nn("codigo_empresa", I)},
                 {"usuario", "codigo_empresa"},
                 {},
                 {}});

    // --- talvo_fis: companies, chart of accounts, fiscal data ------------------------------
    t.push_back({"talvo_fis", "empresa",
                 {nn("codigo_empresa", I), nn("razao_social", T), c("nome_fantasia", T),
                  c("cnpj", T), c("cidade", T), c("uf", T), c("logotipo", B)},
                 {"codigo_empresa"},
                 {},
                 {}});
    // The accounts form a tree through codigo_conta_pai, which is null for a root; a parent must
    // exist before its children. Its index answers pkg_conta_contabil_possui_filhos, which looks
    // for a single child. Children refer to the parent's codigo_conta_contabil, not to `conta`,
    // which is unique as well.
    t.push_back({"talvo_fis", "conta_contabil",
                 {nn("codigo_conta_contabil", I), nn("conta", I), nn("descricao", T),
                  nn("classificacao", T), c("codigo_conta_pai", I), c("analitica", I)},
                 {"codigo_conta_contabil"},
                 {{{"codigo_conta_pai"}, "talvo_fis.conta_contabil", {"codigo_conta_contabil"}}},
                 {{"ix_conta_contabil_pai", {"codigo_conta_pai"}},
                  {"ux_conta_contabil_conta", {"conta"}, true}}});
    t.push_back({"talvo_fis", "classificacao_fiscal",
                 {nn("id_classificacao_fiscal", I), nn("codigo_ncm", T), c("descricao", T)},
                 {"id_classificacao_fiscal"},
                 {},
                 {}});
    // What the accounting package recorded of the session's last failed posting, and the
    // work table in which it lists the inconsistencies for the module's report. Both
    // belong to the session: users posting at the same time never see, nor clear, each
    // other's inconsistencies.
    t.push_back({"talvo_fis", "inconsistencia_registro",
                 {nn("id_registro", I), c("codigo_empresa", I), c("data", D), c("chave", I),
                  c("especie", T), c("documento", T), c("descricao_erro", T), nn("session_id", I)},
                 {"session_id", "id_registro"},
                 {},
                 {},
                 true});
    // Without a primary key the table accepts equal rows, for instance when grava copies the same
    // records twice. The copying INSERT does not name session_id; on PostgreSQL the column default
    // fills it.
    t.push_back({"talvo_fis", "inconsistencia_contabilizacao",
                 {c("codigo_empresa", I), c("data", D), c("chave", I), c("especie", T),
                  c("documento", T), c("descricao_erro", T), nn("session_id", I)},
                 {},
                 {},
                 {{"ix_inconsistencia_contabilizacao_sessao", {"session_id"}}},
                 true});

    // --- talvo_pcp: production planning ----------------------------------------------------
    t.push_back({"talvo_pcp", "familia",
                 {nn("id_familia", I), nn("descricao", T)},
                 {"id_familia"},
                 {},
                 {}});
    // Not the same as talvo_mat.grupo: this one has a single-column key and is what
    // talvo_ven.produto refers to.
    t.push_back({"talvo_pcp", "grupo",
                 {nn("id_grupo", I), nn("descricao", T), nn("id_familia", I)},
                 {"id_grupo"},
                 {{{"id_familia"}, "talvo_pcp.familia", {"id_familia"}}},
                 {}});

    // --- talvo_mat: materials, warehouses, stock -------------------------------------------
    t.push_back({"talvo_mat", "almoxarifado",
                 {nn("codigo_almoxarifado", I), nn("nome", T), nn("codigo_empresa", I),
                  nn("ativo", I)},
                 {"codigo_almoxarifado"},
                 {{{"codigo_empresa"}, "talvo_fis.empresa", {"codigo_empresa"}}},
                 {{"ix_almoxarifado_empresa", {"codigo_empresa"}}}});
    // A talvo_pcp table placed here because it references talvo_mat.almoxarifado, which has to be
    // created first.
    t.push_back({"talvo_pcp", "linha_producao",
                 {nn("id_linha_producao", I), nn("descricao", T),
                  nn("codigo_almoxarifado_producao", I)},
                 {"id_linha_producao"},
                 {{{"codigo_almoxarifado_producao"}, "talvo_mat.almoxarifado", {"codigo_almoxarifado"}}},
                 {}});
    // talvo_pcp has a familia too, with other columns. Both get a constraint called pk_familia,
    // which is allowed because the names are separate in each schema.
    t.push_back({"talvo_mat", "familia",
                 {nn("codigo_familia", I), nn("nome", T)},
                 {"codigo_familia"},
                 {},
                 {}});
    // The key has both columns, so group 1 of family 1 and group 1 of family 2 are different
    // groups. Whatever refers to a group must carry both codes.
    t.push_back({"talvo_mat", "grupo",
                 {nn("codigo_grupo", I), nn("codigo_familia", I), nn("nome", T),
                  c("codigo_empenho", I)},
                 {"codigo_grupo", "codigo_familia"},
                 {{{"codigo_familia"}, "talvo_mat.familia", {"codigo_familia"}}},
                 {}});
    // The key is that of the group, so a group has at most one stock account.
    t.push_back({"talvo_mat", "grupo_conta_contabil",
                 {nn("codigo_grupo", I), nn("codigo_familia", I), nn("conta_estoque", I)},
                 {"codigo_grupo", "codigo_familia"},
                 {{{"codigo_grupo", "codigo_familia"}, "talvo_mat.grupo", {"codigo_grupo", "codigo_familia"}},
                  {{"conta_estoque"}, "talvo_fis.conta_contabil", {"codigo_conta_contabil"}}},
                 {}});
    // The foreign key takes both codes together: a group code that exists only under another
    // family is refused.
    t.push_back({"talvo_mat", "material",
                 {nn("codigo_material", I), nn("descricao", T), nn("tipo_material", T),
                  nn("codigo_grupo", I), nn("codigo_familia", I), c("unidade", T)},
                 {"codigo_material"},
                 {{{"codigo_grupo", "codigo_familia"}, "talvo_mat.grupo", {"codigo_grupo", "codigo_familia"}}},
                 {{"ix_material_grupo", {"codigo_grupo", "codigo_familia"}}}});
    // Average unit cost of a material for a company, in force from `data` on.
    t.push_back({"talvo_mat", "custo_medio_diario",
                 {nn("codigo_empresa", I), nn("codigo_material", I), nn("data", D),
                  nn("custo_medio", N)},
                 {"codigo_empresa", "codigo_material", "data"},
                 {{{"codigo_material"}, "talvo_mat.material", {"codigo_material"}},
                  {{"codigo_empresa"}, "talvo_fis.empresa", {"codigo_empresa"}}},
                 // Covers the cost lookup (one index probe per valued movement row).
                 {{"ix_custo_medio_diario_vigencia", {"codigo_empresa", "codigo_material", "data", "custo_medio"}}}});
    // The key begins with the material, so it does not help a search by date alone; the index on
    // data_saldo does.
    t.push_back({"talvo_mat", "saldo_estoque",
                 {nn("codigo_material", I), nn("codigo_almoxarifado", I), nn("data_saldo", D),
                  c("quantidade_atual", N), c("quantidade_atual2", N)},
                 {"codigo_material", "codigo_almoxarifado", "data_saldo"},
                 {{{"codigo_material"}, "talvo_mat.material", {"codigo_material"}},
                  {{"codigo_almoxarifado"}, "talvo_mat.almoxarifado", {"codigo_almoxarifado"}}},
                 {{"ix_saldo_estoque_data", {"data_saldo"}}}});
    // sequencial_material numbers the movement, not the material, which is codigo_material.
    // item_entrada refers to a movement by this number.
    t.push_back({"talvo_mat", "conta_corrente_estoque",
                 {nn("sequencial_material", I), nn("codigo_material", I), nn("codigo_almoxarifado", I),
                  nn("data_movimento", D), nn("operacao", T), c("quantidade", N), c("peso", N)},
                 {"sequencial_material"},
                 {{{"codigo_material"}, "talvo_mat.material", {"codigo_material"}},
                  {{"codigo_almoxarifado"}, "talvo_mat.almoxarifado", {"codigo_almoxarifado"}}},
                 {}});

    // --- talvo_ven: products and sales -----------------------------------------------------
    t.push_back({"talvo_ven", "linha",
                 {nn("sequencial_linha", I), nn("descricao", T)},
                 {"sequencial_linha"},
                 {},
                 {}});
    // Several products may share one codigo_material, whose index is not unique, while
    // codigo_produto must differ for each. Classification, group and line may be null, and a null
    // skips the foreign key check.
    t.push_back({"talvo_ven", "produto",
                 {nn("sequencial_produto", I), nn("codigo_produto", T), nn("descricao", T),
                  nn("codigo_material", I), nn("principal", I), c("id_classificacao_fiscal", I),
                  c("id_grupo", I), c("sequencial_linha", I), c("unidade", T)},
                 {"sequencial_produto"},
                 {{{"codigo_material"}, "talvo_mat.material", {"codigo_material"}},
                  {{"id_classificacao_fiscal"}, "talvo_fis.classificacao_fiscal", {"id_classificacao_fiscal"}},
                  {{"id_grupo"}, "talvo_pcp.grupo", {"id_grupo"}},
                  {{"sequencial_linha"}, "talvo_ven.linha", {"sequencial_linha"}}},
                 {{"ux_produto_codigo", {"codigo_produto"}, true},
                  {"ix_produto_material", {"codigo_material"}}}});
    // The counterpart of conta_corrente_estoque for products. item_nota_servico must name one of
    // these movements, item_pedido may leave it null.
    t.push_back({"talvo_ven", "conta_corrente_produto",
                 {nn("sequencial_conta_corrente", I), nn("sequencial_produto", I),
                  nn("codigo_almoxarifado", I), nn("data_movimento", D), nn("operacao", T),
                  c("quantidade", N), c("peso", N)},
                 {"sequencial_conta_corrente"},
                 {{{"sequencial_produto"}, "talvo_ven.produto", {"sequencial_produto"}},
                  {{"codigo_almoxarifado"}, "talvo_mat.almoxarifado", {"codigo_almoxarifado"}}},
                 {}});

    // --- talvo_nfe: fiscal documents --------------------------------------------------------
    t.push_back({"talvo_nfe", "nota_fiscal",
                 {nn("id_nota_fiscal", I), nn("codigo_empresa", I), nn("numero_documento", I),
                  c("serie", T), nn("tipo", T), nn("situacao", T), nn("data_emissao", D),
                  nn("data_saida_entrada", D)},
                 {"id_nota_fiscal"},
                 {{{"codigo_empresa"}, "talvo_fis.empresa", {"codigo_empresa"}}},
                 {{"ix_nota_fiscal_empresa_data", {"codigo_empresa", "data_saida_entrada"}}}});

    // --- talvo_mat: invoices -----------------------------------------------------------------
    t.push_back({"talvo_mat", "nota_entrada",
                 {nn("sequencial_nota_entrada", I), nn("id_nota_fiscal", I), c("codigo_fornecedor", I)},
                 {"sequencial_nota_entrada"},
                 {{{"id_nota_fiscal"}, "talvo_nfe.nota_fiscal", {"id_nota_fiscal"}}},
                 {{"ix_nota_entrada_nf", {"id_nota_fiscal"}}}});
    // Invoice, material and stock movement must all exist before the item. The foreign keys are
    // checked one by one, so nothing here compares codigo_material with the material of the
    // movement.
    t.push_back({"talvo_mat", "item_entrada",
                 {nn("sequencial_item_entrada", I), nn("sequencial_nota_entrada", I),
                  nn("codigo_material", I), nn("sequencial_material", I), c("quantidade", N),
                  c("quantidade_caixa", N), c("valor_unitario", N)},
                 {"sequencial_item_entrada"},
                 {{{"sequencial_nota_entrada"}, "talvo_mat.nota_entrada", {"sequencial_nota_entrada"}},
                  {{"codigo_material"}, "talvo_mat.material", {"codigo_material"}},
                  {{"sequencial_material"}, "talvo_mat.conta_corrente_estoque", {"sequencial_material"}}},
                 {{"ix_item_entrada_nota", {"sequencial_nota_entrada"}},
                  {"ix_item_entrada_material", {"codigo_material"}}}});
    // sequencial_pedido is indexed but is no foreign key: the catalog has no table with one row
    // per order, and in item_pedido the number repeats for each item of the order.
    t.push_back({"talvo_mat", "nota_saida",
                 {nn("sequencial_nota_saida", I), nn("id_nota_fiscal", I), c("sequencial_pedido", I)},
                 {"sequencial_nota_saida"},
                 {{{"id_nota_fiscal"}, "talvo_nfe.nota_fiscal", {"id_nota_fiscal"}}},
                 {{"ix_nota_saida_nf", {"id_nota_fiscal"}},
                  {"ix_nota_saida_pedido", {"sequencial_pedido"}}}});
    // The invoice must be a nota_saida, and the movement one of talvo_ven.conta_corrente_produto,
    // not of the material stock.
    t.push_back({"talvo_mat", "item_nota_servico",
                 {nn("sequencial_item_nota_servico", I), nn("sequencial_nota_saida", I),
                  nn("sequencial_produto", I), nn("sequencial_conta_corrente", I),
                  c("quantidade", N), c("peso", N)},
                 {"sequencial_item_nota_servico"},
                 {{{"sequencial_nota_saida"}, "talvo_mat.nota_saida", {"sequencial_nota_saida"}},
                  {{"sequencial_produto"}, "talvo_ven.produto", {"sequencial_produto"}},
                  {{"sequencial_conta_corrente"}, "talvo_ven.conta_corrente_produto", {"sequencial_conta_corrente"}}},
                 {{"ix_item_nota_servico_nota", {"sequencial_nota_saida"}},
                  {"ix_item_nota_servico_produto", {"sequencial_produto"}}}});

    // --- talvo_ven: orders --------------------------------------------------------------------
    t.push_back({"talvo_ven", "item_pedido",
                 {nn("sequencial_item_pedido", I), nn("sequencial_pedido", I),
                  nn("sequencial_produto", I), c("sequencial_conta_corrente", I),
                  nn("modo_embarque", T), c("quantidade_faturar", N), c("quantidade_peso", N),
                  c("valor_unitario", N)},
                 {"sequencial_item_pedido"},
                 {{{"sequencial_produto"}, "talvo_ven.produto", {"sequencial_produto"}},
                  {{"sequencial_conta_corrente"}, "talvo_ven.conta_corrente_produto", {"sequencial_conta_corrente"}}},
                 {{"ix_item_pedido_pedido", {"sequencial_pedido"}},
                  {"ix_item_pedido_produto", {"sequencial_produto"}}}});
    // An order item can have several of these rows, for different warehouses or lots. On SQLite
    // only the foreign key to the warehouse is left out, since the other two stay within
    // talvo_ven.
    t.push_back({"talvo_ven", "item_pedido_lote",
                 {nn("sequencial_item_pedido_lote", I), nn("sequencial_item_pedido", I),
                  nn("sequencial_produto", I), nn("codigo_almoxarifado", I), c("lote", T),
                  c("quantidade", N), c("peso", N)},
                 {"sequencial_item_pedido_lote"},
                 {{{"sequencial_item_pedido"}, "talvo_ven.item_pedido", {"sequencial_item_pedido"}},
                  {{"sequencial_produto"}, "talvo_ven.produto", {"sequencial_produto"}},
                  {{"codigo_almoxarifado"}, "talvo_mat.almoxarifado", {"codigo_almoxarifado"}}},
                 {{"ix_item_pedido_lote_item", {"sequencial_item_pedido"}},
                  {"ix_item_pedido_lote_produto", {"sequencial_produto"}}}});

    // --- talvo_cst: production records ---------------------------------------------------------
    t.push_back({"talvo_cst", "industrial",
                 {nn("id_industrial", I), nn("data", D), nn("id_unidade", I), nn("id_linha_producao", I)},
                 {"id_industrial"},
                 {{{"id_unidade"}, "talvo_fis.empresa", {"codigo_empresa"}},
                  {{"id_linha_producao"}, "talvo_pcp.linha_producao", {"id_linha_producao"}}},
                 {{"ix_industrial_unidade_data", {"id_unidade", "data"}}}});
    // id_produto holds a sequencial_produto, despite the different name. id_ordem_producao refers
    // to nothing in the catalog, so its values are not checked.
    t.push_back({"talvo_cst", "industrial_produto",
                 {nn("id_industrial_produto", I), nn("id_industrial", I), nn("id_produto", I),
                  nn("id_ordem_producao", I), c("caixas", N), c("peso", N)},
                 {"id_industrial_produto"},
                 {{{"id_industrial"}, "talvo_cst.industrial", {"id_industrial"}},
                  {{"id_produto"}, "talvo_ven.produto", {"sequencial_produto"}}},
                 {{"ix_industrial_produto_ind", {"id_industrial"}},
                  {"ix_industrial_produto_produto", {"id_produto"}}}});
    // id_produto_acabado also holds a sequencial_produto. The consumption has its own date, apart
    // from the `data` of the industrial record.
    t.push_back({"talvo_cst", "industrial_mp",
                 {nn("id_industrial_mp", I), nn("id_industrial", I), nn("id_produto_acabado", I),
                  nn("id_ordem_producao", I), nn("data_consumo", D), c("quantidade", N), c("peso", N)},
                 {"id_industrial_mp"},
                 {{{"id_industrial"}, "talvo_cst.industrial", {"id_industrial"}},
                  {{"id_produto_acabado"}, "talvo_ven.produto", {"sequencial_produto"}}},
                 {{"ix_industrial_mp_ind", {"id_industrial"}},
                  {"ix_industrial_mp_produto", {"id_produto_acabado"}}}});
    return t;
}

// The spelling INTEGER matters on SQLite: a single-column primary key of exactly that type becomes
// the rowid itself. The engines also differ in limits: PostgreSQL rejects text over 4000
// characters and rounds times to whole seconds, while SQLite does neither.
std::string typeName(ColType t, Engine e)
{
    switch (t) {
    case ColType::Integer: return e == Engine::Postgres ? "bigint" : "INTEGER";
    case ColType::Numeric: return e == Engine::Postgres ? "numeric" : "REAL";  // REAL: SQLite would store 12.0 as an integer and divide integers
    case ColType::Text: return e == Engine::Postgres ? "varchar(4000)" : "TEXT";
    case ColType::Timestamp: return e == Engine::Postgres ? "timestamp(0)" : "TIMESTAMP";
    case ColType::Bytes: return e == Engine::Postgres ? "bytea" : "BLOB";
    }
    // Not reached for the five types above; it gives the function a value on every path.
    return {};
}

std::string join(const std::vector<std::string> &items)
{
    std::string out;
    for (const auto &s : items) {
        if (!out.empty()) out += ", ";
        out += s;
    }
    return out;
}

// Both cut at the first dot: "talvo_fis.empresa" gives talvo_fis and empresa. Without a dot both
// return the whole text, because npos + 1 wraps around to 0.
std::string schemaOf(const std::string &qualified) { return qualified.substr(0, qualified.find('.')); }
std::string nameOf(const std::string &qualified) { return qualified.substr(qualified.find('.') + 1); }

} // namespace

// The comparison is case-sensitive, and the result is null when there is no such column. The
// pointer leads into this table's own list, so it must not outlive the table.
const Column *Table::column(const std::string &n) const
{
    for (const auto &col : columns)
        if (col.name == n) return &col;
    return nullptr;
}

// The schema of each table in the catalog is listed here; add a new one here too. In SQLite
// statements the same names stand for attached databases.
const std::vector<std::string> &schemas()
{
    static const std::vector<std::string> s{"talvo", "talvo_fis", "talvo_mat", "talvo_ven",
                                            "talvo_nfe", "talvo_cst", "talvo_pcp"};
    return s;
}

// Built by the first call and never changed afterwards, so references into it, such as those
// table() returns, stay valid while the program runs.
const std::vector<Table> &tables()
{
    static const std::vector<Table> catalog = buildCatalog();
    return catalog;
}

// Needs the schema as well, since "familia" and "grupo" each exist in two of them. An unknown name
// throws instead of returning null.
const Table &table(const std::string &qualifiedName)
{
    for (const auto &t : tables())
        if (t.qualifiedName() == qualifiedName) return t;
    throw std::out_of_range("unknown table " + qualifiedName);
}

// PostgreSQL only. The table must already exist and have a session_id column, which is compared
// with the process id of the server backend, different for each open connection. For
// talvo_fis.inconsistencia_registro the policy is called inconsistencia_registro_propria.
std::vector<std::string> sessionPrivacyStatements(const std::string &qualifiedName)
{
    const std::string policy = nameOf(qualifiedName) + "_propria";
    // The default lets an INSERT leave session_id out and still pass WITH CHECK, which refuses
    // rows marked for another session. USING limits what is read, updated and deleted. FORCE is
    // needed because ENABLE alone exempts the table's owner.
    return {
        "ALTER TABLE " + qualifiedName + " ALTER COLUMN session_id SET DEFAULT pg_catalog.pg_backend_pid()",
        "ALTER TABLE " + qualifiedName + " ENABLE ROW LEVEL SECURITY",
        "ALTER TABLE " + qualifiedName + " FORCE ROW LEVEL SECURITY",
        "CREATE POLICY " + policy + " ON " + qualifiedName +
            " USING (session_id = pg_catalog.pg_backend_pid())"
            " WITH CHECK (session_id = pg_catalog.pg_backend_pid())",
    };
}

namespace {

// SQLite: the view `<name>` over `<name>_sessao` showing the connection's rows, with the
// triggers that route inserts, updates and deletes of the view to those rows (an insert
// always gets the connection's session_id). A row of the view is found again by all its
// values (the first such row of the connection).
std::vector<std::string> sqliteSessionView(const Table &t, const std::string &base)
{
    // session_id is kept apart: the view shows it last, the insert trigger fills it in itself, and
    // the update trigger never assigns it, so a row cannot move to another session.
    std::vector<std::string> columns;
    for (const auto &col : t.columns)
        if (col.name != "session_id") columns.push_back(col.name);
    // talvo_sessao() is an application function, so each connection that uses the view must have
    // it registered.
    const std::string own = "session_id = talvo_sessao()";
    // `base` has no schema here because SQLite does not accept a qualified table name as the
    // target of a statement inside a trigger; it is looked up in the trigger's own database.
    std::string sameRow = "rowid = (SELECT s.rowid FROM " + base + " s WHERE s." + own;
    std::string newValues, assignments;
    for (const auto &c : columns) {
        // IS and not =, since comparing NULL with = is never true and a row with an empty column
        // would not be found again.
        sameRow += " AND s." + c + " IS OLD." + c;
        // For columns a and b, newValues becomes "NEW.a, NEW.b, ". The last comma stays on
        // purpose, because talvo_sessao() follows it in the VALUES list; assignments has commas
        // only between its items.
        newValues += "NEW." + c + ", ";
        assignments += (assignments.empty() ? "" : ", ") + c + " = NEW." + c;
    }
    // Equal rows are possible where the table has no key. The trigger fires once for each row of
    // the view, so with LIMIT 1 each firing takes one of them.
    sameRow += " LIMIT 1)";
    const std::string view = t.schema + "." + t.name;
    return {
        "CREATE VIEW " + view + " AS SELECT " + join(columns) + ", session_id FROM " + base + " WHERE " + own,
        "CREATE TRIGGER " + view + "_insere INSTEAD OF INSERT ON " + t.name + " BEGIN INSERT INTO " + base + " (" +
            join(columns) + ", session_id) VALUES (" + newValues + "talvo_sessao()); END",
        "CREATE TRIGGER " + view + "_altera INSTEAD OF UPDATE ON " + t.name + " BEGIN UPDATE " + base + " SET " +
            assignments + " WHERE " + sameRow + "; END",
        "CREATE TRIGGER " + view + "_apaga INSTEAD OF DELETE ON " + t.name + " BEGIN DELETE FROM " + base +
            " WHERE " + sameRow + "; END",
    };
}

} // namespace

// The statements must run in the order returned: first the table, then its indexes, then the
// hiding of other sessions' rows, since the later ones name the table.
std::vector<std::string> createTableStatements(const Table &t, Engine engine)
{
    // On SQLite the rows of a per-session table are kept under another name, behind a view.
    const std::string tableName = t.perSession && engine == Engine::Sqlite ? t.name + "_sessao" : t.name;
    std::vector<std::string> items;
    for (const auto &col : t.columns)
        items.push_back("  " + col.name + " " + typeName(col.type, engine) + (col.notNull ? " NOT NULL" : ""));
    // Tables with an empty key, such as talvo_session, get no constraint. The key of
    // inconsistencia_registro starts with session_id because each session counts its records from
    // 1: two sessions may both have a record 1.
    if (!t.primaryKey.empty())
        items.push_back("  CONSTRAINT pk_" + tableName + " PRIMARY KEY (" + join(t.primaryKey) + ")");
    // Counted before any key is skipped, so a constraint has the same number on both engines.
    // produto has four keys and only the last stays within talvo_ven, so SQLite gets just
    // fk_produto_4.
    int fkNo = 0;
    for (const auto &fk : t.foreignKeys) {
        ++fkNo;
        const bool sameSchema = schemaOf(fk.refTable) == t.schema;
        // An SQLite foreign key cannot reach into another attached database, so these references
        // go unchecked there. grupo_conta_contabil keeps its key to the group and loses the one to
        // the account.
        if (engine == Engine::Sqlite && !sameSchema) continue;
        // SQLite names the referenced table without its schema: it must live in the same file.
        const std::string ref = engine == Engine::Sqlite ? nameOf(fk.refTable) : fk.refTable;
        items.push_back("  CONSTRAINT fk_" + tableName + "_" + std::to_string(fkNo) + " FOREIGN KEY (" +
                        join(fk.columns) + ") REFERENCES " + ref + " (" + join(fk.refColumns) + ")");
    }
    std::string sql = "CREATE TABLE " + t.schema + "." + tableName + " (\n";
    // No comma after the last item, which SQL would reject.
    for (size_t i = 0; i < items.size(); ++i)
        sql += items[i] + (i + 1 < items.size() ? ",\n" : "\n");
    sql += ")";
    std::vector<std::string> out{sql};

    for (const auto &ix : t.indexes) {
        // SQLite puts the schema on the index name, PostgreSQL on the table.
        const std::string head = std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX ";
        // SQLite gets "talvo_fis.ix_conta_contabil_pai ON conta_contabil", PostgreSQL
        // "ix_conta_contabil_pai ON talvo_fis.conta_contabil". For a per-session table tableName
        // is the one ending in _sessao, as a view cannot be indexed.
        if (engine == Engine::Sqlite)
            out.push_back(head + t.schema + "." + ix.name + " ON " + tableName + " (" + join(ix.columns) + ")");
        else
            out.push_back(head + ix.name + " ON " + t.qualifiedName() + " (" + join(ix.columns) + ")");
    }
    if (t.perSession) {
        // On both engines the plain table name ends up showing only the session's own rows: on
        // SQLite it names the view, on PostgreSQL the table with its policy. The same queries
        // therefore work on either.
        for (auto &sql : engine == Engine::Sqlite ? sqliteSessionView(t, tableName) : sessionPrivacyStatements(t.qualifiedName()))
            out.push_back(std::move(sql));
    }
    return out;
}

} // namespace erpdb
