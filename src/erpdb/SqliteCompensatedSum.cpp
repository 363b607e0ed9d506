/*
 * Adds two SQL functions to a SQLite connection: a sum that carries its rounding error along, and
 * a rounding to decimals. For the sum, SQLite calls the step for each row entering a group or
 * window frame and the inverse for each row leaving it. Both update one accumulator that SQLite
 * keeps per aggregate, and the result is read from it without changing it.
 */
#include "SqliteCompensatedSum.h"

#include "platform/db/Figure.h"

#include <cmath>

namespace erpdb::sqlite {

namespace {

struct Accumulator {
    double sum;
    double compensation;
    sqlite3_int64 count;
};

void add(Accumulator *a, double x)
{
    // An infinite term makes the sum infinite (or NaN), as a plain sum does; compensating
    // it would give NaN, which SQLite hands on as null: the junk would vanish.
    if (!std::isfinite(x) || !std::isfinite(a->sum)) {
        a->sum += x;
        a->compensation = 0;
        return;
    }
    // Whatever the addition rounds off is recovered from the larger operand. With sum 1e16 and x
    // 1, t stays 1e16 and the compensation gains 1; adding -1e16 then leaves sum 0, and the result
    // is 1, not 0.
    const double t = a->sum + x;
    if (std::fabs(a->sum) >= std::fabs(x))
        a->compensation += (a->sum - t) + x;
    else
        a->compensation += (x - t) + a->sum;
    a->sum = t;
}

Accumulator *accumulator(sqlite3_context *ctx)
{
    // SQLite zero-fills this memory on the first call and returns the same block afterwards, so a
    // zeroed Accumulator must be a valid empty sum.
    return static_cast<Accumulator *>(sqlite3_aggregate_context(ctx, sizeof(Accumulator)));
}

void step(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    Accumulator *a = accumulator(ctx);
    if (!a) return sqlite3_result_error_nomem(ctx);
    add(a, sqlite3_value_double(argv[0]));
    ++a->count;
}

void inverse(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    Accumulator *a = accumulator(ctx);
    if (!a) return sqlite3_result_error_nomem(ctx);
    add(a, -sqlite3_value_double(argv[0]));
    // The count tells a frame left without values, which gives NULL, from values that add up to 0.
    --a->count;
}

void value(sqlite3_context *ctx)
{
    // Size 0 allocates nothing, so the pointer is null when no value was ever added.
    auto *a = static_cast<Accumulator *>(sqlite3_aggregate_context(ctx, 0));
    // If finite terms overflow the sum to infinity, the compensation becomes infinite with the
    // opposite sign; adding it would give NaN, so the sum is returned alone.
    if (!a || a->count == 0)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_double(ctx, std::isfinite(a->sum) ? a->sum + a->compensation : a->sum);
}

void decimalRound(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    sqlite3_result_double(ctx, db::roundedToDecimals(sqlite3_value_double(argv[0]), sqlite3_value_int(argv[1])));
}

} // namespace

bool registerDecimalRound(sqlite3 *db, std::string *error)
{
    if (sqlite3_create_function(db, "arredonda", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, decimalRound, nullptr,
                                nullptr) == SQLITE_OK)
        return true;
    if (error) *error = std::string("Não foi possível registrar o arredondamento: ") + sqlite3_errmsg(db);
    return false;
}

bool registerCompensatedSum(sqlite3 *db, std::string *error)
{
    // The same callback serves as final and as current window value, which works because it only
    // reads the state.
    if (sqlite3_create_window_function(db, "soma_compensada", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, step,
                                       value, value, inverse, nullptr) == SQLITE_OK)
        return true;
    if (error) *error = std::string("Não foi possível registrar a soma compensada: ") + sqlite3_errmsg(db);
    return false;
}

} // namespace erpdb::sqlite
