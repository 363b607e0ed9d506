#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <variant>

namespace db {

enum class FieldType { Null, Integer, Float, DateTime, Text, Bytes };

// A tagged value as a database column delivers it. Null is distinct from 0 and "".
// Date-times are naive (no time zone): they are kept as QDateTime in UTC so that no
// local daylight-saving rule can shift or invalidate them.
class Value {
public:
    Value() = default;
    Value(int v) : m_v(qint64(v)) {}
    Value(qint64 v) : m_v(v) {}
    Value(double v) : m_v(v) {}
    Value(const QDateTime &v);
    Value(const QDate &v);
    Value(const QString &v) : m_v(v) {}
    Value(const char *v) : m_v(QString::fromUtf8(v)) {}
    Value(const QByteArray &v) : m_v(v) {}

    static Value null() { return Value(); }

    FieldType type() const;
    bool isNull() const { return m_v.index() == 0; }

    // Conversions. A Null reads as 0, 0.0, an invalid date-time, "" or empty bytes.
    // Text converts with the module's format settings; a text that is no number throws db::Error.
    qint64 toInt() const;
    double toDouble() const;
    QDateTime toDateTime() const;
    QString toText() const;
    QByteArray toBytes() const;

    // Text for a statement parameter or an export: numbers with '.' as decimal
    // separator, date-times as "yyyy-MM-dd HH:mm:ss".
    QString toCanonicalText() const;

    bool operator==(const Value &o) const { return m_v == o.m_v; }
    bool operator!=(const Value &o) const { return !(*this == o); }

private:
    std::variant<std::monostate, qint64, double, QDateTime, QString, QByteArray> m_v;
};

// Date-time as days since 30 December 1899, the fraction being the time of day.
double toDays(const QDateTime &dt);
QDateTime fromDays(double days);
// A naive date-time (UTC spec) from a date and a time.
QDateTime naiveDateTime(const QDate &d, const QTime &t = QTime(0, 0));
// Parses "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss[.fff]" and "yyyy-MM-ddTHH:mm:ss"; invalid otherwise.
QDateTime parseCanonicalDateTime(const QString &text);
// The same, read from UTF-8 bytes.
QDateTime parseCanonicalDateTime(const char *utf8, qsizetype size);

// Text read under the module's format settings, as the module's own conversions read it:
// a number with the module's decimal separator (no thousands separators; blanks around
// it allowed), or a date in the short date format, optionally followed by a time.
bool parseModuleNumber(const QString &text, double *out);
QDateTime parseModuleDateTime(const QString &text);   // invalid when the text is no date

QString fieldTypeName(FieldType t);

} // namespace db
