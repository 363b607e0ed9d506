// Values: text with the module's format settings, numbers from text, day counts, CSV cells.
#include "db/Error.h"
#include "db/FormatSettings.h"
#include "db/Figure.h"
#include "db/RowFingerprint.h"
#include "db/Value.h"
#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

// Checks the value type of the database layer: conversions between text, numbers and date-times,
// the cells written to CSV, and the fingerprint built from those cells. Most tests are tables: a
// slot ending in _data supplies rows and the slot of the same name runs once per row, so db::Value
// must be a metatype to serve as a column. The decimal and thousands separators are state shared
// by the whole process, so tests that depend on them hold a Separators object while they run.
// Expected date-times come from at(), and failing conversions are compared by message.
Q_DECLARE_METATYPE(db::Value)

namespace db {
// QCOMPARE finds this overload through the namespace of its argument and prints both sides with it
// when they differ. The type name comes first so that an integer 12 and a text "12" can be told
// apart. Qt Test frees the returned buffer with delete[], which is why it has to come from
// QTest::toString().
char *toString(const Value &v)
{
    return QTest::toString(fieldTypeName(v.type()) + QLatin1Char(' ') + v.toCanonicalText());
}
} // namespace db

namespace {

// Omitted time parts mean midnight, so at(2024, 3, 5) equals the value expected of a date without
// time.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return db::naiveDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// Sets the module's separators for one test and restores them afterwards.
class Separators {
public:
    // The initializers save the old separators before the body overwrites them; module() returns
    // the shared settings themselves, so the change is seen by all code that reads them.
    Separators(QChar decimal, QChar thousands)
        : m_decimal(db::FormatSettings::module().decimalSeparator),
          m_thousands(db::FormatSettings::module().thousandSeparator)
    {
        db::FormatSettings::module().decimalSeparator = decimal;
        db::FormatSettings::module().thousandSeparator = thousands;
    }
    // Runs on early exits too: a failed QCOMPARE or QFAIL returns from the test function, and
    // without this the next test would inherit the changed separators.
    ~Separators()
    {
        db::FormatSettings::module().decimalSeparator = m_decimal;
        db::FormatSettings::module().thousandSeparator = m_thousands;
    }

private:
    QChar m_decimal, m_thousands;
};

// Picks the opposite character, so the two separators never coincide for the comma and dot used
// here.
QChar thousandsFor(QChar decimal)
{
    return decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
}

} // namespace

class TstDbValue : public QObject {
    Q_OBJECT

private slots:
    void nullIsDistinct();
    void toText_data();
    void toText();
    void numbersFromText_data();
    void numbersFromText();
    void notANumber_data();
    void notANumber();
    void dateTimeFromText_data();
    void dateTimeFromText();
    void days_data();
    void days();
    void daysRoundToTheMillisecond();
    void canonicalDateTime_data();
    void canonicalDateTime();
    void dateTimesAreNaive();
    void csvCell_data();
    void csvCell();
    void csvNumbersAsQtWritesThem();
    void fingerprintLineIsTheCells();
};

void TstDbValue::nullIsDistinct()
{
    const db::Value null, zero(0), empty(QStringLiteral("")), zeroFloat(0.0);
    QVERIFY(null.isNull());
    QVERIFY(!zero.isNull() && !empty.isNull() && !zeroFloat.isNull());
    QVERIFY(null != zero && null != empty && zero != empty);
    QCOMPARE(empty.type(), db::FieldType::Text);
    // Null converts without an error, to 0, to empty text or to an invalid date-time. An empty
    // text is stricter: notANumber() expects it to throw.
    QCOMPARE(null.toInt(), 0);
    QCOMPARE(null.toText(), QString());
    QVERIFY(!null.toDateTime().isValid());
    // An invalid date-time is stored as null, so a value never holds a date that does not exist.
    QVERIFY(db::Value(QDateTime()).isNull());
}

void TstDbValue::toText_data()
{
    QTest::addColumn<db::Value>("value");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QString>("text");

    const QChar comma(','), dot('.');
    QTest::newRow("integer without separators") << db::Value(qint64(1234567)) << comma << "1234567";
    QTest::newRow("negative integer") << db::Value(-42) << comma << "-42";
    QTest::newRow("half, comma") << db::Value(0.5) << comma << "0,5";
    QTest::newRow("half, dot") << db::Value(0.5) << dot << "0.5";
    QTest::newRow("whole double") << db::Value(12.0) << comma << "12";
    QTest::newRow("no thousands separator") << db::Value(1234567.25) << comma << "1234567,25";
    // 0.1 + 0.2 is not the double nearest to 0.3, and it takes 17 significant digits to read the
    // same double back. csvCell() cuts the same value to "0.3".
    QTest::newRow("shortest round trip") << db::Value(0.1 + 0.2) << comma << "0,30000000000000004";
    QTest::newRow("tenth") << db::Value(0.1) << comma << "0,1";
    QTest::newRow("small, no exponent") << db::Value(0.00125) << comma << "0,00125";
    QTest::newRow("large, no exponent") << db::Value(123456789012.5) << comma << "123456789012,5";
    QTest::newRow("negative zero") << db::Value(-0.0) << comma << "0";
    // The time is left out at exactly midnight; one second later, in the row further down, it is
    // written in full.
    QTest::newRow("date only") << db::Value(QDate(2024, 3, 5)) << comma << "05/03/2024";
    QTest::newRow("date and time") << db::Value(at(2024, 3, 5, 13, 4, 9)) << comma << "05/03/2024 13:04:09";
    QTest::newRow("one second past midnight") << db::Value(at(2024, 3, 5, 0, 0, 1)) << comma << "05/03/2024 00:00:01";
    QTest::newRow("text") << db::Value("Almoxarifado Central") << comma << "Almoxarifado Central";
    QTest::newRow("null") << db::Value() << comma << "";
}

void TstDbValue::toText()
{
    QFETCH(db::Value, value);
    QFETCH(QChar, decimal);
    QFETCH(QString, text);
    // Must be a named object: a temporary would restore the separators before the next line runs.
    const Separators s(decimal, thousandsFor(decimal));
    QCOMPARE(value.toText(), text);
}

void TstDbValue::numbersFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<double>("number");
    QTest::addColumn<qint64>("integer");

    const QChar comma(','), dot('.');
    QTest::newRow("digits") << "12" << comma << 12.0 << qint64(12);
    QTest::newRow("blanks around") << " 7 " << comma << 7.0 << qint64(7);
    QTest::newRow("module separator") << "1,5" << comma << 1.5 << qint64(2);
    // The dot is accepted even when the module's separator is a comma. The reverse does not hold:
    // a comma under a dot separator is rejected in notANumber().
    QTest::newRow("dot on a comma locale") << "1.5" << comma << 1.5 << qint64(2);
    // toInt() rounds fractions to the nearest integer and halves away from zero: -2,5 gives -3,
    // 1,5 gives 2 and 2,49 gives 2.
    QTest::newRow("negative, rounds away from zero") << "-2,5" << comma << -2.5 << qint64(-3);
    QTest::newRow("below half rounds down") << "2,49" << comma << 2.49 << qint64(2);
    QTest::newRow("dot locale") << "3.75" << dot << 3.75 << qint64(4);
    QTest::newRow("largest integer, exactly") << "9223372036854775807" << comma << 9223372036854775807.0
                                              << std::numeric_limits<qint64>::max();
}

void TstDbValue::numbersFromText()
{
    QFETCH(QString, text);
    QFETCH(QChar, decimal);
    QFETCH(double, number);
    QFETCH(qint64, integer);
    const Separators s(decimal, thousandsFor(decimal));
    QCOMPARE(db::Value(text).toDouble(), number);
    QCOMPARE(db::Value(text).toInt(), integer);
}

void TstDbValue::notANumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("letters") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("two separators") << "1,2,3";
    QTest::newRow("trailing letter") << "12a";
    QTest::newRow("comma on a dot locale") << "1,5";
}

void TstDbValue::notANumber()
{
    QFETCH(QString, text);
    // The blank as thousands separator leaves the comma without any role in the dot row.
    // thousandsFor('.') would make it the thousands separator and test something else.
    const Separators s(QString(QTest::currentDataTag()) == "comma on a dot locale" ? QChar('.') : QChar(','),
                       QChar(' '));
    for (int kind = 0; kind < 2; ++kind) {
        try {
            // The casts to void give both branches one type and discard the result; only the
            // exception matters.
            kind == 0 ? (void)db::Value(text).toDouble() : (void)db::Value(text).toInt();
            QFAIL("converted a text that is no number");
        } catch (const db::Error &e) {
            QCOMPARE(e.message(), QString("'%1' não é um número válido").arg(text));
        }
    }
}

void TstDbValue::dateTimeFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("short date") << "05/03/2024" << at(2024, 3, 5);
    QTest::newRow("short date and time") << "05/03/2024 13:04:09" << at(2024, 3, 5, 13, 4, 9);
    QTest::newRow("canonical") << "2024-03-05 13:04:09" << at(2024, 3, 5, 13, 4, 9);
    QTest::newRow("day 31 of February") << "31/02/2024" << QDateTime();
    QTest::newRow("no date") << "amanhã" << QDateTime();
}

void TstDbValue::dateTimeFromText()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    // An invalid expected date marks the rows that must throw, so good and bad texts share one
    // table.
    if (expected.isValid()) {
        QCOMPARE(db::Value(text).toDateTime(), expected);
        return;
    }
    try {
        db::Value(text).toDateTime();
        QFAIL("converted a text that is no date");
    } catch (const db::Error &e) {
        QCOMPARE(e.message(), QString("'%1' não é uma data válida").arg(text));
    }
}

void TstDbValue::days_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<double>("days");
    QTest::newRow("day zero") << at(1899, 12, 30) << 0.0;
    QTest::newRow("1 January 1900") << at(1900, 1, 1) << 2.0;
    QTest::newRow("noon") << at(2024, 1, 1, 12) << 45292.5;
    QTest::newRow("six in the evening") << at(2024, 1, 1, 18) << 45292.75;
    // The whole part counts days with its sign, while the fraction is the time of day and is added
    // to the magnitude: 29 December is day -1 and 06:00 is 0.25, giving -1.25 and not -0.75.
    // Differences across day zero are therefore not elapsed time.
    QTest::newRow("before day zero") << at(1899, 12, 29, 6) << -1.25;
}

void TstDbValue::days()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(double, days);
    // QCOMPARE allows doubles a relative difference of about 1e-12, some 4 ms at day 45292. The
    // way back through fromDays() is compared exactly.
    QCOMPARE(db::toDays(dateTime), days);
    QCOMPARE(db::fromDays(days), dateTime);
    QCOMPARE(db::Value(dateTime).toDouble(), days);
    QCOMPARE(db::Value(days).toDateTime(), dateTime);
}

void TstDbValue::daysRoundToTheMillisecond()
{
    // The last millisecond of a day has no exact binary fraction, so fromDays() must round;
    // truncating could lose a millisecond.
    const QDateTime t = at(2024, 6, 30, 23, 59, 59, 999);
    QCOMPARE(db::fromDays(db::toDays(t)), t);
    // 0.4 ms past noon is below half a millisecond and falls back to noon.
    QCOMPARE(db::fromDays(45292.5 + 0.4 / 86400000.0), at(2024, 1, 1, 12));
    // 0.6 ms before midnight rounds up into the next day.
    QCOMPARE(db::fromDays(45293.0 - 0.4 / 86400000.0), at(2024, 1, 2));
    // Three hours is 0.125 day exactly.
    QCOMPARE(db::toDays(at(2024, 1, 1, 15)) - db::toDays(at(2024, 1, 1, 12)), 0.125);
}

void TstDbValue::canonicalDateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("date") << "2024-02-29" << at(2024, 2, 29);
    QTest::newRow("date and time") << "2024-02-29 10:20:30" << at(2024, 2, 29, 10, 20, 30);
    QTest::newRow("T separator") << "2024-02-29T10:20:30" << at(2024, 2, 29, 10, 20, 30);
    QTest::newRow("microseconds round") << "2024-02-29 10:20:30.123456" << at(2024, 2, 29, 10, 20, 30, 123);
    // .9996 s rounds to 1000 ms, which has to carry through seconds, minutes, hours and day into
    // the next year instead of giving an invalid time.
    QTest::newRow("rounding carries") << "2024-12-31 23:59:59.9996" << at(2025, 1, 1);
    QTest::newRow("no such day") << "2023-02-29" << QDateTime();
    QTest::newRow("module format is not canonical") << "29/02/2024" << QDateTime();
    QTest::newRow("time without seconds") << "2024-02-29 10:20" << QDateTime();
    // Nine fraction digits are the most accepted, and the last ones count: 0.500001 ms rounds up
    // to 1 ms. The next row has ten and is refused.
    QTest::newRow("nine fraction digits") << "2024-02-29 10:20:30.000500001" << at(2024, 2, 29, 10, 20, 30, 1);
    QTest::newRow("ten fraction digits") << "2024-02-29 10:20:30.0123456789" << QDateTime();
    QTest::newRow("point without fraction") << "2024-02-29 10:20:30." << QDateTime();
    // The whole text has to match; a regular expression ending in $ would let this newline
    // through.
    QTest::newRow("trailing newline") << "2024-02-29\n" << QDateTime();
    QTest::newRow("letter in the day") << "2024-02-2x" << QDateTime();
    QTest::newRow("hour 24") << "2024-02-29 24:00:00" << QDateTime();
}

void TstDbValue::canonicalDateTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QDateTime parsed = db::parseCanonicalDateTime(text);
    // Validity is compared first, so a refused text is checked even though there is no expected
    // value to compare.
    QCOMPARE(parsed.isValid(), expected.isValid());
    // The drivers read the same forms from UTF-8 bytes.
    const QByteArray utf8 = text.toUtf8();
    QCOMPARE(db::parseCanonicalDateTime(utf8.constData(), utf8.size()), parsed);
    if (expected.isValid()) {
        QCOMPARE(parsed, expected);
        QCOMPARE(parsed.timeSpec(), Qt::UTC);
    }
}

void TstDbValue::dateTimesAreNaive()
{
    // A local date-time keeps its wall-clock reading.
    const QDateTime local(QDate(2024, 3, 10), QTime(2, 30), Qt::LocalTime);
    // The date and time fields are copied, not converted. Converting to UTC would shift 02:30 by
    // the offset of the machine's time zone; UTC serves here only as a label without daylight
    // saving.
    const db::Value v(local);
    QCOMPARE(v.toDateTime().timeSpec(), Qt::UTC);
    QCOMPARE(v.toDateTime().date(), QDate(2024, 3, 10));
    QCOMPARE(v.toDateTime().time(), QTime(2, 30));
    QCOMPARE(v.toCanonicalText(), QString("2024-03-10 02:30:00"));
}

void TstDbValue::csvCell_data()
{
    QTest::addColumn<db::Value>("value");
    QTest::addColumn<QString>("cell");

    QTest::newRow("null") << db::Value() << "";
    QTest::newRow("integer") << db::Value(qint64(-9223372036854775807LL)) << "-9223372036854775807";
    QTest::newRow("whole double") << db::Value(12.0) << "12";
    QTest::newRow("eight decimals at most") << db::Value(0.1 + 0.2) << "0.3";
    QTest::newRow("trailing zeros cut") << db::Value(1234.5) << "1234.5";
    // 0.001953125 is 2^-9, which a double holds exactly, so the ninth decimal is a true tie: the 5
    // lifts ...12 to ...13. The negative row mirrors it.
    QTest::newRow("tie goes away from zero") << db::Value(0.001953125) << "0.00195313";
    QTest::newRow("negative tie") << db::Value(-0.001953125) << "-0.00195313";
    // 2^43 has thirteen whole digits, which leaves two of the fifteen for decimals; .001953125
    // becomes .00 and is cut away.
    QTest::newRow("above 2^43: two decimals") << db::Value(8796093022208.0 + 0.001953125) << "8796093022208";
    QTest::newRow("rounded below half") << db::Value(-12.913098164) << "-12.91309816";
    QTest::newRow("negative zero") << db::Value(-0.0) << "0";
    // Rounding leaves "-0.00000000"; the sign has to go along with the zeros.
    QTest::newRow("tiny negative is zero") << db::Value(-0.000000001) << "0";
    QTest::newRow("large") << db::Value(1e20) << "100000000000000000000";
    // Fifteen significant digits at most: the digits both engines' sums agree on.
    QTest::newRow("eight whole digits, seven decimals") << db::Value(12345678.123456789) << "12345678.1234568";
    QTest::newRow("nine whole digits, six decimals") << db::Value(101064988.90522243) << "101064988.905222";
    QTest::newRow("the neighbour prints the same") << db::Value(101064988.90522242) << "101064988.905222";
    QTest::newRow("twelve whole digits") << db::Value(-999999999999.9944) << "-999999999999.994";
    // Seven whole digits allow eight decimals, and the ninth 9 carries all the way up. The result
    // has eight whole digits but no decimals left to shorten.
    QTest::newRow("rounds up to eight whole digits") << db::Value(9999999.999999999) << "10000000";
    // Fifteen whole digits leave no decimals, so .5 decides the last digit: ...345.5 becomes
    // ...346, away from zero.
    QTest::newRow("fifteen whole digits, a tie") << db::Value(123456789012345.5) << "123456789012346";
    QTest::newRow("fifteen whole digits, a negative tie") << db::Value(-123456789012344.5) << "-123456789012345";
    QTest::newRow("fourteen whole digits, a tie") << db::Value(12345678901234.25) << "12345678901234.3";
    QTest::newRow("infinity") << db::Value(INFINITY) << "inf";
    QTest::newRow("date") << db::Value(QDate(2026, 1, 31)) << "2026-01-31";
    QTest::newRow("date and time") << db::Value(at(2026, 12, 5, 7, 8, 9)) << "2026-12-05 07:08:09";
    // Milliseconds are dropped from the cell, yet the time is still written, because the value
    // itself is not midnight.
    QTest::newRow("milliseconds past midnight") << db::Value(at(2026, 12, 5, 0, 0, 0, 500)) << "2026-12-05 00:00:00";
    QTest::newRow("year before 1000") << db::Value(QDate(999, 2, 3)) << "0999-02-03";
    QTest::newRow("plain text") << db::Value("Almoxarifado Central") << "Almoxarifado Central";
    QTest::newRow("accents") << db::Value("Coxão mole") << "Coxão mole";
    QTest::newRow("comma quoted") << db::Value("Carne, 1ª") << "\"Carne, 1ª\"";
    // A quote inside the text is doubled and the cell is then enclosed, hence three quotes at the
    // end.
    QTest::newRow("quote doubled") << db::Value("Peça 5\"") << "\"Peça 5\"\"\"";
    QTest::newRow("line break quoted") << db::Value("a\nb") << "\"a\nb\"";
    QTest::newRow("carriage return quoted") << db::Value("a\rb") << "\"a\rb\"";
    QTest::newRow("bytes as base64") << db::Value(QByteArray("\x01\x02", 2)) << "AQI=";
}

void TstDbValue::csvCell()
{
    QFETCH(db::Value, value);
    QFETCH(QString, cell);
    QCOMPARE(db::csvCell(value), cell);
}

// Every number cell is QString::number(x, 'f', d) without trailing zeros, "-0" as "0", d
// the figure's decimals (8, fewer past seven whole digits): checked over a sweep of
// magnitudes, eighth-decimal ties and plain random doubles.
void TstDbValue::csvNumbersAsQtWritesThem()
{
    // Cutting zeros is right only while the text has a decimal point. The sweep stays within 5e12,
    // thirteen whole digits, where two decimals remain; with none, the zeros of a whole number
    // such as 120 would be cut too.
    const auto reference = [](double x) {
        QString s = QString::number(x, 'f', std::fabs(x) < 1e15 ? db::figureDecimals(x) : 8);
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
        return s == QLatin1String("-0") ? QStringLiteral("0") : s;
    };
    // A fixed seed repeats the same numbers on each run, so a reported failure can be reproduced.
    QRandomGenerator random(20261215);
    for (int i = 0; i < 200000; ++i) {
        double x = 0;
        switch (i % 4) {
        // An integer between -2^29 and 2^29 divided by 2^9 to 2^14. Odd integers over 2^9 end in a
        // 5 at the ninth decimal, which makes them exact ties; the magnitude stays within 2^20, so
        // eight decimals apply.
        case 0: x = std::ldexp(double(random.bounded(1 << 30)) - (1 << 29), -9 - int(random.bounded(6))); break;
        // Both signs, with scales from 1e-10 to 1e13, so that tiny values that round to zero and
        // values with fewer than eight decimals occur.
        case 1: x = (random.generateDouble() - 0.5) * std::pow(10.0, int(random.bounded(24)) - 10); break;
        // The shift leaves 44 bits, so these are non-negative multiples of 0.00000001 up to about
        // 175921, already at eight decimals apart from binary error.
        case 2: x = double(qint64(random.generate64() >> 20)) / 100000000.0; break;
        case 3: x = std::round((random.generateDouble() - 0.5) * 1e12) / 1000.0 * (random.generateDouble() * 40); break;
        }
        const QString cell = db::csvCell(db::Value(x));
        if (cell != reference(x))
            QFAIL(qPrintable(QStringLiteral("%1: %2 instead of %3").arg(x, 0, 'g', 17).arg(cell, reference(x))));
        // The figure is that number, and rounding it again changes nothing.
        const double figure = db::roundedFigure(x);
        if (db::csvCell(db::Value(figure)) != cell || db::roundedFigure(figure) != figure)
            QFAIL(qPrintable(QStringLiteral("%1: rounded to %2").arg(x, 0, 'g', 17).arg(figure, 0, 'g', 17)));
    }
}

void TstDbValue::fingerprintLineIsTheCells()
{
    const std::vector<db::Value> row{db::Value(7), db::Value(), db::Value(-2.5), db::Value("a, b"),
                                     db::Value(QDate(2026, 3, 1))};
    db::RowFingerprint rows;
    QCOMPARE(rows.sha256(), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    rows.addRow(row);
    // Taking the digest must not close the running hash, or the second addRow() would be lost or
    // start afresh.
    const QString afterOne = rows.sha256();   // read half way: the rows go on being added
    rows.addRow(row);
    QVERIFY(rows.sha256() != afterOne);
    // lastLine() holds the latest row only. The null is an empty cell between two commas, the text
    // with a comma is quoted, and the line break belongs to the hashed bytes.
    QCOMPARE(rows.lastLine(), QByteArray("7,,-2.5,\"a, b\",2026-03-01\n"));
    QCOMPARE(rows.rows(), qint64(2));
    // Both rows are equal, so the last line taken twice is the complete input: the digest covers
    // the lines in sequence with nothing added between them.
    QCOMPARE(rows.sha256(), QString::fromLatin1(QCryptographicHash::hash(rows.lastLine() + rows.lastLine(),
                                                                         QCryptographicHash::Sha256).toHex()));
}

QTEST_GUILESS_MAIN(TstDbValue)
#include "tst_db_value.moc"
