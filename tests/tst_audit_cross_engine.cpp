// The stock audit statements on the demo data give the same rows, figure for figure, on
// SQLite and on PostgreSQL.
#include "audit/AuditStatements.h"
#include "audit/CsvExport.h"
#include "db/Database.h"
#include "db/Query.h"
#include "erpdb/PostgresErp.h"
#include "erpdb/SqliteErp.h"
#include "erpdb/demo/DemoData.h"
#include "erpdb/demo/PostgresSink.h"
#include "erpdb/demo/SqliteSink.h"
#include "support/TestDatabases.h"

#include <QBuffer>
#include <QtTest>
#include <libpq-fe.h>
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

    testsupport::SqliteTempDir m_dir;
    sqlite3 *m_sqlite = nullptr;
    std::unique_ptr<testsupport::PgTestDatabase> m_pgTestDb;
    PGconn *m_pg = nullptr;
    std::unique_ptr<db::Database> m_sqliteDb, m_pgDb;
};

void TestAuditCrossEngine::initTestCase()
{
    if (testsupport::pgAdminConninfo().isEmpty()) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    erpdb::demo::Options options;   // the demo: scale 1, seed 1, the year 2026
    std::string err;
    m_sqlite = erpdb::sqlite::open(m_dir.path().toStdString(), true, erpdb::sqlite::kDefaultUser, &err);
    QVERIFY2(m_sqlite && erpdb::sqlite::createSchema(m_sqlite, &err), err.c_str());
    {
        erpdb::demo::SqliteSink sink(m_sqlite);
        erpdb::demo::generate(options, sink);
    }
    m_pgTestDb = std::make_unique<testsupport::PgTestDatabase>();
    m_pg = PQconnectdb(m_pgTestDb->conninfo().toUtf8().constData());
    QVERIFY2(PQstatus(m_pg) == CONNECTION_OK, PQerrorMessage(m_pg));
    QVERIFY2(erpdb::postgres::install(m_pg, &err), err.c_str());
    {
        erpdb::demo::PostgresSink sink(m_pg);
        erpdb::demo::generate(options, sink);
    }
    m_sqliteDb = std::make_unique<db::Database>(QStringLiteral("cross_sqlite"));
    m_sqliteDb->setDriver(QStringLiteral("SQLITE"));
    m_sqliteDb->attach(m_sqlite);
    m_pgDb = std::make_unique<db::Database>(QStringLiteral("cross_pg"));
    m_pgDb->setDriver(QStringLiteral("POSTGRES"));
    m_pgDb->attach(m_pg);
}

void TestAuditCrossEngine::cleanupTestCase()
{
    m_sqliteDb.reset();
    m_pgDb.reset();
    if (m_pg) PQfinish(m_pg);
    m_pgTestDb.reset();
    if (m_sqlite) sqlite3_close(m_sqlite);
}

QByteArray TestAuditCrossEngine::csv(const QString &alias, bool synthetic, const audit::AuditFilters &f)
{
    const audit::Engine engine = audit::engineOfDriver(db::Database::byAlias(alias).driver());
    db::Query q(alias);
    q.setForwardOnly(true);
    q.setSql(synthetic ? audit::statementRelatorioSintetico(engine) : audit::statementRelatorioAnalitico(engine));
    audit::bindParameters(q, f);
    q.open();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    audit::writeCsv(q, out);
    return out.data();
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
