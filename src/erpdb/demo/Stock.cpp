/*
 * Keeps a running weight and box count per cell and turns low balances into refills for later
 * days. For each day, book queues the plan's signed movements, close adds those due to the
 * balances, and afterClose then reads the balances, so the three must run in that order. Cells are
 * addressed by their index in the model, days by their offset from its first day.
 */
#include "Stock.h"

#include <algorithm>
#include <stdexcept>

namespace erpdb::demo {

namespace {
constexpr int64_t kReorderDays = 4;
constexpr int64_t kOrderUpToDays = 12;
}

StockBook::StockBook(const Model &model)
    : m_model(model), m_weight(model.cells.size()), m_boxes(model.cells.size()),
      m_pending(static_cast<size_t>(model.dayCount))
{
    for (size_t c = 0; c < model.cells.size(); ++c) {
        m_weight[c] = model.cells[c].initialWeight;
        m_boxes[c] = model.cells[c].initialBoxes;
    }
}

void StockBook::add(Timestamp when, int cell, int64_t weight, int64_t boxes)
{
    const int64_t day = dayOf(when) - m_model.firstDay;
    // An earlier day's queue may already have been closed, and a movement added there would never
    // reach the balances. A day past the model's end makes at() throw instead.
    if (day < m_today)
        throw std::logic_error("a movement was planned before the day that plans it");
    m_pending.at(static_cast<size_t>(day)).push_back({cell, weight, boxes});
}

void StockBook::book(const DayPlan &plan)
{
    // Set before any add, which checks each movement against it.
    m_today = plan.day;
    for (const EntryItem &e : plan.entryItems)
        if (!plan.invoices[e.invoice].cancelled)
            add(plan.invoices[e.invoice].moved, e.cell, e.weight, e.boxes);
    for (const ProductionRow &r : plan.outputs)
        add(plan.records[r.record].at, r.cell, r.weight, r.boxes);
    for (const ProductionRow &r : plan.inputs)
        add(r.consumedAt, r.cell, -r.weight, -r.boxes);
    for (const ServiceItem &s : plan.serviceItems)
        if (!plan.invoices[s.invoice].cancelled)
            add(plan.invoices[s.invoice].moved, s.cell, -s.weight, -s.boxes);
    // Items marked byLot are left to the lots below; taking both would subtract their weight
    // twice.
    for (const OrderItem &o : plan.orderItems)
        if (!o.byLot)
            add(o.stockTime, o.cell, -o.weight, -o.boxes);
    for (const Lot &l : plan.lots)
        add(plan.orderItems[l.item].stockTime, l.cell, -l.weight, -l.boxes);
}

void StockBook::close(int day)
{
    auto &due = m_pending.at(static_cast<size_t>(day));
    for (const Delta &d : due) {
        m_weight[d.cell] += d.weight;
        m_boxes[d.cell] += d.boxes;
    }
    // Swapping with an empty vector releases the memory, which clear() would keep, and closing the
    // day again then adds nothing.
    std::vector<Delta>().swap(due);
}

// -1 means that no refill is awaited, as no day is below it. The caller's refills are emptied and
// given one list per day.
Replenisher::Replenisher(const Model &model, Refills &refills)
    : m_model(model), m_refills(refills), m_awaitedUntil(model.cells.size(), -1)
{
    m_refills.assign(static_cast<size_t>(model.dayCount), {});
}

void Replenisher::afterClose(int day, const StockBook &stock)
{
    for (size_t c = 0; c < m_model.cells.size(); ++c) {
        const Cell &cell = m_model.cells[c];
        // With a volume of 1000 the reorder point is 4000: a balance of 3500 orders, 4000 does
        // not. A cell with a refill on its way is skipped until the arrival day, so the same
        // shortage is not ordered twice.
        if (day < cell.activeFrom || day < m_awaitedUntil[c] || stock.weight(c) >= kReorderDays * cell.volume)
            continue;
        // Produced cuts come from the line's next working day, the rest from the next
        // day purchases arrive.
        int arrival = day + 1;
        while (arrival < m_model.dayCount &&
               !(cell.role == Role::Cut ? m_model.isWorkday(arrival) : m_model.isWeekday(arrival)))
            ++arrival;
        // No suitable day is left in the model, so nothing is ordered.
        if (arrival >= m_model.dayCount)
            continue;
        const Material &m = m_model.materials[cell.material];
        // For a volume of 1000 and a balance of 3500, 12000 - 3500 = 8500 goes to toGrams. Boxes
        // are counted from the full 12000 less those in stock, and at least one is ordered even if
        // the cell already holds enough boxes.
        const int64_t weight = toGrams(kOrderUpToDays * cell.volume - stock.weight(c));
        // The boxes bring the box count back in line with the weight as well.
        const int64_t boxes = std::max<int64_t>(1, boxesFor(kOrderUpToDays * cell.volume, m.boxWeight) - stock.boxes(c));
        m_refills[static_cast<size_t>(arrival)].push_back({static_cast<int>(c), weight, boxes});
        m_awaitedUntil[c] = arrival;
    }
}

} // namespace erpdb::demo
