#pragma once
// Where generated rows go: a database being loaded, or anything else that consumes
// rows table by table (a digest, a counter).
#include "Calendar.h"
#include "erpdb/Schema.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace erpdb::demo {

// One column value of a generated row. Text and bytes point to storage that stays
// valid until the sink's writeRow returns.
struct Field {
    enum class Kind : uint8_t { Null, Integer, Decimal, Text, Timestamp, Bytes };

    Kind kind = Kind::Null;
    uint8_t scale = 0;         // decimal places of a Decimal
    int64_t number = 0;        // Integer value, Decimal in units of 10^-scale, Timestamp seconds
    std::string_view text;     // Text (UTF-8) or Bytes

    static Field null() { return {}; }
    static Field integer(int64_t v) { return {Kind::Integer, 0, v, {}}; }
    static Field decimal(int64_t units, int scale) { return {Kind::Decimal, static_cast<uint8_t>(scale), units, {}}; }
    static Field str(std::string_view s) { return {Kind::Text, 0, 0, s}; }
    static Field time(Timestamp ts) { return {Kind::Timestamp, 0, ts, {}}; }
    static Field bytes(std::string_view b) { return {Kind::Bytes, 0, 0, b}; }
    // An optional reference: Null for 0, the code otherwise.
    static Field optional(int64_t code) { return code ? integer(code) : null(); }
};

// "12.345" for 12345 with scale 3: the shortest exact decimal text (trailing zeros
// dropped), '.' as separator. Appends to `out`.
void appendDecimal(std::string &out, int64_t units, int scale);
double decimalToDouble(int64_t units, int scale);

class SinkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RowSink {
public:
    virtual ~RowSink() = default;
    // Rows of `table` follow, each holding `columns` in this order. Tables come
    // parents first; one table is complete before the next begins.
    virtual void beginTable(const Table &table, const std::vector<std::string> &columns) = 0;
    virtual void writeRow(std::span<const Field> row) = 0;
    virtual void endTable() = 0;
    // After the last table: make the data permanent. Errors throw SinkError.
    virtual void finish() = 0;
};

} // namespace erpdb::demo
