// The stock audit statements on the demo data give the same rows, figure for figure, on
// SQLite and on PostgreSQL.
#include "audit/AuditStatements.h"
#include "db/Database.h"
#include "db/Query.h"
#include "support/ErpEngines.h"
#include "support/TestDatabases.h"

#include <QtTest>
#include <memory>

class TestAuditCrossEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameRows_data();
    void sameRows();

private:
    QByteArray csv(const QString &alias, bool synthetic, const audit::AuditFilters &f);

    std::unique_ptr<testsupport::ErpEngines> m_engines;   // the demo data on both engines
};

void TestAuditCrossEngine::initTestCase()
{
    if (testsupport::pgAdminConninfo().isEmpty()) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    try {
        m_engines = std::make_unique<testsupport::ErpEngines>(QStringLiteral("cross"));
        m_engines->generateDemoData();   // scale 1, seed 1, the year 2026
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TestAuditCrossEngine::cleanupTestCase()
{
    m_engines.reset();
}

QByteArray TestAuditCrossEngine::csv(const QString &alias, bool synthetic, const audit::AuditFilters &f)
{
    const audit::Engine engine = audit::engineOfDriver(db::Database::byAlias(alias).driver());
    db::Query q(alias);
    q.setForwardOnly(true);
    q.setSql(synthetic ? audit::statementRelatorioSintetico(engine) : audit::statementRelatorioAnalitico(engine));
    audit::bindParameters(q, f);
    q.open();
    return testsupport::csvOf(q);
}

void TestAuditCrossEngine::sameRows_data()
{
    QTest::addColumn<bool>("synthetic");
    QTest::addColumn<double>("company");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<double>("warehouse");
    QTest::addColumn<QString>("product");
    for (bool synthetic : {true, false}) {
        const char *kind = synthetic ? "synthetic" : "analytic";
        for (int company = 1; company <= 3; ++company) {
            QTest::addRow("%s, company %d, March", kind, company)
                << synthetic << double(company) << QDate(2026, 3, 1) << QDate(2026, 3, 31) << 0.0 << QStringLiteral("0");
            QTest::addRow("%s, company %d, whole year", kind, company)
                << synthetic << double(company) << QDate(2026, 1, 1) << QDate(2026, 12, 31) << 0.0 << QStringLiteral("0");
        }
        QTest::addRow("%s, every company (opening balances only)", kind)
            << synthetic << 0.0 << QDate(2026, 6, 3) << QDate(2026, 6, 30) << 0.0 << QStringLiteral("0");
        QTest::addRow("%s, company 1, warehouse 11", kind)
            << synthetic << 1.0 << QDate(2026, 1, 1) << QDate(2026, 12, 31) << 11.0 << QStringLiteral("0");
        QTest::addRow("%s, company 1, product 10001", kind)
            << synthetic << 1.0 << QDate(2026, 1, 1) << QDate(2026, 12, 31) << 0.0 << QStringLiteral("10001");
        QTest::addRow("%s, reversed period", kind)
            << synthetic << 1.0 << QDate(2026, 8, 31) << QDate(2026, 8, 1) << 0.0 << QStringLiteral("0");
    }
}

void TestAuditCrossEngine::sameRows()
{
    QFETCH(bool, synthetic);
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

    const QByteArray lite = csv(QStringLiteral("cross_sqlite"), synthetic, f);
    const QByteArray pg = csv(QStringLiteral("cross_pg"), synthetic, f);
    QVERIFY2(lite.count('\n') > 1, "the case must list rows");
    const QList<QByteArray> liteRows = lite.split('\n');
    const QList<QByteArray> pgRows = pg.split('\n');
    QCOMPARE(liteRows.size(), pgRows.size());
    for (int i = 0; i < liteRows.size(); ++i)
        QCOMPARE(liteRows[i], pgRows[i]);
}

QTEST_GUILESS_MAIN(TestAuditCrossEngine)
#include "tst_audit_cross_engine.moc"
