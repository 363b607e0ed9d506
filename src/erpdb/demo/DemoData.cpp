/*
 * Turns the options into the complete set of demo tables and streams them row by row to a sink.
 * Generator builds the model, the costs and the planner, runs through the days once to settle the
 * replenishments, and then writes the tables one after another. Daily documents are not kept in
 * memory: the planner goes through the days again for each table of them, so ids match only while
 * every pass plans the same. Closing balances are first replayed into arrays and then written in
 * key order. generate() checks the options before any of this starts.
 */
#include "DemoData.h"

#include "Costs.h"
#include "Logo.h"
#include "Model.h"
#include "Planner.h"
#include "Stock.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace erpdb::demo {

namespace {

// Rows between two progress reports. A table of 250,000 rows reports at 100,000, at 200,000 and
// once more from done(), so a small table still reports once.
constexpr int64_t kProgressEvery = 100000;

// Writes one table: checks the columns against the catalog, counts the rows and
// reports progress.
class TableWriter {
public:
    // Creating a writer already opens the table at the sink. The columns are checked first, so a
    // column the catalog lacks throws before the sink hears of the table.
    TableWriter(RowSink &sink, const ProgressFn &progress, const std::string &qualifiedName,
                std::vector<std::string> columns)
        : m_sink(sink), m_progress(progress), m_started(std::chrono::steady_clock::now())
    {
        const Table &t = table(qualifiedName);
        for (const auto &c : columns)
            if (!t.column(c))
                throw std::logic_error("the catalog has no column " + qualifiedName + "." + c);
        m_state.table = qualifiedName;
        m_width = columns.size();
        m_sink.beginTable(t, columns);
    }

    void row(std::initializer_list<Field> fields)
    {
        // Only the number of values is compared. Their order is up to the caller and has to follow
        // the column list given to the constructor.
        if (fields.size() != m_width)
            throw std::logic_error("row of " + m_state.table + " has the wrong number of values");
        // The span points into the caller's temporary list, which is gone once the calling
        // statement ends, so a sink has to take what it needs during writeRow.
        m_sink.writeRow(std::span<const Field>(fields.begin(), fields.size()));
        if (++m_state.rows % kProgressEvery == 0)
            report();
    }

    // Has to be called after the last row, as no destructor closes the table. The sink ends the
    // table first, so the final report, with done set, comes after the table is complete.
    void done()
    {
        m_sink.endTable();
        m_state.done = true;
        report();
    }

private:
    void report()
    {
        // Without a progress function the rows are still counted, but nothing is timed or
        // reported.
        if (!m_progress)
            return;
        m_state.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
        m_progress(m_state);
    }

    // The sink and the progress function are held by reference and have to outlive the writer.
    RowSink &m_sink;
    const ProgressFn &m_progress;
    std::chrono::steady_clock::time_point m_started;
    Progress m_state;
    size_t m_width = 0;
};

// Weights, box counts and money stay integers up to here; the scale passed along places the
// decimal point, with 0 for whole boxes.
Field weightField(int64_t w) { return Field::decimal(w, kWeightScale); }
Field countField(int64_t n) { return Field::decimal(n, 0); }
Field moneyField(int64_t v) { return Field::decimal(v, kMoneyScale); }
Field flag(bool b) { return Field::integer(b ? 1 : 0); }

class Generator {
public:
    // The body needs a working planner, since the dry run plans through forEachDay() like the
    // later passes. Once it ends, m_refills has to stay as it is, or the tables written by
    // different passes would no longer agree.
    Generator(const Options &options, RowSink &sink, const ProgressFn &progress)
        : m_model(buildModel(options)), m_costs(m_model, options.seed),
          m_planner(m_model, m_costs, m_refills, options.seed), m_sink(sink), m_progress(progress)
    {
        // A dry run over the year decides the replenishments that every pass then plans.
        StockBook stock(m_model);
        Replenisher replenisher(m_model, m_refills);
        // The order within a day matters: the plan is booked and the day closed before the
        // replenisher looks, so it decides on closing stock that includes that day's movements.
        forEachDay([&](const DayPlan &plan) {
            stock.book(plan);
            stock.close(plan.day);
            replenisher.afterClose(plan.day, stock);
        });
    }

    // Tables come before those that refer to them: the stock ledger before the entry items, the
    // product ledger before service and order items, order items before their lots, production
    // records before output and consumption. Keep this order when adding a table, and keep
    // finish() last.
    void run()
    {
        companies();
        users();
        accounts();
        fiscalClasses();
        planningGroups();
        warehouses();
        productionLines();
        materialGroups();
        materials();
        averageCosts();
        products();
        invoices();
        entryNotes();
        stockLedger();
        entryItems();
        exitNotes();
        productLedger();
        serviceItems();
        orderItems();
        orderLots();
        productionRecords();
        productionOutput();
        productionConsumption();
        balances();
        m_sink.finish();
    }

private:
    // The sink's endTable() takes no table name, so one table is open at a time. Methods that
    // write several tables call done() on one writer before asking for the next.
    TableWriter writer(const std::string &name, std::vector<std::string> columns)
    {
        return TableWriter(m_sink, m_progress, name, std::move(columns));
    }

    // Plans the days again from the first, handing each day's documents to `fn`.
    template <class Fn>
    void forEachDay(Fn fn)
    {
        // Each pass starts from a fresh cursor, so a document gets the same id in every table that
        // mentions it.
        IdCursor ids = m_planner.startCursor();
        for (int day = 0; day < m_model.dayCount; ++day) {
            // m_plan is one buffer refilled for each day. `fn` must copy what it wants to keep
            // beyond its call, and must not start another forEachDay(), which would overwrite the
            // plan being read.
            m_planner.plan(day, ids, m_plan);
            fn(m_plan);
        }
    }

    // Plans point at cells and products by their index in the model, while the tables carry codes.
    // These helpers translate; a cell's warehouse is already a code and is written as it is.
    const Material &materialOfCell(int cell) const { return m_model.materials[m_model.cells[cell].material]; }
    int warehouseOfCell(int cell) const { return m_model.cells[cell].warehouse; }
    int64_t productSeq(int product) const { return m_model.products[product].sequencial; }
    // Day 0 is the first day of data; -1 is accepted too and stands for the day before, used for
    // opening costs and balances.
    Timestamp dayStamp(int day) const { return timestampOf(m_model.dayNumber(day)); }

    void companies()
    {
        auto w = writer("talvo_fis.empresa",
                        {"codigo_empresa", "razao_social", "nome_fantasia", "cnpj", "cidade", "uf", "logotipo"});
        for (const Company &c : m_model.companies) {
            // A company whose logo comes back empty gets a null in the column rather than a value
            // of zero bytes.
            const std::string logo = companyLogoBmp(c);
            w.row({Field::integer(c.code), Field::str(c.razaoSocial), Field::str(c.nomeFantasia), Field::str(c.cnpj),
                   Field::str(c.cidade), Field::str(c.uf), logo.empty() ? Field::null() : Field::bytes(logo)});
        }
        w.done();
    }

    void users()
    {
        // Everyone sees the first two companies; the third only its administrators.
        auto w = writer("talvo.usuario_empresa", {"usuario", "codigo_empresa"});
        w.row({Field::str("*"), Field::integer(1)});
        w.row({Field::str("*"), Field::integer(2)});
        w.row({Field::str("POSTGRES"), Field::integer(3)});
        w.row({Field::str("TALVO$ADMIN"), Field::integer(3)});
        w.done();
    }

    void accounts()
    {
        auto w = writer("talvo_fis.conta_contabil",
                        {"codigo_conta_contabil", "conta", "descricao", "classificacao", "codigo_conta_pai", "analitica"});
        for (const Account &a : m_model.accounts)
            w.row({Field::integer(a.code), Field::integer(a.number()), Field::str(a.descricao), Field::str(a.classificacao),
                   Field::optional(a.parent), flag(a.leaf)});
        w.done();
    }

    void fiscalClasses()
    {
        auto w = writer("talvo_fis.classificacao_fiscal", {"id_classificacao_fiscal", "codigo_ncm", "descricao"});
        for (const FiscalClass &f : m_model.fiscalClasses)
            w.row({Field::integer(f.id), Field::str(f.ncm), Field::str(f.descricao)});
        w.done();
    }

    void planningGroups()
    {
        auto families = writer("talvo_pcp.familia", {"id_familia", "descricao"});
        for (const NamedCode &f : m_model.pcpFamilies)
            families.row({Field::integer(f.code), Field::str(f.name)});
        families.done();
        auto groups = writer("talvo_pcp.grupo", {"id_grupo", "descricao", "id_familia"});
        for (const NamedCode &g : m_model.pcpGroups)
            groups.row({Field::integer(g.code), Field::str(g.name), Field::integer(g.parent)});
        groups.done();
    }

    void warehouses()
    {
        auto w = writer("talvo_mat.almoxarifado", {"codigo_almoxarifado", "nome", "codigo_empresa", "ativo"});
        for (const Warehouse &a : m_model.warehouses)
            w.row({Field::integer(a.code), Field::str(a.nome), Field::integer(a.company), flag(a.active)});
        w.done();
    }

    void productionLines()
    {
        auto w = writer("talvo_pcp.linha_producao", {"id_linha_producao", "descricao", "codigo_almoxarifado_producao"});
        for (const ProductionLine &l : m_model.lines)
            w.row({Field::integer(l.id), Field::str(l.descricao), Field::integer(l.warehouse)});
        w.done();
    }

    void materialGroups()
    {
        auto families = writer("talvo_mat.familia", {"codigo_familia", "nome"});
        for (const NamedCode &f : m_model.materialFamilies)
            families.row({Field::integer(f.code), Field::str(f.name)});
        families.done();
        auto groups = writer("talvo_mat.grupo", {"codigo_grupo", "codigo_familia", "nome", "codigo_empenho"});
        for (const MaterialGroup &g : m_model.materialGroups)
            groups.row({Field::integer(g.grupo), Field::integer(g.familia), Field::str(g.nome), Field::optional(g.empenho)});
        groups.done();
        auto mapping = writer("talvo_mat.grupo_conta_contabil", {"codigo_grupo", "codigo_familia", "conta_estoque"});
        // A group whose stock account is 0 gets no mapping row at all, so the table holds no
        // reference to an account 0.
        for (const MaterialGroup &g : m_model.materialGroups)
            if (g.stockAccount)
                mapping.row({Field::integer(g.grupo), Field::integer(g.familia), Field::integer(g.stockAccount)});
        mapping.done();
    }

    void materials()
    {
        auto w = writer("talvo_mat.material",
                        {"codigo_material", "descricao", "tipo_material", "codigo_grupo", "codigo_familia", "unidade"});
        // The type is a single char with no terminator behind it, so it is passed as a view of
        // length 1 and not as a C string.
        for (const Material &m : m_model.materials)
            w.row({Field::integer(m.code), Field::str(m.descricao), Field::str(std::string_view(&m.tipo, 1)),
                   Field::integer(m.grupo), Field::integer(m.familia), Field::str(m.unidade)});
        w.done();
    }

    void averageCosts()
    {
        // In key order (company, material, day).
        std::vector<int> order(m_model.costPairs.size());
        // Positions are sorted instead of the pairs themselves, because the position of a pair is
        // also its key in the cost table and in the list of cost gaps.
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<int>(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            // Compares material codes, not positions in the model, since the code is what the row
            // carries.
            const CostPair &x = m_model.costPairs[a], &y = m_model.costPairs[b];
            return std::pair(x.company, m_model.materials[x.material].code) <
                   std::pair(y.company, m_model.materials[y.material].code);
        });
        auto w = writer("talvo_mat.custo_medio_diario", {"codigo_empresa", "codigo_material", "data", "custo_medio"});
        for (int p : order) {
            const CostPair &pair = m_model.costPairs[p];
            // Starts at the day before the first, so each pair gets dayCount + 1 rows: 366 rows
            // for 365 days.
            for (int day = -1; day < m_model.dayCount; ++day)
                w.row({Field::integer(pair.company), Field::integer(m_model.materials[pair.material].code),
                       Field::time(dayStamp(day)), moneyField(costGap(p, day) ? 0 : m_costs.cost(p, day))});
        }
        w.done();
    }

    // A day in a cost gap keeps its row with a cost of 0. Gaps in the balances work differently:
    // there the row is left out.
    bool costGap(int pair, int day) const
    {
        for (const CostGap &g : m_model.costGaps)
            if (g.costPair == pair && g.day == day) return true;
        return false;
    }

    void products()
    {
        auto lines = writer("talvo_ven.linha", {"sequencial_linha", "descricao"});
        for (const NamedCode &l : m_model.salesLines)
            lines.row({Field::integer(l.code), Field::str(l.name)});
        lines.done();
        auto w = writer("talvo_ven.produto", {"sequencial_produto", "codigo_produto", "descricao", "codigo_material",
                                              "principal", "id_classificacao_fiscal", "id_grupo", "sequencial_linha",
                                              "unidade"});
        for (const Product &p : m_model.products)
            w.row({Field::integer(p.sequencial), Field::str(p.codigo), Field::str(p.descricao),
                   Field::integer(m_model.materials[p.material].code), flag(p.principal),
                   Field::optional(p.fiscalClass), Field::optional(p.pcpGroup), Field::optional(p.salesLine),
                   Field::str(p.unidade)});
        w.done();
    }

    void invoices()
    {
        auto w = writer("talvo_nfe.nota_fiscal", {"id_nota_fiscal", "codigo_empresa", "numero_documento", "serie",
                                                  "tipo", "situacao", "data_emissao", "data_saida_entrada"});
        // Cancelled invoices are written as well, with situation C instead of A, because the notes
        // and items of other tables still point at them.
        forEachDay([&](const DayPlan &plan) {
            for (const Invoice &i : plan.invoices)
                w.row({Field::integer(i.id), Field::integer(i.company), Field::integer(i.numero), Field::str("1"),
                       Field::str(i.tipo == 'E' ? "E" : "S"), Field::str(i.cancelled ? "C" : "A"),
                       Field::time(i.issued), Field::time(i.moved)});
        });
        w.done();
    }

    void entryNotes()
    {
        auto w = writer("talvo_mat.nota_entrada", {"sequencial_nota_entrada", "id_nota_fiscal", "codigo_fornecedor"});
        forEachDay([&](const DayPlan &plan) {
            // noteId numbers entry and exit notes alike; the type of the invoice decides which of
            // the two tables gets the row. exitNotes() is the counterpart for type S.
            for (const Invoice &i : plan.invoices)
                if (i.tipo == 'E')
                    w.row({Field::integer(i.noteId), Field::integer(i.id), Field::integer(i.supplier)});
        });
        w.done();
    }

    void stockLedger()
    {
        auto w = writer("talvo_mat.conta_corrente_estoque", {"sequencial_material", "codigo_material",
                                                             "codigo_almoxarifado", "data_movimento", "operacao",
                                                             "quantidade", "peso"});
        forEachDay([&](const DayPlan &plan) {
            for (const EntryItem &e : plan.entryItems) {
                // e.invoice is a position in this same day's invoice list, so it can be resolved
                // only while this plan is at hand. The movement takes the time the goods moved,
                // not the time of issue.
                const Invoice &inv = plan.invoices[e.invoice];
                const Field material = Field::integer(materialOfCell(e.cell).code);
                const Field warehouse = Field::integer(warehouseOfCell(e.cell));
                w.row({Field::integer(e.ledgerId), material, warehouse, Field::time(inv.moved), Field::str("E"),
                       countField(e.boxes), weightField(e.weight)});
                // A reversal repeats boxes, weight and time with the opposite operation, so the
                // two rows cancel out: 40 boxes in with E, the same 40 out with S.
                if (e.reversalId)
                    w.row({Field::integer(e.reversalId), material, warehouse, Field::time(inv.moved),
                           Field::str("S"), countField(e.boxes), weightField(e.weight)});
            }
        });
        w.done();
    }

    void entryItems()
    {
        // Mind the units: here quantidade is the weight and quantidade_caixa the boxes, whereas
        // quantidade in the stock ledger counts boxes.
        auto w = writer("talvo_mat.item_entrada", {"sequencial_item_entrada", "sequencial_nota_entrada",
                                                   "codigo_material", "sequencial_material", "quantidade",
                                                   "quantidade_caixa", "valor_unitario"});
        forEachDay([&](const DayPlan &plan) {
            for (const EntryItem &e : plan.entryItems)
                w.row({Field::integer(e.id), Field::integer(plan.invoices[e.invoice].noteId),
                       Field::integer(materialOfCell(e.cell).code), Field::integer(e.ledgerId), weightField(e.weight),
                       countField(e.boxes), moneyField(e.price)});
        });
        w.done();
    }

    void exitNotes()
    {
        auto w = writer("talvo_mat.nota_saida", {"sequencial_nota_saida", "id_nota_fiscal", "sequencial_pedido"});
        forEachDay([&](const DayPlan &plan) {
            for (const Invoice &i : plan.invoices)
                if (i.tipo == 'S')
                    w.row({Field::integer(i.noteId), Field::integer(i.id), Field::optional(i.pedido)});
        });
        w.done();
    }

    void productLedger()
    {
        auto w = writer("talvo_ven.conta_corrente_produto", {"sequencial_conta_corrente", "sequencial_produto",
                                                             "codigo_almoxarifado", "data_movimento", "operacao",
                                                             "quantidade", "peso"});
        // Shared by service and order items so that both fill the columns in the same order. It
        // takes positions for product and cell and translates them itself.
        auto ledgerRow = [&](int64_t id, int product, int cell, Timestamp when, const char *op, int64_t boxes,
                             int64_t weight) {
            w.row({Field::integer(id), Field::integer(productSeq(product)), Field::integer(warehouseOfCell(cell)),
                   Field::time(when), Field::str(op), countField(boxes), weightField(weight)});
        };
        forEachDay([&](const DayPlan &plan) {
            for (const ServiceItem &s : plan.serviceItems) {
                const Timestamp when = plan.invoices[s.invoice].moved;
                ledgerRow(s.ledgerId, s.product, s.cell, when, "S", s.boxes, s.weight);
                // Here the original movement is an exit, so the row that takes it back is an
                // entry, the reverse of the case in stockLedger().
                if (s.reversalId)
                    ledgerRow(s.reversalId, s.product, s.cell, when, "E", s.boxes, s.weight);
            }
            // Items sold by lot get no row in this ledger. Their boxes, weight and warehouse are
            // written lot by lot in orderLots() instead.
            for (const OrderItem &o : plan.orderItems)
                if (!o.byLot)
                    ledgerRow(o.ledgerId, o.product, o.cell, o.stockTime, "S", o.boxes, o.weight);
        });
        w.done();
    }

    void serviceItems()
    {
        auto w = writer("talvo_mat.item_nota_servico", {"sequencial_item_nota_servico", "sequencial_nota_saida",
                                                        "sequencial_produto", "sequencial_conta_corrente",
                                                        "quantidade", "peso"});
        forEachDay([&](const DayPlan &plan) {
            for (const ServiceItem &s : plan.serviceItems)
                w.row({Field::integer(s.id), Field::integer(plan.invoices[s.invoice].noteId),
                       Field::integer(productSeq(s.product)), Field::integer(s.ledgerId), countField(s.boxes),
                       weightField(s.weight)});
        });
        w.done();
    }

    void orderItems()
    {
        auto w = writer("talvo_ven.item_pedido", {"sequencial_item_pedido", "sequencial_pedido", "sequencial_produto",
                                                  "sequencial_conta_corrente", "modo_embarque", "quantidade_faturar",
                                                  "quantidade_peso", "valor_unitario"});
        // The ledger id is optional because an item sold by lot has no ledger row to point at; the
        // shipping mode tells the two apart, L by lot and B otherwise.
        forEachDay([&](const DayPlan &plan) {
            for (const OrderItem &o : plan.orderItems)
                w.row({Field::integer(o.id), Field::integer(o.pedido), Field::integer(productSeq(o.product)),
                       Field::optional(o.ledgerId), Field::str(o.byLot ? "L" : "B"), countField(o.boxes),
                       weightField(o.weight), moneyField(o.price)});
        });
        w.done();
    }

    void orderLots()
    {
        auto w = writer("talvo_ven.item_pedido_lote", {"sequencial_item_pedido_lote", "sequencial_item_pedido",
                                                       "sequencial_produto", "codigo_almoxarifado", "lote",
                                                       "quantidade", "peso"});
        std::string lot;
        forEachDay([&](const DayPlan &plan) {
            for (const Lot &l : plan.lots) {
                // The lot has no date of its own. It takes that of its order item, found by
                // position in the same day's plan.
                const OrderItem &item = plan.orderItems[l.item];
                // Lot code: L, the production day (yymmdd), the lot's number.
                const std::string day = dateText(dayOf(item.stockTime) - 2);
                // The slices cut a yyyy-mm-dd text. Stock leaving on 2024-03-12 gives a production
                // day of 2024-03-10, two days earlier, and lot number 57 then becomes L240310-57.
                // The lot id at the end keeps codes of the same day apart.
                lot = "L" + day.substr(2, 2) + day.substr(5, 2) + day.substr(8, 2) + "-" + std::to_string(l.id);
                w.row({Field::integer(l.id), Field::integer(item.id), Field::integer(productSeq(item.product)),
                       Field::integer(warehouseOfCell(l.cell)), Field::str(lot), countField(l.boxes),
                       weightField(l.weight)});
            }
        });
        w.done();
    }

    void productionRecords()
    {
        auto w = writer("talvo_cst.industrial", {"id_industrial", "data", "id_unidade", "id_linha_producao"});
        forEachDay([&](const DayPlan &plan) {
            // r.line is a position in the model's list of lines, so the line's id is looked up,
            // while the company is written directly as the unit.
            for (const Record &r : plan.records)
                w.row({Field::integer(r.id), Field::time(r.at), Field::integer(r.company),
                       Field::integer(m_model.lines[r.line].id)});
        });
        w.done();
    }

    void productionOutput()
    {
        auto w = writer("talvo_cst.industrial_produto", {"id_industrial_produto", "id_industrial", "id_produto",
                                                         "id_ordem_producao", "caixas", "peso"});
        // Output and consumption rows share one type and find their production record by position
        // in the day's plan; the id written is the one productionRecords() gave that record.
        forEachDay([&](const DayPlan &plan) {
            for (const ProductionRow &r : plan.outputs)
                w.row({Field::integer(r.id), Field::integer(plan.records[r.record].id),
                       Field::integer(productSeq(r.product)), Field::integer(r.order), countField(r.boxes),
                       weightField(r.weight)});
        });
        w.done();
    }

    void productionConsumption()
    {
        auto w = writer("talvo_cst.industrial_mp", {"id_industrial_mp", "id_industrial", "id_produto_acabado",
                                                    "id_ordem_producao", "data_consumo", "quantidade", "peso"});
        // Consumption carries its own time besides the record's, as material for a night's
        // production may be consumed the next morning, which at a month's end falls in another
        // month.
        forEachDay([&](const DayPlan &plan) {
            for (const ProductionRow &r : plan.inputs)
                w.row({Field::integer(r.id), Field::integer(plan.records[r.record].id),
                       Field::integer(productSeq(r.product)), Field::integer(r.order), Field::time(r.consumedAt),
                       countField(r.boxes), weightField(r.weight)});
        });
        w.done();
    }

    void balances();

    // Members are initialised in the order declared here, whatever the constructor's list says.
    // The costs read the finished model, and the planner is handed the model, the costs and the
    // refills, so these three must stay above it.
    Model m_model;
    CostTable m_costs;
    Refills m_refills;
    Planner m_planner;
    RowSink &m_sink;
    const ProgressFn &m_progress;
    DayPlan m_plan;
};

// Daily closing balance of every stock cell. A cell has rows from the day before the
// first day when it opens with stock, otherwise from the day it starts. The year is
// replayed first and the rows written in key order (material, warehouse, day), which
// loads much faster than day by day.
void Generator::balances()
{
    const size_t cellCount = m_model.cells.size();
    const size_t span = static_cast<size_t>(m_model.dayCount) + 1;   // day -1 .. dayCount-1
    // One entry per cell and day in each array, a cell's days side by side, so memory grows with
    // cells times days. With 2,000 cells and 366 days each array has 732,000 entries, close to 6
    // MB.
    std::vector<int64_t> weights(cellCount * span), boxes(cellCount * span);
    StockBook stock(m_model);
    // Copies the current balance of all cells into the slot for `day`. The + 1 makes room for day
    // -1: with a span of 366, cell 2 on day 0 lands at 2 * 366 + 1 = 733.
    auto keep = [&](int day) {
        for (size_t c = 0; c < cellCount; ++c) {
            weights[c * span + static_cast<size_t>(day + 1)] = stock.weight(c);
            boxes[c * span + static_cast<size_t>(day + 1)] = stock.boxes(c);
        }
    };
    // Has to run before any day is booked, while the stock book still holds the opening balances.
    keep(-1);
    // Books and closes in the same order as the dry run in the constructor, so the balances
    // written are those on which the replenishments were decided.
    forEachDay([&](const DayPlan &plan) {
        stock.book(plan);
        stock.close(plan.day);
        keep(plan.day);
    });

    // Sorts cell positions and leaves the cells in place, because the arrays, the gaps and the
    // edits are all keyed by the position.
    std::vector<size_t> order(cellCount);
    for (size_t c = 0; c < cellCount; ++c)
        order[c] = c;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Cell &x = m_model.cells[a], &y = m_model.cells[b];
        return std::pair(m_model.materials[x.material].code, x.warehouse) <
               std::pair(m_model.materials[y.material].code, y.warehouse);
    });
    // Both ends of a gap belong to it: days 29 to 31 leave out three rows. The replay is not
    // touched, so the balance after the gap is still right.
    auto missing = [&](size_t cell, int day) {
        for (const BalanceGap &g : m_model.balanceGaps)
            if (g.cell == static_cast<int>(cell) && day >= g.firstDay && day <= g.lastDay) return true;
        return false;
    };
    // Edits change the written weight alone, not the boxes or the replayed stock, and overlapping
    // edits add up. An edit of 500 on days 10 to 12 shows on those three days, and day 13 is back
    // to the replayed balance.
    auto edited = [&](size_t cell, int day) {
        int64_t weight = 0;
        for (const BalanceEdit &e : m_model.balanceEdits)
            if (e.cell == static_cast<int>(cell) && day >= e.firstDay && day <= e.lastDay) weight += e.weight;
        return weight;
    };
    auto w = writer("talvo_mat.saldo_estoque",
                    {"codigo_material", "codigo_almoxarifado", "data_saldo", "quantidade_atual", "quantidade_atual2"});
    for (size_t c : order) {
        const Cell &cell = m_model.cells[c];
        // Either weight or boxes at the opening is enough to start at day -1. A cell that opens
        // empty and is active from day 180 gets its first row on day 180, with no run of zero rows
        // before it.
        const int firstRowDay = cell.initialWeight || cell.initialBoxes ? -1 : cell.activeFrom;
        const Field material = Field::integer(m_model.materials[cell.material].code);
        const Field warehouse = Field::integer(cell.warehouse);
        for (int day = firstRowDay; day < m_model.dayCount; ++day) {
            if (missing(c, day))
                continue;
            const size_t at = c * span + static_cast<size_t>(day + 1);
            w.row({material, warehouse, Field::time(dayStamp(day)), weightField(weights[at] + edited(c, day)),
                   countField(boxes[at])});
        }
    }
    w.done();
}

} // namespace

// Gives the first day of the month that lies 1 + historyYears years before the reference month.
// Months are counted from year 0 with January as 0: for 2025-03-15 and one history year, 24302 -
// 24 = 24278, which is year 2023, remainder 2, so 2023-03-01.
int64_t firstDataDay(const Options &options)
{
    const Ymd r = civilFromDays(options.referenceDate);
    const int months = r.year * 12 + (r.month - 1) - 12 * (1 + options.historyYears);
    return daysFromCivil(months / 12, months % 12 + 1, 1);
}

// Gives the last day of the month before the reference date, so the data covers whole months.
// Stepping back from the first of the month needs no month lengths: any day in January 2025 gives
// 2024-12-31.
int64_t lastDataDay(const Options &options)
{
    const Ymd r = civilFromDays(options.referenceDate);
    return daysFromCivil(r.year, r.month, 1) - 1;
}

// Returns the message for the first problem found, or an empty text when the options can be used.
std::string checkOptions(const Options &options)
{
    // Written as a negated range so that a scale that is not a number fails as well; every
    // comparison with it is false.
    if (!(options.scale >= kMinScale && options.scale <= kMaxScale))
        return "A escala deve estar entre 0,01 e 1000.";
    if (options.historyYears < 0 || options.historyYears > kMaxHistoryYears)
        return "Os anos de histórico devem estar entre 0 e " + std::to_string(kMaxHistoryYears) + ".";
    const Ymd r = civilFromDays(options.referenceDate);
    // The data begins one year earlier than this difference, so the limit of 1901 keeps the first
    // data day from falling before 1900.
    if (r.year - options.historyYears < 1901 || r.year > 9998)
        return "A data de referência está fora do intervalo aceito.";
    return {};
}

void generate(const Options &options, RowSink &sink, const ProgressFn &progress)
{
    // Bad options throw here, before the model is built or the sink receives anything.
    const std::string problem = checkOptions(options);
    if (!problem.empty())
        throw std::invalid_argument(problem);
    Generator(options, sink, progress).run();
}

} // namespace erpdb::demo
