#include "RowSink.h"

namespace erpdb::demo {

void appendDecimal(std::string &out, int64_t units, int scale)
{
    if (units < 0) {
        out += '-';
        units = -units;
    }
    int64_t divisor = 1;
    for (int i = 0; i < scale; ++i)
        divisor *= 10;
    out += std::to_string(units / divisor);
    int64_t fraction = units % divisor;
    if (fraction == 0)
        return;
    char digits[20];
    for (int i = scale - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    int len = scale;
    while (len > 0 && digits[len - 1] == '0')
        --len;
    out += '.';
    out.append(digits, static_cast<size_t>(len));
}

double decimalToDouble(int64_t units, int scale)
{
    // Both operands are exact and IEEE division rounds correctly, so this is the double
    // nearest to the decimal: the same value a database gets when it parses the text.
    double divisor = 1;
    for (int i = 0; i < scale; ++i)
        divisor *= 10;
    return static_cast<double>(units) / divisor;
}

} // namespace erpdb::demo
