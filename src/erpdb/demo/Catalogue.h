#pragma once
// The fixed part of the demo ERP: companies, warehouses, production lines, chart of
// accounts, fiscal classifications, groups and families, and the material templates
// from which the materials of every scale are made.
#include "Model.h"

#include <vector>

namespace erpdb::demo {

// What a template's first material is placed for, besides ordinary trade.
enum class Special {
    None,
    NegativeOpening,      // opens the year with a negative balance
    RoundsToZero,         // its balance shrinks to a few tenths of a gram
    SharedMaterial,       // two more products share the material
    ThreeWarehouses,      // stocked in three warehouses of one company
    NoFiscalClass,        // its product has no fiscal classification
    NoPlanningGroup,      // its product has no production-planning group
    NoSalesLine,          // its product belongs to no product line
    BalanceGap,           // a few balance rows missing before a month start
    LateStart,            // first stocked in the middle of the year
    CancelledEntry,       // bought on an invoice that was cancelled and issued again
    MonthEndSale,         // sold on an invoice of a month's last afternoon
    MonthEndOutput,       // produced on a month's last night
    MonthEndInput         // consumed by that night's production, the next morning
};

struct CellSpec {
    int warehouse;
    Role role;
    int line;   // production line id for Cut, Raw and Supply; 0 otherwise
};

struct Template {
    const char *name;
    char tipo;
    int familia;
    int grupo;
    int fiscalClass;
    int pcpGroup;
    int salesLine;
    const char *unit;
    int boxGrams;
    int kgPerDay;
    int costCents;   // BRL cents per kg
    std::vector<CellSpec> cells;
    bool essential = false;   // present at every scale
    Special special = Special::None;
};

std::vector<Company> catalogueCompanies();
std::vector<Warehouse> catalogueWarehouses();
std::vector<ProductionLine> catalogueLines();
std::vector<Account> catalogueAccounts();
std::vector<FiscalClass> catalogueFiscalClasses();
std::vector<NamedCode> cataloguePcpFamilies();
std::vector<NamedCode> cataloguePcpGroups();
std::vector<NamedCode> catalogueMaterialFamilies();
std::vector<MaterialGroup> catalogueMaterialGroups();
std::vector<NamedCode> catalogueSalesLines();
// Special templates come first, then the rest by company.
std::vector<Template> catalogueTemplates();
// Name endings that tell apart the materials made from one template at large scales.
const std::vector<const char *> &variantSuffixes();

} // namespace erpdb::demo
