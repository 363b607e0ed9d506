/*
 * Builds the master data and stock plan that the rest of the demo derives from. buildModel sets
 * the time span first, then Builder copies the fixed catalogue tables, expands each template into
 * materials with their products and stock cells, and finally plants the special cases on materials
 * remembered along the way. Rows refer to each other by vector index, so the vectors only grow and
 * are never reordered. Variation comes from one seeded random stream, so adding, removing or
 * moving a draw changes the values that follow it.
 */
#include "Model.h"

#include "Catalogue.h"
#include "DemoData.h"
#include "Random.h"

#include <cmath>
#include <map>
#include <stdexcept>

namespace erpdb::demo {

namespace {

enum StreamTag : uint64_t { ModelStream = 1 };

// Probabilities in thousandths.
constexpr int kLateStartPerMille = 40;
constexpr int kOtherProductsPerMille = 420;
constexpr int kNoFiscalClassPerMille = 20;
constexpr int kNoPlanningGroupPerMille = 30;
constexpr int kNoSalesLinePerMille = 30;

const char *const kProductSuffixes[] = {" - EXPORTAÇÃO", " - BANDEJA 1 KG", " - FOOD SERVICE", " - MARCA PRÓPRIA"};

// How many materials a template gives at a scale: the whole part for every template,
// one more for an evenly spread share of the templates that matches the fraction.
int instanceCount(const Template &t, size_t index, double scale)
{
    // Multiples of 0.618034 modulo 1 spread evenly, so about the right share of templates falls
    // below the fraction without a random draw. At scale 2.25 the limit is 250000: index 0 gives
    // 618034 and stays at 2 materials, index 1 gives 236068 and gets 3.
    const double whole = std::floor(scale);
    const auto fractionPpm = static_cast<uint64_t>(std::llround((scale - whole) * 1e6));
    const uint64_t spread = ((index + 1) * 618034ULL) % 1000000ULL;
    int n = static_cast<int>(whole) + (spread < fractionPpm ? 1 : 0);
    // Essential templates survive even a scale such as 0.01, where the whole part is 0.
    if (t.essential && n < 1)
        n = 1;
    return n;
}

std::string materialName(const Template &t, int instance)
{
    if (instance == 0)
        return t.name;
    const auto &suffixes = variantSuffixes();
    const size_t i = static_cast<size_t>(instance - 1);
    if (i < suffixes.size())
        return std::string(t.name) + suffixes[i];
    // Numbering starts at 2 once the suffixes run out: with three suffixes, instance 4 has i = 3
    // and becomes "TIPO 2".
    return std::string(t.name) + " TIPO " + std::to_string(i - suffixes.size() + 2);
}

// Fills a Model whose firstDay, historyMonths and dayCount are already set, since both the cells
// and the special cases compute day indexes from them. One build() per Builder and Model.
class Builder {
public:
    Builder(const Options &options, Model &model)
        : m_model(model), m_rng(Rng::stream(options.seed, {ModelStream})), m_scale(options.scale)
    {
    }

    void build()
    {
        // Must come first: addCell looks up warehouses and production lines in these tables.
        fixedTables();
        const auto templates = catalogueTemplates();
        for (size_t ti = 0; ti < templates.size(); ++ti) {
            const int n = instanceCount(templates[ti], ti, m_scale);
            // Only the first instance carries the template's special role; further copies are
            // ordinary materials, so scaling up does not multiply the planted cases.
            for (int i = 0; i < n; ++i)
                addMaterial(templates[ti], i, i == 0 ? templates[ti].special : Special::None);
        }
        // Must come last, because it needs the material and cell indexes recorded in m_placed.
        placeSpecials();
    }

private:
    void fixedTables()
    {
        m_model.companies = catalogueCompanies();
        m_model.warehouses = catalogueWarehouses();
        m_model.lines = catalogueLines();
        m_model.accounts = catalogueAccounts();
        m_model.fiscalClasses = catalogueFiscalClasses();
        m_model.pcpFamilies = cataloguePcpFamilies();
        m_model.pcpGroups = cataloguePcpGroups();
        m_model.materialFamilies = catalogueMaterialFamilies();
        m_model.materialGroups = catalogueMaterialGroups();
        m_model.salesLines = catalogueSalesLines();
    }

    int lineIndex(int lineId) const
    {
        for (size_t i = 0; i < m_model.lines.size(); ++i)
            if (m_model.lines[i].id == lineId) return static_cast<int>(i);
        throw std::logic_error("unknown production line");
    }

    int addProduct(const Template &t, int materialIndex, bool principal, const std::string &name,
                   Special special)
    {
        Product p;
        // The sequence number is the vector index plus one, so the first product is 1 with code
        // "10001".
        p.sequencial = static_cast<int>(m_model.products.size()) + 1;
        p.codigo = std::to_string(10000 + p.sequencial);
        p.descricao = name;
        p.material = materialIndex;
        p.principal = principal;
        p.unidade = t.unit;
        // Materials with a special role skip the random gaps, so their data shows exactly the
        // intended case. The gap goes to the principal product only.
        const bool placed = special != Special::None;
        p.fiscalClass = t.fiscalClass;
        p.pcpGroup = t.pcpGroup;
        p.salesLine = t.salesLine;
        if (placed) {
            if (special == Special::NoFiscalClass && principal) p.fiscalClass = 0;
            if (special == Special::NoPlanningGroup && principal) p.pcpGroup = 0;
            if (special == Special::NoSalesLine && principal) p.salesLine = 0;
        } else {
            if (m_rng.chance(kNoFiscalClassPerMille)) p.fiscalClass = 0;
            if (m_rng.chance(kNoPlanningGroupPerMille)) p.pcpGroup = 0;
            if (m_rng.chance(kNoSalesLinePerMille)) p.salesLine = 0;
        }
        m_model.products.push_back(std::move(p));
        return static_cast<int>(m_model.products.size()) - 1;
    }

    void addMaterial(const Template &t, int instance, Special special)
    {
        const int index = static_cast<int>(m_model.materials.size());
        Material mat;
        mat.code = 1001 + index;
        mat.descricao = materialName(t, instance);
        mat.tipo = t.tipo;
        mat.grupo = t.grupo;
        mat.familia = t.familia;
        mat.unidade = t.unit;
        mat.boxWeight = int64_t(t.boxGrams) * kGram;
        // Cents become units of 0.0001 BRL, then vary by about ten percent either way. With 2000
        // cents and a draw of 950: 200000 * 950 / 1000 = 190000, or 19.00 BRL. Multiplying before
        // dividing keeps the precision.
        mat.baseCost = int64_t(t.costCents) * 100 * m_rng.between(900, 1100) / 1000;
        // Stored before its cells are made because addCell reads the box weight back from the
        // model; the index lists are filled in afterwards.
        m_model.materials.push_back(mat);

        const int principal = addProduct(t, index, true, mat.descricao, special);
        std::vector<int> others;
        int otherCount = 0;
        // A shared material gets exactly two further products, other special ones none. Ordinary
        // type 'P' materials whose first cell is not Raw get one or two in 42 percent of cases.
        if (special == Special::SharedMaterial)
            otherCount = 2;
        else if (special == Special::None && t.tipo == 'P' && t.cells.front().role != Role::Raw &&
                 m_rng.chance(kOtherProductsPerMille))
            otherCount = static_cast<int>(m_rng.between(1, 2));
        const size_t firstSuffix = m_rng.below(std::size(kProductSuffixes));
        for (int k = 0; k < otherCount; ++k) {
            // Consecutive suffixes, wrapping at the end: starting at 3, two products take suffixes
            // 3 and 0. With at most two per material, no suffix repeats.
            const char *suffix = kProductSuffixes[(firstSuffix + k) % std::size(kProductSuffixes)];
            others.push_back(addProduct(t, index, false, mat.descricao + suffix, special));
        }

        std::vector<int> cells;
        for (const CellSpec &spec : t.cells)
            cells.push_back(addCell(t, index, spec, special));

        // The local mat was copied into the vector, so the remaining fields must be set on the
        // stored element.
        Material &stored = m_model.materials[index];
        stored.principal = principal;
        stored.others = std::move(others);
        stored.cells = std::move(cells);
        if (special != Special::None)
            m_placed[special] = index;
    }

    int addCell(const Template &t, int materialIndex, const CellSpec &spec, Special special)
    {
        Cell c;
        c.material = materialIndex;
        c.warehouse = spec.warehouse;
        c.company = m_model.warehouse(spec.warehouse).company;
        c.role = spec.role;
        c.line = spec.line ? lineIndex(spec.line) : -1;
        // Spreads the template's daily weight from 0.6 to about 1.4 times: 500 kg with a draw of
        // 1200 gives 600 kg. The opening stock is then several days of this volume, so 10 days
        // make 6000 kg.
        c.volume = int64_t(t.kgPerDay) * kKilo * m_rng.between(600, 1400) / 1000;
        const int64_t days = m_rng.between(6, 14);
        c.initialWeight = toGrams(c.volume * days);
        c.initialBoxes = boxesFor(c.initialWeight, m_model.materials[materialIndex].boxWeight);
        c.activeFrom = 0;
        // About 4 percent of ordinary cells start later, with no opening stock. The upper limit
        // leaves roughly the last 60 days for movements. Special cells are exempt because
        // placeSpecials sets their dates itself.
        if (special == Special::None && m_rng.chance(kLateStartPerMille)) {
            c.activeFrom = static_cast<int>(m_rng.between(20, m_model.dayCount - 60));
            c.initialWeight = 0;
            c.initialBoxes = 0;
        }
        c.costPair = costPair(c.company, materialIndex);
        m_model.cells.push_back(c);
        const int index = static_cast<int>(m_model.cells.size()) - 1;
        return index;
    }

    // Average cost belongs to a company and material, not to a warehouse: cells of one material in
    // two warehouses of the same company share one pair. The map finds the existing index, so no
    // pair is stored twice.
    int costPair(int company, int materialIndex)
    {
        const auto key = std::make_pair(company, materialIndex);
        auto it = m_pairs.find(key);
        if (it != m_pairs.end())
            return it->second;
        m_model.costPairs.push_back({company, materialIndex});
        const int index = static_cast<int>(m_model.costPairs.size()) - 1;
        m_pairs.emplace(key, index);
        return index;
    }

    // Throws std::out_of_range when no material took the role, or, in placedCell, when the
    // material has too few cells.
    const Material &placed(Special s) const { return m_model.materials[m_placed.at(s)]; }
    int placedCell(Special s, size_t which = 0) const { return placed(s).cells.at(which); }

    void placeSpecials()
    {
        Model &m = m_model;
        const int hour = 3600;

        // Sold ahead of its bookings: the year opens below zero and stays there until
        // the first purchase in February.
        Cell &negative = m.cells[placedCell(Special::NegativeOpening)];
        negative.initialWeight = -843500;   // -84.35 kg
        negative.initialBoxes = -4;
        negative.activeFrom = m.monthStart(1) + 8;
        // The purchase falls on the first active day and lifts the opening -84.35 kg and -4 boxes
        // by 420 kg and 21 boxes, to 335.65 kg and 17 boxes before any regular movement.
        m.specialEntries.push_back({negative.activeFrom, 0, false, {{placedCell(Special::NegativeOpening), 420 * kKilo, 21}}});

        // Opens with 36.0004 kg; a sale of 36 kg in January leaves 0.0004 kg and no box,
        // untouched until April.
        Cell &tiny = m.cells[placedCell(Special::RoundsToZero)];
        tiny.initialWeight = 36 * kKilo + 4;
        tiny.initialBoxes = 2;
        // Holds back regular movements, which would otherwise disturb the tiny remainder.
        tiny.activeFrom = m.monthStart(3) + 5;
        m.specialSales.push_back({m.monthStart(0) + 19, 0, placedCell(Special::RoundsToZero),
                                  placed(Special::RoundsToZero).principal, 36 * kKilo, 2});

        // Covers the last three days of the fourth month, including its closing day.
        m.balanceGaps.push_back({placedCell(Special::BalanceGap), m.monthEnd(3) - 2, m.monthEnd(3)});

        Cell &late = m.cells[placedCell(Special::LateStart)];
        late.activeFrom = m.monthStart(6) + 14;
        late.initialWeight = 0;
        late.initialBoxes = 0;

        // A purchase invoice cancelled and issued again the next day.
        const int carcass = placedCell(Special::CancelledEntry);
        const int alcatra = placedCell(Special::ThreeWarehouses, 0);
        // Both invoices share this item list, so they differ only in day and cancelled flag.
        const std::vector<SpecialEntry::Item> purchase = {{carcass, 2450 * kKilo, 20}, {alcatra, 300 * kKilo, 12}};
        m.specialEntries.push_back({m.monthStart(2) + 15, 0, true, purchase});
        m.specialEntries.push_back({m.monthStart(2) + 16, 0, false, purchase});

        // Documents of a month's last day with a time of day.
        m.specialEntries.push_back({m.monthEnd(2), 14 * hour + 25 * 60, false,
                                    {{placedCell(Special::SharedMaterial), 120 * kKilo, 8},
                                     {placedCell(Special::ThreeWarehouses, 1), 200 * kKilo, 8}}});
        m.specialSales.push_back({m.monthEnd(5), 17 * hour + 40 * 60, placedCell(Special::MonthEndSale),
                                  placed(Special::MonthEndSale).principal, 180 * kKilo, 12});
        // The output is booked at 22:15 on the month's last day, its input consumed at 03:10 the
        // next morning, so one production run straddles two months. The check against dayCount
        // keeps the second day inside the data.
        const int night = m.monthEnd(8);
        const int nextMorning = night + 1 < m.dayCount ? night + 1 : night;
        m.specialProduction.push_back({night, 22 * hour + 15 * 60, m.cells[placedCell(Special::MonthEndOutput)].line,
                                       placedCell(Special::MonthEndOutput), 850 * kKilo,
                                       placedCell(Special::MonthEndInput), 1100 * kKilo, nextMorning,
                                       3 * hour + 10 * 60});

        plantDisagreements();
    }

    // The disagreements the reconciliation of the last two months must find, the same in
    // each month, all in the first company:
    // - a sale the recorded balance never got (from the 10th to the end of the data);
    // - a recorded balance edited by hand on the 15th only (45.5 kg too many);
    // - the 20th without average cost for a material that moves that day.
    void plantDisagreements()
    {
        Model &m = m_model;
        const int hour = 3600;
        // Months count from 0, so 10 and 11 are the last two of the reference year. Day offsets
        // are also zero-based: +9 is the 10th.
        for (int month = 10; month <= 11; ++month) {
            const int missing = m.monthStart(month) + 9;
            const int cellMissing = placedCell(Special::RoundsToZero);
            m.specialSales.push_back({missing, 10 * hour, cellMissing, placed(Special::RoundsToZero).principal,
                                      60 * kKilo, 3});
            // Adding back the 60 kg just sold makes the recorded balance ignore the sale. The edit
            // runs to the last day, so from the 10th of the final month both edits overlap and
            // amount to 120 kg.
            m.balanceEdits.push_back({cellMissing, missing, m.dayCount - 1, 60 * kKilo});

            const int edited = m.monthStart(month) + 14;
            // Written as 455 / 10 to express 45.5 kg in integers: 455000 units.
            m.balanceEdits.push_back({placedCell(Special::ThreeWarehouses, 2), edited, edited, 455 * kKilo / 10});

            const int noCost = m.monthStart(month) + 19;
            const int cellNoCost = placedCell(Special::MonthEndSale);
            // This sale guarantees a movement on the day without cost. The gap is set on the cost
            // pair, so it covers every cell sharing that pair.
            m.specialSales.push_back({noCost, 11 * hour, cellNoCost, placed(Special::MonthEndSale).principal,
                                      40 * kKilo, 3});
            m.costGaps.push_back({m.cells[cellNoCost].costPair, noCost});
        }
    }

    Model &m_model;
    Rng m_rng;
    double m_scale;
    // Company code and material index to the position in costPairs.
    std::map<std::pair<int, int>, int> m_pairs;
    // Special role to the material index that carries it; a later material with the same role
    // replaces the earlier one.
    std::map<Special, int> m_placed;
};

} // namespace

int Model::monthStart(int m) const
{
    const Ymd first = civilFromDays(firstDay);
    // Counts months from January of the first year, so the division carries into later years. With
    // data from January 2024 and 24 history months, m = 1 gives 25: year 2024 + 2, month 2, day
    // index 762. m = 12 is valid and gives the day after the data.
    const int months = first.month - 1 + historyMonths + m;
    return static_cast<int>(daysFromCivil(first.year + months / 12, months % 12 + 1, 1) - firstDay);
}

// Going back one day from the next month's start handles all month lengths and leap years.
int Model::monthEnd(int m) const { return monthStart(m + 1) - 1; }

bool Model::isHoliday(int day) const
{
    // National holidays on fixed dates.
    static const int holidays[][2] = {{1, 1},  {4, 21},  {5, 1},   {9, 7},  {10, 12},
                                      {11, 2}, {11, 15}, {11, 20}, {12, 25}};
    // Only month and day are compared, so the list serves every history year; movable holidays
    // count as ordinary days.
    const Ymd d = civilFromDays(dayNumber(day));
    for (const auto &h : holidays)
        if (d.month == h[0] && d.day == h[1]) return true;
    return false;
}

// Weekday 0 is Sunday and 6 is Saturday.
bool Model::isWorkday(int day) const { return weekday(dayNumber(day)) != 0 && !isHoliday(day); }

bool Model::isWeekday(int day) const
{
    const int w = weekday(dayNumber(day));
    return w != 0 && w != 6 && !isHoliday(day);
}

int Model::companyIndex(int code) const
{
    for (size_t i = 0; i < companies.size(); ++i)
        if (companies[i].code == code) return static_cast<int>(i);
    throw std::logic_error("unknown company");
}

// Returns a reference into the vector, valid only while warehouses is not changed.
const Warehouse &Model::warehouse(int code) const
{
    for (const auto &w : warehouses)
        if (w.code == code) return w;
    throw std::logic_error("unknown warehouse");
}

Model buildModel(const Options &options)
{
    Model model;
    model.firstDay = firstDataDay(options);
    model.historyMonths = 12 * options.historyYears;
    // Both end days are included, hence the + 1: 1 January to 31 December 2026 gives 365.
    model.dayCount = static_cast<int>(lastDataDay(options) - model.firstDay + 1);
    Builder(options, model).build();
    return model;
}

} // namespace erpdb::demo
