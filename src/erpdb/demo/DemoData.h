#pragma once
// The demo data of the ERP database stand-in: three meat-processing companies with a
// year of stock movements (and optionally years of history before it), written table by table (parents first) into a RowSink.
// The same options always give the same rows: the generator has its own random
// numbers and never reads the clock.
#include "Calendar.h"
#include "RowSink.h"

#include <cstdint>
#include <functional>
#include <string>

namespace erpdb::demo {

struct Options {
    // Grows the materials, and with them every movement, linearly; the companies,
    // warehouses and charts stay the same. 1 is the demo; a fraction keeps only part
    // of the materials but every case the data is meant to show.
    double scale = 1.0;
    uint64_t seed = 1;
    // The data covers the twelve months that end before the month of this date.
    int64_t referenceDate = daysFromCivil(2027, 1, 1);
    // Years of history before those twelve months, each of the same shape (the edge cases
    // the data is meant to show stay in the twelve months).
    int historyYears = 0;
};

constexpr int kMaxHistoryYears = 20;

constexpr double kMinScale = 0.01;
constexpr double kMaxScale = 1000.0;

struct Progress {
    std::string table;   // schema.table
    int64_t rows = 0;    // rows written so far
    bool done = false;   // the table is complete
    double seconds = 0;  // since the table began
};
using ProgressFn = std::function<void(const Progress &)>;

// The first and the last day the data covers.
int64_t firstDataDay(const Options &options);
int64_t lastDataDay(const Options &options);

// A message for the user when the options cannot be used; empty when they can.
std::string checkOptions(const Options &options);

// Writes every table of the stand-in that the demo fills, then calls sink.finish().
// Throws SinkError when the sink fails and std::invalid_argument for bad options.
void generate(const Options &options, RowSink &sink, const ProgressFn &progress = {});

} // namespace erpdb::demo
