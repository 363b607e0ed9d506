#include "Figure.h"

#include <cmath>

namespace db {

namespace {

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
    return roundedToDecimals(x, figureDecimals(x));
}

} // namespace db
