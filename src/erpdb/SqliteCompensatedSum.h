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

// Registers `arredonda(x, n)`: x rounded to n decimals (0 to 15) as PostgreSQL's round of
// an exact decimal would give it, for the binary number nearest that decimal (an exact half
// away from zero; db::roundedToDecimals); NULL for NULL, always a floating-point number.
// SQLite's own round writes the number out and reads it back, several times slower over
// the averages of a year of movements.
bool registerDecimalRound(sqlite3 *db, std::string *error);

} // namespace erpdb::sqlite
