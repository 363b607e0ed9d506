// Named parameters: the :name scanner and the parameters of a query, without a database.
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"
#include "db/SqlParams.h"
#include <QtTest>

using db::PlaceholderStyle;

// Checks how SQL text with :name markers becomes text with driver placeholders plus a list of
// names, and how a query keeps its parameter values while its SQL changes. The rows of
// scanner_data() feed scanner(), which Qt Test runs once per row. The tests of db::Query each
// build their own object, so no values pass from one to another. Where an error is expected, its
// exact message is compared as well as its type.
class TstDbParams : public QObject {
    Q_OBJECT

private slots:
    void scanner_data();
    void scanner();
    void postgresPlaceholders();
    void changingSqlKeepsValuesOfRemainingNames();
    void paramByNameOfUnknownNameFails();
    void openWithoutDatabaseOfAlias();
};

void TstDbParams::scanner_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("simple") << "select * from t where a = :a" << "select * from t where a = ?1" << QStringList{"a"};
    // Four markers yield two names: the three spellings of Valor share ?1 and outro gets ?2. The
    // list keeps the spelling met first, so "Valor" and not "VALOR".
    QTest::newRow("one placeholder per name, case-insensitive")
        << "select :Valor, :valor, :outro, :VALOR" << "select ?1, ?1, ?2, ?1" << QStringList{"Valor", "outro"};
    QTest::newRow("adjacent") << "values(:a,:b)" << "values(?1,?2)" << QStringList{"a", "b"};
    QTest::newRow("name of digits") << "select x from t where k = :1" << "select x from t where k = ?1"
                                    << QStringList{"1"};
    QTest::newRow("letters, digits and underscore")
        << "where d between :data_ini2 and :DataFim_3;" << "where d between ?1 and ?2;"
        << QStringList{"data_ini2", "DataFim_3"};
    // A doubled quote stays inside the literal. If it ended there, :y would be taken as a
    // parameter and :z would become ?2.
    QTest::newRow("string literals") << "select ':x', 'it''s :y', :z, ''" << "select ':x', 'it''s :y', ?1, ''"
                                     << QStringList{"z"};
    QTest::newRow("quoted identifiers") << "select \"a:x\", \"b\"\":y\" from t where c = :z"
                                        << "select \"a:x\", \"b\"\":y\" from t where c = ?1" << QStringList{"z"};
    // The lone quote in the comment must not open a literal, or it would swallow the :y after the
    // line break that ends the comment.
    QTest::newRow("line comment") << "select 1 -- :x 'open\nfrom t where a = :y"
                                  << "select 1 -- :x 'open\nfrom t where a = ?1" << QStringList{"y"};
    QTest::newRow("block comment") << "select /* :x\n :y ' */ :z" << "select /* :x\n :y ' */ ?1" << QStringList{"z"};
    QTest::newRow("statement markers")
        << "select * from t\n/* Clausula WHERE */\nwhere a = :a\n/* Clausula ORDER BY */\norder by 1"
        << "select * from t\n/* Clausula WHERE */\nwhere a = ?1\n/* Clausula ORDER BY */\norder by 1"
        << QStringList{"a"};
    // The two colons of a cast are consumed together; otherwise ::integer would leave a parameter
    // named integer. In :a::integer the name ends at the first of them.
    QTest::newRow("casts") << "select :a::integer, b::text, c ::date from t" << "select ?1::integer, b::text, c ::date from t"
                           << QStringList{"a"};
    QTest::newRow("assignment") << "begin x := 1; y:= :v; end;" << "begin x := 1; y:= ?1; end;" << QStringList{"v"};
    QTest::newRow("colon before no name") << "select 1 : 2, ':' from t:" << "select 1 : 2, ':' from t:"
                                          << QStringList{};
    // Between the $$ marks nothing is interpreted, neither the -- nor the apostrophe of "it's", so
    // scanning resumes cleanly at :y after the closing mark.
    QTest::newRow("dollar-quoted body")
        << "create function f() returns int as $$ select ':x' -- it's\n $$ language sql; select :y"
        << "create function f() returns int as $$ select ':x' -- it's\n $$ language sql; select ?1"
        << QStringList{"y"};
    QTest::newRow("tagged dollar quote") << "do $body$ begin v := :x; end $body$; select :y"
                                         << "do $body$ begin v := :x; end $body$; select ?1" << QStringList{"y"};
    // A digit after the dollar sign cannot begin a quote tag. Taking "$1, :a, $" for a quoted
    // stretch would hide :a.
    QTest::newRow("positional dollar is no quote") << "select $1, :a, $2" << "select $1, ?1, $2" << QStringList{"a"};
    // A literal that is never closed runs to the end of the text: no error is raised and :x stays
    // as it is.
    QTest::newRow("unterminated literal") << "select 'abc :x" << "select 'abc :x" << QStringList{};
    QTest::newRow("empty") << "" << "" << QStringList{};
}

void TstDbParams::scanner()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(QStringList, names);

    const db::ParsedStatement parsed = db::parseParameters(sql, PlaceholderStyle::SqliteNumbered);
    QCOMPARE(parsed.text, expected);
    QCOMPARE(parsed.names, names);
    // parameterNames() must agree with the names of the full parse, whichever placeholder style is
    // used there.
    QCOMPARE(db::parameterNames(sql), names);
}

void TstDbParams::postgresPlaceholders()
{
    // Numbers follow first appearance, not the alphabet: b is $1 and a is $2, and the later :B and
    // :a reuse them.
    const db::ParsedStatement parsed =
        db::parseParameters("select :b, :a::text, ':c' from t where x = :B and y = :a", PlaceholderStyle::PostgresDollar);
    QCOMPARE(parsed.text, QString("select $1, $2::text, ':c' from t where x = $1 and y = $2"));
    QCOMPARE(parsed.names, QStringList({"b", "a"}));
}

// Values are carried over by name, ignoring case, and not by position: empresa moves from index 0
// to index 1 and keeps its 12.
void TstDbParams::changingSqlKeepsValuesOfRemainingNames()
{
    db::Query q;
    q.setSql("select * from t where a = :empresa and b = :data");
    QCOMPARE(q.paramCount(), 2);
    q.paramByName("EMPRESA").setAsInteger(12);
    q.paramByName("data").setAsString("x");

    q.setSql(QStringList{"select * from t", "where c = :novo and a = :Empresa"});
    QCOMPARE(q.paramCount(), 2);
    QCOMPARE(q.param(0).name(), QString("novo"));
    QVERIFY(q.param(0).value().isNull());
    QCOMPARE(q.param(1).name(), QString("Empresa"));
    QCOMPARE(q.param(1).value(), db::Value(12));
    // A name that left the statement is dropped with its value; findParam() reports this by a
    // result that tests false, where paramByName() throws.
    QVERIFY(!q.findParam("data"));

    q.addLine("and d = :data");
    QCOMPARE(q.paramCount(), 3);
    // The name is back, but "x" was discarded when the SQL lost it, so the parameter starts as
    // null.
    QVERIFY(q.paramByName("data").value().isNull());
    QCOMPARE(q.paramByName("empresa").value(), db::Value(12));
    QCOMPARE(q.sqlText(), QString("select * from t\nwhere c = :novo and a = :Empresa\nand d = :data"));

    q.clearSql();
    QCOMPARE(q.paramCount(), 0);
}

void TstDbParams::paramByNameOfUnknownNameFails()
{
    db::Query q;
    q.setSql("select ':x' from t where a = :a -- :b");
    QCOMPARE(q.paramCount(), 1);
    // x stands only in a literal, b only in a comment and c nowhere; all three have to fail alike.
    for (const char *name : {"x", "b", "c"}) {
        try {
            q.paramByName(name);
            QFAIL("no error for a name that is not in the statement");
        } catch (const db::Error &e) {
            QCOMPARE(e.message(), QString("Parâmetro '%1' não encontrado").arg(name));
        }
    }
}

void TstDbParams::openWithoutDatabaseOfAlias()
{
    // Neither the constructor nor setSql() looks the alias up. Both stand outside the try block,
    // so the error has to come from open().
    db::Query q("Outra_Base");
    q.setSql("select 1");
    try {
        q.open();
        QFAIL("opened without a database");
    } catch (const db::Error &e) {
        QCOMPARE(e.message(), QString("Banco de dados 'Outra_Base' não encontrado"));
    }
    QVERIFY(!q.isActive());
    QVERIFY_THROWS_EXCEPTION(db::Error, q.execSQL());
}

QTEST_GUILESS_MAIN(TstDbParams)
#include "tst_db_params.moc"
