// The stock reconciliation: on a hand-built fixture where every finding occurs once (both
// engines, every expected row written out); the same CSV on SQLite and PostgreSQL over the
// demo data; the auditoria reconcile command's exit status; its PDF read back with pdftotext;
// the fingerprint that its workbook and PDF carry, that of the CSV of the same filters.
#include "audit/AuditStatements.h"
#include "db/Database.h"
#include "db/Query.h"
#include "support/AuditFixture.h"
#include "support/AuditoriaProgram.h"
#include "support/ErpEngines.h"
#include "support/PdfReadBack.h"
#include "support/ReconciliationFixture.h"
#include "support/XlsxReadBack.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

QString number(const db::Value &v)
{
    if (v.isNull()) return QStringLiteral("null");
    const QString s = QString::number(v.toDouble(), 'f', 4);
    return s == QLatin1String("-0.0000") ? QStringLiteral("0.0000") : s;
}

QString day(const db::Value &v)
{
    return v.isNull() ? QStringLiteral("-") : v.toDateTime().date().toString(Qt::ISODate);
}

audit::AuditFilters march(double company)
{
    audit::AuditFilters f;
    f.company = company;
    f.from = QDate(2026, 3, 3);
    f.to = QDate(2026, 3, 31);
    return f;
}

} // namespace

class TestReconciliation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void fixtureRows_data();
    void fixtureRows();
    void summaryColumns_data();
    void summaryColumns();
    void sameCsvOnBothEngines_data();
    void sameCsvOnBothEngines();
    void exitStatus_data();
    void exitStatus();
    void demoExitStatus_data();
    void demoExitStatus();
    void demoValueAtStake_data();
    void demoValueAtStake();
    void pdfReadBack();
    void workbookReadBack();
    void outputsShareTheFingerprint_data();
    void outputsShareTheFingerprint();

private:
    void checkReconciliationSheet(const QJsonObject &book);
    QStringList rows(const QString &alias, const audit::AuditFilters &f, const audit::ReconciliationOptions &o);
    QByteArray csv(const QString &alias, const audit::AuditFilters &f);
    int runCommand(const QStringList &arguments, QByteArray *errorOutput = nullptr);

    std::unique_ptr<testsupport::ErpEngines> m_fixture;
    std::unique_ptr<testsupport::ErpEngines> m_demo;
};

void TestReconciliation::initTestCase()
{
    try {
        m_fixture = std::make_unique<testsupport::ErpEngines>(QStringLiteral("fixture"));
        m_fixture->execute(testsupport::kAuditFixture + testsupport::reconciliationFixture());
        m_demo = std::make_unique<testsupport::ErpEngines>(QStringLiteral("demo"));
        m_demo->generateDemoData();
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

void TestReconciliation::cleanupTestCase()
{
    m_demo.reset();
    m_fixture.reset();
}

QStringList TestReconciliation::rows(const QString &alias, const audit::AuditFilters &f,
                                     const audit::ReconciliationOptions &o)
{
    db::Query q(alias);
    q.setSql(audit::statementConciliacao(audit::engineOfDriver(db::Database::byAlias(alias).driver())));
    audit::bindReconciliationParameters(q, f, o);
    q.open();
    QStringList out;
    for (; !q.eof(); q.next()) {
        const auto v = [&](const char *name) { return q.fieldByName(QString::fromLatin1(name)).value(); };
        out << QStringList{v("codigo_material").toCanonicalText(),
                           v("codigo_almoxarifado").toCanonicalText(),
                           number(v("peso_final")),
                           number(v("valor_final")),
                           number(v("peso_registrado")),
                           number(v("diferenca_peso")),
                           number(v("diferenca_valor")),
                           day(v("primeiro_dia_divergente")),
                           number(v("peso_movimentos_dia_divergente")),
                           number(v("peso_registrado_dia_divergente")),
                           day(v("primeiro_dia_negativo")),
                           number(v("menor_saldo_peso")),
                           v("movimentos_sem_custo").toCanonicalText(),
                           day(v("primeiro_dia_sem_custo")),
                           v("produtos_por_entrada").toCanonicalText(),
                           v("movimentos_fora_do_periodo").toCanonicalText(),
                           number(v("peso_fora_do_periodo")),
                           number(v("valor_fora_do_periodo")),
                           day(v("primeiro_dia_fora_do_periodo")),
                           day(v("ultimo_dia_fora_do_periodo")),
                           v("produtos").toText(),
                           v("achados").toText(),
                           v("explicacoes").toText(),
                           number(v("valor_a_corrigir"))}
                   .join(QLatin1Char('|'));
    }
    return out;
}

void TestReconciliation::fixtureRows_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QStringList>("expected");
    // Columns: material, warehouse, closing weight and value, recorded weight, difference in
    // weight and value, first divergent day with both weights, first negative day and lowest
    // weight, movements without cost and their first day, products per entry item, movements
    // at the period's edge with their weight, value, first and last day, products, findings
    // that need action, explanations, the value still to correct.
    const QString noEdge = QStringLiteral("0|0.0000|0.0000|-|-");
    const QString agrees = QStringLiteral("401|40|90.0000|900.0000|90.0000|0.0000|0.0000|-|null|null|-|null|0|-|0|%1|40101|||0.0000").arg(noEdge);
    const QString diferenca = QStringLiteral(
        "402|40|50.0000|500.0000|58.0000|-8.0000|-80.0000|2026-03-25|50.0000|58.0000|-|null|0|-|0|%1|40201|DIFERENCA||80.0000").arg(noEdge);
    const QString tolerated =
        QStringLiteral("402|40|50.0000|500.0000|58.0000|-8.0000|-80.0000|-|null|null|-|null|0|-|0|%1|40201|||0.0000").arg(noEdge);
    // The purchase of the shared material counts once, under its principal product, as the
    // audit lists it: the material agrees.
    const QString shared = QStringLiteral(
        "407|40|55.0000|550.0000|55.0000|0.0000|0.0000|-|null|null|-|null|0|-|1|%1|40701, 40702|||0.0000").arg(noEdge);
    const QStringList others{
        QStringLiteral("403|40|20.0000|200.0000|null|null|null|-|null|null|-|null|0|-|0|%1|40301|SALDO_AUSENTE||0.0000").arg(noEdge),
        QStringLiteral("404|40|13.0000|130.0000|13.0000|0.0000|0.0000|-|null|null|2026-03-12|-7.0000|0|-|1|%1|40401|NEGATIVO||0.0000").arg(noEdge),
        QStringLiteral("405|40|0.0000|-20.0000|0.0000|0.0000|0.0000|-|null|null|-|null|0|-|0|%1|40501|VALOR_SEM_PESO||0.0000").arg(noEdge),
        QStringLiteral("406|40|25.0000|240.0000|25.0000|0.0000|0.0000|-|null|null|-|null|1|2026-03-18|0|%1|40601|SEM_CUSTO||0.0000").arg(noEdge),
        // The audit counts the consumption of the 31st's production (booked on 1 April): its
        // closing is 5 kg below the recorded 30, and the days compare without a divergence.
        QStringLiteral("408|40|25.0000|250.0000|30.0000|-5.0000|-50.0000|-|null|null|-|null|0|-|0|"
                       "1|-5.0000|-50.0000|2026-04-01|2026-04-01|40801||FORA_DO_PERIODO|0.0000"),
        // The sale at 10:00 of the last day is booked on the 31st and left out by the audit.
        QStringLiteral("409|40|20.0000|200.0000|16.0000|4.0000|40.0000|-|null|null|-|null|0|-|0|"
                       "1|4.0000|40.0000|2026-03-31|2026-03-31|40901||FORA_DO_PERIODO|0.0000"),
    };
    for (const char *engine : {"sqlite", "pg"}) {
        const QString alias = QStringLiteral("fixture_") + QString::fromLatin1(engine);
        const QString everyProduct = QStringLiteral("0");
        QTest::addRow("%s, findings only", engine) << alias << 0.001 << false << everyProduct << QStringList{diferenca} + others;
        const QStringList everyOther = others.mid(0, 4) + QStringList{shared} + others.mid(4);
        QTest::addRow("%s, every pair", engine) << alias << 0.001 << true << everyProduct << QStringList{agrees, diferenca} + everyOther;
        QTest::addRow("%s, tolerance 10 kg", engine) << alias << 10.0 << false << everyProduct << others;
        QTest::addRow("%s, tolerance 10 kg, every pair", engine)
            << alias << 10.0 << true << everyProduct << QStringList{agrees, tolerated} + everyOther;
        // The ledger keeps one balance per material: a product filter reconciles the whole
        // material of the product, so either product of the shared material gives the
        // material's row of the run without a product filter, naming both products.
        QTest::addRow("%s, the principal product of a shared material", engine)
            << alias << 0.001 << true << QStringLiteral("40701") << QStringList{shared};
        QTest::addRow("%s, the other product of a shared material", engine)
            << alias << 0.001 << true << QStringLiteral("40702") << QStringList{shared};
        QTest::addRow("%s, a product at the period's edge", engine)
            << alias << 0.001 << false << QStringLiteral("40801") << QStringList{others[4]};
    }
}

void TestReconciliation::fixtureRows()
{
    QFETCH(QString, alias);
    if (alias.endsWith(QLatin1String("_pg")) && !m_fixture->hasPostgres()) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    QFETCH(double, tolerance);
    QFETCH(bool, all);
    QFETCH(QString, product);
    QFETCH(QStringList, expected);
    audit::AuditFilters filters = march(4);
    filters.product = product;
    const QStringList actual = rows(alias, filters, audit::ReconciliationOptions{tolerance, all});
    for (int i = 0; i < std::min(actual.size(), expected.size()); ++i)
        QCOMPARE(actual[i], expected[i]);
    QCOMPARE(actual.size(), expected.size());
}

void TestReconciliation::summaryColumns_data()
{
    QTest::addColumn<QString>("alias");
    QTest::newRow("sqlite") << QStringLiteral("fixture_sqlite");
    QTest::newRow("pg") << QStringLiteral("fixture_pg");
}

// Every row carries the whole run's summary: nine pairs checked, five with findings that
// need action, two with explanations only (the timing differences); only the 80.00 of
// material 402 at stake, the 50.00 and 40.00 of the timing differences of 408 and 409 apart
// as the value they explain.
void TestReconciliation::summaryColumns()
{
    QFETCH(QString, alias);
    if (alias.endsWith(QLatin1String("_pg")) && !m_fixture->hasPostgres()) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    db::Query q(alias);
    q.setSql(audit::statementConciliacao(audit::engineOfDriver(db::Database::byAlias(alias).driver())));
    audit::bindReconciliationParameters(q, march(4), audit::ReconciliationOptions{});
    q.open();
    int rowCount = 0;
    for (; !q.eof(); q.next(), ++rowCount) {
        QCOMPARE(q.fieldByName(QStringLiteral("pares_verificados")).asInteger(), 9);
        QCOMPARE(q.fieldByName(QStringLiteral("pares_com_achados")).asInteger(), 5);
        QCOMPARE(q.fieldByName(QStringLiteral("pares_apenas_com_explicacoes")).asInteger(), 2);
        QCOMPARE(number(q.fieldByName(QStringLiteral("valor_em_jogo")).value()), QStringLiteral("80.0000"));
        for (const audit::ReconciliationFinding &f : audit::reconciliationFindings()) {
            QCOMPARE(number(q.fieldByName(f.totalColumn).value()),
                     f.code == QLatin1String("DIFERENCA")               ? QStringLiteral("80.0000")
                     : f.code == QLatin1String("FORA_DO_PERIODO")       ? QStringLiteral("90.0000")
                     : f.code == QLatin1String("ENTRADA_COMPARTILHADA") ? QStringLiteral("null")
                                                                        : QStringLiteral("0.0000"));
            QCOMPARE(q.fieldByName(f.pairsColumn).asInteger(), f.code == QLatin1String("FORA_DO_PERIODO")         ? 2
                                                               : f.code == QLatin1String("ENTRADA_COMPARTILHADA") ? 0
                                                                                                                  : 1);
            QCOMPARE(f.needsAction,
                     f.code != QLatin1String("FORA_DO_PERIODO") && f.code != QLatin1String("ENTRADA_COMPARTILHADA"));
        }
        const int findings = q.fieldByName(QStringLiteral("quantidade_achados")).asInteger();
        const int explanations = q.fieldByName(QStringLiteral("quantidade_explicacoes")).asInteger();
        QCOMPARE(findings + explanations, 1);
        const QString code = q.fieldByName(QString::fromLatin1(findings ? "achados" : "explicacoes")).asString();
        QCOMPARE(q.fieldByName(QString::fromLatin1(findings ? "explicacoes" : "achados")).asString(), QString());
        for (const audit::ReconciliationFinding &f : audit::reconciliationFindings()) {
            QCOMPARE(q.fieldByName(f.flagColumn).asInteger(), f.code == code ? 1 : 0);
            if (f.code == code) {
                QCOMPARE(f.needsAction, findings == 1);
                QCOMPARE(q.fieldByName(QString::fromLatin1(findings ? "descricao_achados" : "descricao_explicacoes")).asString(),
                         f.text);
            }
        }
    }
    QCOMPARE(rowCount, 7);
}

QByteArray TestReconciliation::csv(const QString &alias, const audit::AuditFilters &f)
{
    db::Query q(alias);
    q.setSql(audit::statementConciliacao(audit::engineOfDriver(db::Database::byAlias(alias).driver())));
    audit::bindReconciliationParameters(q, f, audit::ReconciliationOptions{0.001, true});
    q.open();
    return testsupport::csvOf(q);
}

void TestReconciliation::sameCsvOnBothEngines_data()
{
    QTest::addColumn<double>("company");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<double>("warehouse");
    QTest::newRow("company 1, November (the planted disagreements)") << 1.0 << QDate(2026, 11, 1) << QDate(2026, 11, 30) << 0.0;
    QTest::newRow("company 1, December, warehouse 11") << 1.0 << QDate(2026, 12, 1) << QDate(2026, 12, 31) << 11.0;
    QTest::newRow("company 1, the whole year") << 1.0 << QDate(2026, 1, 1) << QDate(2026, 12, 31) << 0.0;
    QTest::newRow("company 2, March from the 3rd") << 2.0 << QDate(2026, 3, 3) << QDate(2026, 3, 31) << 0.0;
}

void TestReconciliation::sameCsvOnBothEngines()
{
    if (!m_demo->hasPostgres()) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    audit::AuditFilters f;
    QFETCH(double, company);
    f.company = company;
    QFETCH(QDate, from);
    f.from = from;
    QFETCH(QDate, to);
    f.to = to;
    QFETCH(double, warehouse);
    f.warehouse = warehouse;
    const QList<QByteArray> lite = csv(QStringLiteral("demo_sqlite"), f).split('\n');
    const QList<QByteArray> pg = csv(QStringLiteral("demo_pg"), f).split('\n');
    QVERIFY2(lite.size() > 3, "the case must list rows");
    QCOMPARE(lite.size(), pg.size());
    for (int i = 0; i < lite.size(); ++i)
        QCOMPARE(lite[i], pg[i]);
}

int TestReconciliation::runCommand(const QStringList &arguments, QByteArray *errorOutput)
{
    const testsupport::ProgramRun r = testsupport::runAuditoria(QStringList{QStringLiteral("reconcile")} + arguments);
    if (errorOutput) *errorOutput = r.err.toUtf8();
    return r.exitCode;
}

void TestReconciliation::exitStatus_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QStringList march4{QStringLiteral("--company"), QStringLiteral("4"), QStringLiteral("--from"),
                             QStringLiteral("2026-03-03"), QStringLiteral("--to"), QStringLiteral("2026-03-31"),
                             QStringLiteral("--csv"), QStringLiteral("-")};
    QTest::newRow("findings") << march4 << 3
                              << QStringLiteral("5 materiais/almoxarifados com achados de 9 verificados. Além deles, 2 "
                                                "materiais/almoxarifados apenas com explicações (nada a corrigir).");
    // A period whose only findings are explanations needs no action: it exits 0.
    QTest::newRow("a timing difference only")
        << march4 + QStringList{QStringLiteral("--product"), QStringLiteral("40801")} << 0
        << QStringLiteral("Nenhuma divergência encontrada; 1 material/almoxarifado apenas com explicações (nada a corrigir).");
    QTest::newRow("a planted difference")
        << march4 + QStringList{QStringLiteral("--product"), QStringLiteral("40201")} << 3
        << QStringLiteral("1 material/almoxarifado com achados de 1 verificados.");
    QTest::newRow("nothing found")
        << march4 + QStringList{QStringLiteral("--product"), QStringLiteral("40101")} << 0
        << QStringLiteral("Nenhuma divergência encontrada.");
    QTest::newRow("tolerance with a comma")
        << march4 + QStringList{QStringLiteral("--tolerance"), QStringLiteral("10,5")} << 3
        << QStringLiteral("4 materiais/almoxarifados com achados de 9 verificados.");
    QTest::newRow("bad tolerance") << march4 + QStringList{QStringLiteral("--tolerance"), QStringLiteral("-1")} << 2
                                   << QStringLiteral("Tolerância inválida: -1");
    QTest::newRow("two outputs") << march4 + QStringList{QStringLiteral("--pdf"), QStringLiteral("x.pdf")} << 2
                                 << QStringLiteral("Informe a saída");
    QStringList unknown = march4;
    unknown[1] = QStringLiteral("99");
    QTest::newRow("unknown company") << unknown << 1 << QStringLiteral("Empresa não encontrada: 99");
}

void TestReconciliation::exitStatus()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QByteArray err;
    QCOMPARE(runCommand(QStringList{QStringLiteral("--sqlite"), m_fixture->sqliteFolder()} + arguments, &err), status);
    QVERIFY2(QString::fromUtf8(err).contains(message), err.constData());
}

void TestReconciliation::demoExitStatus_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("company");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    for (const char *engine : {"--sqlite", "--postgres"}) {
        // Company 3's months have timing differences and shared entries only: nothing to act on.
        for (int month : {1, 3, 9})
            QTest::addRow("%s, company 3, month %d", engine, month)
                << QString::fromLatin1(engine) << 3 << month << 0
                << QStringLiteral("Nenhuma divergência encontrada; ");
        // November's planted disagreements of company 1.
        QTest::addRow("%s, company 1, November", engine)
            << QString::fromLatin1(engine) << 1 << 11 << 3
            << QStringLiteral("6 materiais/almoxarifados com achados de 49 verificados. Além deles, ");
    }
}

// A scheduled job alerts on status 3: on the demo data only the months with something to
// act on give it.
void TestReconciliation::demoExitStatus()
{
    QFETCH(QString, engine);
    if (engine == QLatin1String("--postgres") && !m_demo->hasPostgres()) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    QFETCH(int, company);
    QFETCH(int, month);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QDate from(2026, month, 1);
    QByteArray err;
    QCOMPARE(runCommand({engine, engine == QLatin1String("--sqlite") ? m_demo->sqliteFolder() : m_demo->pgConninfo(),
                         QStringLiteral("--company"), QString::number(company), QStringLiteral("--from"),
                         from.toString(Qt::ISODate), QStringLiteral("--to"), from.addMonths(1).addDays(-1).toString(Qt::ISODate),
                         QStringLiteral("--csv"), m_demo->sqliteFile(QStringLiteral("demo.csv"))},
                        &err),
             status);
    QVERIFY2(QString::fromUtf8(err).contains(message), err.constData());
}

void TestReconciliation::demoValueAtStake_data()
{
    QTest::addColumn<QString>("alias");
    QTest::newRow("sqlite") << QStringLiteral("demo_sqlite");
    QTest::newRow("pg") << QStringLiteral("demo_pg");
}

// Company 1 in November: the value at stake is the sum of the differences still to correct
// of the pairs that need action, the movements at the period's edge left out of it. Material
// 1011 (the planted day without a cost) differs from its recorded balance by exactly its
// movements at the edge: a difference of 9,455.93 of which nothing is at stake.
void TestReconciliation::demoValueAtStake()
{
    QFETCH(QString, alias);
    if (alias.endsWith(QLatin1String("_pg")) && !m_demo->hasPostgres()) QSKIP("AUDITORIA_PG_CONNINFO is not set");
    audit::AuditFilters f;
    f.company = 1;
    f.from = QDate(2026, 11, 1);
    f.to = QDate(2026, 11, 30);
    db::Query q(alias);
    q.setSql(audit::statementConciliacao(audit::engineOfDriver(db::Database::byAlias(alias).driver())));
    audit::bindReconciliationParameters(q, f, audit::ReconciliationOptions{});
    q.open();
    QVERIFY(!q.eof());
    const double atStake = q.fieldByName(QStringLiteral("valor_em_jogo")).asFloat();
    double toCorrect = 0, everyDifference = 0;
    bool seen1011 = false;
    for (; !q.eof(); q.next()) {
        const auto v = [&](const char *name) { return q.fieldByName(QString::fromLatin1(name)).value(); };
        const double value = v("valor_a_corrigir").toDouble();
        everyDifference += std::fabs(v("diferenca_valor").toDouble());
        if (v("quantidade_achados").toInt() == 0) {
            QCOMPARE(value, 0.0);
            continue;
        }
        toCorrect += value;
        QCOMPARE(number(db::Value(value)),
                 number(db::Value(std::fabs((v("diferenca_peso").toDouble() - v("peso_fora_do_periodo").toDouble()) *
                                            v("custo_medio_final").toDouble()))));
        if (v("codigo_material").toInt() == 1011) {
            seen1011 = true;
            QCOMPARE(v("achados").toText(), QStringLiteral("SEM_CUSTO"));
            QCOMPARE(v("explicacoes").toText(), QStringLiteral("FORA_DO_PERIODO"));
            QCOMPARE(number(v("diferenca_valor")), QStringLiteral("9455.9307"));
            QCOMPARE(number(v("diferenca_peso")), number(v("peso_fora_do_periodo")));
            QCOMPARE(number(db::Value(value)), QStringLiteral("0.0000"));
        }
    }
    QVERIFY(seen1011);
    QCOMPARE(number(db::Value(atStake)), number(db::Value(toCorrect)));
    QCOMPARE(number(db::Value(atStake)), QStringLiteral("31922.9348"));
    QVERIFY(everyDifference > 3 * atStake);   // the explanations' differences, left out
}

// The PDF as a person reads it: the summary of page 1, one row per finding with its text,
// the value per finding at the end.
void TestReconciliation::pdfReadBack()
{
    const QString pdf = m_fixture->sqliteFile(QStringLiteral("conciliacao.pdf"));
    QByteArray err;
    const int status = runCommand({QStringLiteral("--sqlite"), m_fixture->sqliteFolder(), QStringLiteral("--company"),
                                   QStringLiteral("4"), QStringLiteral("--from"), QStringLiteral("2026-03-03"),
                                   QStringLiteral("--to"), QStringLiteral("2026-03-31"), QStringLiteral("--pdf"), pdf},
                                  &err);
    QVERIFY2(status == 3, err.constData());
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000));
    const QString page = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(page.contains(QStringLiteral("Conciliação de Estoque")), qPrintable(page));
    QVERIFY(page.contains(QStringLiteral("Resumo da conciliação")));
    QVERIFY(page.contains(QRegularExpression(QStringLiteral("Materiais/almoxarifados verificados:\\s+9\\b"))));
    QVERIFY(page.contains(QRegularExpression(QStringLiteral("Com achados a corrigir:\\s+5\\b"))));
    QVERIFY(page.contains(QRegularExpression(QStringLiteral("Apenas com explicações \\(nada a corrigir\\):\\s+2\\b"))));
    QVERIFY(page.contains(
        QRegularExpression(QStringLiteral("Valor em jogo \\(diferenças a corrigir, em valor absoluto\\):\\s+80[,.]00"))));
    QVERIFY(page.contains(QRegularExpression(QStringLiteral("Tolerância de peso:\\s+0[,.]001 kg"))));
    QVERIFY(page.contains(QStringLiteral("25/03/2026")));   // the first day material 402 parts
    for (const audit::ReconciliationFinding &f : audit::reconciliationFindings()) {
        // its rows (two at the period's edge, none of shared entries), and its line among the totals
        const int rows = f.code == QLatin1String("FORA_DO_PERIODO") ? 2 : f.code == QLatin1String("ENTRADA_COMPARTILHADA") ? 0 : 1;
        QVERIFY2(page.count(f.text) == rows + 1, qPrintable(page));
        QVERIFY(page.contains(f.code));
    }
    // The explanations of a row are labelled as such, on a line of their own.
    QCOMPARE(page.count(QStringLiteral("Explicação: ")), 2);
    // The lines per finding that needs action (80.00 of DIFERENCA in one pair) and the value
    // at stake, which counts each such pair once; apart, the explanations with the pairs
    // and the value they explain (90.00 of two pairs at the edge): each labelled for what
    // it counts, no total that does not add up.
    QVERIFY(page.contains(QRegularExpression(QStringLiteral("DIFERENCA\\s+Saldo registrado difere[^\\n]*\\s1\\s+80[,.]00"))));
    QVERIFY(page.contains(QRegularExpression(
        QStringLiteral("Valor em jogo \\(cada material/almoxarifado com achados a corrigir uma vez\\)\\s+80[,.]00"))));
    const qsizetype explanations = page.indexOf(QStringLiteral("Explicações (nada a corrigir; fora do valor em jogo)"));
    QVERIFY2(explanations > page.indexOf(QStringLiteral("Valor em jogo (cada material")), qPrintable(page));
    QVERIFY(page.indexOf(QRegularExpression(QStringLiteral("FORA_DO_PERIODO\\s+Movimento na borda[^\\n]*\\s2\\s+90[,.]00")),
                         explanations) > explanations);
    QVERIFY(page.indexOf(QRegularExpression(QStringLiteral("ENTRADA_COMPARTILHADA\\s+Entradas listadas[^\\n]*\\s0\\s*\\n")),
                         explanations) > explanations);
    QVERIFY(!page.contains(QStringLiteral("Total geral")));
    QVERIFY(!page.contains(QStringLiteral("Picanha")));   // material 401 agrees: not listed
}

// The first sheet of the workbook as the printed report: the summary on the first rows, the
// printed headings, one row per pair with findings with the texts of its findings, the
// value per finding and overall after the rows.
void TestReconciliation::checkReconciliationSheet(const QJsonObject &book)
{
    const QString sheet = QStringLiteral("Conciliação");
    const QJsonArray cells = testsupport::xlsxCells(book, sheet);
    const auto text = [&](int row, int column) {
        const QJsonArray cell = testsupport::xlsxTypedValue(cells, row, column);
        return cell.isEmpty() ? QString() : cell.at(1).toVariant().toString();
    };
    const auto rowOf = [&](int column, const QString &value) {
        for (int row = 1; row < 200; ++row)
            if (text(row, column) == value) return row;
        return -1;
    };
    QCOMPARE(text(1, 1), QStringLiteral("Conciliação de Estoque"));
    const auto headValue = [&](const QString &caption) {
        const int row = rowOf(1, caption);
        return row < 0 ? QJsonArray() : testsupport::xlsxTypedValue(cells, row, 3);
    };
    QCOMPARE(headValue(QStringLiteral("Materiais/almoxarifados verificados:")), (QJsonArray{"n", 9}));
    QCOMPARE(headValue(QStringLiteral("Com achados a corrigir:")), (QJsonArray{"n", 5}));
    QCOMPARE(headValue(QStringLiteral("Apenas com explicações (nada a corrigir):")), (QJsonArray{"n", 2}));
    QCOMPARE(qRound(headValue(QStringLiteral("Valor em jogo (diferenças a corrigir, em valor absoluto):")).at(1).toDouble() * 100),
             8000);
    QVERIFY(headValue(QStringLiteral("Tolerância de peso:")).at(1).toString().startsWith(QStringLiteral("0,001")) ||
            headValue(QStringLiteral("Tolerância de peso:")).at(1).toString().startsWith(QStringLiteral("0.001")));
    QCOMPARE(headValue(QStringLiteral("Linhas:")), (QJsonArray{"n", 7}));
    const int headings = rowOf(1, QStringLiteral("Produto"));
    QVERIFY(headings > 0);
    const QStringList expected{"Produto", "Descrição", "Produtos", "Mat.", "Almox.", "Quantidade", "Total",
                               "Registrado", "Quantidade", "Valor", "Data", "Movimentos", "Registrado", "Achados",
                               "Explicações (nada a corrigir)"};
    for (int c = 0; c < expected.size(); ++c)
        QCOMPARE(text(headings, c + 1), expected.at(c));
    QCOMPARE(text(headings - 1, 6), QStringLiteral("Saldo dos movimentos"));
    QCOMPARE(text(headings - 1, 9), QStringLiteral("Diferença no último dia"));
    QCOMPARE(book.value("freeze").toObject().value(sheet).toString(), QStringLiteral("A%1").arg(headings + 1));
    QCOMPARE(book.value("printTitles").toObject().value(sheet).toString(), QStringLiteral("%1:%2").arg(headings - 1).arg(headings));
    QCOMPARE(book.value("filter").toObject().value(sheet).toString(), QStringLiteral("A%1:O%2").arg(headings).arg(headings + 7));
    QStringList findings, explanations;
    for (int row = headings + 1; row <= headings + 7; ++row) {
        findings << text(row, 14);
        explanations << text(row, 15);
    }
    // Each finding in its column, those that need action and apart the explanations; every
    // one but ENTRADA_COMPARTILHADA, which company 4 no longer has (a purchase of a material
    // with a principal product counts once).
    for (const audit::ReconciliationFinding &f : audit::reconciliationFindings())
        if (f.code != QLatin1String("ENTRADA_COMPARTILHADA"))
            QVERIFY2((f.needsAction ? findings : explanations).join(QLatin1Char('|')).contains(f.text) &&
                         !(f.needsAction ? explanations : findings).join(QLatin1Char('|')).contains(f.text),
                     qPrintable(f.text));
    // Weights to the gram, money to the cent.
    QCOMPARE(testsupport::xlsxCell(cells, headings + 1, 6).at(4).toString(), QStringLiteral("#,##0.000;-#,##0.000"));
    QCOMPARE(testsupport::xlsxCell(cells, headings + 1, 7).at(4).toString(), QStringLiteral("#,##0.00;-#,##0.00"));
    // After the rows, no "Total geral" that the lines above would not add up to: the value
    // at stake says what it counts, and the explanations come after it.
    QCOMPARE(rowOf(2, QStringLiteral("Total geral")), -1);
    const int total = rowOf(2, QStringLiteral("Valor em jogo (cada material/almoxarifado com achados a corrigir uma vez; "
                                              "não é a soma das linhas acima)"));
    QVERIFY(total > headings + 7);
    QCOMPARE(qRound(testsupport::xlsxTypedValue(cells, total, 10).at(1).toDouble() * 100), 8000);
    for (const audit::ReconciliationFinding &f : audit::reconciliationFindings()) {
        const int row = rowOf(2, f.code + QStringLiteral(" - ") + f.text);
        QVERIFY2(f.needsAction ? row > headings + 7 && row < total : row > total, qPrintable(f.code));
    }
    const int fora = rowOf(2, QStringLiteral("FORA_DO_PERIODO - Movimento na borda do período, lançado em outro dia"));
    QCOMPARE(qRound(testsupport::xlsxTypedValue(cells, fora, 10).at(1).toDouble() * 100), 9000);
}

// The workbook read back with openpyxl: on "Dados", every column of the CSV as its header,
// one row per pair with findings, the finding codes in their column.
void TestReconciliation::workbookReadBack()
{
    const QString xlsx = m_fixture->sqliteFile(QStringLiteral("conciliacao.xlsx"));
    QByteArray err;
    const int status = runCommand({QStringLiteral("--sqlite"), m_fixture->sqliteFolder(), QStringLiteral("--company"),
                                   QStringLiteral("4"), QStringLiteral("--from"), QStringLiteral("2026-03-03"),
                                   QStringLiteral("--to"), QStringLiteral("2026-03-31"), QStringLiteral("--xlsx"), xlsx},
                                  &err);
    QVERIFY2(status == 3, err.constData());
    const QJsonObject book = testsupport::readXlsx(xlsx);
    QCOMPARE(book.value("sheets").toArray(), (QJsonArray{QStringLiteral("Conciliação"), QStringLiteral("Dados")}));
    checkReconciliationSheet(book);
    const QJsonArray cells = testsupport::xlsxCells(book, QStringLiteral("Dados"));
    const QStringList header = QString::fromUtf8(csv(QStringLiteral("fixture_sqlite"), march(4)).split('\n').first())
                                   .split(QLatin1Char(','));
    for (int column = 0; column < header.size(); ++column)
        QCOMPARE(testsupport::xlsxTypedValue(cells, 1, column + 1).at(1).toString(), header[column]);
    const int codes = header.indexOf(QStringLiteral("achados")) + 1;
    const int explanationCodes = header.indexOf(QStringLiteral("explicacoes")) + 1;
    QStringList found;
    for (int row = 2; row <= 8; ++row) {
        const QJsonArray finding = testsupport::xlsxTypedValue(cells, row, codes);
        const QJsonArray explanation = testsupport::xlsxTypedValue(cells, row, explanationCodes);
        found << (finding.isEmpty() ? QString() : finding.at(1).toString()) + QLatin1Char('/') +
                     (explanation.isEmpty() ? QString() : explanation.at(1).toString());
    }
    QCOMPARE(found, (QStringList{QStringLiteral("DIFERENCA/"), QStringLiteral("SALDO_AUSENTE/"), QStringLiteral("NEGATIVO/"),
                                 QStringLiteral("VALOR_SEM_PESO/"), QStringLiteral("SEM_CUSTO/"),
                                 QStringLiteral("/FORA_DO_PERIODO"), QStringLiteral("/FORA_DO_PERIODO")}));
    QVERIFY(testsupport::xlsxTypedValue(cells, 9, 1).isEmpty());
}

void TestReconciliation::outputsShareTheFingerprint_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<int>("rows");
    QTest::newRow("pairs with findings") << false << 7;
    QTest::newRow("--all") << true << 9;
}

// The workbook and the PDF of the same filters carry the fingerprint of the rows they
// show, which is the SHA-256 of the CSV's lines after its header.
void TestReconciliation::outputsShareTheFingerprint()
{
    QFETCH(bool, all);
    QFETCH(int, rows);
    const QString name = all ? QStringLiteral("fp-todos") : QStringLiteral("fp");
    const QString csvFile = m_fixture->sqliteFile(name + QStringLiteral(".csv"));
    const QString xlsx = m_fixture->sqliteFile(name + QStringLiteral(".xlsx"));
    const QString pdf = m_fixture->sqliteFile(name + QStringLiteral(".pdf"));
    QStringList arguments{QStringLiteral("--sqlite"), m_fixture->sqliteFolder(), QStringLiteral("--company"), QStringLiteral("4"),
                          QStringLiteral("--from"), QStringLiteral("2026-03-03"), QStringLiteral("--to"),
                          QStringLiteral("2026-03-31")};
    if (all) arguments << QStringLiteral("--all");
    for (const QStringList &output : {QStringList{QStringLiteral("--csv"), csvFile}, QStringList{QStringLiteral("--xlsx"), xlsx},
                                      QStringList{QStringLiteral("--pdf"), pdf}}) {
        QByteArray err;
        QVERIFY2(runCommand(arguments + output, &err) == 3, err.constData());
    }
    QFile file(csvFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray csvBytes = file.readAll();
    const QByteArray body = csvBytes.mid(csvBytes.indexOf('\n') + 1);
    QCOMPARE(body.count('\n'), rows);
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    const QString filters = QStringLiteral("empresa=4 período=2026-03-03..2026-03-31 almoxarifado=0 produto=0 conta=0 "
                                           "tolerância=0.001 todos=") +
                            (all ? QStringLiteral("sim") : QStringLiteral("não"));

    const QJsonObject custom = testsupport::readXlsx(xlsx).value("custom").toObject();
    QCOMPARE(custom.value("SHA-256 das linhas").toString(), sha);
    QCOMPARE(custom.value("Linhas").toString(), QString::number(rows));
    QCOMPARE(custom.value("Filtros").toString(), filters);
    QVERIFY(custom.value("Banco de dados").toString().startsWith(QStringLiteral("SQLite ")));

    QCOMPARE(testsupport::pdfProperty(pdf, QStringLiteral("SHA256daslinhas")), sha);
    QCOMPARE(testsupport::pdfProperty(pdf, QStringLiteral("Linhas")), QString::number(rows));
    QCOMPARE(testsupport::pdfProperty(pdf, QStringLiteral("Filtros")), filters);
    QCOMPARE(testsupport::pdfProperty(pdf, QStringLiteral("Bancodedados")), custom.value("Banco de dados").toString());
}

QTEST_GUILESS_MAIN(TestReconciliation)
#include "tst_reconciliation.moc"
