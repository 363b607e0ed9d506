// Reports read on a PostgreSQL hot standby: a streaming replica of the test server on
// loopback (127.0.0.2, started by scripts/pg-cluster standby), reached through a connection
// text with both hosts and target_session_attrs=prefer-standby. Every output says it read a
// replica and how far its replay lagged when the run's rows were read: the PDF's and the
// workbook's properties, --fingerprint, the page header's echo and the workbook's head.
#include "support/AuditFixtureDatabases.h"
#include "support/AuditoriaProgram.h"
#include "support/PdfReadBack.h"
#include "support/XlsxReadBack.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <libpq-fe.h>
#include <memory>

namespace {

using Result = testsupport::ProgramRun;

// The first value of a statement's answer on a connection text; "ERRO: …" when it fails.
QString answer(const QString &conninfo, const QString &sql)
{
    // PQconnectdb hands back a connection object even when the connection fails, so the status
    // decides between running the statement and reporting libpq's message. PQfinish is due in both
    // cases, and comes after the text is built because the error message belongs to the
    // connection.
    PGconn *c = PQconnectdb(conninfo.toUtf8().constData());
    const QString text = PQstatus(c) == CONNECTION_OK ? testsupport::pgAnswer(c, sql)
                                                      : QStringLiteral("ERRO: ") + QString::fromUtf8(PQerrorMessage(c));
    PQfinish(c);
    return text;
}

// A key of a connection text ("port" of "host=127.0.0.1 port=54336 …"), as libpq reads it.
QString conninfoValue(const QString &conninfo, const QString &key)
{
    // Parsing opens no connection and fills in no defaults: a key missing from the text has a null
    // val and yields an empty string. A malformed text gives a null list, which skips the loop,
    // and PQconninfoFree accepts null.
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), nullptr);
    QString value;
    for (PQconninfoOption *o = options; o && o->keyword; ++o)
        if (key == QLatin1String(o->keyword) && o->val) value = QString::fromUtf8(o->val);
    PQconninfoFree(options);
    return value;
}

// Reads the text of the first page only (-l 1), where the header is looked for. With -layout,
// pdftotext keeps words on one printed line together, so a pattern spanning the period and its
// echo can match; the final "-" sends the text to standard output.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-l"), QStringLiteral("1"), path,
                                          QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// The tests share the servers and connection texts prepared by initTestCase and don't depend on
// one another's results. Qt Test runs the slots in the order declared here, with initTestCase
// first and cleanupTestCase last.
class TestAuditoriaStandby : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void multiHostConnectionReachesTheStandby();
    void outputsNameTheStandbyAndItsLag_data();
    void outputsNameTheStandbyAndItsLag();
    void csvRunSaysItReadTheStandby();
    void primaryNamesNoReplica();

private:
    QStringList standbyArgs() const { return {QStringLiteral("--postgres"), m_multiHost}; }

    // Built in initTestCase rather than with the object, so nothing is created when the run is
    // skipped and a failure can be reported as a test failure.
    std::unique_ptr<testsupport::AuditFixtureDatabases> m_databases;
    // Holds the standby's data directory. It is removed when the test object is destroyed, which
    // comes after cleanupTestCase has stopped the server using it.
    QTemporaryDir m_folder;
    // Empty until the script is about to start; cleanupTestCase takes a non-empty value as the
    // sign that there may be a standby to stop.
    QString m_standbyDir;
    QString m_standbyServer;   // "127.0.0.2:PORT"
    QString m_multiHost;       // both hosts, prefer-standby, the fixture's database
    QTemporaryDir m_out;
};

void TestAuditoriaStandby::initTestCase()
{
    // A skip or failure in initTestCase keeps the test functions from running, so they can rely on
    // the members set below.
    if (testsupport::pgAdminConninfo().isEmpty())
        QSKIP("AUDITORIA_PG_CONNINFO is not set");
    try {
        m_databases = std::make_unique<testsupport::AuditFixtureDatabases>();
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    // The standby's folder must be reachable by the server's user.
    QVERIFY(QFile::setPermissions(m_folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                       QFileDevice::ExeOther));
    // Set before the script runs, so that a standby left half started by a failure or timeout is
    // still stopped in cleanupTestCase.
    m_standbyDir = m_folder.filePath(QStringLiteral("standby"));
    QProcess script;
    script.start(QStringLiteral("bash"), {QStringLiteral(AUDITORIA_PG_CLUSTER_SCRIPT), QStringLiteral("standby"), m_standbyDir,
                                          testsupport::pgAdminConninfo()});
    QVERIFY(script.waitForFinished(180000));
    QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());
    // The script's standard output is itself a connection text; the standby's host and port are
    // taken from it.
    const QString standby = QString::fromUtf8(script.readAllStandardOutput()).trimmed();
    const QString host = conninfoValue(standby, QStringLiteral("host"));
    const QString port = conninfoValue(standby, QStringLiteral("port"));
    // The tests tell the two servers apart by address, so a standby listening elsewhere would make
    // their checks meaningless.
    QCOMPARE(host, QStringLiteral("127.0.0.2"));
    m_standbyServer = host + QLatin1Char(':') + port;

    const QString primary = m_databases->pgConninfo();
    const QString database = conninfoValue(primary, QStringLiteral("dbname"));
    // libpq pairs hosts and ports by position, the first host with the first port. The primary is
    // listed first on purpose of the check: a connection that took the first server to answer
    // would land there, so reaching the standby shows that prefer-standby took effect. The
    // multi-argument arg() fills all places in one pass, so a "%" in a value isn't taken for a
    // placeholder.
    m_multiHost = QStringLiteral("host=%1,%2 port=%3,%4 user=%5 dbname=%6 target_session_attrs=prefer-standby")
                      .arg(conninfoValue(primary, QStringLiteral("host")), host,
                           conninfoValue(primary, QStringLiteral("port")), port,
                           conninfoValue(primary, QStringLiteral("user")), database);
    // A transaction on the primary after the copy, for the standby to replay: from then on
    // its lag is known.
    QCOMPARE(answer(primary, QStringLiteral("create table talvo.marca_da_replica (x integer)")), QStringLiteral("OK"));
    // Names the standby alone. The wait below must ask that server, and the multi-host text could
    // fall back to the primary, where the table exists at once.
    const QString standbyDb = QStringLiteral("host=%1 port=%2 user=postgres dbname=%3").arg(host, port, database);
    QElapsedTimer waited;
    waited.start();
    // to_regclass gives null for a missing table instead of an error, and the replay timestamp
    // stays null until a transaction has been replayed. An "ERRO: …" answer also differs from "t",
    // so failed connections are simply tried again until the limit.
    while (answer(standbyDb, QStringLiteral("select to_regclass('talvo.marca_da_replica') is not null and "
                                            "pg_last_xact_replay_timestamp() is not null")) != QLatin1String("t")) {
        // The limit is two minutes. The last 3000 bytes of the server's log go into the failure
        // message, since the folder disappears with the test object.
        if (waited.elapsed() >= 120000) {
            QFile log(m_standbyDir + QStringLiteral("/server.log"));
            log.open(QIODevice::ReadOnly);
            QFAIL(qPrintable(QStringLiteral("the standby did not replay the primary's transaction; its log ends:\n") +
                             QString::fromUtf8(log.readAll().right(3000))));
        }
        QThread::msleep(100);
    }
}

void TestAuditoriaStandby::cleanupTestCase()
{
    if (!m_standbyDir.isEmpty()) {
        // The server is stopped while its directory still exists, and before the fixture's
        // databases are released.
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral(AUDITORIA_PG_CLUSTER_SCRIPT), QStringLiteral("stop"), m_standbyDir});
    }
    m_databases.reset();
}

// The connection text with both servers and prefer-standby lands on the standby, which
// serves the reports read only; the primary alone is still reached with it when asked for.
void TestAuditoriaStandby::multiHostConnectionReachesTheStandby()
{
    // The cast to text makes the boolean read "true" rather than "t", and host() drops any netmask
    // from the address, so the whole answer can be compared exactly.
    QCOMPARE(answer(m_multiHost, QStringLiteral("select pg_is_in_recovery()::text || ' ' || host(inet_server_addr())")),
             QStringLiteral("true 127.0.0.2"));
    QVERIFY(answer(m_multiHost, QStringLiteral("create table talvo.na_replica (x integer)")).contains(QStringLiteral("read-only")));
    // With read-write, libpq passes over a server that accepts only read-only sessions, so the
    // same two hosts now lead to the primary.
    QString primaryOnly = m_multiHost;
    primaryOnly.replace(QStringLiteral("prefer-standby"), QStringLiteral("read-write"));
    QCOMPARE(answer(primaryOnly, QStringLiteral("select pg_is_in_recovery()::text")), QStringLiteral("false"));

    const Result r = testsupport::runAuditoria(QStringList{QStringLiteral("report")} + standbyArgs() +
                                               QStringList{"--company", "1", "--from", "2026-03-03", "--to", "2026-03-31",
                                                           "--fingerprint"});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The lag has three forms by size, such as "4,2 s", "3 min 07 s" or "2 h 05 min", and the
    // ending says whether everything received was already replayed. Either ending is accepted,
    // since that depends on the moment of the run. The multiline option ties ^ and $ to one line
    // of the output.
    const QRegularExpression line(QStringLiteral(
        "^Banco de dados: PostgreSQL \\S+ — réplica em espera \\(hot standby\\) %1, atraso de reprodução (\\d+,\\d s|\\d+ min \\d\\d s|\\d+ h \\d\\d min) "
        "\\(última transação reproduzida em \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ; (reproduziu tudo o que recebeu|ainda reproduzindo o que recebeu) do primário\\)$")
                                      .arg(QRegularExpression::escape(m_standbyServer)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(r.out);
    QVERIFY2(m.hasMatch(), qPrintable(r.out));
    // The lag is the time from the last transaction replayed to the moment the rows were
    // read, just before the output was made.
    const QRegularExpressionMatch lag = QRegularExpression(
        QStringLiteral("atraso de reprodução (?:(\\d+),(\\d) s|(\\d+) min (\\d\\d) s|(\\d+) h (\\d\\d) min) \\(última transação reproduzida em (\\S+);")).match(r.out);
    QVERIFY(lag.hasMatch());
    // The groups that took no part in the match are empty, which tells the form. "4,2 s" gives 4 +
    // 2/10 = 4.2, "3 min 07 s" gives 3*60 + 7 = 187, and "2 h 05 min" gives 2*3600 + 5*60 = 7500.
    const double seconds = !lag.captured(1).isEmpty() ? lag.captured(1).toInt() + lag.captured(2).toInt() / 10.0
                           : !lag.captured(3).isEmpty() ? lag.captured(3).toInt() * 60 + lag.captured(4).toInt()
                                                        : lag.captured(5).toInt() * 3600 + lag.captured(6).toInt() * 60;
    const QDateTime replayed = QDateTime::fromString(lag.captured(7), Qt::ISODate);
    const QDateTime made = QDateTime::fromString(
        QRegularExpression(QStringLiteral("^Gerado em: (\\S+)$"), QRegularExpression::MultilineOption).match(r.out).captured(1), Qt::ISODate);
    QVERIFY(replayed.isValid() && made.isValid());
    const double gap = replayed.msecsTo(made) / 1000.0;   // both in whole seconds
    // Whole seconds can put the gap off by nearly one either way. A replay at 10.9 and an output
    // at 15.1 read as 10 and 15: gap 5, though 4.2 s passed. From 10.0 to 15.9 the gap is also 5,
    // with 5.9 s passed. The extra second on the lower side allows for the time between reading
    // the rows and making the output.
    QVERIFY2(seconds >= gap - 2.0 && seconds <= gap + 1.0,
             qPrintable(QStringLiteral("lag %1 s, %2 s from the replay to the output").arg(seconds).arg(gap)));
    // The same rows as the primary's.
    const Result onPrimary = testsupport::runAuditoria(QStringList{QStringLiteral("report")} + m_databases->databaseArgs(QStringLiteral("postgres")) +
                                                       QStringList{"--company", "1", "--from", "2026-03-03", "--to", "2026-03-31",
                                                                   "--fingerprint"});
    // Only the digest of the rows is compared, because the database line differs between the two
    // servers by design.
    const QRegularExpression sha(QStringLiteral("^SHA-256 das linhas: (\\w+)$"), QRegularExpression::MultilineOption);
    QCOMPARE(sha.match(r.out).captured(1), sha.match(onPrimary.out).captured(1));
}

// Gives eight rows: three report kinds and one reconciliation for each of the two outputs. The
// reconciliation's empty kind means that no --kind is passed.
void TestAuditoriaStandby::outputsNameTheStandbyAndItsLag_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("output");
    for (const QString &output : {QStringLiteral("--pdf"), QStringLiteral("--xlsx")}) {
        for (const QString &kind : {QStringLiteral("analytic"), QStringLiteral("synthetic"), QStringLiteral("movimentos")})
            QTest::newRow(qPrintable(kind + QLatin1Char(' ') + output)) << "report" << kind << output;
        QTest::newRow(qPrintable(QStringLiteral("reconciliation ") + output)) << "reconcile" << "" << output;
    }
}

// The PDF's metadata and the workbook's properties name the standby and its lag when the
// rows were read; the printed header (and the workbook's head) echoes it after the period.
void TestAuditoriaStandby::outputsNameTheStandbyAndItsLag()
{
    QFETCH(QString, command);
    QFETCH(QString, kind);
    QFETCH(QString, output);
    // Command, kind and extension make the name unique to each row, as in "reportanalytic.pdf" or
    // "reconcile.xlsx", so one row can't read a file left by another.
    const QString file = m_out.filePath(command + kind + (output == QLatin1String("--pdf") ? QStringLiteral(".pdf") : QStringLiteral(".xlsx")));
    QStringList args = QStringList{command} + standbyArgs() +
                       QStringList{"--company", "1", "--from", "2026-03-03", "--to", "2026-03-31", output, file};
    if (!kind.isEmpty()) args << QStringLiteral("--kind") << kind;
    const Result r = testsupport::runAuditoria(args);
    // Exit code 3 is accepted from reconcile alone; a report must end with 0.
    QVERIFY2(r.exitCode == 0 || (command == QLatin1String("reconcile") && r.exitCode == 3), qPrintable(r.err));
    // The line that says what was written names the standby once, inside its own
    // parentheses: "38 páginas gravadas em F (1212 linhas; réplica em espera ...)."
    const QString written = command == QLatin1String("report") && output == QLatin1String("--pdf")
                                ? QStringLiteral("gravadas? em %1 \\(\\d+ linhas?; réplica em espera %2, atraso [^()]*\\)\\.$")
                                : QStringLiteral("gravadas? em %1 \\(réplica em espera %2, atraso [^()]*\\)\\.$");
    QVERIFY2(QRegularExpression(written.arg(QRegularExpression::escape(file), QRegularExpression::escape(m_standbyServer)),
                                QRegularExpression::MultilineOption)
                 .match(r.err)
                 .hasMatch(),
             qPrintable(r.err));

    // The property is searched for as plain text, so its parentheses need no escaping. The echo is
    // a regular expression in a shorter wording: no "(hot standby)", and "atraso de" followed
    // directly by the figure.
    const QString property = QStringLiteral("réplica em espera (hot standby) %1, atraso de reprodução ").arg(m_standbyServer);
    const QRegularExpression echo(QStringLiteral("03/03/2026 a 31/03/2026 — réplica em espera %1, atraso de \\d")
                                      .arg(QRegularExpression::escape(m_standbyServer)));
    if (output == QLatin1String("--pdf")) {
        // The PDF property is looked up under a key without spaces, while the workbook's custom
        // property below keeps them.
        const QString database = testsupport::pdfProperty(file, QStringLiteral("Bancodedados"));
        QVERIFY2(database.contains(property), qPrintable(database));
        const QString text = pdfText(file);
        QVERIFY2(echo.match(text).hasMatch(), qPrintable(text.left(1500)));
    } else {
        const QJsonObject book = testsupport::readXlsx(file);
        const QString database = book.value("custom").toObject().value("Banco de dados").toString();
        QVERIFY2(database.contains(property), qPrintable(database));
        const QJsonArray cells = testsupport::xlsxCells(book, book.value("sheets").toArray().first().toString());
        QString period, shownDatabase;
        // A cell's array holds its row at 0, its column at 1 and its text at 3. Labels stand in
        // column 1 and their values in column 3 of the same row. A label that isn't found leaves
        // its string empty, and the checks after the loop then fail.
        for (const QJsonValue &v : cells) {
            const QJsonArray c = v.toArray();
            if (c.at(1).toInt() != 1) continue;
            const QJsonArray value = testsupport::xlsxTypedValue(cells, c.at(0).toInt(), 3);
            if (c.at(3).toString() == QStringLiteral("Período:")) period = value.at(1).toString();
            if (c.at(3).toString() == QLatin1String("Banco de dados:")) shownDatabase = value.at(1).toString();
        }
        QVERIFY2(echo.match(period).hasMatch(), qPrintable(period));
        QVERIFY2(shownDatabase.contains(property), qPrintable(shownDatabase));
    }
}

// A CSV has no properties: the line that says what was written names the standby.
void TestAuditoriaStandby::csvRunSaysItReadTheStandby()
{
    const QString csv = m_out.filePath(QStringLiteral("replica.csv"));
    const Result r = testsupport::runAuditoria(QStringList{QStringLiteral("report")} + standbyArgs() +
                                               QStringList{"--company", "1", "--from", "2026-03-03", "--to", "2026-03-31",
                                                           "--csv", csv});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The path and the server are escaped because their dots would otherwise match any character.
    // The pattern stops at the first digit of the lag, whose value changes from run to run.
    QVERIFY2(QRegularExpression(QStringLiteral("linhas gravadas em %1 \\(réplica em espera %2, atraso de \\d")
                                    .arg(QRegularExpression::escape(csv), QRegularExpression::escape(m_standbyServer)))
                 .match(r.err).hasMatch(),
             qPrintable(r.err));
}

// On the primary, nothing speaks of a replica.
void TestAuditoriaStandby::primaryNamesNoReplica()
{
    // Same company and period as the standby runs, so the connection is what differs.
    const QString pdf = m_out.filePath(QStringLiteral("primary.pdf"));
    const Result r = testsupport::runAuditoria(QStringList{QStringLiteral("report")} + m_databases->databaseArgs(QStringLiteral("postgres")) +
                                               QStringList{"--company", "1", "--from", "2026-03-03", "--to", "2026-03-31",
                                                           "--pdf", pdf});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // The bare word is searched for, which catches both the long wording of the property and the
    // short one of the header.
    QVERIFY(!testsupport::pdfProperty(pdf, QStringLiteral("Bancodedados")).contains(QStringLiteral("réplica")));
    QVERIFY(!pdfText(pdf).contains(QStringLiteral("réplica")));
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc file is
// included after it because the Q_OBJECT class is defined in this source file rather than in a
// header.
QTEST_GUILESS_MAIN(TestAuditoriaStandby)
#include "tst_auditoria_standby.moc"
