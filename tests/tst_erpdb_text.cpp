// Text comparison on the ERP stand-in: the same statements with the same values give the
// same answers on a SQLite folder as on PostgreSQL (upper and lower fold accented letters,
// LIKE is case-sensitive, '_' is one character, ESCAPE '' escapes nothing).
#include "ErpFixture.h"

#include "db/Error.h"

#include <QtTest>
#include <map>
#include <memory>

using erptest::kPostgres;
using erptest::kSqlite;

// Lets db::Value travel through Qt's variant type, which QTest::addColumn and QFETCH rely on for
// the value columns below.
Q_DECLARE_METATYPE(db::Value)

class TstErpdbText : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void changeCase_data();
    void changeCase();
    void like_data();
    void like();
    void likePatternEndingWithEscapeFails_data();
    void likePatternEndingWithEscapeFails();

private:
    erptest::HostConnection &connection(const QString &driver);

    // Keyed by driver name, with an entry only for an engine that can be used in this run. The
    // connections are built on these databases, so they are declared after them and are destroyed
    // first.
    std::map<QString, std::unique_ptr<erptest::ErpDatabase>> m_databases;
    std::map<QString, std::unique_ptr<erptest::HostConnection>> m_connections;
};

// A macro because QSKIP returns from the function it is written in; inside a helper it would leave
// only the helper. It has to come before connection(), which throws for an engine that has no
// database.
#define REQUIRE_ENGINE(driver)                                                                                         \
    if ((driver) == kPostgres && !erptest::postgresAvailable())                                                        \
        QSKIP("AUDITORIA_PG_CONNINFO não definido");

void TstErpdbText::initTestCase()
{
    for (const QString &driver : {kSqlite, kPostgres})
        if (driver == kSqlite || erptest::postgresAvailable())
            m_databases[driver] = std::make_unique<erptest::ErpDatabase>(driver);
}

void TstErpdbText::cleanupTestCase()
{
    // Connections go before databases, since each one was built from a reference to its database.
    m_connections.clear();
    m_databases.clear();
}

// Opens the connection on first use and shares it between later rows and tests of the same engine.
erptest::HostConnection &TstErpdbText::connection(const QString &driver)
{
    // operator[] adds a null pointer for a driver not seen before, so null means not opened yet.
    // The at() below throws std::out_of_range when initTestCase() made no database for the driver.
    auto &c = m_connections[driver];
    if (!c)
        c = std::make_unique<erptest::HostConnection>(*m_databases.at(driver));
    return *c;
}

void TstErpdbText::changeCase_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("function");
    QTest::addColumn<db::Value>("text");
    QTest::addColumn<db::Value>("expected");
    // The ß row pins a one-to-one mapping: "straße" gives "STRAßE", six letters in and six out,
    // where QString's own toUpper() would give "STRASSE".
    const struct {
        const char *name;
        const char *function;
        db::Value text;
        db::Value expected;
    } cases[] = {
        {"upper, accented letters", "upper", "ação são çx ü", "AÇÃO SÃO ÇX Ü"},
        {"lower, accented letters", "lower", "ÁREA DE EXPEDIÇÃO Ñ", "área de expedição ñ"},
        {"upper keeps digits and signs", "upper", "câmara 1 - 50% (ok)", "CÂMARA 1 - 50% (OK)"},
        {"one letter for one", "upper", "straße", "STRAßE"},
        {"null", "upper", db::Value(), db::Value()},
    };
    // PostgreSQL rows are added even when no server is available, so the report lists them as
    // skipped instead of leaving them out.
    for (const QString &driver : {kSqlite, kPostgres})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", qPrintable(driver.toLower()), c.name)
                << driver << QString::fromLatin1(c.function) << c.text << c.expected;
}

void TstErpdbText::changeCase()
{
    QFETCH(QString, driver);
    QFETCH(QString, function);
    QFETCH(db::Value, text);
    QFETCH(db::Value, expected);
    REQUIRE_ENGINE(driver);
    // The function name is put into the SQL text because a name cannot be a bound parameter; the
    // text itself is bound. The cast gives the parameter a text type on both engines.
    const db::Value v = connection(driver).value(
        QStringLiteral("select %1(CAST(:t AS VARCHAR)) from dual").arg(function), {{"t", text}});
    // Nullness is compared apart from the text, so a null answer cannot pass for an empty one.
    QCOMPARE(v.isNull(), expected.isNull());
    QCOMPARE(v.toText(), expected.toText());
}

void TstErpdbText::like_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<db::Value>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("escape");   // "-" for no ESCAPE clause
    QTest::addColumn<db::Value>("expected");
    // Expected is 1 for a match, 0 for no match and null for unknown. With the empty escape, the
    // pattern 50\% reads as "50", a backslash, then any run, so it matches the text 50\%; were the
    // backslash an escape, it would match just "50%" and the answer would be 0.
    const struct {
        const char *name;
        db::Value text;
        const char *pattern;
        const char *escape;
        db::Value expected;
    } cases[] = {
        {"case-sensitive", "Açougue", "a%", "", 0},
        {"same case", "Açougue", "A%", "", 1},
        {"case-sensitive without ESCAPE", "abc", "ABC", "-", 0},
        {"underscore is one accented letter", "ação", "a_ão", "", 1},
        {"underscore is not two", "ação", "a__ão", "", 0},
        {"percent in the middle", "Câmara fria 2", "c%2", "", 0},
        {"percent runs", "abcabc", "%b%c", "", 1},
        {"backslash is a letter", "pasta\\b", "%\\b", "", 1},
        {"backslash before percent", "50\\%", "50\\%", "", 1},
        {"escape character", "50%", "50!%", "!", 1},
        {"escaped percent is a letter", "500", "50!%", "!", 0},
        {"empty text, any run", "", "%", "", 1},
        {"empty pattern", "x", "", "", 0},
        {"null text", db::Value(), "%", "", db::Value()},
    };
    // Patterns hold accented letters, so they are read as UTF-8; the escape column is plain ASCII.
    for (const QString &driver : {kSqlite, kPostgres})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", qPrintable(driver.toLower()), c.name)
                << driver << c.text << QString::fromUtf8(c.pattern) << QString::fromLatin1(c.escape) << c.expected;
}

void TstErpdbText::like()
{
    QFETCH(QString, driver);
    QFETCH(db::Value, text);
    QFETCH(QString, pattern);
    QFETCH(QString, escape);
    QFETCH(db::Value, expected);
    REQUIRE_ENGINE(driver);
    // "-" drops the ESCAPE clause, while an empty string still writes ESCAPE '', a different case.
    const QString comparison = escape == QLatin1String("-")
                                   ? QStringLiteral("CAST(:t AS VARCHAR) LIKE CAST(:p AS VARCHAR)")
                                   : QStringLiteral("CAST(:t AS VARCHAR) LIKE CAST(:p AS VARCHAR) ESCAPE '%1'").arg(escape);
    // The arg() call fills both %1 places with the same comparison. When the comparison is null,
    // its negation is null too, neither branch is taken and the case yields null, so unknown stays
    // distinct from 0.
    const db::Value v = connection(driver).value(
        QStringLiteral("select case when %1 then 1 when not (%1) then 0 end from dual").arg(comparison),
        {{"t", text}, {"p", pattern}});
    QCOMPARE(v.isNull(), expected.isNull());
    QCOMPARE(v.toInt(), expected.toInt());
}

void TstErpdbText::likePatternEndingWithEscapeFails_data()
{
    QTest::addColumn<QString>("driver");
    QTest::newRow("sqlite") << kSqlite;
    QTest::newRow("postgres") << kPostgres;
}

void TstErpdbText::likePatternEndingWithEscapeFails()
{
    QFETCH(QString, driver);
    REQUIRE_ENGINE(driver);
    try {
        // 'ab' matches the start of 'abc', so matching reaches the final '!', which has no
        // character left to escape.
        connection(driver).value(QStringLiteral("select case when 'abc' LIKE 'ab!' ESCAPE '!' then 1 end from dual"));
        // QFAIL records the failure and returns, so an engine that accepts the pattern fails here.
        QFAIL("the statement ran");
    } catch (const db::Error &e) {
        // Both engines are held to the same wording, not just to failing.
        QVERIFY2(e.message().contains(QStringLiteral("LIKE pattern must not end with escape character")),
                 qPrintable(e.message()));
    }
}

// The Q_OBJECT class is declared in this .cpp, so its moc code has to be included here, after the
// class.
QTEST_MAIN(TstErpdbText)
#include "tst_erpdb_text.moc"
