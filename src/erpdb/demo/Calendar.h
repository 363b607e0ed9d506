#pragma once
// Civil dates as day numbers and naive time stamps as seconds, both counted from
// 1970-01-01, with the fixed text forms the databases store ("yyyy-mm-dd hh:mm:ss").
#include <cstdint>
#include <string>

namespace erpdb::demo {

struct Ymd {
    int year;
    int month;   // 1..12
    int day;     // 1..31
};

using Timestamp = int64_t;   // seconds since 1970-01-01 00:00:00, no time zone

constexpr int64_t kSecondsPerDay = 86400;

int64_t daysFromCivil(int year, int month, int day);
Ymd civilFromDays(int64_t days);
int daysInMonth(int year, int month);
// 0 = Sunday ... 6 = Saturday.
int weekday(int64_t days);

inline Timestamp timestampOf(int64_t days, int secondsOfDay = 0) { return days * kSecondsPerDay + secondsOfDay; }
inline int64_t dayOf(Timestamp ts) { return ts >= 0 ? ts / kSecondsPerDay : (ts - kSecondsPerDay + 1) / kSecondsPerDay; }

// Writes "yyyy-mm-dd hh:mm:ss" (19 characters, no terminator).
void formatTimestamp(Timestamp ts, char *out19);
std::string timestampText(Timestamp ts);
std::string dateText(int64_t days);   // "yyyy-mm-dd"

// Parses "yyyy-mm-dd"; false when the text is no valid date.
bool parseDate(const std::string &text, int64_t *days);

} // namespace erpdb::demo
