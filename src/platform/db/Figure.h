#pragma once
// How every figure of an output is rounded: to eight decimals (every digit of a weight
// times an average cost) and at most fifteen significant digits, the digits a binary
// floating-point number keeps whatever engine computed it. SQLite sums binary numbers and
// PostgreSQL exact decimals; the two agree on these digits, not on the last bits, so a
// figure rounded here is the same number on both engines and prints the same everywhere.
#include <cmath>

namespace db {

// The decimals a figure keeps: 8, fewer when its whole part has more than seven digits
// (15 minus the whole digits), none from fifteen whole digits on.
int figureDecimals(double x);

// `x` rounded to its figureDecimals (an exact half away from zero), as the nearest binary
// number; -0 becomes 0. Rounding a rounded figure leaves it as it is. NaN and infinities
// are left as they are.
double roundedFigure(double x);

// `x` rounded to `decimals` (0 to 15), an exact half away from zero, as the nearest binary
// number; -0 becomes 0. Left as it is when not finite or when |x| * 10^decimals reaches
// 10^15, where the binary number has no digit to round. Without Qt: the ERP stand-in's
// SQLite routines use it too.
inline double roundedToDecimals(double x, int decimals)
{
    constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double scale = kPowersOfTen[decimals < 0 ? 0 : decimals > 15 ? 15 : decimals];    if (!std::isfinite(x) || !(std::fabs(x) * scale < 1e15)) return x;
    // Below 10^15 halves are exact. When the product comes out as a half, its rounding
    // error (exact through fma) tells on which side of it the exact product lies: only an
    // exact half goes away from zero.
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
