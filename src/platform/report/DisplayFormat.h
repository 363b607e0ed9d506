#pragma once
#include <QDateTime>
#include <QString>

namespace db {
class Value;
struct FormatSettings;
}

namespace report {

// Display formats of data texts, in the notation the layouts use.
//
// Numbers: up to three sections separated by ';' (positive; negative; zero). In a
// section, '0' is a digit that always prints, '#' a digit that prints when significant,
// the first '.' places the decimal separator and a ',' among the integer digits turns
// on thousands grouping; text before and after the digits prints as written (quoted
// with ' or " when it holds format characters). Without a negative section a negative
// number gets a leading '-'. Rounding is half away from zero on the decimal value; a
// number that rounds to zero prints without sign. The separators come from `settings`.
//   "#,0.00;-#,0.00"  1234.5 -> "1.234,50", -1234.5 -> "-1.234,50"
QString formatNumber(double value, const QString &format, const db::FormatSettings &settings);

// Dates and times: d dd (day), m mm (month; minutes right after an hour), yy yyyy,
// h hh (hour, 24 h), n nn (minutes), s ss (seconds), zzz (milliseconds); '/' and ':'
// and any other character print as written; quoted text prints as written.
//   "dd/mm/yyyy hh:nn"
QString formatDateTime(const QDateTime &value, const QString &format);

// True when `format` is a date/time format rather than a number format.
bool isDateTimeFormat(const QString &format);

// A field value as a data text shows it: numbers and dates through `format` when one is
// given (a text value that holds a plain number or an ISO date is formatted as such),
// otherwise the value's own text; Null prints as nothing.
QString formatValue(const db::Value &value, const QString &format, const db::FormatSettings &settings);

} // namespace report
