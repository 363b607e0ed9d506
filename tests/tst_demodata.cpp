// The demo data generator: the same options give the same rows, the data loads alike
// into SQLite and PostgreSQL, its balances agree with its movements, and it holds the
// cases the stock audit has to cope with.
#include "TestDatabases.h"
#include "erpdb/PostgresErp.h"
#include "erpdb/Schema.h"
#include "erpdb/SqliteErp.h"
#include "erpdb/demo/DemoData.h"
#include "erpdb/demo/Model.h"
#include "erpdb/demo/PostgresSink.h"
#include "erpdb/demo/SqliteSink.h"

#include <QDate>
#include <QtTest>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cmath>
#include <map>
#include <memory>

namespace demo = erpdb::demo;

namespace {

// Digest (FNV-1a, 64 bits) of everything a generator run writes, and its row counts.
class DigestSink : public demo::RowSink {
public:
    // Table and column names go into the digest too, so a renamed or reordered column changes it
    // even when the row values stay the same.
    void beginTable(const erpdb::Table &table, const std::vector<std::string> &columns) override
    {
        // Kept for writeRow, which gets no table of its own; beginTable must therefore come before
        // the rows it announces.
        m_table = table.qualifiedName();
        add(m_table);
        for (const auto &c : columns)
            add(c);
    }
    // Each field adds its kind, scale, number and text, whichever of them the kind uses, so two
    // fields that differ only in kind or scale still give different digests.
    void writeRow(std::span<const demo::Field> row) override
    {
        for (const demo::Field &f : row) {
            addByte(static_cast<unsigned char>(f.kind));
            addByte(f.scale);
            // The number is fed lowest byte first by shifting, not by reading memory, so the
            // digest does not depend on the byte order of the machine. A number of 258 gives the
            // bytes 2, 1 and six zeros.
            for (int i = 0; i < 8; ++i)
                addByte(static_cast<unsigned char>(static_cast<uint64_t>(f.number) >> (8 * i)));
            add(f.text);
        }
        // The entry appears with the first row, so a table that was begun but got no rows is
        // absent from counts. Lookups with at() throw for such a table; sameDataOnBothEngines uses
        // find() for that reason.
        ++counts[m_table];
    }
    void endTable() override {}
    // Lets a test tell a run that reached its end from one that stopped after some rows.
    void finish() override { finished = true; }

    uint64_t digest = 1469598103934665603ULL;
    std::map<std::string, qint64> counts;
    bool finished = false;

private:
    // The exclusive or comes before the multiplication, and the product wraps at 64 bits, which is
    // well defined for unsigned numbers. Each step builds on the last, so the order of the bytes
    // counts as well as their values.
    void addByte(unsigned char b) { digest = (digest ^ b) * 1099511628211ULL; }
    void add(std::string_view s)
    {
        for (char c : s)
            addByte(static_cast<unsigned char>(c));
        // The closing zero marks where a text ends. Without it the names "ab", "c" and "a", "bc"
        // would feed the same bytes.
        addByte(0);
    }
    std::string m_table;
};

// Runs the generator without a database: the rows are hashed and counted as they come and are not
// stored.
DigestSink digestOf(const demo::Options &options)
{
    DigestSink sink;
    demo::generate(options, sink);
    return sink;
}

// Read access to a loaded database: rows of texts (NULL as a null QString).
class Reader {
public:
    // The fixture deletes readers through this base class, so the destructor has to be virtual for
    // the derived ones to close their connections.
    virtual ~Reader() = default;
    virtual QList<QStringList> rows(const QString &sql) = 0;
    // A statement that fails fails the test (and gives no rows).
    static void failed(const QString &message, const QString &sql)
    {
        // qFail records the failure but does not leave the calling function, so rows() has to
        // return by itself afterwards. The reported place is this line for every query, hence the
        // SQL in the message; trimming removes the line break that libpq puts at the end of its
        // messages.
        QTest::qFail(qPrintable(message.trimmed() + QStringLiteral(": ") + sql), __FILE__, __LINE__);
    }
    // Gives the first column of the first row, or a null QString when there is no row. A null text
    // converts to 0, so a count that could not be read fails a "greater than 0" check.
    QString scalar(const QString &sql)
    {
        const auto r = rows(sql);
        return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
    }
};

// Takes ownership of the connection and closes it at destruction; the caller must not close it as
// well.
class SqliteReader : public Reader {
public:
    explicit SqliteReader(sqlite3 *db) : m_db(db) {}
    ~SqliteReader() override { sqlite3_close_v2(m_db); }
    QList<QStringList> rows(const QString &sql) override
    {
        sqlite3_stmt *stmt = nullptr;
        QList<QStringList> out;
        // The temporary UTF-8 copy of the statement lives until the end of this full expression,
        // which is long enough for prepare. On failure stmt stays null, so the early return has
        // nothing to finalize.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            failed(QString::fromUtf8(sqlite3_errmsg(m_db)), sql);
            return out;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                // SQLite converts numbers to text here and returns a null pointer for NULL. The
                // text belongs to the statement and lasts only until the next step or finalize, so
                // fromUtf8 copies it at once.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                row << (text ? QString::fromUtf8(text) : QString());
            }
            out << row;
        }
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3 *m_db;
};

// Takes ownership of the connection, including one that failed to connect, and frees it with
// PQfinish.
class PostgresReader : public Reader {
public:
    explicit PostgresReader(PGconn *conn) : m_conn(conn) {}
    ~PostgresReader() override { PQfinish(m_conn); }
    QList<QStringList> rows(const QString &sql) override
    {
        // The result is allocated by libpq and has to be cleared on both ways out of this method.
        PGresult *r = PQexec(m_conn, sql.toUtf8().constData());
        QList<QStringList> out;
        // A query with no matching rows still has this status; a statement that returns no result
        // set does not and would count as a failure here.
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            // The message is part of the result, so it is read before PQclear.
            failed(QString::fromUtf8(PQresultErrorMessage(r)), sql);
            PQclear(r);
            return out;
        }
        for (int i = 0; i < PQntuples(r); ++i) {
            QStringList row;
            // PQgetvalue returns an empty string for NULL, so PQgetisnull is asked first to keep
            // NULL and empty text apart, as SqliteReader does.
            for (int j = 0; j < PQnfields(r); ++j)
                row << (PQgetisnull(r, i, j) ? QString() : QString::fromUtf8(PQgetvalue(r, i, j)));
            out << row;
        }
        PQclear(r);
        return out;
    }

private:
    PGconn *m_conn;
};

// The last day of every month the demo data covers, and the day before it starts.
QStringList monthEnds(const demo::Options &options)
{
    // Gives 13 stamps, each the day before the first of a month. For data starting on 2026-01-01
    // they run from 2025-12-31 through 2026-01-31 to 2026-12-31. The loop covers twelve months
    // from the first data day, so it fits options without history years.
    const demo::Ymd first = demo::civilFromDays(demo::firstDataDay(options));
    QDate day(first.year, first.month, 1);
    QStringList out;
    for (int m = 0; m <= 12; ++m, day = day.addMonths(1))
        out << day.addDays(-1).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    return out;
}

// Only the first ten characters, the date, are read, and QDate carries over month and year ends:
// "2026-01-31 00:00:00" gives "2026-02-01 00:00:00".
QString nextDay(const QString &stamp)
{
    return QDate::fromString(stamp.left(10), QStringLiteral("yyyy-MM-dd")).addDays(1).toString(
               QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

// A product that the audit reports can list: principal, of a "P" material, with a
// fiscal classification and a stock account for its group.
const QString kListedProduct = QStringLiteral(
    " JOIN talvo_ven.produto p ON p.codigo_material = m.codigo_material AND p.principal = 1"
    " JOIN talvo_mat.grupo_conta_contabil gc ON gc.codigo_grupo = m.codigo_grupo"
    "  AND gc.codigo_familia = m.codigo_familia"
    " WHERE m.tipo_material = 'P' AND p.id_classificacao_fiscal IS NOT NULL");

} // namespace

// Qt Test runs initTestCase once before the other slots, and a slot ending in _data supplies the
// rows for the slot of the same name. The databases are filled once from m_options and afterwards
// only read, so the tests do not depend on each other's order.
class TestDemoData : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameOptionsSameRows();
    void otherOptionsOtherRows_data();
    void otherOptionsOtherRows();
    void fractionalScaleKeepsCompanies();
    void historyYearsComeBeforeTheReferenceYear();
    void sameDataOnBothEngines();
    void balancesFollowMovements_data();
    void balancesFollowMovements();
    void holdsCase_data();
    void holdsCase();
    void holdsCaseAtMonthEnd_data();
    void holdsCaseAtMonthEnd();

private:
    // The fixture keeps ownership of the reader it returns.
    Reader *reader(const QString &engine);

    // Tests that need other options change a copy. Both databases, m_generated and the model
    // rebuilt in balancesFollowMovements have to come from these same options to be comparable.
    demo::Options m_options;
    testsupport::SqliteTempDir m_dir;
    // Members are destroyed in reverse order, so the readers below close their connections before
    // the test database and the temporary directory above go away. Keep the readers declared after
    // both.
    std::unique_ptr<testsupport::PgTestDatabase> m_pg;
    std::unique_ptr<Reader> m_sqlite;
    std::unique_ptr<Reader> m_postgres;
    // Rows written per table, keyed by qualified name, from a run that touched no database; it is
    // the reference for what each load should hold.
    std::map<std::string, qint64> m_generated;
};

void TestDemoData::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const DigestSink generated = digestOf(m_options);
    m_generated = generated.counts;

    std::string error;
    sqlite3 *db = erpdb::sqlite::open(m_dir.filePath("erp").toStdString(), true, {}, &error);
    QVERIFY2(db, error.c_str());
    // The reader takes the connection before the schema is created, because a failed check returns
    // from this function and the connection must still be closed then.
    m_sqlite = std::make_unique<SqliteReader>(db);
    QVERIFY2(erpdb::sqlite::createSchema(db, &error), error.c_str());
    {
        // The block destroys the sink as soon as the load is done, while the connection lives on
        // in the reader.
        demo::SqliteSink sink(db);
        demo::generate(m_options, sink);
    }

    // PostgreSQL is optional: without a connection string only SQLite is loaded and m_postgres
    // stays null.
    if (testsupport::pgAdminConninfo().isEmpty())
        return;
    m_pg = std::make_unique<testsupport::PgTestDatabase>();
    PGconn *conn = PQconnectdb(m_pg->conninfo().toUtf8().constData());
    // PQconnectdb returns an object even when the connection fails, and that object needs PQfinish
    // too. Handing it to the reader before the status check covers both outcomes.
    m_postgres = std::make_unique<PostgresReader>(conn);
    QVERIFY2(PQstatus(conn) == CONNECTION_OK, PQerrorMessage(conn));
    QVERIFY2(erpdb::postgres::install(conn, &error), error.c_str());
    demo::PostgresSink sink(conn);
    demo::generate(m_options, sink);
}

Reader *TestDemoData::reader(const QString &engine)
{
    // Only the exact name "postgres" selects PostgreSQL; any other text gives the SQLite reader.
    if (engine == QLatin1String("postgres")) {
        if (!m_postgres)
            QTest::qSkip("AUDITORIA_PG_CONNINFO is not set", __FILE__, __LINE__);
        return m_postgres.get();
    }
    return m_sqlite.get();
}

void TestDemoData::sameOptionsSameRows()
{
    const DigestSink a = digestOf(m_options);
    const DigestSink b = digestOf(m_options);
    QVERIFY(a.finished);
    // The counts come first because a difference there names the table, while the digest only says
    // that something differs. The digest in turn catches changed values or order where the counts
    // agree.
    QCOMPARE(a.counts, b.counts);
    QCOMPARE(a.digest, b.digest);
}

void TestDemoData::otherOptionsOtherRows_data()
{
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<QString>("referenceDate");
    QTest::newRow("another seed") << quint64(2) << QStringLiteral("2027-01-01");
    QTest::newRow("another year") << quint64(1) << QStringLiteral("2026-07-15");
}

// Both options are set for every data row, so each row has to spell out the one it does not mean
// to vary.
void TestDemoData::otherOptionsOtherRows()
{
    QFETCH(quint64, seed);
    QFETCH(QString, referenceDate);
    demo::Options other = m_options;
    other.seed = seed;
    QVERIFY(demo::parseDate(referenceDate.toStdString(), &other.referenceDate));
    // Compares digests and not counts, since other options may well give the same number of rows
    // with other contents.
    QVERIFY(digestOf(other).digest != digestOf(m_options).digest);
}

void TestDemoData::fractionalScaleKeepsCompanies()
{
    // Scaling down must shrink materials and order items but leave companies and warehouses whole,
    // as a fifth of a few companies would lose the cases that depend on them. The lookups with
    // at() also require that each of these tables still gets at least one row.
    demo::Options small = m_options;
    small.scale = 0.2;
    const auto counts = digestOf(small).counts;
    QCOMPARE(counts.at("talvo_fis.empresa"), m_generated.at("talvo_fis.empresa"));
    QCOMPARE(counts.at("talvo_mat.almoxarifado"), m_generated.at("talvo_mat.almoxarifado"));
    QVERIFY(counts.at("talvo_mat.material") < m_generated.at("talvo_mat.material"));
    QVERIFY(counts.at("talvo_ven.item_pedido") < m_generated.at("talvo_ven.item_pedido"));
}

// Years of history come before the twelve months, with the same shape (about as many
// documents a year); the edge cases the data is meant to show stay on the same days of
// the twelve months.
void TestDemoData::historyYearsComeBeforeTheReferenceYear()
{
    // The small scale keeps the generator runs short; both sets of options share it, so the row
    // counts can be compared.
    demo::Options oneYear = m_options;
    oneYear.scale = 0.2;
    demo::Options threeYears = oneYear;
    threeYears.historyYears = 2;
    // checkOptions returns an empty string for valid options and a message otherwise.
    QCOMPARE(demo::checkOptions(threeYears), std::string());
    const demo::Ymd first = demo::civilFromDays(demo::firstDataDay(threeYears));
    // The two history years are put in front: twelve months starting on 2026-01-01 then become
    // data starting on 2024-01-01, while the last day stays where it was.
    QCOMPARE(first.year, 2024);
    QCOMPARE(first.month, 1);
    QCOMPARE(first.day, 1);
    QCOMPARE(demo::lastDataDay(threeYears), demo::lastDataDay(oneYear));

    const auto one = digestOf(oneYear).counts, three = digestOf(threeYears).counts;
    for (const char *table : {"talvo_nfe.nota_fiscal", "talvo_cst.industrial", "talvo_mat.saldo_estoque"}) {
        // Two history years and the reference year should give about three times the rows of one
        // year, with a tenth of leeway: 1000 rows may become 2701 to 3299. The conversion to
        // double avoids an integer division.
        const double ratio = double(three.at(table)) / double(one.at(table));
        QVERIFY2(ratio > 2.7 && ratio < 3.3, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(table)).arg(ratio)));
    }

    const demo::Model a = demo::buildModel(oneYear), b = demo::buildModel(threeYears);
    // Days in a model are counted from its own first day, so the same calendar day has a higher
    // number in the longer model. With starts on 2024-01-01 and 2026-01-01 the shift is 366 + 365
    // = 731 days.
    const int shift = int(a.firstDay - b.firstDay);
    // Month 0 is the first of the twelve months, not the first month of history, which is why it
    // moves by the shift.
    QCOMPARE(b.monthStart(0), a.monthStart(0) + shift);
    // The sizes must agree before the loop, which indexes b by the size of a; QCOMPARE leaves the
    // function when they differ.
    QCOMPARE(b.specialEntries.size(), a.specialEntries.size());
    for (size_t i = 0; i < a.specialEntries.size(); ++i)
        QCOMPARE(b.specialEntries[i].day, a.specialEntries[i].day + shift);
    QCOMPARE(b.balanceEdits.size(), a.balanceEdits.size());
    for (size_t i = 0; i < a.balanceEdits.size(); ++i)
        QCOMPARE(b.balanceEdits[i].firstDay, a.balanceEdits[i].firstDay + shift);

    // One year above the limit and one below zero must both be refused. Only the check is called,
    // so no large data set is built.
    demo::Options tooMany = oneYear;
    tooMany.historyYears = demo::kMaxHistoryYears + 1;
    QVERIFY(!demo::checkOptions(tooMany).empty());
    tooMany.historyYears = -1;
    QVERIFY(!demo::checkOptions(tooMany).empty());
}

void TestDemoData::sameDataOnBothEngines()
{
    Reader *pg = reader(QStringLiteral("postgres"));
    for (const erpdb::Table &t : erpdb::tables()) {
        // Count, and the sum of every numeric column and of the bytes of binary ones.
        QStringList measures{QStringLiteral("count(*)")};
        // Columns of other types, such as texts, are not compared here beyond the row count.
        for (const erpdb::Column &c : t.columns) {
            const QString name = QString::fromStdString(c.name);
            if (c.type == erpdb::ColType::Integer || c.type == erpdb::ColType::Numeric)
                measures << QStringLiteral("sum(%1)").arg(name);
            else if (c.type == erpdb::ColType::Bytes)
                measures << QStringLiteral("sum(length(%1))").arg(name);
        }
        const QString sql = QStringLiteral("SELECT %1 FROM %2")
                                .arg(measures.join(QStringLiteral(", ")), QString::fromStdString(t.qualifiedName()));
        const QList<QStringList> sqliteRows = m_sqlite->rows(sql), postgresRows = pg->rows(sql);
        // Aggregates without GROUP BY give exactly one row even for an empty table. A failed query
        // gives none and is stopped here, before first() is used.
        QVERIFY(sqliteRows.size() == 1 && postgresRows.size() == 1);
        const QStringList &onSqlite = sqliteRows.first(), &onPostgres = postgresRows.first();
        // A table without an entry got no rows from the generator, so only the two engines are
        // compared with each other.
        const auto generated = m_generated.find(t.qualifiedName());
        if (generated != m_generated.end())
            QCOMPARE(onSqlite.first().toLongLong(), generated->second);
        for (int i = 0; i < measures.size(); ++i) {
            // The sum over no rows or only NULLs is NULL, which reads as 0 on both sides.
            const double s = onSqlite[i].toDouble(), p = onPostgres[i].toDouble();
            // The tolerance is relative with a floor, since SQLite may add in binary floating
            // point where PostgreSQL adds decimals. A sum of 5,000,000 may differ by 5, and sums
            // up to 1 by 0.000001.
            QVERIFY2(std::fabs(s - p) <= 1e-6 * std::max(1.0, std::fabs(p)),
                     qPrintable(QStringLiteral("%1 %2: SQLite %3, PostgreSQL %4")
                                    .arg(QString::fromStdString(t.qualifiedName()), measures[i], onSqlite[i],
                                         onPostgres[i])));
        }
    }
}

void TestDemoData::balancesFollowMovements_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

// For every material and warehouse, the last balance is the opening balance plus the
// movements of the year: stock ledger (purchases, net of cancellations), production
// output and consumption, product ledger (sales by item and services, net of
// cancellations) and lots.
void TestDemoData::balancesFollowMovements()
{
    QFETCH(QString, engine);
    Reader *r = reader(engine);
    const QStringList ends = monthEnds(m_options);
    // Each part gives material, warehouse and a signed weight. UNION ALL is needed because a plain
    // UNION would drop one of two parts that happen to have the same total for the same pair.
    // Production records carry no warehouse in these queries; it comes from their production line.
    const QString movements = QStringLiteral(
        "SELECT cc.codigo_material, cc.codigo_almoxarifado,"
        "       sum(CASE WHEN cc.operacao = 'E' THEN cc.peso ELSE -cc.peso END)"
        "  FROM talvo_mat.conta_corrente_estoque cc GROUP BY cc.codigo_material, cc.codigo_almoxarifado"
        " UNION ALL "
        "SELECT p.codigo_material, lp.codigo_almoxarifado_producao, sum(ip.peso)"
        "  FROM talvo_cst.industrial_produto ip"
        "  JOIN talvo_cst.industrial i ON i.id_industrial = ip.id_industrial"
        "  JOIN talvo_pcp.linha_producao lp ON lp.id_linha_producao = i.id_linha_producao"
        "  JOIN talvo_ven.produto p ON p.sequencial_produto = ip.id_produto"
        " GROUP BY p.codigo_material, lp.codigo_almoxarifado_producao"
        " UNION ALL "
        "SELECT p.codigo_material, lp.codigo_almoxarifado_producao, -sum(mp.peso)"
        "  FROM talvo_cst.industrial_mp mp"
        "  JOIN talvo_cst.industrial i ON i.id_industrial = mp.id_industrial"
        "  JOIN talvo_pcp.linha_producao lp ON lp.id_linha_producao = i.id_linha_producao"
        "  JOIN talvo_ven.produto p ON p.sequencial_produto = mp.id_produto_acabado"
        " GROUP BY p.codigo_material, lp.codigo_almoxarifado_producao"
        " UNION ALL "
        "SELECT p.codigo_material, cp.codigo_almoxarifado,"
        "       sum(CASE WHEN cp.operacao = 'E' THEN cp.peso ELSE -cp.peso END)"
        "  FROM talvo_ven.conta_corrente_produto cp"
        "  JOIN talvo_ven.produto p ON p.sequencial_produto = cp.sequencial_produto"
        " GROUP BY p.codigo_material, cp.codigo_almoxarifado"
        " UNION ALL "
        "SELECT p.codigo_material, l.codigo_almoxarifado, -sum(l.peso)"
        "  FROM talvo_ven.item_pedido_lote l"
        "  JOIN talvo_ven.produto p ON p.sequencial_produto = l.sequencial_produto"
        " GROUP BY p.codigo_material, l.codigo_almoxarifado");
    // Sums up what each pair should hold at the end; a missing key starts at 0. An opening balance
    // of 10, purchases of 100 and a consumption of 30 give 80.
    std::map<QString, double> expected;
    // Material code, slash, warehouse: the keys built from the model further down must have the
    // same form.
    const auto key = [](const QStringList &row) { return row[0] + QLatin1Char('/') + row[1]; };
    for (const QStringList &row : r->rows(movements))
        expected[key(row)] += row[2].toDouble();
    const QString balanceOn = QStringLiteral(
        "SELECT codigo_material, codigo_almoxarifado, quantidade_atual FROM talvo_mat.saldo_estoque"
        " WHERE data_saldo = '%1'");
    // The first stamp is the day before the data starts, so its balances are the opening ones.
    for (const QStringList &row : r->rows(balanceOn.arg(ends.first())))
        expected[key(row)] += row[2].toDouble();
    // The planted disagreements for the reconciliation: recorded balances knowingly off.
    const demo::Model model = demo::buildModel(m_options);
    // Days count from 0, so 365 days end on day 364.
    const int lastDay = model.dayCount - 1;
    // Both ends of an edit's range are inclusive, and only edits still in force on the last day
    // touch the closing balance. With a last day of 364, an edit for days 300 to 364 counts and
    // one for 300 to 363 does not.
    for (const demo::BalanceEdit &e : model.balanceEdits)
        if (e.firstDay <= lastDay && lastDay <= e.lastDay) {
            // An edit points to a cell, and the cell holds an index into the materials, not the
            // material code, so two lookups lead to the key.
            const demo::Cell &c = model.cells[e.cell];
            expected[QStringLiteral("%1/%2").arg(model.materials[c.material].code).arg(c.warehouse)] +=
                double(e.weight) / demo::kKilo;
        }
    // The loop below sees only pairs with a row on the last day; the count that follows makes sure
    // no pair with earlier balances has dropped out of it.
    const QList<QStringList> closing = r->rows(balanceOn.arg(ends.last()));
    // Every material and warehouse with balances has one on the last day.
    QCOMPARE(QString::number(closing.size()),
             r->scalar(QStringLiteral("SELECT count(*) FROM (SELECT DISTINCT codigo_material, codigo_almoxarifado"
                                      " FROM talvo_mat.saldo_estoque) t")));
    for (const QStringList &row : closing) {
        // A pair without opening balance or movements gets an expected 0, so its closing balance
        // must be 0 as well.
        const double difference = row[2].toDouble() - expected[key(row)];
        // Less than half a thousandth absorbs floating point noise but still shows a difference of
        // one unit in the third decimal.
        QVERIFY2(std::fabs(difference) < 0.0005,
                 qPrintable(QStringLiteral("%1: balance %2, movements %3").arg(key(row), row[2]).arg(expected[key(row)])));
    }
}

void TestDemoData::holdsCase_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    // Each query counts occurrences of its case, and one is enough. Where kListedProduct is
    // inserted, the material table must have the alias m, and as the fragment already contains the
    // WHERE, further conditions have to start with AND.
    const QList<std::pair<const char *, QString>> cases = {
        {"cancelled entry invoice with items",
         "SELECT count(*) FROM talvo_nfe.nota_fiscal nf"
         " JOIN talvo_mat.nota_entrada ne ON ne.id_nota_fiscal = nf.id_nota_fiscal"
         " JOIN talvo_mat.item_entrada ie ON ie.sequencial_nota_entrada = ne.sequencial_nota_entrada"
         " WHERE nf.tipo = 'E' AND nf.situacao = 'C' AND ie.quantidade > 0"},
        {"cancelled sales invoice of an order shipped on another",
         "SELECT count(*) FROM talvo_mat.nota_saida c"
         " JOIN talvo_nfe.nota_fiscal cf ON cf.id_nota_fiscal = c.id_nota_fiscal AND cf.situacao = 'C'"
         " JOIN talvo_mat.nota_saida v ON v.sequencial_pedido = c.sequencial_pedido"
         " JOIN talvo_nfe.nota_fiscal vf ON vf.id_nota_fiscal = v.id_nota_fiscal AND vf.situacao = 'A'"},
        {"entry item without quantity",
         "SELECT count(*) FROM talvo_mat.item_entrada WHERE quantidade = 0"},
        {"service invoice line without quantity",
         "SELECT count(*) FROM talvo_mat.item_nota_servico WHERE quantidade = 0"},
        {"product without fiscal classification, produced and sold",
         "SELECT count(*) FROM talvo_ven.produto p"
         " JOIN talvo_mat.material m ON m.codigo_material = p.codigo_material AND m.tipo_material = 'P'"
         " WHERE p.id_classificacao_fiscal IS NULL"
         "   AND EXISTS (SELECT 1 FROM talvo_cst.industrial_produto i WHERE i.id_produto = p.sequencial_produto)"
         "   AND EXISTS (SELECT 1 FROM talvo_ven.item_pedido i WHERE i.sequencial_produto = p.sequencial_produto)"},
        {"material group without stock account, its products produced",
         "SELECT count(*) FROM talvo_mat.grupo g"
         " WHERE NOT EXISTS (SELECT 1 FROM talvo_mat.grupo_conta_contabil gc"
         "                    WHERE gc.codigo_grupo = g.codigo_grupo AND gc.codigo_familia = g.codigo_familia)"
         "   AND EXISTS (SELECT 1 FROM talvo_mat.material m"
         "                 JOIN talvo_ven.produto p ON p.codigo_material = m.codigo_material"
         "                 JOIN talvo_cst.industrial_produto i ON i.id_produto = p.sequencial_produto"
         "                WHERE m.codigo_grupo = g.codigo_grupo AND m.codigo_familia = g.codigo_familia"
         "                  AND m.tipo_material = 'P')"},
        {"account whose number is the key of another, mapped stock account",
         "SELECT count(*) FROM talvo_fis.conta_contabil c"
         " JOIN talvo_mat.grupo_conta_contabil gc ON gc.conta_estoque = c.conta"
         " WHERE c.codigo_conta_contabil <> c.conta"},
        {"listed product without planning group, produced",
         "SELECT count(*) FROM talvo_mat.material m" + kListedProduct +
             " AND p.id_grupo IS NULL"
             " AND EXISTS (SELECT 1 FROM talvo_cst.industrial_produto i WHERE i.id_produto = p.sequencial_produto)"},
        {"product without product line",
         "SELECT count(*) FROM talvo_ven.produto WHERE sequencial_linha IS NULL"},
        {"other products of a principal's material, the material bought",
         "SELECT count(*) FROM talvo_ven.produto o"
         " JOIN talvo_ven.produto p ON p.codigo_material = o.codigo_material AND p.principal = 1"
         " WHERE o.principal = 0"
         "   AND EXISTS (SELECT 1 FROM talvo_mat.item_entrada ie"
         "                 JOIN talvo_mat.nota_entrada ne ON ne.sequencial_nota_entrada = ie.sequencial_nota_entrada"
         "                 JOIN talvo_nfe.nota_fiscal nf ON nf.id_nota_fiscal = ne.id_nota_fiscal"
         "                WHERE ie.codigo_material = o.codigo_material AND nf.situacao = 'A'"
         "                  AND ie.quantidade > 0)"},
        {"material of another type bought and consumed",
         "SELECT count(*) FROM talvo_mat.material m"
         " JOIN talvo_ven.produto p ON p.codigo_material = m.codigo_material"
         " WHERE m.tipo_material <> 'P'"
         "   AND EXISTS (SELECT 1 FROM talvo_mat.item_entrada ie WHERE ie.codigo_material = m.codigo_material)"
         "   AND EXISTS (SELECT 1 FROM talvo_cst.industrial_mp i WHERE i.id_produto_acabado = p.sequencial_produto)"},
        {"listed material kept in three warehouses of one company",
         "SELECT count(*) FROM (SELECT s.codigo_material FROM talvo_mat.saldo_estoque s"
         "  JOIN talvo_mat.almoxarifado a ON a.codigo_almoxarifado = s.codigo_almoxarifado"
         "  JOIN talvo_mat.material m ON m.codigo_material = s.codigo_material" + kListedProduct +
             " GROUP BY s.codigo_material, a.codigo_empresa"
             " HAVING count(DISTINCT s.codigo_almoxarifado) >= 3) t"},
        {"lots of one item in two warehouses",
         "SELECT count(*) FROM (SELECT sequencial_item_pedido FROM talvo_ven.item_pedido_lote"
         " GROUP BY sequencial_item_pedido HAVING count(DISTINCT codigo_almoxarifado) > 1) t"},
        {"company without logo", "SELECT count(*) FROM talvo_fis.empresa WHERE logotipo IS NULL"},
        {"inactive warehouse", "SELECT count(*) FROM talvo_mat.almoxarifado WHERE ativo = 0"},
        {"company granted only to administrators",
         "SELECT count(*) FROM talvo_fis.empresa e WHERE NOT EXISTS (SELECT 1 FROM talvo.usuario_empresa u"
         " WHERE u.codigo_empresa = e.codigo_empresa AND u.usuario = '*')"},
    };
    // Every case becomes one row per engine, named like "sqlite: company without logo", so a
    // failure shows both.
    for (const char *engine : {"sqlite", "postgres"})
        for (const auto &[name, sql] : cases)
            QTest::addRow("%s: %s", engine, name) << QString::fromLatin1(engine) << sql;
}

void TestDemoData::holdsCase()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    // A failed query reads as 0 and so fails here too.
    QVERIFY(reader(engine)->scalar(sql).toLongLong() > 0);
}

void TestDemoData::holdsCaseAtMonthEnd_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");   // {day}: a month's last day at 00:00, {next}: the next day
    // The time of day cases use a strict "later than {day}" to leave out midnight itself: 14:30 on
    // the 31st matches, 00:00 does not. The rounding case wants a stored quantity that is not zero
    // but vanishes at three decimals, such as 0.0004 with nothing in the second quantity.
    const QList<std::pair<const char *, QString>> cases = {
        {"negative balance of a listed product",
         "SELECT count(*) FROM talvo_mat.saldo_estoque s"
         " JOIN talvo_mat.material m ON m.codigo_material = s.codigo_material" + kListedProduct +
             " AND s.data_saldo = '{day}' AND s.quantidade_atual < 0"},
        {"balance of a listed product that rounds to zero",
         "SELECT count(*) FROM talvo_mat.saldo_estoque s"
         " JOIN talvo_mat.material m ON m.codigo_material = s.codigo_material" + kListedProduct +
             " AND s.data_saldo = '{day}' AND s.quantidade_atual <> 0"
             " AND coalesce(s.quantidade_atual2, 0) + round(coalesce(s.quantidade_atual, 0), 3) = 0"},
        {"stock without a balance row that day, with rows before and after",
         "SELECT count(*) FROM talvo_mat.material m" + kListedProduct +
             " AND EXISTS (SELECT 1 FROM talvo_mat.saldo_estoque s"
             "   WHERE s.codigo_material = m.codigo_material AND s.data_saldo < '{day}'"
             "     AND EXISTS (SELECT 1 FROM talvo_mat.saldo_estoque l"
             "                  WHERE l.codigo_material = s.codigo_material"
             "                    AND l.codigo_almoxarifado = s.codigo_almoxarifado AND l.data_saldo > '{day}')"
             "     AND NOT EXISTS (SELECT 1 FROM talvo_mat.saldo_estoque e"
             "                      WHERE e.codigo_material = s.codigo_material"
             "                        AND e.codigo_almoxarifado = s.codigo_almoxarifado AND e.data_saldo = '{day}'))"},
        {"valid invoice with a time of day",
         "SELECT count(*) FROM talvo_nfe.nota_fiscal WHERE situacao = 'A'"
         " AND data_saida_entrada > '{day}' AND data_saida_entrada < '{next}'"},
        {"production record with a time of day",
         "SELECT count(*) FROM talvo_cst.industrial WHERE data > '{day}' AND data < '{next}'"},
        {"production record consumed the next day",
         "SELECT count(*) FROM talvo_cst.industrial i JOIN talvo_cst.industrial_mp mp"
         " ON mp.id_industrial = i.id_industrial"
         " WHERE i.data >= '{day}' AND i.data < '{next}' AND mp.data_consumo >= '{next}'"},
    };
    for (const char *engine : {"sqlite", "postgres"})
        for (const auto &[name, sql] : cases)
            QTest::addRow("%s: %s", engine, name) << QString::fromLatin1(engine) << sql;
}

// The case occurs on some month's last day: where a report period ends or the day
// before one starts.
void TestDemoData::holdsCaseAtMonthEnd()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    Reader *r = reader(engine);
    // Adds up the counts of all the month ends, since a case may be planted in a single month
    // only.
    qint64 found = 0;
    // The replacements work on a copy, so the placeholders are there again for the next month end.
    // For 2026-03-31, {next} becomes 2026-04-01 at midnight.
    for (const QString &end : monthEnds(m_options))
        found += r->scalar(QString(sql).replace(QStringLiteral("{day}"), end).replace(QStringLiteral("{next}"), nextDay(end)))
                     .toLongLong();
    QVERIFY(found > 0);
}

// The tests need no window system, so the main function sets up an application without GUI. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_demodata.moc"
