// The stock audit statements on the demo data give the same rows, figure for figure, on
// SQLite and on PostgreSQL; the outputs auditoria writes of them are the same bytes.
#include "audit/AuditStatements.h"
#include "audit/statements/StatementPieces.h"
#include "db/Figure.h"
#include "db/RowFingerprint.h"
#include "db/Database.h"
#include "db/Query.h"
#include "support/AuditoriaProgram.h"
#include "support/ErpEngines.h"
#include "support/XlsxReadBack.h"
#include "support/TestDatabases.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// initTestCase fills both engines once and the test functions then only read them. Rows are
// compared twice over: sameRows runs the statements directly through csv(), while sameOutputs
// starts the program and compares the files it writes. The aliases cross_sqlite and cross_pg
// belong to the name "cross" given to ErpEngines.
class TestAuditCrossEngine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameRows_data();
    void sameRows();
    void sameOutputs_data();
    void sameOutputs();
    void averageCostOnBothEngines_data();
    void averageCostOnBothEngines();

private:
    QByteArray csv(const QString &alias, bool synthetic, const audit::AuditFilters &f);

    std::unique_ptr<testsupport::ErpEngines> m_engines;   // the demo data on both engines
};

void TestAuditCrossEngine::initTestCase()
{
    // A skip in initTestCase skips every test function of the class, so none of them meets a null
    // m_engines.
    if (testsupport::pgAdminConninfo().isEmpty()) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    // An exception must not leave a test slot; as a QFAIL its message is reported and no test
    // function runs.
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
    // The SQL dialect follows the driver behind the alias, so callers pass an alias and cannot
    // pair it with the other engine's statement.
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
    // Ten cases for each kind, twenty in all: March and the whole year for three companies, then
    // four with a special filter. A warehouse of 0 and a product of "0" leave those filters open.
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
        // The period ends before it starts, and sameRows still demands rows, so the report has to
        // list something even when no day lies in the period.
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
    // One line end would be a header alone, and two engines agreeing on an empty report would
    // prove nothing.
    QVERIFY2(lite.count('\n') > 1, "the case must list rows");
    const QList<QByteArray> liteRows = lite.split('\n');
    const QList<QByteArray> pgRows = pg.split('\n');
    // Equal sizes first, so that the index below is valid in both lists; comparing line by line
    // then makes a failure show the row that differs instead of two whole reports.
    QCOMPARE(liteRows.size(), pgRows.size());
    for (int i = 0; i < liteRows.size(); ++i)
        QCOMPARE(liteRows[i], pgRows[i]);
}

// Every kind, the whole year, as the command writes it on each engine: the CSVs are the
// same bytes and the workbooks' "Dados" the same cells, so both give one fingerprint.
void TestAuditCrossEngine::sameOutputs_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("workbook");
    const QStringList year{QStringLiteral("--from"), QStringLiteral("2026-01-01"), QStringLiteral("--to"),
                           QStringLiteral("2026-12-31")};
    // Twelve cases, four for each company. Ten of them also ask for a workbook: the analytic
    // report does so for company 2 alone, the other outputs for each company.
    for (int company = 1; company <= 3; ++company) {
        const QStringList common = QStringList{QStringLiteral("--company"), QString::number(company)} + year;
        for (const char *kind : {"synthetic", "analytic", "movimentos"})
            QTest::addRow("%s, company %d", kind, company)
                << QStringList{QStringLiteral("report"), QStringLiteral("--kind"), QString::fromLatin1(kind)} + common
                // The analytic workbook of one company: its other companies only add reading time.
                << (QByteArray(kind) != "analytic" || company == 2);
        QTest::addRow("reconciliation, company %d", company)
            << QStringList{QStringLiteral("reconcile"), QStringLiteral("--all")} + common << true;
    }
}

void TestAuditCrossEngine::sameOutputs()
{
    QFETCH(QStringList, command);
    QFETCH(bool, workbook);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Position 0 is SQLite and 1 is PostgreSQL. The lists csvs, sheets and fingerprints are filled
    // in this order, and the comparisons after the loop rely on it.
    const QList<QStringList> engines{{QStringLiteral("--sqlite"), m_engines->sqliteFolder()},
                                     {QStringLiteral("--postgres"), m_engines->pgConninfo()}};
    QList<QByteArray> csvs, fingerprints;
    QList<QJsonArray> sheets;
    for (int e = 0; e < engines.size(); ++e) {
        const QString csv = dir.filePath(QStringLiteral("%1.csv").arg(e));
        const QString xlsx = dir.filePath(QStringLiteral("%1.xlsx").arg(e));
        QStringList outputs{QStringLiteral("--csv"), csv};
        if (workbook) outputs << QStringLiteral("--xlsx") << xlsx;
        // The list holds pairs of option and path, and each pair gets its own run of the program.
        // With a workbook, o is 0 and then 2, so mid(0, 2) passes the CSV and mid(2, 2) the
        // workbook.
        for (int o = 0; o < outputs.size(); o += 2) {
            const testsupport::ProgramRun run =
                testsupport::runAuditoria(command + engines[e] + outputs.mid(o, 2));
            // The reconciliation says by 3 that it found something.
            QVERIFY2(run.exitCode == 0 || (run.exitCode == 3 && command.first() == QLatin1String("reconcile")),
                     qPrintable(run.err));
        }
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        csvs << file.readAll();
        if (workbook) {
            const QJsonObject book = testsupport::readXlsx(xlsx);
            sheets << testsupport::xlsxCells(book, QStringLiteral("Dados"));
            // The program stores the fingerprint as a custom property of the workbook. An absent
            // property ends as an empty string here, which the length check at the end rejects.
            fingerprints << book.value(QStringLiteral("custom")).toObject().value(QStringLiteral("SHA-256 das linhas")).toString().toLatin1();
        }
    }
    QVERIFY2(csvs[0].count('\n') > 1, "the case must list rows");
    const QList<QByteArray> liteLines = csvs[0].split('\n'), pgLines = csvs[1].split('\n');
    QCOMPARE(liteLines.size(), pgLines.size());
    for (int i = 0; i < liteLines.size(); ++i)
        QCOMPARE(liteLines[i], pgLines[i]);
    // Without a workbook, sheets and fingerprints are empty and must not be indexed.
    if (!workbook) return;
    // The check after this one takes the row number of the last cell. Splitting a CSV that ends in
    // a line end leaves an empty last piece: a header and 5 rows give 7 pieces, and the last cell
    // stands in row 6.
    QCOMPARE(sheets[0].size(), sheets[1].size());
    // The header and every row of the CSV.
    QCOMPARE(sheets[0].last().toArray().at(0).toInt(), int(liteLines.size()) - 1);
    for (int i = 0; i < sheets[0].size(); ++i)
        QCOMPARE(sheets[0][i], sheets[1][i]);
    // A SHA-256 has 256 bits, which make 64 hexadecimal digits. The check also keeps two empty
    // strings from passing as equal.
    QCOMPARE(fingerprints[0].size(), 64);
    QCOMPARE(fingerprints[0], fingerprints[1]);
}

void TestAuditCrossEngine::averageCostOnBothEngines_data()
{
    // The figures are texts because they go into the SQL as literals, digit for digit, without
    // passing through a double first.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("quotient");   // exact
    // The exact quotient ends in a 5 at the ninth decimal; SQLite's binary quotient falls
    // on the other side of that half than the binary number nearest to it.
    QTest::newRow("a half at the ninth decimal") << "17680.072662" << "701.568" << "25.200796875";
    QTest::newRow("a negative half") << "-87071.7212926" << "4642.88" << "-18.753816875";
    QTest::newRow("a weight of a few grams") << "13.94739572" << "0.0004" << "34868.4893";
    // Dividing would give 125000000; a weight this small counts as none, and the cost is 0.
    QTest::newRow("no weight") << "12.5" << "0.0000001" << "0";
}

// An average cost on each engine is the exact quotient as the nearest binary number,
// written as every figure is.
void TestAuditCrossEngine::averageCostOnBothEngines()
{
    QFETCH(QString, value);
    QFETCH(QString, weight);
    QFETCH(QString, quotient);
    // The expected text takes the same path as a figure of a report: nearest double,
    // roundedFigure, csvCell. Comparing texts therefore tests the written result and needs no
    // tolerance.
    const QString expected = db::csvCell(db::Value(db::roundedFigure(quotient.toDouble())));
    for (const QString &alias : {QStringLiteral("cross_sqlite"), QStringLiteral("cross_pg")}) {
        db::Query q(alias);
        q.setRoundedFigures(true);
        // The inner select gives the two literals the column names that the averageCost expression
        // refers to, as in "select 12.5 valor, 0.0000001 peso". All three texts are filled in by
        // one arg call, so none is searched for place markers again.
        q.setSql(QStringLiteral("select %1 media from (select %2 valor, %3 peso) x")
                     .arg(audit::statements::averageCost(audit::statements::Dialect{audit::engineOfDriver(
                                                                db::Database::byAlias(alias).driver())},
                                                            QStringLiteral("valor"), QStringLiteral("peso")),
                          value, weight));
        q.open();
        QVERIFY2(db::csvCell(q.field(0).value()) == expected,
                 qPrintable(alias + QStringLiteral(": ") + db::csvCell(q.field(0).value()) + QStringLiteral(" instead of ") + expected));
    }
}

// No window is needed, so the guiless main runs without a display. The .moc include is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestAuditCrossEngine)
#include "tst_audit_cross_engine.moc"
