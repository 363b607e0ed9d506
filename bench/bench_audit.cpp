// Times the two stock audit statements and the stock reconciliation on a loaded database
// against their floor: a plain count over the same seven movement sources with the same
// joins and filters, the least any correct statement must spend reading the movements.
// The reconciliation (every pair, as the PDF reads it) and the summary by movement type are
// also compared with the synthetic statement.
//
//   bench_audit (--sqlite DIR | --postgres CONNINFO) [--company N] [--year YYYY] [--product CODE]
//               [--period month|year]
//   bench_audit ... --case STATEMENT,PERIOD,PRODUCT [--explain | --analyze | --print | --sql FILE]
//
// --explain prints the plan of one case, --analyze (PostgreSQL) runs it under
// EXPLAIN (ANALYZE, BUFFERS), --print prints its statement, --sql FILE times a hand variant
// read from FILE in place of the case's statement (same parameters), for the breakdown.
//
// On PostgreSQL the work is the server's: the bench reads the processor time of the
// server process serving its connection (/proc/<pg_backend_pid()>/stat, the server is
// local) and prints it beside the client's.
//
// Each case runs in a child process of its own so that its peak memory is its own; the
// statement is read streamed (forward-only), as the report reads it.
#include "audit/AuditStatements.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"
#include "erpdb/SqliteErp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>

#include <QFile>

#include <libpq-fe.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QTextStream out(stdout);

struct Case {
    QString statement;   // analytic | synthetic | movimentos | reconciliation | floor
    QString period;      // month | year
    QString product;     // "0" or a code
};

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Processor seconds of this process: on SQLite the whole statement runs here, so this is
// the figure that a busy machine does not distort; on PostgreSQL the work is the server's.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor seconds (user + system) of a server process on this machine; -1 when it
// cannot be read (a remote server).
double serverCpuSeconds(PGconn *pg)
{
    PGresult *r = PQexec(pg, "select pg_backend_pid()");
    const QString pid = PQresultStatus(r) == PGRES_TUPLES_OK ? QString::fromLatin1(PQgetvalue(r, 0, 0)) : QString();
    PQclear(r);
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid.isEmpty() || !stat.open(QIODevice::ReadOnly)) return -1;
    // The fields after the command name (which is in parentheses and may hold spaces):
    // utime and stime are the 12th and 13th of them.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return (fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Runs one case in this process and prints "rows seconds peak_kb cpu_s server_cpu_s"
// (server_cpu_s -1 on SQLite).
int runCase(const QCommandLineParser &p, const Case &c)
{
    sqlite3 *lite = nullptr;
    PGconn *pg = nullptr;
    db::Database database(QStringLiteral("Data_Base"));
    if (p.isSet(QStringLiteral("sqlite"))) {
        std::string error;
        lite = erpdb::sqlite::open(p.value(QStringLiteral("sqlite")).toStdString(), false, erpdb::sqlite::kDefaultUser, &error);
        if (!lite) { out << "erro: " << QString::fromStdString(error) << Qt::endl; return 1; }
        database.setDriver(QStringLiteral("SQLITE"));
        database.attach(lite);
    } else {
        pg = PQconnectdb(p.value(QStringLiteral("postgres")).toUtf8().constData());
        if (PQstatus(pg) != CONNECTION_OK) { out << "erro: " << PQerrorMessage(pg) << Qt::endl; return 1; }
        database.setDriver(QStringLiteral("POSTGRES"));
        database.attach(pg);
    }
    const audit::Engine engine = audit::engineOfDriver(database.driver());
    const int year = p.value(QStringLiteral("year")).toInt();
    audit::AuditFilters f;
    f.company = p.value(QStringLiteral("company")).toDouble();
    f.from = c.period == QLatin1String("month") ? QDate(year, 6, 1) : QDate(year, 1, 1);
    f.to = c.period == QLatin1String("month") ? QDate(year, 6, 30) : QDate(year, 12, 31);
    f.product = c.product;

    db::Query q;
    q.setForwardOnly(true);
    const bool reconciliation = c.statement == QLatin1String("reconciliation");
    const audit::ReconciliationOptions every{0.001, true};
    const auto bind = [&](db::Query &query) {
        if (reconciliation)
            audit::bindReconciliationParameters(query, f, every);
        else
            audit::bindParameters(query, f);
    };
    q.setSql(c.statement == QLatin1String("analytic")         ? audit::statementRelatorioAnalitico(engine)
             : c.statement == QLatin1String("synthetic")      ? audit::statementRelatorioSintetico(engine)
             : c.statement == QLatin1String("movimentos")     ? audit::statementRelatorioMovimentos(engine)
             : reconciliation                                 ? audit::statementConciliacao(engine)
                                                              : audit::statementContagemMovimentos(engine));
    if (p.isSet(QStringLiteral("print"))) {
        out << q.sql().join(QLatin1Char('\n')) << Qt::endl;
        return 0;
    }
    if (p.isSet(QStringLiteral("sql"))) {
        QFile file(p.value(QStringLiteral("sql")));
        if (!file.open(QIODevice::ReadOnly)) { out << "erro: " << file.fileName() << Qt::endl; return 1; }
        q.setSql(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')));
    }
    bind(q);
    const bool analyze = p.isSet(QStringLiteral("analyze")) && engine == audit::Engine::Postgres;
    if (p.isSet(QStringLiteral("explain")) || analyze) {
        db::Query plan;
        QStringList lines = q.sql();
        lines.prepend(engine == audit::Engine::Sqlite ? QStringLiteral("explain query plan")
                      : analyze                       ? QStringLiteral("explain (analyze, buffers)")
                                                      : QStringLiteral("explain"));
        plan.setSql(lines);
        bind(plan);
        plan.open();
        for (; !plan.eof(); plan.next()) {
            QStringList cells;
            for (int i = 0; i < plan.fieldCount(); ++i) cells << plan.field(i).asString();
            out << cells.join(QLatin1Char(' ')) << Qt::endl;
        }
        return 0;
    }
    const double serverAtStart = pg ? serverCpuSeconds(pg) : -1;
    QElapsedTimer clock;
    clock.start();
    const double cpuAtStart = cpuSeconds();
    q.open();
    qint64 rows = 0;
    double checksum = 0;
    for (; !q.eof(); q.next()) {
        ++rows;
        checksum += q.field(q.fieldCount() - 1).asFloat();
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuAtStart;
    if (c.statement == QLatin1String("floor")) rows = qint64(checksum);   // the count itself
    q.close();
    const double serverAtEnd = pg ? serverCpuSeconds(pg) : -1;
    const double serverCpu = serverAtStart >= 0 && serverAtEnd >= 0 ? serverAtEnd - serverAtStart : -1;
    database.close();
    if (lite) sqlite3_close_v2(lite);
    if (pg) PQfinish(pg);
    out << rows << ' ' << QString::number(seconds, 'f', 3) << ' ' << peakRssKb() << ' '
        << QString::number(cpu, 'f', 3) << ' ' << QString::number(serverCpu, 'f', 2) << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.addOptions({{QStringLiteral("sqlite"), QStringLiteral("SQLite folder"), QStringLiteral("dir")},
                  {QStringLiteral("postgres"), QStringLiteral("conninfo"), QStringLiteral("conninfo")},
                  {QStringLiteral("company"), QStringLiteral("company"), QStringLiteral("n"), QStringLiteral("1")},
                  {QStringLiteral("year"), QStringLiteral("year of the data"), QStringLiteral("yyyy"), QStringLiteral("2026")},
                  {QStringLiteral("product"), QStringLiteral("product code for the one-product cases"), QStringLiteral("code")},
                  {QStringLiteral("case"), QStringLiteral("one case: statement,period,product"), QStringLiteral("case")},
                  {QStringLiteral("period"), QStringLiteral("only this period (month or year)"), QStringLiteral("period")},
                  {QStringLiteral("explain"), QStringLiteral("with --case: print the query plan instead")},
                  {QStringLiteral("analyze"), QStringLiteral("with --case on PostgreSQL: EXPLAIN (ANALYZE, BUFFERS)")},
                  {QStringLiteral("print"), QStringLiteral("with --case: print the statement")},
                  {QStringLiteral("sql"), QStringLiteral("with --case: time the statement in FILE instead"), QStringLiteral("file")}});
    p.process(app);
    if (p.isSet(QStringLiteral("sqlite")) == p.isSet(QStringLiteral("postgres"))) {
        out << "usage: bench_audit (--sqlite DIR | --postgres CONNINFO) [--company N] [--year YYYY] [--product CODE]" << Qt::endl;
        return 2;
    }
    if (p.isSet(QStringLiteral("case"))) {
        const QStringList parts = p.value(QStringLiteral("case")).split(QLatin1Char(','));
        try {
            return runCase(p, Case{parts.value(0), parts.value(1), parts.value(2)});
        } catch (const db::Error &e) {
            out << "erro: " << e.message() << Qt::endl;
            return 1;
        }
    }

    QString product = p.value(QStringLiteral("product"));
    // A product of the demo data at every scale (the principal product of a material
    // moved all year), so that the one-product cases read real movements.
    if (product.isEmpty()) product = QStringLiteral("10002");
    const QString engine = p.isSet(QStringLiteral("sqlite")) ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    // The processor time of the process that runs the statement: this one on SQLite, the
    // server's on PostgreSQL (the client's own time is printed beside it there).
    const bool lite = engine == QLatin1String("sqlite");
    out << "engine    statement      period  products  rows      seconds  floor_s  ratio  cpu_s    floor_cpu  cpu_ratio  "
        << (lite ? "" : "client_cpu  ") << "peak_MiB" << Qt::endl;
    const QStringList periods = p.isSet(QStringLiteral("period")) ? QStringList{p.value(QStringLiteral("period"))}
                                                                  : QStringList{QStringLiteral("month"), QStringLiteral("year")};
    for (const QString &period : periods) {
        for (const QString &prod : {QStringLiteral("0"), product}) {
            const auto runChild = [&](const QString &statement) -> QStringList {
                QStringList args = app.arguments().mid(1);
                args << QStringLiteral("--case") << statement + QLatin1Char(',') + period + QLatin1Char(',') + prod;
                QProcess child;
                child.start(app.applicationFilePath(), args);
                child.waitForFinished(-1);
                return QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
            };
            const QStringList floor = runChild(QStringLiteral("floor"));
            double syntheticSeconds = 0, syntheticCpu = 0;
            for (const QString &statement :
                 {QStringLiteral("analytic"), QStringLiteral("synthetic"), QStringLiteral("movimentos"),
                  QStringLiteral("reconciliation")}) {
                const QStringList r = runChild(statement);
                if (r.size() < 5 || floor.size() < 5) {
                    out << engine << ' ' << statement << ' ' << period << " failed: " << r.join(QLatin1Char(' '))
                        << floor.join(QLatin1Char(' ')) << Qt::endl;
                    continue;
                }
                const int work = lite ? 3 : 4;
                const double s = r[1].toDouble(), fs = floor[1].toDouble();
                const double cpu = r[work].toDouble(), fcpu = floor[work].toDouble();
                out << engine.leftJustified(10) << statement.leftJustified(15) << period.leftJustified(8)
                    << (prod == QLatin1String("0") ? QStringLiteral("all") : prod).leftJustified(10)
                    << r[0].leftJustified(10) << r[1].leftJustified(9) << floor[1].leftJustified(9)
                    << QString::number(fs > 0 ? s / fs : 0, 'f', 2).leftJustified(7)
                    << r[work].leftJustified(9) << floor[work].leftJustified(11)
                    << QString::number(fcpu > 0 ? cpu / fcpu : 0, 'f', 2).leftJustified(11)
                    << (lite ? QString() : r[3].leftJustified(12))
                    << QString::number(r[2].toDouble() / 1024.0, 'f', 1) << "   (movements read by the floor: "
                    << floor[0] << ")" << Qt::endl;
                if (statement == QLatin1String("synthetic")) {
                    syntheticSeconds = s;
                    syntheticCpu = cpu;
                }
                if (statement != QLatin1String("synthetic") && statement != QLatin1String("analytic") &&
                    syntheticSeconds > 0 && syntheticCpu > 0)
                    out << "          " << statement << " / synthetic: " << QString::number(s / syntheticSeconds, 'f', 2)
                        << " wall, " << QString::number(cpu / syntheticCpu, 'f', 2) << " cpu" << Qt::endl;
            }
        }
    }
    return 0;
}
