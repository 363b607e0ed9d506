#pragma once
// The master data of the demo ERP and the plan of its stock: which material is kept
// in which warehouse, how it comes in and goes out, and at what daily volume. Built
// once from the options; everything else (costs, documents, balances) derives from it.
#include "Calendar.h"

#include <cstdint>
#include <string>
#include <vector>

namespace erpdb::demo {

struct Options;

// Weights are kept in units of 0.0001 kg, prices and costs in units of 0.0001 BRL.
constexpr int kWeightScale = 4;
constexpr int64_t kGram = 10;
constexpr int64_t kKilo = 10000;
constexpr int kMoneyScale = 4;

// A weight rounded down to whole grams.
inline int64_t toGrams(int64_t weight) { return weight / kGram * kGram; }
// Boxes (or units) of a weight: the nearest whole number, at least one.
inline int64_t boxesFor(int64_t weight, int64_t boxWeight)
{
    const int64_t boxes = (weight + boxWeight / 2) / boxWeight;
    return boxes < 1 ? 1 : boxes;
}

struct Company {
    int code;
    std::string razaoSocial;
    std::string nomeFantasia;
    std::string cnpj;
    std::string cidade;
    std::string uf;
    std::string initials;   // drawn in the logo; empty: the company has no logo
    uint32_t color;         // logo colour, 0xRRGGBB
    int emblem;             // 0 bull, 1 pig, 2 hen
};

struct Warehouse {
    int code;
    std::string nome;
    int company;
    bool active;
};

struct ProductionLine {
    int id;
    std::string descricao;
    int warehouse;
    int company;
};

struct Account {
    int code;   // codigo_conta_contabil, the key the group mappings hold
    std::string descricao;
    std::string classificacao;
    int parent;   // 0: none
    bool leaf;

    // The account's number (conta), the reduced code a controller types: the key followed
    // by a check digit. No number equals its own key; some equal another account's key.
    int number() const { return code * 10 + code % 10; }
};

struct FiscalClass {
    int id;
    std::string ncm;
    std::string descricao;
};

struct NamedCode {
    int code;
    std::string name;
    int parent = 0;   // planning group: its family
};

struct MaterialGroup {
    int grupo;
    int familia;
    std::string nome;
    int empenho;        // 0: none
    int stockAccount;   // 0: no account mapping
};

// How a stock cell (a material in a warehouse) is filled and emptied.
enum class Role {
    Cut,      // produced by a line, sold
    Raw,      // bought, consumed by a line
    Resale,   // bought, sold
    Supply    // packaging and inputs: bought, consumed by a line
};

struct Material {
    int code;
    std::string descricao;
    char tipo;   // 'P' product, 'M' packaging, 'I' input
    int grupo;
    int familia;
    std::string unidade;
    int64_t boxWeight;   // weight of one box (or unit), 0.0001 kg
    int64_t baseCost;    // 0.0001 BRL per kg
    int principal;       // index of the principal product
    std::vector<int> others;   // indexes of the other products of the material
    std::vector<int> cells;    // indexes of its stock cells
};

struct Product {
    int sequencial;
    std::string codigo;   // digits
    std::string descricao;
    int material;   // index
    bool principal;
    int fiscalClass;   // 0: none
    int pcpGroup;      // 0: none
    int salesLine;     // 0: none
    std::string unidade;
};

struct Cell {
    int material;   // index
    int warehouse;  // code
    int company;
    Role role;
    int line;        // index of the production line (Cut, Raw, Supply); -1 otherwise
    int64_t volume;  // mean weight moved per day, 0.0001 kg
    int64_t initialWeight;   // balance on the day before the first day
    int64_t initialBoxes;
    int activeFrom;  // first day index with regular movements
    int costPair;    // index into Model::costPairs
};

// The few documents placed on purpose, on top of the regular ones.
struct SpecialEntry {
    int day;
    int secondsOfDay;
    bool cancelled;
    struct Item {
        int cell;
        int64_t weight;
        int64_t boxes;
    };
    std::vector<Item> items;
};

struct SpecialSale {
    int day;
    int secondsOfDay;
    int cell;
    int product;
    int64_t weight;
    int64_t boxes;
};

struct SpecialProduction {
    int day;
    int secondsOfDay;
    int line;
    int outputCell;
    int64_t outputWeight;
    int inputCell;
    int64_t inputWeight;
    int consumedDay;
    int consumedSecondsOfDay;
};

// Days on which a cell's balance row is missing although the cell holds stock.
struct BalanceGap {
    int cell;
    int firstDay;
    int lastDay;
};

// Planted disagreements between the documents and the recorded stock, for the stock
// reconciliation to find (docs/reconciliation.md): from `firstDay` to `lastDay` the
// recorded balance of the cell is off by `weight` (a movement the balance never got, a
// balance edited by hand).
struct BalanceEdit {
    int cell;
    int firstDay;
    int lastDay;
    int64_t weight;   // added to the recorded balance
};

// A day on which the average cost of a cost pair was never computed (stored as 0).
struct CostGap {
    int costPair;
    int day;
};

struct CostPair {
    int company;
    int material;   // index
};

struct Model {
    // The data covers days 0 .. dayCount-1 from firstDay; the opening balances sit on
    // day -1.
    int64_t firstDay = 0;
    int dayCount = 0;
    // The months of history before the reference year's first month (0 without history).
    int historyMonths = 0;

    std::vector<Company> companies;
    std::vector<Warehouse> warehouses;
    std::vector<ProductionLine> lines;
    std::vector<Account> accounts;
    std::vector<FiscalClass> fiscalClasses;
    std::vector<NamedCode> pcpFamilies;
    std::vector<NamedCode> pcpGroups;
    std::vector<NamedCode> materialFamilies;
    std::vector<MaterialGroup> materialGroups;
    std::vector<NamedCode> salesLines;
    std::vector<Material> materials;
    std::vector<Product> products;
    std::vector<Cell> cells;
    std::vector<CostPair> costPairs;

    std::vector<SpecialEntry> specialEntries;     // by company: see entryCompany()
    std::vector<SpecialSale> specialSales;
    std::vector<SpecialProduction> specialProduction;
    std::vector<BalanceGap> balanceGaps;
    std::vector<BalanceEdit> balanceEdits;
    std::vector<CostGap> costGaps;

    int64_t dayNumber(int day) const { return firstDay + day; }
    // Day index of the first and of the last day of month m of the reference year (0 = its
    // first month; the history years come before it).
    int monthStart(int m) const;
    int monthEnd(int m) const;
    bool isHoliday(int day) const;
    bool isWorkday(int day) const;   // Monday to Saturday, no holiday
    bool isWeekday(int day) const;   // Monday to Friday, no holiday
    int companyIndex(int code) const;
    const Warehouse &warehouse(int code) const;
};

Model buildModel(const Options &options);

} // namespace erpdb::demo
