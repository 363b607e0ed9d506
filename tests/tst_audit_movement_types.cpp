// The summary by movement type against the synthetic and analytic statements, on the
// hand-built fixture and on the demo data, on SQLite and on PostgreSQL: per product and
// warehouse the same rows as the synthetic report, the same opening and closing balances,
// purchases + production output = its entries, consumption + service notes + sales = its
// exits, each type the sum of the analytic's rows of its sources; the totals and the
// production yield follow from the rows.
#include "audit/AuditStatements.h"
#include "db/Database.h"
#include "db/Query.h"
#include "support/AuditFixture.h"
#include "support/ErpEngines.h"
#include "support/SharedMaterialFixture.h"

#include <QtTest>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// The movement types' column prefixes, in the order of the columns.
const QStringList kTypes{QStringLiteral("saldo_inicial"), QStringLiteral("compras"), QStringLiteral("producao"),
                         QStringLiteral("consumo"),       QStringLiteral("servicos"), QStringLiteral("vendas")};

// The type of the analytic's rows of a source number.
QString typeOfSource(int ordem)
{
    // Only 1 to 5 are told apart. Every other number falls to vendas, so several sources can add
    // up in that one type.
    switch (ordem) {
    case 1: return QStringLiteral("saldo_inicial");
    case 2: return QStringLiteral("compras");
    case 3: return QStringLiteral("producao");
    case 4: return QStringLiteral("consumo");
    case 5: return QStringLiteral("servicos");
    default: return QStringLiteral("vendas");
    }
}

using Key = QPair<qint64, qint64>;   // product code, warehouse
using Figures = QHash<QString, double>;

// The rows of one report, grouped by product and warehouse. The map is sorted by key, so the key
// lists of two reports can be compared directly. Figures are found by column name in lower case;
// columns keeps the order of the select and is filled even when the report has no rows.
struct Rows {
    QMap<Key, Figures> byKey;
    QStringList columns;
};

// Runs one report statement on one engine and hands each row to add, together with the figures of
// the row's key. What add does decides the result: allColumns overwrites, which suits a report
// with one row for each key, while a function using += sums the many rows of the analytic report.
Rows rowsOf(const QString &alias, QStringList (*statement)(audit::Engine), const audit::AuditFilters &f,
            const std::function<void(db::Query &, Figures &)> &add)
{
    const audit::Engine engine = audit::engineOfDriver(db::Database::byAlias(alias).driver());
    db::Query q(alias);
    q.setForwardOnly(true);
    q.setSql(statement(engine));
    audit::bindParameters(q, f);
    q.open();
    Rows rows;
    // Lower case here and in allColumns makes the lookups independent of the case in which an
    // engine reports its column names.
    for (int i = 0; i < q.fieldCount(); ++i) rows.columns << q.field(i).name().toLower();
    for (; !q.eof(); q.next()) {
        const Key key{q.fieldByName(QStringLiteral("codigo_produto")).asInteger(),
                      q.fieldByName(QStringLiteral("codigo_almoxarifado")).asInteger()};
        // The index operator creates the entry before add is called, so the key is recorded even
        // when add stores nothing.
        add(q, rows.byKey[key]);
    }
    return rows;
}

// Every numeric column of a summary row (null as NaN; texts left out).
void allColumns(db::Query &q, Figures &row)
{
    // NaN keeps a null apart from a zero. A name that was not stored reads as 0.0 through
    // Figures::value, so a lookup cannot tell an absent column from a zero; columnsOfTheOutputs
    // checks the names themselves.
    for (int i = 0; i < q.fieldCount(); ++i) {
        const db::Field &field = q.field(i);
        const db::Value v = field.value();
        if (v.isNull())
            row[field.name().toLower()] = std::nan("");
        else if (v.type() == db::FieldType::Integer || v.type() == db::FieldType::Float)
            row[field.name().toLower()] = v.toDouble();
    }
}

bool near(double a, double b)
{
    // NaN stands for null: two nulls are equal, a null and a number are not. This has to come
    // first, because a comparison with NaN is false and two nulls would count as different.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // The tolerance is relative, with an absolute floor for small figures: up to 1 the difference
    // may be 0.000001, and at 2000000 it may be 2.
    return std::abs(a - b) <= 1e-6 * std::max(1.0, std::max(std::abs(a), std::abs(b)));
}

QString keyText(const Key &k)
{
    return QStringLiteral("produto %1, almoxarifado %2").arg(k.first).arg(k.second);
}

// This is a macro because QVERIFY2 returns from the function it stands in; inside a helper it
// would leave only the helper and the test would go on. Both figures occur twice in the expansion,
// so pass expressions without side effects.
#define COMPARE_FIGURE(actual, expected, what)                                                                     \
    QVERIFY2(near(actual, expected),                                                                               \
             qPrintable(QStringLiteral("%1: %2 <> %3").arg(QString(what)).arg(actual, 0, 'f', 6).arg(expected, 0, 'f', 6)))

} // namespace

// Both data sets are built once in initTestCase and only queried afterwards, so the test functions
// do not depend on their order. The first test compares whole reports with each other; the others
// check column names, materials shared by several products and known figures of the fixture.
class TestAuditMovementTypes : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void matchesSyntheticAndAnalytic_data();
    void matchesSyntheticAndAnalytic();
    void columnsOfTheOutputs();
    void sharedMaterialPurchaseCountsOnce_data();
    void sharedMaterialPurchaseCountsOnce();
    void materialWithoutPrincipalKeepsEveryProduct();

private:
    // The hand-built data: the audit fixture and, added to it, the shared materials that the
    // company 5 cases use.
    std::unique_ptr<testsupport::ErpEngines> m_fixture;
    std::unique_ptr<testsupport::ErpEngines> m_demo;
};

void TestAuditMovementTypes::initTestCase()
{
    try {
        // Each set has its own name, which keeps its aliases apart from those of the other set.
        // The test functions ask aliases() for the engines to run on.
        m_fixture = std::make_unique<testsupport::ErpEngines>(QStringLiteral("tipos_fixture"));
        m_fixture->execute(testsupport::kAuditFixture);
        m_fixture->execute(testsupport::sharedMaterialFixture());
        m_demo = std::make_unique<testsupport::ErpEngines>(QStringLiteral("tipos_demo"));
        m_demo->generateDemoData();   // scale 1, seed 1, the year 2026
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TestAuditMovementTypes::cleanupTestCase()
{
    m_demo.reset();
    m_fixture.reset();
}

void TestAuditMovementTypes::matchesSyntheticAndAnalytic_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<double>("company");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<double>("warehouse");
    QTest::addColumn<QString>("product");
    QTest::addColumn<double>("account");
    // Says whether the case must list rows, so that a filter which unexpectedly matches nothing
    // fails instead of comparing empty reports.
    QTest::addColumn<bool>("hasRows");

    struct Case {
        const char *name;
        bool demo;
        double company;
        QDate from, to;
        double warehouse;
        const char *product;
        double account;
        bool hasRows;
    };
    // A 0 for warehouse or account and "0" for product leave that filter open. The first two cases
    // differ only in the first day, which moves the line between what is opening balance and what
    // is movement.
    const Case cases[] = {
        {"fixture, company 1, 3-31 March", false, 1, {2026, 3, 3}, {2026, 3, 31}, 0, "0", 0, true},
        {"fixture, company 1, whole March", false, 1, {2026, 3, 1}, {2026, 3, 31}, 0, "0", 0, true},
        {"fixture, company 1, warehouse 12 (production)", false, 1, {2026, 3, 3}, {2026, 3, 31}, 12, "0", 0, true},
        {"fixture, company 1, product 1001", false, 1, {2026, 3, 3}, {2026, 3, 31}, 0, "1001", 0, true},
        {"fixture, company 1, account 11031", false, 1, {2026, 3, 3}, {2026, 3, 31}, 0, "0", 11031, true},
        {"fixture, company 2", false, 2, {2026, 3, 1}, {2026, 3, 31}, 0, "0", 0, true},
        {"fixture, a year without movements", false, 1, {2024, 1, 1}, {2024, 12, 31}, 0, "0", 0, false},
        {"fixture, company 5 (materials with several products)", false, 5, {2026, 3, 3}, {2026, 3, 31}, 0, "0", 0, true},
        {"demo, company 1, March", true, 1, {2026, 3, 1}, {2026, 3, 31}, 0, "0", 0, true},
        {"demo, company 2, whole year", true, 2, {2026, 1, 1}, {2026, 12, 31}, 0, "0", 0, true},
        {"demo, company 1, warehouse 11", true, 1, {2026, 1, 1}, {2026, 12, 31}, 11, "0", 0, true},
        {"demo, company 1, product 10001", true, 1, {2026, 1, 1}, {2026, 12, 31}, 0, "10001", 0, true},
    };
    // Each case becomes one test row for each alias, so twelve cases give 24 rows on two engines.
    // Qt calls this function after initTestCase, so both data sets exist by now.
    for (const Case &c : cases) {
        const testsupport::ErpEngines &engines = c.demo ? *m_demo : *m_fixture;
        for (const QString &alias : engines.aliases())
            QTest::addRow("%s, %s", c.name, alias.endsWith(QLatin1String("_pg")) ? "postgres" : "sqlite")
                << alias << c.company << c.from << c.to << c.warehouse << QString::fromLatin1(c.product) << c.account
                << c.hasRows;
    }
}

// Works in two passes over the summary. The first compares each row with the other two reports and
// adds up the totals; the second compares those sums with the totals the summary repeats on its
// rows. They cannot be one pass, since a total is complete only after the last row.
void TestAuditMovementTypes::matchesSyntheticAndAnalytic()
{
    QFETCH(QString, alias);
    audit::AuditFilters f;
    QFETCH(double, company);
    f.company = company;
    QFETCH(QDate, from);
    f.from = from;
    QFETCH(QDate, to);
    f.to = to;
    QFETCH(double, warehouse);
    f.warehouse = warehouse;
    QFETCH(QString, product);
    f.product = product;
    QFETCH(double, account);
    f.account = account;
    QFETCH(bool, hasRows);

    const Rows types = rowsOf(alias, &audit::statementRelatorioMovimentos, f, allColumns);
    const Rows synthetic = rowsOf(alias, &audit::statementRelatorioSintetico, f, allColumns);
    // The analytic lists single movements, so they are summed here under the summary's column
    // names. Two rows of source 2 with weights 10 and 5 give a compras_peso of 15; a new entry
    // starts at 0.
    const Rows analytic = rowsOf(alias, &audit::statementRelatorioAnalitico, f, [](db::Query &q, Figures &row) {
        const QString type = typeOfSource(int(q.fieldByName(QStringLiteral("ordem")).asInteger()));
        row[type + QStringLiteral("_peso")] += q.fieldByName(QStringLiteral("peso")).asFloat();
        row[type + QStringLiteral("_valor")] += q.fieldByName(QStringLiteral("total_movimento")).asFloat();
    });

    // Once the key lists agree, the lookups in the synthetic report below find a row for every
    // key.
    QCOMPARE(types.byKey.keys(), synthetic.byKey.keys());
    QCOMPARE(!types.byKey.isEmpty(), hasRows);

    // The totals are worked out again from the rows, independently of the statement. Weight and
    // value of each type are summed by product over its warehouses, by material over its products,
    // and over the whole report.
    QHash<qint64, Figures> productTotals, materialTotals;
    // A set, because a product comes once for each of its warehouses but counts as one product of
    // the material.
    QHash<qint64, QSet<qint64>> productsOfMaterial;
    Figures grandTotals;
    for (auto it = types.byKey.cbegin(); it != types.byKey.cend(); ++it) {
        const Figures &t = it.value();
        // value() returns a copy, and the const reference keeps that copy alive for the loop body.
        const Figures &s = synthetic.byKey.value(it.key());
        // A key without analytic rows gives empty figures, which read as 0; the summary must then
        // show 0 for each type.
        const Figures a = analytic.byKey.value(it.key());
        const QString where = keyText(it.key());
        productsOfMaterial[qint64(t.value(QStringLiteral("codigo_material")))].insert(it.key().first);
        for (const QString &part : {QStringLiteral("peso"), QStringLiteral("valor")}) {
            // Joins type and part to a column name: "compras" with the part "peso" reads
            // compras_peso.
            const auto col = [&](const QString &type) { return t.value(type + QLatin1Char('_') + part); };
            COMPARE_FIGURE(col(QStringLiteral("saldo_inicial")), s.value(QStringLiteral("saldo_inicial_") + part),
                           where + QStringLiteral(": saldo inicial ") + part);
            COMPARE_FIGURE(col(QStringLiteral("saldo_final")), s.value(QStringLiteral("saldo_final_") + part),
                           where + QStringLiteral(": saldo final ") + part);
            COMPARE_FIGURE(col(QStringLiteral("compras")) + col(QStringLiteral("producao")),
                           s.value(QStringLiteral("entradas_") + part), where + QStringLiteral(": entradas ") + part);
            // Exits are negative in both reports, so they are added and compared without changing
            // a sign.
            COMPARE_FIGURE(col(QStringLiteral("consumo")) + col(QStringLiteral("servicos")) + col(QStringLiteral("vendas")),
                           s.value(QStringLiteral("saidas_") + part), where + QStringLiteral(": saídas ") + part);
            // The sums above would still agree if a wrong sign in one type were made up for by
            // another, so the signs are checked one by one. The margin of 1e-9 lets rounding
            // remainders around zero pass; a null, held as NaN, fails.
            QVERIFY2(col(QStringLiteral("compras")) >= -1e-9 && col(QStringLiteral("producao")) >= -1e-9,
                     qPrintable(where + QStringLiteral(": entradas negativas")));
            QVERIFY2(col(QStringLiteral("consumo")) <= 1e-9 && col(QStringLiteral("servicos")) <= 1e-9 &&
                         col(QStringLiteral("vendas")) <= 1e-9,
                     qPrintable(where + QStringLiteral(": saídas positivas")));
            // The closing balance is left out because typeOfSource gives no such type; it was
            // compared with the synthetic report above.
            for (const QString &type : kTypes) {
                const QString column = type + QLatin1Char('_') + part;
                COMPARE_FIGURE(t.value(column), a.value(column), where + QStringLiteral(": ") + column +
                                                                     QStringLiteral(" (analítico)"));
            }
            // Here the closing balance is included, since the summary has totals of it as well.
            for (const QString &type : kTypes + QStringList{QStringLiteral("saldo_final")}) {
                const QString column = type + QLatin1Char('_') + part;
                productTotals[it.key().first][column] += t.value(column);
                materialTotals[qint64(t.value(QStringLiteral("codigo_material")))][column] += t.value(column);
                grandTotals[column] += t.value(column);
            }
        }
    }
    // Totals per product and of the report, and the yield, on every row.
    for (auto it = types.byKey.cbegin(); it != types.byKey.cend(); ++it) {
        const Figures &t = it.value();
        const Figures &product = productTotals.value(it.key().first);
        // Each key is a plain column name such as compras_peso, and a prefix leads to the total:
        // total_pr_compras_peso for the product and total_compras_peso for the report.
        for (auto c = product.cbegin(); c != product.cend(); ++c) {
            COMPARE_FIGURE(t.value(QStringLiteral("total_pr_") + c.key()), c.value(),
                           keyText(it.key()) + QStringLiteral(": total_pr_") + c.key());
            COMPARE_FIGURE(t.value(QStringLiteral("total_") + c.key()), grandTotals.value(c.key()),
                           keyText(it.key()) + QStringLiteral(": total_") + c.key());
        }
        // Material totals take in all products of the material that the report lists, so rows of
        // different products must show the same total_mt_ figures.
        const qint64 material = qint64(t.value(QStringLiteral("codigo_material")));
        for (auto c = materialTotals.value(material).cbegin(); c != materialTotals.value(material).cend(); ++c)
            COMPARE_FIGURE(t.value(QStringLiteral("total_mt_") + c.key()), c.value(),
                           keyText(it.key()) + QStringLiteral(": total_mt_") + c.key());
        COMPARE_FIGURE(t.value(QStringLiteral("produtos_do_material")), double(productsOfMaterial.value(material).size()),
                       keyText(it.key()) + QStringLiteral(": produtos_do_material"));
        // The yield belongs to the product over all its warehouses, so each of its rows carries
        // the same one. Consumption is negative and is turned positive first.
        const double output = product.value(QStringLiteral("producao_peso"));
        const double consumed = -product.value(QStringLiteral("consumo_peso"));
        // With output or consumption under 5e-7 there is no yield, and the column must be null,
        // not 0. Otherwise 40 kg out of 41 kg consumed give about 0.9756.
        const double yield = std::abs(output) < 5e-7 || std::abs(consumed) < 5e-7 ? std::nan("") : output / consumed;
        COMPARE_FIGURE(t.value(QStringLiteral("rendimento_producao")), yield,
                       keyText(it.key()) + QStringLiteral(": rendimento"));
    }
}

// The summary's columns: the product's and warehouse's as the synthetic's, then weight and
// value of each type and of the closing balance, the yield last; the yield of the fixture.
void TestAuditMovementTypes::columnsOfTheOutputs()
{
    audit::AuditFilters f;
    f.company = 1;
    f.from = QDate(2026, 3, 3);
    f.to = QDate(2026, 3, 31);
    for (const QString &alias : m_fixture->aliases()) {
        // Only the column names are wanted here, so the function given for the rows does nothing.
        const Rows rows = rowsOf(alias, &audit::statementRelatorioMovimentos, f, [](db::Query &, Figures &) {});
        const QStringList expectedStart{QStringLiteral("codigo_produto"), QStringLiteral("codigo_material"),
                                        QStringLiteral("descricao_produto"), QStringLiteral("codigo_grupo"),
                                        QStringLiteral("nome_grupo"), QStringLiteral("codigo_familia"),
                                        QStringLiteral("nome_familia"), QStringLiteral("codigo_almoxarifado"),
                                        QStringLiteral("codigo_ncm"), QStringLiteral("conta_estoque"),
                                        QStringLiteral("codigo_empenho"), QStringLiteral("conta"),
                                        QStringLiteral("conta_descricao"), QStringLiteral("saldo_inicial_peso"),
                                        QStringLiteral("saldo_inicial_valor")};
        // Positions are checked at the start, here for fifteen columns, and for the last three. In
        // between it is enough that each name is present.
        QCOMPARE(rows.columns.mid(0, expectedStart.size()), expectedStart);
        for (const QString &type : kTypes + QStringList{QStringLiteral("saldo_final")})
            for (const QString &prefix : {QString(), QStringLiteral("total_"), QStringLiteral("total_pr_")})
                for (const QString &part : {QStringLiteral("_peso"), QStringLiteral("_valor")})
                    QVERIFY2(rows.columns.contains(prefix + type + part), qPrintable(prefix + type + part));
        for (const QString &type : kTypes + QStringList{QStringLiteral("saldo_final")})
            for (const QString &part : {QStringLiteral("_peso"), QStringLiteral("_valor")})
                QVERIFY2(rows.columns.contains(QStringLiteral("total_mt_") + type + part), qPrintable(type + part));
        // These three close the row in this order; a column appended after them makes the check
        // fail.
        QCOMPARE(rows.columns.mid(rows.columns.size() - 3),
                 (QStringList{QStringLiteral("produtos_do_material"), QStringLiteral("rendimento_producao"),
                              QStringLiteral("exibir_produto")}));
    }
    // Product 5001 put out 40 kg and consumed 40 + 1 kg in the period; 1001 consumed nothing.
    for (const QString &alias : m_fixture->aliases()) {
        const Rows rows = rowsOf(alias, &audit::statementRelatorioMovimentos, f, allColumns);
        // The key is product and warehouse. If the pair were not listed, the figures would read as
        // 0 and the comparison with 40 would fail.
        const Figures contrafile = rows.byKey.value({5001, 12});
        COMPARE_FIGURE(contrafile.value(QStringLiteral("producao_peso")), 40.0, alias + QStringLiteral(": produção"));
        COMPARE_FIGURE(contrafile.value(QStringLiteral("consumo_peso")), -41.0, alias + QStringLiteral(": consumo"));
        COMPARE_FIGURE(contrafile.value(QStringLiteral("rendimento_producao")), 40.0 / 41.0, alias + QStringLiteral(": rendimento"));
        // The yield must be a real null in each warehouse of product 1001. An absent column would
        // read as 0.0 and not pass as NaN.
        for (auto it = rows.byKey.cbegin(); it != rows.byKey.cend(); ++it)
            if (it.key().first == 1001)
                QVERIFY(std::isnan(it.value().value(QStringLiteral("rendimento_producao"))));
    }
}

namespace {

// The weight of the entry invoice items of a material in the period, read from the tables.
double purchasedWeight(const QString &alias, const audit::AuditFilters &f, qint64 material)
{
    // Only company, period and warehouse of the filters are applied; product and account have no
    // effect on this figure.
    const bool pg = alias.endsWith(QLatin1String("_pg"));
    db::Query q(alias);
    // The sum over no rows is null, which coalesce turns into 0, so the query gives one row in
    // either case. Only invoices with situacao 'A' and items with a positive quantity count. A
    // warehouse of 0 switches its condition off.
    q.setSql(QStringList{
        QStringLiteral("select coalesce(sum(ie.quantidade), 0) peso from talvo_mat.item_entrada ie"),
        QStringLiteral("  join talvo_mat.nota_entrada ne on ne.sequencial_nota_entrada = ie.sequencial_nota_entrada"),
        QStringLiteral("  join talvo_nfe.nota_fiscal nfe on nfe.id_nota_fiscal = ne.id_nota_fiscal"),
        QStringLiteral("  join talvo_mat.conta_corrente_estoque cc on cc.sequencial_material = ie.sequencial_material"),
        QStringLiteral(" where ie.codigo_material = :m and nfe.codigo_empresa = :e and nfe.situacao = 'A' and ie.quantidade > 0"),
        pg ? QStringLiteral("   and nfe.data_saida_entrada between cast(:d1 as timestamp) and cast(:d2 as timestamp)")
           : QStringLiteral("   and nfe.data_saida_entrada between :d1 and :d2"),
        QStringLiteral("   and (:w = 0 or cc.codigo_almoxarifado = :w)")});
    q.paramByName(QStringLiteral("m")).setValue(db::Value(double(material)));
    q.paramByName(QStringLiteral("e")).setValue(db::Value(f.company));
    q.paramByName(QStringLiteral("d1")).setValue(db::Value(f.from));
    q.paramByName(QStringLiteral("d2")).setValue(db::Value(f.to));
    q.paramByName(QStringLiteral("w")).setValue(db::Value(f.warehouse));
    q.open();
    return q.fieldByName(QStringLiteral("peso")).asFloat();
}

// The reconciliation's rows (every pair) of a material: column name to value.
QList<QHash<QString, db::Value>> reconciliationOf(const QString &alias, const audit::AuditFilters &f, qint64 material)
{
    const audit::Engine engine = audit::engineOfDriver(db::Database::byAlias(alias).driver());
    db::Query q(alias);
    q.setForwardOnly(true);
    q.setSql(audit::statementConciliacao(engine));
    // The parameters belong to this statement and have a binding function of their own, which
    // takes the reconciliation options besides the filters.
    audit::bindReconciliationParameters(q, f, audit::ReconciliationOptions{0.001, true});
    q.open();
    QList<QHash<QString, db::Value>> rows;
    for (; !q.eof(); q.next()) {
        // The statement runs for everything the filters let through, and the material is picked
        // out here.
        if (q.fieldByName(QStringLiteral("codigo_material")).asInteger() != material) continue;
        QHash<QString, db::Value> row;
        // Values are kept as db::Value and not as double, because the callers also read text
        // columns such as achados.
        for (int i = 0; i < q.fieldCount(); ++i) row.insert(q.field(i).name().toLower(), q.field(i).value());
        rows << row;
    }
    return rows;
}

} // namespace

void TestAuditMovementTypes::sharedMaterialPurchaseCountsOnce_data()
{
    QTest::addColumn<bool>("demo");
    QTest::addColumn<double>("company");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<double>("warehouse");
    QTest::addColumn<qint64>("material");
    QTest::addColumn<qint64>("principal");
    // The products that share the material without being its principal one; no purchase may appear
    // under them.
    QTest::addColumn<QList<qint64>>("others");
    struct Case {
        const char *name;
        bool demo;
        double company;
        QDate from, to;
        double warehouse;
        qint64 material, principal;
        QList<qint64> others;
    };
    // The demo's FRALDINHA BOVINA RESFRIADA (material 1003) has the products 10003
    // (principal), 10004 and 10005 at every scale.
    const Case cases[] = {
        {"fixture, three products", false, 5, {2026, 3, 3}, {2026, 3, 31}, 0, 501, 50101, {50102, 50103}},
        {"demo, June, warehouse 10", true, 1, {2026, 6, 1}, {2026, 6, 30}, 10, 1003, 10003, {10004, 10005}},
        {"demo, the year", true, 1, {2026, 1, 1}, {2026, 12, 31}, 0, 1003, 10003, {10004, 10005}},
    };
    for (const Case &c : cases) {
        const testsupport::ErpEngines &engines = c.demo ? *m_demo : *m_fixture;
        // The ending of the row name matters: the test reads the engine back from it, so
        // "postgres" here and in sharedMaterialPurchaseCountsOnce must stay the same word.
        for (const QString &alias : engines.aliases())
            QTest::addRow("%s, %s", c.name, alias.endsWith(QLatin1String("_pg")) ? "postgres" : "sqlite")
                << c.demo << c.company << c.from << c.to << c.warehouse << c.material << c.principal << c.others;
    }
}

// A purchase of a material with several products, one of them principal, counts once,
// under the principal product, in every kind: the analytic's entry rows, the synthetic's
// and the summary's entries, the summary's material line, and the reconciliation.
void TestAuditMovementTypes::sharedMaterialPurchaseCountsOnce()
{
    // The purchased weight read straight from the invoice tables is the measure. Each report in
    // turn must show exactly that weight under the principal product and none under the others,
    // and the closing balances of summary and reconciliation must agree.
    QFETCH(bool, demo);
    QFETCH(qint64, material);
    QFETCH(qint64, principal);
    QFETCH(QList<qint64>, others);
    const QString alias = [&] {
        const testsupport::ErpEngines &engines = demo ? *m_demo : *m_fixture;
        return QString(QTest::currentDataTag()).endsWith(QLatin1String("postgres")) ? engines.pgAlias() : engines.sqliteAlias();
    }();
    audit::AuditFilters f;
    QFETCH(double, company);
    f.company = company;
    QFETCH(QDate, from);
    f.from = from;
    QFETCH(QDate, to);
    f.to = to;
    QFETCH(double, warehouse);
    f.warehouse = warehouse;

    const double purchased = purchasedWeight(alias, f, material);
    // Without a purchase the comparisons below would set 0 against 0 and pass without testing
    // anything.
    QVERIFY2(purchased > 0, "the case needs a purchase of the material");

    // Analytic: the entry invoice rows of the material, by product.
    QHash<qint64, double> entries;
    QHash<qint64, double> production;
    // The returned rows are not used. The function collects into the two hashes instead, by
    // product over all warehouses, and leaves out rows of other materials.
    rowsOf(alias, &audit::statementRelatorioAnalitico, f, [&](db::Query &q, Figures &) {
        if (q.fieldByName(QStringLiteral("codigo_material")).asInteger() != material) return;
        const qint64 product = q.fieldByName(QStringLiteral("codigo_produto")).asInteger();
        const int ordem = int(q.fieldByName(QStringLiteral("ordem")).asInteger());
        // Sources 2 and 3 are purchases and production, as in typeOfSource.
        if (ordem == 2) entries[product] += q.fieldByName(QStringLiteral("peso")).asFloat();
        if (ordem == 3) production[product] += q.fieldByName(QStringLiteral("peso")).asFloat();
    });
    // For the other products the check that follows asks whether an entry exists at all, so even a
    // purchase row with weight 0 listed under them would fail.
    COMPARE_FIGURE(entries.value(principal), purchased, QStringLiteral("analítico, compras do principal"));
    for (qint64 other : others)
        QVERIFY2(!entries.contains(other), qPrintable(QStringLiteral("analítico: compra listada em %1").arg(other)));

    // Synthetic and movement summary: entries per product (all its warehouses).
    const Rows synthetic = rowsOf(alias, &audit::statementRelatorioSintetico, f, allColumns);
    const Rows types = rowsOf(alias, &audit::statementRelatorioMovimentos, f, allColumns);
    QHash<qint64, double> syntheticEntries, purchases;
    for (auto it = synthetic.byKey.cbegin(); it != synthetic.byKey.cend(); ++it)
        syntheticEntries[it.key().first] += it.value().value(QStringLiteral("entradas_peso"));
    for (auto it = types.byKey.cbegin(); it != types.byKey.cend(); ++it)
        purchases[it.key().first] += it.value().value(QStringLiteral("compras_peso"));
    COMPARE_FIGURE(purchases.value(principal), purchased, QStringLiteral("por tipo, compras do principal"));
    // The synthetic report has a single figure for entries, so the production found in the
    // analytic has to be added to the purchase before comparing.
    COMPARE_FIGURE(syntheticEntries.value(principal), purchased + production.value(principal),
                   QStringLiteral("sintético, entradas do principal"));
    // These products may still have entries, but only from their own production.
    for (qint64 other : others) {
        COMPARE_FIGURE(purchases.value(other), 0.0, QStringLiteral("por tipo, compras de %1").arg(other));
        COMPARE_FIGURE(syntheticEntries.value(other), production.value(other), QStringLiteral("sintético, entradas de %1").arg(other));
    }

    // The summary's material line: the material's products together, once.
    double materialClosing = 0;
    int materialRows = 0;
    for (auto it = types.byKey.cbegin(); it != types.byKey.cend(); ++it) {
        const Figures &t = it.value();
        if (qint64(t.value(QStringLiteral("codigo_material"))) != material) continue;
        ++materialRows;
        materialClosing += t.value(QStringLiteral("saldo_final_peso"));
        // The material total is repeated on each of its rows and must equal one purchase. If the
        // purchase were listed under three products, it would be three times as much.
        COMPARE_FIGURE(t.value(QStringLiteral("total_mt_compras_peso")), purchased, keyText(it.key()) + QStringLiteral(": total_mt_compras_peso"));
        QVERIFY2(t.value(QStringLiteral("produtos_do_material")) >= 2, qPrintable(keyText(it.key())));
    }
    // With a single row the material total would be the same as the row's own figure and the
    // checks would say little.
    QVERIFY(materialRows >= 2);
    // A second pass, because materialClosing is complete only after all rows of the material have
    // been added.
    for (auto it = types.byKey.cbegin(); it != types.byKey.cend(); ++it)
        if (qint64(it.value().value(QStringLiteral("codigo_material"))) == material)
            COMPARE_FIGURE(it.value().value(QStringLiteral("total_mt_saldo_final_peso")), materialClosing,
                           keyText(it.key()) + QStringLiteral(": total_mt_saldo_final_peso"));

    // Reconciliation: the entries count once; no listing under several products.
    const auto reconciled = reconciliationOf(alias, f, material);
    // The loop below would check nothing on an empty list.
    QVERIFY(!reconciled.isEmpty());
    double reconciledClosing = 0;
    for (const auto &row : reconciled) {
        QCOMPARE(row.value(QStringLiteral("achado_entrada_compartilhada")).toDouble(), 0.0);
        // At most one, not exactly one, so a pair with a count of 0 passes too.
        QVERIFY(row.value(QStringLiteral("produtos_por_entrada")).toDouble() <= 1);
        reconciledClosing += row.value(QStringLiteral("peso_final")).toDouble();
    }
    // Two statements reach the closing balance of the material on different ways; a purchase
    // counted twice in one of them would show here.
    COMPARE_FIGURE(reconciledClosing, materialClosing, QStringLiteral("conciliação, saldo final do material"));
}

// A material without a principal product keeps the rule of every product: its purchase is
// listed under each of them, and the reconciliation counts it once and says so.
void TestAuditMovementTypes::materialWithoutPrincipalKeepsEveryProduct()
{
    audit::AuditFilters f;
    f.company = 5;
    f.from = QDate(2026, 3, 3);
    f.to = QDate(2026, 3, 31);
    for (const QString &alias : m_fixture->aliases()) {
        const Rows types = rowsOf(alias, &audit::statementRelatorioMovimentos, f, allColumns);
        // Both products show the full 30 kg, so the material total in the summary is 30 + 30 = 60,
        // although only 30 kg were bought.
        for (qint64 product : {50201, 50202}) {
            const Figures t = types.byKey.value({product, 50});
            COMPARE_FIGURE(t.value(QStringLiteral("compras_peso")), 30.0, alias + QStringLiteral(": compras"));
            COMPARE_FIGURE(t.value(QStringLiteral("total_mt_compras_peso")), 60.0, alias + QStringLiteral(": material"));
            COMPARE_FIGURE(t.value(QStringLiteral("produtos_do_material")), 2.0, alias + QStringLiteral(": produtos"));
        }
        const auto reconciled = reconciliationOf(alias, f, 502);
        // Two products share the material, yet the reconciliation gives one row for it, with the
        // 30 kg counted once.
        QCOMPARE(reconciled.size(), 1);
        const auto &row = reconciled.first();
        COMPARE_FIGURE(row.value(QStringLiteral("peso_final")).toDouble(), 30.0, alias + QStringLiteral(": conciliação"));
        // This count is what tells the reader that the one entry is listed under two products in
        // the other reports.
        QCOMPARE(row.value(QStringLiteral("produtos_por_entrada")).toDouble(), 2.0);
        // The missing balance needs action; the shared entry is an explanation, apart.
        QCOMPARE(row.value(QStringLiteral("achados")).toText(), QStringLiteral("SALDO_AUSENTE"));
        QCOMPARE(row.value(QStringLiteral("explicacoes")).toText(), QStringLiteral("ENTRADA_COMPARTILHADA"));
    }
}

QTEST_GUILESS_MAIN(TestAuditMovementTypes)
#include "tst_audit_movement_types.moc"
