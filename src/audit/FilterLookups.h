#pragma once
// The look-ups of the audit's coded filters (warehouse, product, stock account): one table
// says where each code's name is read (table, name column, key column), what a code of 0
// reads ("< Todos >", "< Todas >"), what the window's label reads for a code that is not
// found, and the message that names the problem. The stock audit window's exit checks,
// the header's filter echo of every run and the command line's refusal of unknown codes
// all read the codes through it, so that they agree.
#include <QString>

namespace audit {

enum class FilterField { Almoxarifado, Produto, Conta };

struct FilterLookup {
    FilterField field;
    QString table;         // read through BuscaValor
    QString nameColumn;
    QString keyColumn;
    QString allText;       // what a code of 0 reads
    QString notFoundText;  // what the window's label reads when the code is not found
    QString notFound;      // the message of a code that is not found
    bool windowWarns;      // whether the window's exit check shows that message
};

const FilterLookup &filterLookup(FilterField field);

// What a code looks up to.
struct LookupResult {
    bool all = false;     // the code is 0
    bool found = false;   // the code names a row (and, for a warehouse, one of the company)
    QString label;        // the name label's text: the name, the "all" text or the not-found text
    QString problem;      // the message when the code is refused; empty otherwise
    QString storedCode;   // a product found: its code as stored ("09003" for 9003)
};

// Looks `code` up in its table over the module's database ("Data_Base"). A warehouse is
// also checked against `company` when that is not 0: a warehouse of another company reads
// "< Todos >" with the message "Almoxarifado não pertence à Empresa!". A product is the one
// the reports show by that number: its code is stored as text of digits, perhaps with
// leading zeros ("09003" is product 9003); a code stored as the number itself comes first,
// and a number that several codes with leading zeros read as is refused by name.
LookupResult lookUp(FilterField field, double code, qint64 company = 0);
// The product as typed (digits, perhaps with leading zeros): the code as typed when one is
// stored so, else the product of that number as above. Text that is not digits is not found.
LookupResult lookUpProduct(const QString &typed);

// The company of a warehouse; 0 when there is no such warehouse.
qint64 warehouseCompany(double warehouse);

} // namespace audit
