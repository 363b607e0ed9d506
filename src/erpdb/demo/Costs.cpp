/*
 * Works out the daily unit costs of each cost pair at construction, one seeded random walk per
 * pair, so that a lookup is plain array access.
 */
#include "Costs.h"

#include "Random.h"

namespace erpdb::demo {

namespace {
enum StreamTag : uint64_t { CostStream = 2 };
constexpr int64_t kYearlyRisePercent = 6;
}

CostTable::CostTable(const Model &model, uint64_t seed)
    : m_span(static_cast<size_t>(model.dayCount) + 1)
{
    m_costs.resize(model.costPairs.size() * m_span);
    for (size_t p = 0; p < model.costPairs.size(); ++p) {
        const CostPair &pair = model.costPairs[p];
        Rng rng = Rng::stream(seed, {CostStream, uint64_t(pair.company), uint64_t(pair.material)});
        // Each company buys and produces at a slightly different cost.
        const int64_t base = model.materials[pair.material].baseCost * rng.between(950, 1050) / 1000;
        int64_t cost = base * rng.between(950, 1050) / 1000;
        for (size_t d = 0; d < m_span; ++d) {
            const int64_t target = base + base * kYearlyRisePercent * int64_t(d) / (100 * 365);
            // The day's step is at most 0.6 percent either way, plus a 25th of the gap to the
            // target, which pulls a straying cost back.
            cost += cost * rng.between(-60, 60) / 10000 + (target - cost) / 25;
            if (cost < base / 2)
                cost = base / 2;
            m_costs[p * m_span + d] = cost;
        }
    }
}

} // namespace erpdb::demo
