#include "Figure.h"

#include <cmath>

namespace db {

namespace {

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
constexpr int kDecimals = 8;
constexpr int kSignificant = 15;

} // namespace

int figureDecimals(double x)
{
    const double a = std::fabs(x);
    if (!(a >= 1e7)) return kDecimals;   // also NaN
    if (!(a < 1e15)) return 0;
    // The digits of the whole part (8 to 15); powers of ten up to 10^15 are exact.
    int whole = 8;
    for (double next = 1e8; whole < kSignificant && a >= next; next *= 10) ++whole;
    return whole >= kSignificant ? 0 : kSignificant - whole;
}

double roundedFigure(double x)
{
    if (!std::isfinite(x) || std::fabs(x) >= 1e15) return x;
    const double scale = kPowersOfTen[figureDecimals(x)];
    // |x| * scale stays below 10^15, where halves are exact. When the product comes out as
    // a half, its rounding error (exact through fma) tells on which side of it the exact
    // product lies: only an exact half goes away from zero.
    const double p = x * scale;
    double n = std::round(p);
    if (std::fabs(p - std::trunc(p)) == 0.5) {
        const double error = std::fma(x, scale, -p);
        if (error > 0) n = std::ceil(p);
        else if (error < 0) n = std::floor(p);
    }
    // The quotient of an exact integer by an exact power of ten: the nearest binary number.
    const double r = n / scale;
    return r == 0 ? 0.0 : r;
}

} // namespace db
