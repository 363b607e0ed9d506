#pragma once
// The stock of every cell as the planned documents move it, day by day, and the
// replenishments that keep it from running out: when a cell ends a day below its
// reorder point, a purchase (or, for a produced cut, extra production) arrives on the
// next day its kind of document is made, bringing it back up.
#include "Model.h"
#include "Planner.h"

#include <cstdint>
#include <vector>

namespace erpdb::demo {

class StockBook {
public:
    explicit StockBook(const Model &model);

    // Queues the movements of a day's plan under the days they happen (the plan's day
    // or a later one); cancelled invoices move nothing.
    void book(const DayPlan &plan);
    // Applies the movements of `day` (after that day's plan was booked).
    void close(int day);

    int64_t weight(size_t cell) const { return m_weight[cell]; }
    int64_t boxes(size_t cell) const { return m_boxes[cell]; }

private:
    struct Delta {
        int cell;
        int64_t weight;
        int64_t boxes;
    };
    void add(Timestamp when, int cell, int64_t weight, int64_t boxes);

    const Model &m_model;
    std::vector<int64_t> m_weight, m_boxes;
    std::vector<std::vector<Delta>> m_pending;
    int m_today = -1;
};

// Decides the replenishments at the close of each day (reorder point: 4 days of the
// cell's volume; order up to 12 days).
class Replenisher {
public:
    Replenisher(const Model &model, Refills &refills);
    void afterClose(int day, const StockBook &stock);

private:
    const Model &m_model;
    Refills &m_refills;
    std::vector<int> m_awaitedUntil;   // last day of a replenishment on its way, per cell
};

} // namespace erpdb::demo
