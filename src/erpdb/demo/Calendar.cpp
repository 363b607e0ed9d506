/*
 * Converts between civil dates, day numbers counted from 1970-01-01 and second counts, and writes
 * or parses their fixed text forms. The text writers go through civilFromDays and parseDate
 * through daysFromCivil, so both directions share one calendar whose internal years start on 1
 * March.
 */
#include "Calendar.h"

#include <cstdio>

namespace erpdb::demo {

// Proleptic Gregorian calendar conversions after H. Hinnant's public-domain algorithms.
int64_t daysFromCivil(int year, int month, int day)
{
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // March becomes 0 and February 11, so a leap day falls at the end of the shifted year and does
    // not move the months before it.
    const int64_t mp = (month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 era is 4 and doe is 135080, and 584388 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

Ymd civilFromDays(int64_t days)
{
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

int daysInMonth(int year, int month)
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : lengths[month - 1];
}

int weekday(int64_t days)
{
    // 1970-01-01 was a Thursday.
    const int64_t w = (days + 4) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

namespace {
void put(char *out, int64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}
} // namespace

void formatTimestamp(Timestamp ts, char *out)
{
    const int64_t days = dayOf(ts);
    // dayOf rounds down, so this stays in 0..86399 before 1970 too: -1 gives day -1 and 86399
    // seconds, 23:59:59.
    const int64_t secs = ts - days * kSecondsPerDay;
    const Ymd d = civilFromDays(days);
    put(out, d.year, 4);
    out[4] = '-';
    put(out + 5, d.month, 2);
    out[7] = '-';
    put(out + 8, d.day, 2);
    out[10] = ' ';
    put(out + 11, secs / 3600, 2);
    out[13] = ':';
    put(out + 14, secs / 60 % 60, 2);
    out[16] = ':';
    put(out + 17, secs % 60, 2);
}

std::string timestampText(Timestamp ts)
{
    std::string s(19, ' ');
    formatTimestamp(ts, s.data());
    return s;
}

std::string dateText(int64_t days)
{
    return timestampText(timestampOf(days)).substr(0, 10);
}

bool parseDate(const std::string &text, int64_t *days)
{
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // A leftover character fills tail and makes the count 4, so "2024-1-005" is refused despite
    // its length of 10.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3)
        return false;
    // The month is tested before daysInMonth uses it as an index.
    if (y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return false;
    *days = daysFromCivil(y, m, d);
    return true;
}

} // namespace erpdb::demo
