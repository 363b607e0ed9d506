#pragma once
// Average unit costs by day of every material a company keeps: a walk around a base
// cost that rises slowly over the year, in integer steps so that it is the same on
// every machine.
#include "Model.h"

#include <cstdint>
#include <vector>

namespace erpdb::demo {

class CostTable {
public:
    CostTable(const Model &model, uint64_t seed);
    // Cost of a cost pair (company, material) on a day (-1 .. dayCount-1), 0.0001 BRL per kg.
    int64_t cost(int pair, int day) const { return m_costs[static_cast<size_t>(pair) * m_span + (day + 1)]; }

private:
    size_t m_span;
    std::vector<int64_t> m_costs;
};

} // namespace erpdb::demo
