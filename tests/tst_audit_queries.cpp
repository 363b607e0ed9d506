// The two stock audit statements on a small hand-built fixture, on SQLite and on
// PostgreSQL, with every expected row written out.
#include "audit/AuditStatements.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"
#include "erpdb/PostgresErp.h"
#include "erpdb/SqliteErp.h"
#include "support/AuditFixture.h"
#include "support/TestDatabases.h"

#include <QtTest>
#include <libpq-fe.h>
#include <memory>

namespace {

// Most cases: company 1, 3 to 31 March 2026 (the opening balance is that of 2 March).
struct Filters : audit::AuditFilters {
    // Sets only the company and the period; product, warehouse and account keep the defaults of
    // audit::AuditFilters. filtersOf starts from this object and changes the fields a scenario is
    // about.
    Filters()
    {
        company = 1;
        from = QDate(2026, 3, 3);
        to = QDate(2026, 3, 31);
    }
};

// Writes a measure as text with exactly four decimals, so rows compare as strings and
// floating-point noise beyond the fourth decimal does not count: 1600 / 150 becomes "10.6667". A
// null gives "null", which keeps a missing value distinct from a zero.
QString number(const db::Value &v)
{
    if (v.isNull()) return QStringLiteral("null");
    const double x = v.toDouble();
    QString s = QString::number(x, 'f', 4);
    // A tiny negative left over by a running sum, such as -0.00001, formats as "-0.0000". It is
    // folded into "0.0000" so that the sign of a rounding remainder cannot fail a comparison.
    return s == QLatin1String("-0.0000") ? QStringLiteral("0.0000") : s;
}

} // namespace

// Runs each scenario on both engines by the same path: the data function adds a row of alias and
// scenario name, filtersOf turns the name into filters, analyticRows or syntheticRows runs the
// statement and flattens its result to text, and the matching expected function supplies the rows
// to compare. The databases are filled once in initTestCase and shared by all the tests, which
// only read them.
class TestAuditQueries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void analytic_data();
    void analytic();
    void synthetic_data();
    void synthetic();
    void enrichmentColumns_data();
    void enrichmentColumns();
    void sameOrderOnEveryRun_data();
    void sameOrderOnEveryRun();
    void costLookedUpOncePerRow_data();
    void costLookedUpOncePerRow();

private:
    void addEngineRows(const char *tag);
    QStringList analyticRows(const QString &alias, const Filters &f);
    QStringList syntheticRows(const QString &alias, const Filters &f);
    QStringList expectedAnalytic(const QString &scenario) const;
    QStringList expectedSynthetic(const QString &scenario) const;
    static Filters filtersOf(const QString &scenario);

    // Declared before the handles and databases, so it is destroyed after them.
    testsupport::SqliteTempDir m_sqliteDir;
    // The raw SQLite handle is closed by hand in cleanupTestCase; m_sqliteDb is only attached to
    // it.
    sqlite3 *m_sqlite = nullptr;
    std::unique_ptr<db::Database> m_sqliteDb;
    std::unique_ptr<testsupport::PgTestDatabase> m_pgTestDb;
    // Stays null when no PostgreSQL is configured, which costLookedUpOncePerRow uses as its reason
    // to skip. It is the very connection m_pgDb is attached to, so direct libpq calls and
    // db::Query statements share one session.
    PGconn *m_pg = nullptr;
    std::unique_ptr<db::Database> m_pgDb;
};

// Creates the schema on each engine, registers a db::Database under a fixed alias ("audit_sqlite",
// "audit_pg") and loads the same fixture into both. Those aliases are repeated in the data
// functions and have to match them.
void TestAuditQueries::initTestCase()
{
    std::string err;
    m_sqlite = erpdb::sqlite::open(m_sqliteDir.path().toStdString(), true, erpdb::sqlite::kDefaultUser, &err);
    QVERIFY2(m_sqlite, err.c_str());
    QVERIFY2(erpdb::sqlite::createSchema(m_sqlite, &err), err.c_str());
    m_sqliteDb = std::make_unique<db::Database>(QStringLiteral("audit_sqlite"));
    m_sqliteDb->setDriver(QStringLiteral("SQLITE"));
    m_sqliteDb->attach(m_sqlite);

    // PostgreSQL is optional. Without a connection string m_pgDb stays null, the alias "audit_pg"
    // finds no database and the rows for that engine are skipped.
    if (!testsupport::pgAdminConninfo().isEmpty()) {
        m_pgTestDb = std::make_unique<testsupport::PgTestDatabase>();
        m_pg = PQconnectdb(m_pgTestDb->conninfo().toUtf8().constData());
        // PQconnectdb returns a connection object even when the attempt fails, so the status is
        // what tells success, and PQerrorMessage can still be read from the object.
        QVERIFY2(PQstatus(m_pg) == CONNECTION_OK, PQerrorMessage(m_pg));
        QVERIFY2(erpdb::postgres::install(m_pg, &err), err.c_str());
        m_pgDb = std::make_unique<db::Database>(QStringLiteral("audit_pg"));
        m_pgDb->setDriver(QStringLiteral("POSTGRES"));
        m_pgDb->attach(m_pg);
    }

    // The same statements go to both engines through db::Query, so one set of expected rows serves
    // the two. The PostgreSQL entry may be null.
    for (db::Database *d : {m_sqliteDb.get(), m_pgDb.get()}) {
        if (!d) continue;
        db::Query q(d->alias());
        for (const auto &stmt : testsupport::kAuditFixture) {
            q.setSql(stmt);
            q.execSQL();
        }
    }
}

// The order matters: the db::Database objects go before the raw handles they are attached to, and
// the PostgreSQL session ends before its test database object goes, since PostgreSQL does not drop
// a database with a session still in it. The null checks cover a run without PostgreSQL.
void TestAuditQueries::cleanupTestCase()
{
    m_pgDb.reset();
    m_sqliteDb.reset();
    if (m_pg) PQfinish(m_pg);
    m_pgTestDb.reset();
    if (m_sqlite) sqlite3_close(m_sqlite);
}

// Picks the statement's SQL variant from the driver of the alias, binds the filters and turns each
// row into one string of 14 cells joined by bars, in the column order described above
// expectedAnalytic. An empty result gives an empty list.
QStringList TestAuditQueries::analyticRows(const QString &alias, const Filters &f)
{
    db::Query q(alias);
    q.setSql(audit::statementRelatorioAnalitico(audit::engineOfDriver(db::Database::byAlias(alias).driver())));
    audit::bindParameters(q, f);
    q.open();
    QStringList rows;
    // Rows are kept in the order the statement delivers them and are not sorted here, so comparing
    // the lists also checks the ordering.
    for (; !q.eof(); q.next()) {
        // Reads from whatever row the query stands on, so it is valid only inside the loop body.
        const auto v = [&](const char *name) { return q.fieldByName(QString::fromLatin1(name)).value(); };
        // Codes are taken as canonical text and measures through number(), hence "1001" but
        // "100.0000". Only the day of data_saldo is kept.
        rows << QStringList{v("codigo_produto").toCanonicalText(),
                            v("data_saldo").toDateTime().date().toString(Qt::ISODate),
                            v("codigo_almoxarifado").toCanonicalText(),
                            v("origem").toText(),
                            v("documento").toText(),
                            v("operacao").toText(),
                            number(v("quantidade")),
                            number(v("peso")),
                            number(v("valor_unitario")),
                            number(v("total_movimento")),
                            number(v("saldo_peso")),
                            number(v("saldo_valor")),
                            number(v("saldo_valor_medio")),
                            v("exibir_produto").toCanonicalText()}
                    .join(QLatin1Char('|'));
    }
    return rows;
}

// Works like analyticRows, but the 36 measures are read by composed field names: three prefixes,
// four movements and three parts. Each prefix makes one cell of 12 figures separated by spaces.
QStringList TestAuditQueries::syntheticRows(const QString &alias, const Filters &f)
{
    db::Query q(alias);
    q.setSql(audit::statementRelatorioSintetico(audit::engineOfDriver(db::Database::byAlias(alias).driver())));
    audit::bindParameters(q, f);
    q.open();
    QStringList rows;
    for (; !q.eof(); q.next()) {
        QStringList cells{q.fieldByName(QStringLiteral("codigo_produto")).value().toCanonicalText(),
                          q.fieldByName(QStringLiteral("codigo_almoxarifado")).value().toCanonicalText()};
        // The empty prefix reads the row's own figures, "total_pr_" those of the product and
        // "total_" the grand totals. For instance "total_" + "entradas" + "_cmp" reads
        // total_entradas_cmp. The nesting order has to stay that of the expected strings.
        for (const QString &prefix : {QString(), QStringLiteral("total_pr_"), QStringLiteral("total_")}) {
            QStringList block;
            for (const QString &m : {QStringLiteral("saldo_inicial"), QStringLiteral("entradas"),
                                     QStringLiteral("saidas"), QStringLiteral("saldo_final")}) {
                for (const QString &part : {QStringLiteral("_peso"), QStringLiteral("_valor"), QStringLiteral("_cmp")})
                    block << number(q.fieldByName(prefix + m + part).value());
            }
            cells << block.join(QLatin1Char(' '));
        }
        cells << q.fieldByName(QStringLiteral("exibir_produto")).value().toCanonicalText();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Translates a scenario name into filters. A name without a branch, "period of March" among them,
// gets the defaults. A misspelt name would too, but the expected functions then answer with their
// "unknown scenario" marker and the comparison fails.
Filters TestAuditQueries::filtersOf(const QString &scenario)
{
    Filters f;
    if (scenario == QLatin1String("reversed period")) {
        // With the start after the end no movement can fall in the period. Only the opening
        // balance remains, that of the day before the start, 30 March.
        f.from = QDate(2026, 3, 31);
        f.to = QDate(2026, 3, 3);
    } else if (scenario == QLatin1String("every company")) {
        f.company = 0;
    } else if (scenario == QLatin1String("product 1001")) {
        f.product = QStringLiteral("1001");
    } else if (scenario == QLatin1String("product 000")) {
        f.product = QStringLiteral("000");
    } else if (scenario == QLatin1String("product emptied")) {
        // A null string is not the same as leaving the filter at its default: the default lists
        // every product, whereas this one is expected to match none.
        f.product = QString();
    } else if (scenario == QLatin1String("warehouse 11")) {
        f.warehouse = 11;
    } else if (scenario == QLatin1String("account 11031")) {
        f.account = 11031;
    } else if (scenario == QLatin1String("account 101 (number, not key)")) {
        f.account = 101;
    } else if (scenario == QLatin1String("account 102 (a key, no number)")) {
        f.account = 102;
    } else if (scenario == QLatin1String("account 1103 (parent)")) {
        f.account = 1103;
    }
    return f;
}

// Analytic rows: product|date|warehouse|origin|document|E/S|quantity|weight|unit cost|
// movement total|running weight|running value|running average|position in product.
QStringList TestAuditQueries::expectedAnalytic(const QString &scenario) const
{
    // Product 1001: opening of 2 March at the cost then in force (10), the entry invoice of
    // 10 March (cost 12 from that day), the lots of invoice 6003 summed per warehouse.
    const QStringList p1001{
        "1001|2026-03-02|10|CC|Saldo Inicial|E|10.0000|100.0000|10.0000|1000.0000|100.0000|1000.0000|10.0000|1",
        "1001|2026-03-10|10|NF|5001|E|5.0000|50.0000|12.0000|600.0000|150.0000|1600.0000|10.6667|2",
        "1001|2026-03-26|10|NF|6003|S|-2.0000|-5.0000|12.0000|-60.0000|145.0000|1540.0000|10.6207|3",
        "1001|2026-03-26|11|NF|6003|S|-1.0000|-1.0000|12.0000|-12.0000|144.0000|1528.0000|10.6111|4",
    };
    // Product 1002 shares material 1 without being its principal product: neither the
    // opening balance nor the entry invoice reaches it (the entry counts once, under 1001).
    // Product 2001: production output dated on the 1st sorts before the negative opening.
    const QStringList p2001{
        "2001|2026-03-01|12|OP|9001|E|1.0000|2.0000|5.0000|10.0000|2.0000|10.0000|5.0000|1",
        "2001|2026-03-02|11|CC|Saldo Inicial|S|0.0000|-5.0000|5.0000|-25.0000|-3.0000|-15.0000|5.0000|2",
        "2001|2026-03-31|11|NF|6004|E|1.0000|8.0000|5.0000|40.0000|5.0000|25.0000|5.0000|3",
    };
    // Product 5001: no opening in warehouse 10 (no balance on 2 March there); its running
    // weight returns to 0 on 20 March (average 0 although the value is not); the consumption
    // of a production record of 31 March is dated 1 April.
    const QStringList p5001{
        "5001|2026-03-01|12|OP|9001|E|4.0000|40.0000|20.0000|800.0000|40.0000|800.0000|20.0000|1",
        "5001|2026-03-02|11|CC|Saldo Inicial|E|3.0000|30.0000|20.0000|600.0000|70.0000|1400.0000|20.0000|2",
        "5001|2026-03-16|12|OP|9001|S|-4.0000|-40.0000|22.0000|-880.0000|30.0000|520.0000|17.3333|3",
        "5001|2026-03-20|11|NF|6001|S|-3.0000|-30.0000|22.0000|-660.0000|0.0000|-140.0000|0.0000|4",
        "5001|2026-03-25|10|NF|6002|S|-1.0000|-5.0000|22.0000|-110.0000|-5.0000|-250.0000|50.0000|5",
        "5001|2026-04-01|12|OP|9003|S|-1.0000|-1.0000|22.0000|-22.0000|-6.0000|-272.0000|45.3333|6",
    };
    // The running figures can be followed in product 1001: 100 at cost 10 is worth 1000; the entry
    // of 50 at 12 adds 600, giving 150 and 1600, average 1600 / 150 = 10.6667; the exit of 5 at 12
    // leaves 145 and 1540, average 10.6207. Sums and positions start again at each product.
    if (scenario == QLatin1String("period of March")) return p1001 + p2001 + p5001;
    // The code "000" stands for no product filter, so the rows are those of the plain March
    // period.
    if (scenario == QLatin1String("product 000")) return p1001 + p2001 + p5001;
    // The account filter names the account by its number: 11031 is ESTOQUE CARNES (key 101),
    // 101 is ESTOQUE MIUDOS (key 102); 102 is a key but no account's number.
    if (scenario == QLatin1String("account 11031")) return p1001 + p5001;
    if (scenario == QLatin1String("product 1001")) return p1001;
    if (scenario == QLatin1String("product emptied")) return {};
    // A parent account does not gather its children: 1103 lists nothing, although products 1001
    // and 5001 are under 11031.
    if (scenario == QLatin1String("account 1103 (parent)")) return {};
    if (scenario == QLatin1String("account 102 (a key, no number)")) return {};
    // The opening is 140, not the 145 that warehouse 10 reaches on 26 March in the March listing,
    // so it does not follow from the movements listed there. Its cost is the 12 in force since 10
    // March.
    if (scenario == QLatin1String("reversed period"))
        return {"1001|2026-03-30|10|CC|Saldo Inicial|E|14.0000|140.0000|12.0000|1680.0000|140.0000|1680.0000|12.0000|1"};
    // The running balance is kept by product and not by company: the 77 of warehouse 20 are added
    // to the 100 of warehouse 10, giving 177 worth 1000 + 7623 = 8623, average 48.7175.
    if (scenario == QLatin1String("every company"))
        // Company 0 reaches the opening balances of every company and no movement.
        return {"1001|2026-03-02|10|CC|Saldo Inicial|E|10.0000|100.0000|10.0000|1000.0000|100.0000|1000.0000|10.0000|1",
                "1001|2026-03-02|20|CC|Saldo Inicial|E|7.0000|77.0000|99.0000|7623.0000|177.0000|8623.0000|48.7175|2",
                "2001|2026-03-02|11|CC|Saldo Inicial|S|0.0000|-5.0000|5.0000|-25.0000|-5.0000|-25.0000|5.0000|1",
                "5001|2026-03-02|11|CC|Saldo Inicial|E|3.0000|30.0000|20.0000|600.0000|30.0000|600.0000|20.0000|1"};
    // The filter takes effect before the running sums, so these rows are no mere extract of the
    // March listing. Product 1001 has no opening in this warehouse and starts at -1 instead of
    // reaching 144; product 2001 goes from -5 to -5 + 8 = 3. Positions are also counted anew.
    if (scenario == QLatin1String("warehouse 11"))
        return {"1001|2026-03-26|11|NF|6003|S|-1.0000|-1.0000|12.0000|-12.0000|-1.0000|-12.0000|12.0000|1",
                "2001|2026-03-02|11|CC|Saldo Inicial|S|0.0000|-5.0000|5.0000|-25.0000|-5.0000|-25.0000|5.0000|1",
                "2001|2026-03-31|11|NF|6004|E|1.0000|8.0000|5.0000|40.0000|3.0000|15.0000|5.0000|2",
                "5001|2026-03-02|11|CC|Saldo Inicial|E|3.0000|30.0000|20.0000|600.0000|30.0000|600.0000|20.0000|1",
                "5001|2026-03-20|11|NF|6001|S|-3.0000|-30.0000|22.0000|-660.0000|0.0000|-60.0000|0.0000|2"};
    if (scenario == QLatin1String("account 101 (number, not key)")) return p2001;
    // An empty list is a valid expectation, so a scenario without expected rows returns a marker
    // that no real row equals; otherwise it could pass against an empty result.
    return {QStringLiteral("unknown scenario")};
}

// Synthetic rows: product|warehouse|the 12 row measures|the 12 product totals|the 12 grand
// totals|position in product. Each block: opening, entries, exits, closing as weight value cmp.
QStringList TestAuditQueries::expectedSynthetic(const QString &scenario) const
{
    // Both scenarios give the same report because the account filter removes only product 2001,
    // which the synthetic leaves out anyway.
    if (scenario == QLatin1String("period of March") || scenario == QLatin1String("account 11031")) {
        // The grand totals add the listed products only: opening weight 100 + 30 = 130 and value
        // 1000 + 600 = 1600. An average is the total value over the total weight, 1600 / 130 =
        // 12.3077, not a mean of the row averages. Closing is opening plus entries plus the
        // negative exits: 130 + 90 - 82 = 138.
        const QString total =
            "130.0000 1600.0000 12.3077 90.0000 1400.0000 15.5556 -82.0000 -1744.0000 21.2683 138.0000 1256.0000 9.1014";
        const QString pr1001 =
            "100.0000 1000.0000 10.0000 50.0000 600.0000 12.0000 -6.0000 -72.0000 12.0000 144.0000 1528.0000 10.6111";
        // Exits add the three warehouses: -5 - 30 - 41 = -76. Closing weight and value are both
        // negative, so the average comes out positive: -272 / -6 = 45.3333. Where the closing
        // weight is 0, as in warehouse 11, the average is 0 even though a value of -60 remains.
        const QString pr5001 =
            "30.0000 600.0000 20.0000 40.0000 800.0000 20.0000 -76.0000 -1672.0000 22.0000 -6.0000 -272.0000 45.3333";
        // Product 2001 has no planning group: it is not in the synthetic report.
        return {
            "1001|10|100.0000 1000.0000 10.0000 50.0000 600.0000 12.0000 -5.0000 -60.0000 12.0000 145.0000 1540.0000 10.6207|" + pr1001 + "|" + total + "|1",
            "1001|11|0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 -1.0000 -12.0000 12.0000 -1.0000 -12.0000 12.0000|" + pr1001 + "|" + total + "|2",
            "5001|10|0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 -5.0000 -110.0000 22.0000 -5.0000 -110.0000 22.0000|" + pr5001 + "|" + total + "|1",
            "5001|11|30.0000 600.0000 20.0000 0.0000 0.0000 0.0000 -30.0000 -660.0000 22.0000 0.0000 -60.0000 0.0000|" + pr5001 + "|" + total + "|2",
            "5001|12|0.0000 0.0000 0.0000 40.0000 800.0000 20.0000 -41.0000 -902.0000 22.0000 -1.0000 -102.0000 102.0000|" + pr5001 + "|" + total + "|3",
        };
    }
    if (scenario == QLatin1String("reversed period")) {
        // With a single row listed, its own figures, the product totals and the grand totals are
        // the same block, used three times below.
        const QString m = "140.0000 1680.0000 12.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 140.0000 1680.0000 12.0000";
        return {"1001|10|" + m + "|" + m + "|" + m + "|1"};
    }
    if (scenario == QLatin1String("every company")) {
        // The opening of 2001 (negative) is not listed: no planning group.
        const QString pr1001 = "177.0000 8623.0000 48.7175 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 177.0000 8623.0000 48.7175";
        // Product 1001 contributes 177 and product 5001 contributes 30, so 207 worth 8623 + 600 =
        // 9223, average 44.5556.
        const QString total = "207.0000 9223.0000 44.5556 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 207.0000 9223.0000 44.5556";
        return {
            "1001|10|100.0000 1000.0000 10.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 100.0000 1000.0000 10.0000|" + pr1001 + "|" + total + "|1",
            "1001|20|77.0000 7623.0000 99.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 77.0000 7623.0000 99.0000|" + pr1001 + "|" + total + "|2",
            "5001|11|30.0000 600.0000 20.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 30.0000 600.0000 20.0000|"
                "30.0000 600.0000 20.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 30.0000 600.0000 20.0000|" + total + "|1",
        };
    }
    // Product 2001, the only one under account 101 (key 102), has no planning group.
    if (scenario == QLatin1String("account 101 (number, not key)") || scenario == QLatin1String("account 102 (a key, no number)") ||
        scenario == QLatin1String("product emptied"))
        return {};
    // Scenarios run only by the analytic test, such as "warehouse 11", have no synthetic rows
    // written here and would end at this marker.
    return {QStringLiteral("unknown scenario")};
}

// Adds one data row per engine for a scenario. The caller must already have added the columns
// alias and scenario in that order, because the values are streamed by position.
void TestAuditQueries::addEngineRows(const char *tag)
{
    const QString scenario = QString::fromLatin1(tag);
    QTest::newRow(qPrintable(QStringLiteral("sqlite: ") + scenario)) << QStringLiteral("audit_sqlite") << scenario;
    QTest::newRow(qPrintable(QStringLiteral("postgres: ") + scenario)) << QStringLiteral("audit_pg") << scenario;
}

// Each scenario text is a key used in three places: here, in filtersOf and in expectedAnalytic.
// Changing one means changing all three.
void TestAuditQueries::analytic_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("scenario");
    for (const char *s : {"period of March", "reversed period", "every company", "product 1001", "product 000",
                          "product emptied", "warehouse 11", "account 11031", "account 101 (number, not key)",
                          "account 102 (a key, no number)", "account 1103 (parent)"})
        addEngineRows(s);
}

void TestAuditQueries::analytic()
{
    QFETCH(QString, alias);
    QFETCH(QString, scenario);
    // The skip concerns only the PostgreSQL rows; initTestCase has registered the SQLite alias by
    // the time a test runs.
    if (!db::Database::find(alias)) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const Filters f = filtersOf(scenario);
    QCOMPARE(analyticRows(alias, f), expectedAnalytic(scenario));
}

// A shorter list than the analytic's: each name here needs its branch in expectedSynthetic.
void TestAuditQueries::synthetic_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("scenario");
    for (const char *s : {"period of March", "reversed period", "every company", "account 11031",
                          "account 101 (number, not key)", "account 102 (a key, no number)", "product emptied"})
        addEngineRows(s);
}

void TestAuditQueries::synthetic()
{
    QFETCH(QString, alias);
    QFETCH(QString, scenario);
    if (!db::Database::find(alias)) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const Filters f = filtersOf(scenario);
    QCOMPARE(syntheticRows(alias, f), expectedSynthetic(scenario));
}

// Only the engine varies, so there is no scenario column. sameOrderOnEveryRun_data reuses these
// rows.
void TestAuditQueries::enrichmentColumns_data()
{
    QTest::addColumn<QString>("alias");
    QTest::newRow("sqlite") << QStringLiteral("audit_sqlite");
    QTest::newRow("postgres") << QStringLiteral("audit_pg");
}

// The descriptive and enrichment columns of one analytic and one synthetic row.
void TestAuditQueries::enrichmentColumns()
{
    QFETCH(QString, alias);
    if (!db::Database::find(alias)) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    const audit::Engine engine = audit::engineOfDriver(db::Database::byAlias(alias).driver());
    Filters f;
    // Narrowing to one product makes the first row of either statement one of product 1001, so the
    // checks below can read it without searching.
    f.product = QStringLiteral("1001");
    for (bool analytic : {true, false}) {
        db::Query q(alias);
        q.setSql(analytic ? audit::statementRelatorioAnalitico(engine) : audit::statementRelatorioSintetico(engine));
        audit::bindParameters(q, f);
        q.open();
        // Stops here on an empty result, before any field is read.
        QVERIFY(!q.eof());
        // The type is checked apart from the value because the text "1001" would otherwise look
        // the same as the number in the flattened rows.
        QCOMPARE(q.fieldByName("codigo_produto").value().type(), db::FieldType::Integer);
        QCOMPARE(q.fieldByName("codigo_material").asInteger(), 1);
        QCOMPARE(q.fieldByName("descricao_produto").asString(), QStringLiteral("Traseiro Resfriado"));
        QCOMPARE(q.fieldByName("codigo_grupo").asInteger(), 1);
        QCOMPARE(q.fieldByName("nome_grupo").asString(), QStringLiteral("Carcaças"));
        QCOMPARE(q.fieldByName("codigo_familia").asInteger(), 1);
        QCOMPARE(q.fieldByName("nome_familia").asString(), QStringLiteral("Bovinos"));
        // Read as text, since the leading zero belongs to the code.
        QCOMPARE(q.fieldByName("codigo_ncm").asString(), QStringLiteral("02013000"));
        // conta_estoque carries the account's key, 101, while conta below carries its number,
        // 11031. The account filter works on the number.
        QCOMPARE(q.fieldByName("conta_estoque").asInteger(), 101);
        QCOMPARE(q.fieldByName("codigo_empenho").asInteger(), 7);
        QCOMPARE(q.fieldByName("conta").asInteger(), 11031);
        QCOMPARE(q.fieldByName("conta_descricao").asString(), QStringLiteral("ESTOQUE CARNES"));
        if (analytic) {
            QCOMPARE(q.fieldByName("codigo_empresa").asInteger(), 1);
            QCOMPARE(q.fieldByName("ordem").asInteger(), 1);
            // analyticRows converts this column with toDateTime, so both engines have to deliver
            // it as a date and time.
            QCOMPARE(q.fieldByName("data_saldo").value().type(), db::FieldType::DateTime);
        }
    }
}

void TestAuditQueries::sameOrderOnEveryRun_data()
{
    enrichmentColumns_data();
}

// Rows that tie on product, date and operation (the lots of one invoice in two warehouses)
// come in the same order on every run, streamed or cached.
void TestAuditQueries::sameOrderOnEveryRun()
{
    QFETCH(QString, alias);
    if (!db::Database::find(alias)) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    // The March rows include such a tie: invoice 6003 leaves warehouses 10 and 11 on the same day.
    // The first run is the reference for three more.
    const QStringList first = analyticRows(alias, Filters{});
    for (int i = 0; i < 3; ++i) QCOMPARE(analyticRows(alias, Filters{}), first);
    db::Query q(alias);
    // Set before the query opens. The forward-only result is walked once from start to end, and
    // its row count has to equal that of the earlier runs.
    q.setForwardOnly(true);
    q.setSql(audit::statementRelatorioAnalitico(audit::engineOfDriver(db::Database::byAlias(alias).driver())));
    audit::bindParameters(q, Filters{});
    q.open();
    int n = 0;
    for (; !q.eof(); q.next()) ++n;
    QCOMPARE(n, first.size());
}

// There is no engine column because the count comes from PostgreSQL's own statistics. The
// scenarios chosen all list rows, which the test requires.
void TestAuditQueries::costLookedUpOncePerRow_data()
{
    QTest::addColumn<QString>("scenario");
    for (const char *s : {"period of March", "every company", "warehouse 11", "account 11031"})
        QTest::newRow(s) << QString::fromLatin1(s);
}

// The analytic's running sums name the cost of a row several times; the server still
// looks it up once per row listed (its own count of the routine's calls in the transaction).
void TestAuditQueries::costLookedUpOncePerRow()
{
    QFETCH(QString, scenario);
    if (!m_pg) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    // The session's counts not yet sent to the statistics are read with the transaction's
    // own: the difference is this statement's.
    const QString calls = QStringLiteral("select coalesce(sum(calls), 0) from pg_stat_xact_user_functions "
                                         "where schemaname = 'talvo_mat' and funcname = 'custo_medio'");
    // The view counts calls of the current transaction, so both readings and the statement between
    // them must share one transaction and session. They do, because "audit_pg" is attached to
    // m_pg.
    QCOMPARE(testsupport::pgAnswer(m_pg, QStringLiteral("begin")), QStringLiteral("OK"));
    // PostgreSQL does not count function calls by default. "set local" turns counting on for this
    // transaction only, and the rollback below undoes it.
    QCOMPARE(testsupport::pgAnswer(m_pg, QStringLiteral("set local track_functions = 'all'")), QStringLiteral("OK"));
    bool ok = false;
    const qint64 before = testsupport::pgAnswer(m_pg, calls).toLongLong(&ok);
    // Guards against an error text being taken for a count of 0.
    QVERIFY(ok);
    const QStringList rows = analyticRows(QStringLiteral("audit_pg"), filtersOf(scenario));
    const qint64 after = testsupport::pgAnswer(m_pg, calls).toLongLong(&ok);
    QVERIFY(ok);
    QCOMPARE(testsupport::pgAnswer(m_pg, QStringLiteral("rollback")), QStringLiteral("OK"));
    // Without this check an empty result would pass, with 0 calls for 0 rows.
    QVERIFY(!rows.isEmpty());
    // For "warehouse 11", with five rows listed, the count has to rise by exactly 5.
    QCOMPARE(after - before, qint64(rows.size()));
}

// Runs the tests under a QCoreApplication, with no GUI needed. The .moc include that follows is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAuditQueries)
#include "tst_audit_queries.moc"
