/*
 * Plans one day of invented purchases, production and sales for each company of a model. Planner
 * sorts the model's cells by company and line once; plan() then runs one DayBuilder per company,
 * and all of them append to the same DayPlan. Child rows name their parent by its index in the
 * plan's vectors, so the parent is pushed first. Ids come from the caller's IdCursor and chances
 * from a random stream keyed by seed, day and company. The order of draws and of id increments is
 * therefore part of the result: moving one changes what follows.
 */
#include "Planner.h"

#include "Random.h"

#include <algorithm>

namespace erpdb::demo {

namespace {

// Mixed into the stream's seed before day and company. A stream with another tag draws other
// numbers from the same seed, and changing this value changes every planned day.
enum StreamTag : uint64_t { PlanStream = 3 };

// Probabilities in thousandths.
constexpr int kRawPurchase = 400;       // a raw material is bought on a weekday
constexpr int kResalePurchase = 350;
constexpr int kSupplyPurchase = 150;
constexpr int kCancelledEntry = 30;
constexpr int kComplementEntry = 25;    // a price complement invoice (no quantity) per company and day
constexpr int kEntryWithTime = 120;
constexpr int kLineWorks = 970;
// Like the purchase, input and sale chances, this goes to eventWeight() as well as to chance().
// Raising it makes events more frequent but smaller and leaves the average volume alone.
constexpr int kOutput = 500;            // a cut is produced on a line's working day
constexpr int kRawInput = 900;
constexpr int kSupplyInput = 350;
constexpr int kRecordWithTime = 20;
constexpr int kConsumedNextDay = 80;
constexpr int kSale = 550;              // a product is sold on a working day
constexpr int kSoldAsService = 50;
constexpr int kOtherProduct = 350;      // a sale or output names a non-principal product
constexpr int kByLot = 350;
constexpr int kExitWithTime = 100;
constexpr int kCancelledExit = 20;
constexpr int kCancelledService = 30;
constexpr int kZeroServiceLine = 100;
constexpr int kOutputsPerOrder = 25;
constexpr int kRegularInflow = 900;     // regular purchases and production: 90 % of the volume

constexpr int kHour = 3600;

} // namespace

// Leaves `day` as it was; plan() sets it right after. The vectors keep their capacity, so one
// DayPlan can serve many days with few allocations.
void DayPlan::clear()
{
    invoices.clear();
    entryItems.clear();
    serviceItems.clear();
    orderItems.clear();
    lots.clear();
    records.clear();
    outputs.clear();
    inputs.clear();
}

// Plans one company's documents of one day.
class Planner::DayBuilder {
public:
    // Members are initialised in the order of their declaration: m_company needs m_model, and
    // m_rng needs m_company. The stream is keyed by the company's code, so its draws do not depend
    // on the company's place in the model.
    DayBuilder(const Planner &planner, int day, int companyIndex, IdCursor &ids, DayPlan &plan)
        : m_p(planner), m_model(planner.m_model), m_day(day), m_companyIndex(companyIndex),
          m_company(m_model.companies[companyIndex].code), m_ids(ids), m_plan(plan),
          m_rng(Rng::stream(planner.m_seed, {PlanStream, uint64_t(day), uint64_t(m_company)}))
    {
    }

    // All steps advance the same id cursor, so their order decides which ids a document gets.
    // Refills are read inside purchases() and production(): one dated on a day when its step does
    // not run produces nothing.
    void run()
    {
        if (m_model.isWeekday(m_day))
            purchases();
        if (m_model.isWorkday(m_day)) {
            production();
            sales();
        }
        // Runs last, so that a document added to the model leaves the random choices of the day's
        // regular documents unchanged. Only the ids handed out afterwards shift.
        placedDocuments();
    }

private:
    const Cell &cell(int c) const { return m_model.cells[c]; }
    const Material &materialOf(int c) const { return m_model.materials[cell(c).material]; }
    // Asked for the randomly chosen events and for a lot's second cell. Refills and placed
    // documents go in without it.
    bool active(int c) const { return m_day >= cell(c).activeFrom; }
    int64_t costToday(int c) const { return m_p.m_costs.cost(cell(c).costPair, m_day); }
    Timestamp at(int secondsOfDay) const { return atDay(m_day, secondsOfDay); }
    Timestamp atDay(int day, int secondsOfDay) const { return timestampOf(m_model.dayNumber(day), secondsOfDay); }
    // Whole minutes, returned as seconds of the day, with toHour itself excluded: randomTime(6,
    // 19) gives 06:00 to 18:59, that is 21600 to 68340.
    int randomTime(int fromHour, int toHour) { return int(m_rng.between(fromHour * 60, toHour * 60 - 1)) * 60; }

    // Weight of one event of a cell, for events that happen with probability perMille
    // on `daysPerWeek` days of the week: on average they move `sharePerMille`
    // thousandths of the cell's daily volume per calendar day.
    int64_t eventWeight(int c, int daysPerWeek, int perMille, int sharePerMille = 1000)
    {
        const int64_t v = cell(c).volume;
        // Both ends are included, so the factor averages 1000 thousandths and the mean volume
        // stays as it was.
        const int64_t noise = m_rng.between(700, 1300);
        // Example before toGrams: v = 1000, 5 days, perMille 400, share 900 and noise 1000 give
        // 7000000 / 5 = 1400000, then 1260000, then 3150. At 0.4 events on 5 of 7 days that
        // averages 900 a day, the 90 % asked for. Dividing by perMille last keeps the loss from
        // integer division small.
        return toGrams(v * 7 * 1000 / daysPerWeek * sharePerMille / 1000 * noise / 1000 / perMille);
    }

    // The chance is drawn only if the material has other products, so filling an empty list also
    // shifts every later draw of this company's day.
    int productFor(int c, int otherPerMille)
    {
        const Material &m = materialOf(c);
        if (!m.others.empty() && m_rng.chance(otherPerMille))
            return m.others[m_rng.below(m.others.size())];
        return m.principal;
    }

    // Returns an index because a later push_back may move the vector and leave a reference
    // dangling. Both kinds share the notaFiscal sequence, while note ids run per kind. numero runs
    // per company for exits; for entries it is random and may repeat.
    size_t newInvoice(char tipo, bool cancelled, Timestamp moved, Timestamp issued, int64_t pedido = 0,
                      int supplier = 0)
    {
        Invoice inv{};
        inv.company = m_company;
        inv.tipo = tipo;
        inv.cancelled = cancelled;
        inv.id = m_ids.notaFiscal++;
        inv.noteId = tipo == 'E' ? m_ids.notaEntrada++ : m_ids.notaSaida++;
        inv.numero = tipo == 'E' ? m_rng.between(1000, 999999) : m_ids.exitNumber[m_companyIndex]++;
        inv.pedido = pedido;
        inv.supplier = supplier;
        inv.issued = issued;
        inv.moved = moved;
        m_plan.invoices.push_back(inv);
        return m_plan.invoices.size() - 1;
    }

    void addEntryItem(size_t invoice, int c, int64_t weight, int64_t boxes, int64_t price)
    {
        EntryItem item{};
        item.invoice = invoice;
        item.cell = c;
        item.weight = weight;
        item.boxes = boxes;
        item.price = price;
        item.id = m_ids.itemEntrada++;
        item.ledgerId = m_ids.contaCorrenteEstoque++;
        // The invoice must already be in the plan, as its flag decides whether a second ledger id
        // is taken. On a cancelled invoice an item may get 41 and 42, and the next one starts at
        // 43.
        item.reversalId = m_plan.invoices[invoice].cancelled ? m_ids.contaCorrenteEstoque++ : 0;
        m_plan.entryItems.push_back(item);
    }

    // 97 to 103 % of the day's cost, drawn anew for each item: a cost of 20000 gives 19400 to
    // 20600.
    int64_t purchasePrice(int c) { return costToday(c) * m_rng.between(970, 1030) / 1000; }

    void entryInvoice(const std::vector<Event> &items, bool cancelled, Timestamp moved, int supplier)
    {
        // The supplier issued it up to two days before it arrived.
        const Timestamp issued = moved - m_rng.between(0, 2) * kSecondsPerDay;
        const size_t inv = newInvoice('E', cancelled, moved, issued, 0, supplier);
        for (const Event &e : items)
            addEntryItem(inv, e.cell, e.weight, e.boxes, purchasePrice(e.cell));
    }

    // The result indexes bySupplierKind in purchases() and also picks the supplier's number range:
    // 2001 to 2030, 2101 to 2130 or 2201 to 2230.
    int supplierKind(int c) const
    {
        if (cell(c).role != Role::Supply)
            return 0;
        return materialOf(c).tipo == 'M' ? 1 : 2;
    }

    void purchases()
    {
        // Meat, packaging and inputs come from different suppliers.
        std::vector<Event> bySupplierKind[3];
        std::vector<int> meatCells;
        for (int c : m_p.m_companies[m_companyIndex].entry) {
            if (!active(c))
                continue;
            const Role role = cell(c).role;
            const int p = role == Role::Raw ? kRawPurchase : role == Role::Resale ? kResalePurchase : kSupplyPurchase;
            // Collected before the purchase chance is drawn, so the price complement below may
            // name a cell that buys nothing today.
            if (role != Role::Supply)
                meatCells.push_back(c);
            if (!m_rng.chance(p))
                continue;
            // Regular purchases bring 90 % of what goes out; replenishments the rest.
            const int64_t w = eventWeight(c, 5, p, kRegularInflow);
            // Entry items carry no product, hence the 0.
            bySupplierKind[supplierKind(c)].push_back({c, 0, w, boxesFor(w, materialOf(c).boxWeight)});
        }
        // The day's slot must exist, as the index is not checked. Refills keep their given weight,
        // without chance or noise, and are mixed with the regular purchases. Those of cuts are
        // left to production().
        for (const Refill &r : m_p.m_refills[m_day])
            if (cell(r.cell).company == m_company && cell(r.cell).role != Role::Cut)
                bySupplierKind[supplierKind(r.cell)].push_back({r.cell, 0, r.weight, r.boxes});
        for (int kind = 0; kind < 3; ++kind)
            inChunks(bySupplierKind[kind], 5, [&](const std::vector<Event> &items) {
                const bool cancelled = m_rng.chance(kCancelledEntry);
                const int time = m_rng.chance(kEntryWithTime) ? randomTime(6, 19) : 0;
                entryInvoice(items, cancelled, at(time), 2000 + kind * 100 + int(m_rng.between(1, 30)));
            });
        // A supplier's complement of price: an invoice line without quantity.
        if (!meatCells.empty() && m_rng.chance(kComplementEntry)) {
            const int c = meatCells[m_rng.below(meatCells.size())];
            const size_t inv = newInvoice('E', false, at(0), at(0), 0, 2000 + int(m_rng.between(1, 30)));
            // 2 to 8 % of the day's cost: 400 to 1600 for a cost of 20000.
            addEntryItem(inv, c, 0, 0, costToday(c) * m_rng.between(20, 80) / 1000);
        }
    }

    size_t newRecord(int line, Timestamp when)
    {
        m_plan.records.push_back({line, m_company, m_ids.industrial++, when});
        return m_plan.records.size() - 1;
    }

    // Boxes are worked out here from the weight, which is why production() leaves them 0 in its
    // events. Outputs and inputs are numbered from separate sequences.
    void addRow(std::vector<ProductionRow> &rows, size_t record, int c, int product, int64_t weight,
                int64_t order, Timestamp consumedAt, bool input)
    {
        const int64_t id = input ? m_ids.industrialMp++ : m_ids.industrialProduto++;
        rows.push_back({record, c, product, weight, boxesFor(weight, materialOf(c).boxWeight), id, order, consumedAt});
    }

    void production()
    {
        for (int line : m_p.m_companies[m_companyIndex].lines) {
            const LineCells &lc = m_p.m_lines[line];
            std::vector<Event> outputs, inputs;
            if (m_rng.chance(kLineWorks)) {
                // A braced list is evaluated from left to right, so the product is drawn before
                // the weight with every compiler. As plain function arguments the two draws could
                // swap.
                for (int c : lc.outputs)
                    if (active(c) && m_rng.chance(kOutput))
                        outputs.push_back(
                            {c, productFor(c, kOtherProduct), eventWeight(c, 6, kOutput, kRegularInflow), 0});
                // Inputs use the full daily volume, while regular outputs make only kRegularInflow
                // of it; refills have to bring the rest.
                for (int c : lc.inputs) {
                    const int p = cell(c).role == Role::Raw ? kRawInput : kSupplyInput;
                    if (active(c) && m_rng.chance(p))
                        inputs.push_back({c, materialOf(c).principal, eventWeight(c, 6, p), 0});
                }
            }
            // Stands outside the kLineWorks test, so an idle line still produces its refills.
            for (const Refill &r : m_p.m_refills[m_day])
                if (cell(r.cell).role == Role::Cut && cell(r.cell).line == line)
                    outputs.push_back({r.cell, materialOf(r.cell).principal, r.weight, 0});
            // Leaving before newRecord() keeps empty records out and uses up no ids.
            if (outputs.empty() && inputs.empty())
                continue;
            const int time = m_rng.chance(kRecordWithTime) ? randomTime(6, 22) : 0;
            const size_t record = newRecord(line, at(time));
            // One order up to 24 outputs, two from 25, three from 50. The numbers are reserved as
            // a block and the rows dealt out in turn: with three orders, rows 0, 3 and 6 share the
            // first. Inputs are dealt over the same block, so with fewer inputs than orders some
            // orders get none.
            const int64_t orders = 1 + int64_t(outputs.size()) / kOutputsPerOrder;
            const int64_t firstOrder = m_ids.ordemProducao;
            m_ids.ordemProducao += orders;
            for (size_t i = 0; i < outputs.size(); ++i)
                addRow(m_plan.outputs, record, outputs[i].cell, outputs[i].product, outputs[i].weight,
                       firstOrder + int64_t(i) % orders, 0, false);
            for (size_t i = 0; i < inputs.size(); ++i) {
                // The night shift books part of the consumption on the next morning.
                Timestamp consumed = at(time);
                // The last day has no next morning inside the model, so its consumption stays on
                // the day itself and no chance is drawn.
                if (m_day + 1 < m_model.dayCount && m_rng.chance(kConsumedNextDay))
                    consumed = atDay(m_day + 1, randomTime(0, 6));
                addRow(m_plan.inputs, record, inputs[i].cell, inputs[i].product, inputs[i].weight,
                       firstOrder + int64_t(i) % orders, consumed, true);
            }
        }
    }

    // The price is cut down to a multiple of 100: a cost of 12345 with factor 1234 gives 15233,
    // stored as 15200.
    size_t addOrderItem(int64_t pedido, bool byLot, const Event &e, Timestamp stockTime)
    {
        OrderItem item{};
        item.pedido = pedido;
        item.byLot = byLot;
        item.cell = e.cell;
        item.product = e.product;
        item.weight = e.weight;
        item.boxes = e.boxes;
        // Sale price: cost plus margin, in whole cents.
        item.price = costToday(e.cell) * m_rng.between(1180, 1350) / 1000 / 100 * 100;
        item.id = m_ids.itemPedido++;
        // Takes a number only for items shipped without lots, so the sequence shared with service
        // items has no gaps from the others.
        item.ledgerId = byLot ? 0 : m_ids.contaCorrenteProduto++;
        item.stockTime = stockTime;
        m_plan.orderItems.push_back(item);
        return m_plan.orderItems.size() - 1;
    }

    void addLot(size_t item, int c, int64_t weight, int64_t boxes)
    {
        m_plan.lots.push_back({item, c, weight, boxes, m_ids.lote++});
    }

    // Lots of one item: mostly one, sometimes two of the same warehouse, sometimes one
    // more from another warehouse of the company that keeps the material.
    void lotsOf(size_t item, const Event &e)
    {
        // Rolls 0 to 59 give one lot, 60 to 84 a second from the same cell, 85 to 99 one from
        // another cell. The loop does not stop at the first match, so the last suitable cell wins;
        // if there is none, `second` stays -1 and the item gets a single lot.
        const int roll = int(m_rng.below(100));
        int second = -1;
        if (roll >= 60 && roll < 85) {
            second = e.cell;
        } else if (roll >= 85) {
            for (int other : materialOf(e.cell).cells)
                if (other != e.cell && cell(other).company == m_company && active(other))
                    second = other;
        }
        if (second < 0 || e.boxes < 2) {
            addLot(item, e.cell, e.weight, e.boxes);
            return;
        }
        const int64_t firstWeight = toGrams(e.weight * m_rng.between(400, 600) / 1000);
        // Keeps at least one box in each lot. With 45000 of 100000 and 5 boxes, 2 go first and 3
        // second; with 2 boxes the quotient is 0 and is raised to 1. The second lot takes the
        // remainder, so both add up exactly to the item. The item's weight must not be zero here.
        const int64_t firstBoxes = std::max<int64_t>(1, std::min(e.boxes - 1, e.boxes * firstWeight / e.weight));
        addLot(item, e.cell, firstWeight, firstBoxes);
        addLot(item, second, e.weight - firstWeight, e.boxes - firstBoxes);
    }

    void order(const std::vector<Event> &items, bool byLot, Timestamp moved, bool cancellable)
    {
        const int64_t pedido = m_ids.pedido++;
        Timestamp stockTime = moved;
        // The reissue comes up to three days later and must fall inside the model: with 100 days,
        // day 96 is the last that can cancel. Both invoices carry the same pedido and stay in
        // today's plan, so a plan can hold later dates.
        if (cancellable && m_day + 3 < m_model.dayCount && m_rng.chance(kCancelledExit)) {
            // The first invoice was cancelled; the order went out on a new one days later.
            newInvoice('S', true, moved, moved, pedido);
            stockTime = atDay(m_day + int(m_rng.between(1, 3)), 0);
        }
        newInvoice('S', false, stockTime, stockTime, pedido);
        for (const Event &e : items) {
            const size_t item = addOrderItem(pedido, byLot, e, stockTime);
            if (byLot)
                lotsOf(item, e);
        }
    }

    void serviceInvoice(const std::vector<Event> &items)
    {
        const bool cancelled = m_rng.chance(kCancelledService);
        const size_t inv = newInvoice('S', cancelled, at(0), at(0));
        auto add = [&](const Event &e) {
            ServiceItem item{};
            item.invoice = inv;
            item.cell = e.cell;
            item.product = e.product;
            item.weight = e.weight;
            item.boxes = e.boxes;
            item.id = m_ids.itemNotaServico++;
            item.ledgerId = m_ids.contaCorrenteProduto++;
            // The reversal has its own ledger id, taken right after the item's.
            item.reversalId = cancelled ? m_ids.contaCorrenteProduto++ : 0;
            m_plan.serviceItems.push_back(item);
        };
        for (const Event &e : items)
            add(e);
        // A line that charges the service only, without goods.
        if (m_rng.chance(kZeroServiceLine))
            add({items.front().cell, items.front().product, 0, 0});
    }

    // Shuffles the caller's vector, then passes on consecutive runs of 1 to maxSize events: 7
    // events with draws of 4 and 5 give runs of 4 and 3. Each size is drawn after the previous
    // fn() has made its own draws. An empty vector draws nothing and never calls fn.
    template <class Fn>
    void inChunks(std::vector<Event> &events, int maxSize, Fn fn)
    {
        m_rng.shuffle(events);
        for (size_t i = 0; i < events.size();) {
            const size_t n = std::min<size_t>(events.size() - i, m_rng.between(1, maxSize));
            fn(std::vector<Event>(events.begin() + i, events.begin() + i + n));
            i += n;
        }
    }

    void sales()
    {
        std::vector<Event> ordered, serviced;
        for (int c : m_p.m_companies[m_companyIndex].sale) {
            if (!active(c) || !m_rng.chance(kSale))
                continue;
            const int64_t w = eventWeight(c, 6, kSale);
            const Event e{c, productFor(c, kOtherProduct), w, boxesFor(w, materialOf(c).boxWeight)};
            (m_rng.chance(kSoldAsService) ? serviced : ordered).push_back(e);
        }
        inChunks(ordered, 8, [&](const std::vector<Event> &items) {
            const bool byLot = m_rng.chance(kByLot);
            const int time = m_rng.chance(kExitWithTime) ? randomTime(7, 21) : 0;
            order(items, byLot, at(time), true);
        });
        inChunks(serviced, 3, [&](const std::vector<Event> &items) { serviceInvoice(items); });
    }

    void placedDocuments()
    {
        for (const SpecialEntry &s : m_model.specialEntries) {
            // The first item's company stands for the whole invoice, so a special entry needs at
            // least one item and all items should share a company.
            if (s.day != m_day || cell(s.items.front().cell).company != m_company)
                continue;
            std::vector<Event> items;
            for (const auto &i : s.items)
                items.push_back({i.cell, 0, i.weight, i.boxes});
            entryInvoice(items, s.cancelled, at(s.secondsOfDay), 2001);
        }
        for (const SpecialSale &s : m_model.specialSales) {
            if (s.day != m_day || cell(s.cell).company != m_company)
                continue;
            // Without lots and not cancellable, so the sale keeps its one invoice and its date as
            // placed; only the price is still random.
            order({{s.cell, s.product, s.weight, s.boxes}}, false, at(s.secondsOfDay), false);
        }
        for (const SpecialProduction &s : m_model.specialProduction) {
            if (s.day != m_day || m_model.lines[s.line].company != m_company)
                continue;
            const size_t record = newRecord(s.line, at(s.secondsOfDay));
            const int64_t order = m_ids.ordemProducao++;
            addRow(m_plan.outputs, record, s.outputCell, materialOf(s.outputCell).principal, s.outputWeight, order,
                   0, false);
            // The consumption has its own day and time and may lie on another day than the record.
            addRow(m_plan.inputs, record, s.inputCell, materialOf(s.inputCell).principal, s.inputWeight, order,
                   atDay(s.consumedDay, s.consumedSecondsOfDay), true);
        }
    }

    const Planner &m_p;
    const Model &m_model;
    int m_day;
    int m_companyIndex;
    int m_company;
    IdCursor &m_ids;
    DayPlan &m_plan;
    Rng m_rng;
};

// Model, costs and refills are held by reference and must outlive the planner. Cell lists follow
// the model's order, which also sets the order of the draws.
Planner::Planner(const Model &model, const CostTable &costs, const Refills &refills, uint64_t seed)
    : m_model(model), m_costs(costs), m_refills(refills), m_seed(seed), m_companies(model.companies.size()),
      m_lines(model.lines.size())
{
    for (size_t i = 0; i < model.lines.size(); ++i)
        m_companies[model.companyIndex(model.lines[i].company)].lines.push_back(static_cast<int>(i));
    for (size_t i = 0; i < model.cells.size(); ++i) {
        const Cell &c = model.cells[i];
        const int index = static_cast<int>(i);
        CompanyCells &cc = m_companies[model.companyIndex(c.company)];
        if (c.role != Role::Cut)
            cc.entry.push_back(index);
        // Resale cells are in both lists, as they are bought and sold without a production line.
        // Their `line` is not read, while the other roles need a valid one.
        if (c.role == Role::Cut || c.role == Role::Resale)
            cc.sale.push_back(index);
        if (c.role == Role::Cut)
            m_lines[c.line].outputs.push_back(index);
        if (c.role == Role::Raw || c.role == Role::Supply)
            m_lines[c.line].inputs.push_back(index);
    }
}

// Each pass over the days has to begin with a fresh cursor, or the same documents get other ids.
IdCursor Planner::startCursor() const
{
    IdCursor ids;
    ids.exitNumber.assign(m_model.companies.size(), 10001);
    return ids;
}

// Keeps no state of its own between days. Skipping a day leaves the next one's random choices
// unchanged but not its ids.
void Planner::plan(int day, IdCursor &ids, DayPlan &plan) const
{
    plan.clear();
    plan.day = day;
    for (size_t c = 0; c < m_model.companies.size(); ++c)
        DayBuilder(*this, day, static_cast<int>(c), ids, plan).run();
}

} // namespace erpdb::demo
