#pragma once
// How every figure of an output is rounded: to eight decimals (every digit of a weight
// times an average cost) and at most fifteen significant digits, the digits a binary
// floating-point number keeps whatever engine computed it. SQLite sums binary numbers and
// PostgreSQL exact decimals; the two agree on these digits, not on the last bits, so a
// figure rounded here is the same number on both engines and prints the same everywhere.

namespace db {

// The decimals a figure keeps: 8, fewer when its whole part has more than seven digits
// (15 minus the whole digits), none from fifteen whole digits on.
int figureDecimals(double x);

// `x` rounded to its figureDecimals (an exact half away from zero), as the nearest binary
// number; -0 becomes 0. Rounding a rounded figure leaves it as it is. NaN and infinities
// are left as they are.
double roundedFigure(double x);

} // namespace db
