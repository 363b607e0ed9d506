#pragma once
#include <sqlite3.h>
#include <string>

namespace erpdb::sqlite {

// Registers `soma_compensada(x)`, an aggregate and window function that sums like `sum`
// (NULLs skipped, NULL for no value) with Neumaier's compensated summation. SQLite's own
// sum adds binary floating-point numbers one after the other, so a long sum of values with
// eight decimals (weight x average cost) drifts in its last digits; the compensated sum
// stays at the correctly rounded result of its terms, as PostgreSQL's exact numeric does.
bool registerCompensatedSum(sqlite3 *db, std::string *error);

} // namespace erpdb::sqlite
