// The stock audit report as a PDF file, timed against the statement alone: on a loaded
// database (a demo database of scale 15 gives a company about 225,000 analytic rows a
// year), three cases each in a child process of its own, so that its peak memory is its own:
//   statement  the audit statement streamed (forward-only) to its last row, nothing else;
//   layout     the report generated page by page without drawing (layout and handlers; a
//              report of two passes keeps its rows for the second, as the program does);
//   pdf        the report written into a PDF file, as `auditoria report --pdf` writes it;
// and then the program itself:
//   program    `auditoria report --pdf` as a process of its own (pages packed on worker
//              threads and the rows read on their own thread, as the program does;
//              AUDITORIA_PDF_THREADS=0 in the environment measures it on one thread),
//              against the statement's processor time, wall time and peak memory.
//
//   bench_audit_pdf (--sqlite DIR | --postgres CONNINFO) [--company N] [--from yyyy-mm-dd]
//                   [--to yyyy-mm-dd] [--kind analytic|synthetic] [--output FILE] [--auditoria PATH]
#include "audit/AuditRun.h"
#include "audit/AuditReport.h"
#include "audit/AuditStatements.h"
#include "db/Database.h"
#include "db/Error.h"
#include "db/Query.h"
#include "erpdb/SqliteErp.h"
#include "report/Error.h"
#include "report/Page.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "ProcessTimes.h"

#include <libpq-fe.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace {

QTextStream out(stdout);

long peakRssKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time (user and system) of another process of this machine, in seconds; -1
// when it cannot be read (a server elsewhere). The PostgreSQL server does the
// statement's work in a process of its own, which the client's time leaves out.
double processCpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');   // the name may hold spaces
    const QList<QByteArray> fields = line.mid(afterName + 2).split(' ');
    if (afterName < 0 || fields.size() < 13)
        return -1;
    const long ticks = sysconf(_SC_CLK_TCK);
    return (fields[11].toDouble() + fields[12].toDouble()) / double(ticks > 0 ? ticks : 100);   // utime, stime
}

struct ChildFigures {
    int status = -1;
    double seconds = 0, cpuSeconds = 0;
    long peakKb = 0;
};

// Runs a program to its end: wall time, its processor time (user and system, its threads
// included) and peak memory.
ChildFigures runProgram(const QStringList &arguments)
{
    std::vector<QByteArray> bytes;
    for (const QString &a : arguments)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    QElapsedTimer wall;
    wall.start();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    ChildFigures f;
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        f.peakKb = usage.ru_maxrss;
        const auto secs = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
        f.cpuSeconds = secs(usage.ru_utime) + secs(usage.ru_stime);
    }
    f.seconds = wall.nsecsElapsed() / 1e9;
    return f;
}

// Pages counted and dropped.
class CountingSink : public report::PageSink {
public:
    void page(report::Page &&) override { ++pages; }
    int pages = 0;
};

struct Run {
    audit::AuditFilters filters;
    bool analytic = true;
    QString output;
};

// Runs one case in this process and prints "rows pages seconds cpu_seconds peak_kb bytes
// server_cpu_seconds" (the server's part of cpu_seconds; 0 for SQLite, -1 when unknown).
int runCase(const QCommandLineParser &p, const Run &run, const QString &kase)
{
    sqlite3 *lite = nullptr;
    PGconn *pg = nullptr;
    db::Database database(QStringLiteral("Data_Base"));
    if (p.isSet(QStringLiteral("sqlite"))) {
        std::string error;
        lite = erpdb::sqlite::open(p.value(QStringLiteral("sqlite")).toStdString(), false, erpdb::sqlite::kDefaultUser, &error);
        if (!lite) {
            out << "erro: " << QString::fromStdString(error) << Qt::endl;
            return 1;
        }
        database.setDriver(QStringLiteral("SQLITE"));
        database.attach(lite);
    } else {
        pg = PQconnectdb(p.value(QStringLiteral("postgres")).toUtf8().constData());
        if (PQstatus(pg) != CONNECTION_OK) {
            out << "erro: " << PQerrorMessage(pg) << Qt::endl;
            return 1;
        }
        database.setDriver(QStringLiteral("POSTGRES"));
        database.attach(pg);
    }
    const audit::Engine engine = audit::engineOfDriver(database.driver());
    {
        db::Query company;
        company.setSql(engine == audit::Engine::Sqlite ? QStringLiteral("select talvo_pkg_talvo_set_empresa(:e)")
                                                       : QStringLiteral("call talvo.pkg_talvo_set_empresa(:e)"));
        company.paramByName(QStringLiteral("e")).setAsFloat(run.filters.company);
        company.execSQL();
    }

    db::Query q;
    q.setForwardOnly(true);
    q.setSql(run.analytic ? audit::statementRelatorioAnalitico(engine) : audit::statementRelatorioSintetico(engine));
    audit::bindParameters(q, run.filters);
    audit::RunRequest request;
    request.kind = run.analytic ? audit::ReportKind::Analitico : audit::ReportKind::Sintetico;
    request.filters = run.filters;
    audit::AuditRun auditRun(request);
    auditRun.check();
    const audit::FilterEcho echo = auditRun.echo();

    const qint64 serverPid = pg ? PQbackendPID(pg) : 0;
    const double serverAtStart = processCpuSeconds(serverPid);
    QElapsedTimer clock;
    clock.start();
    const double cpuAtStart = cpuSeconds();
    qint64 rows = 0;
    int pages = 0;
    qint64 bytes = 0;
    if (kase == QLatin1String("statement")) {
        q.open();
        for (; !q.eof(); q.next())
            ++rows;
    } else {
        audit::AuditReport auditReport(run.analytic ? audit::ReportKind::Analitico : audit::ReportKind::Sintetico, q);
        // A report of two passes (the synthetic) keeps the rows of its first for its second,
        // as the program does: the statement runs once.
        if (auditReport.report().usesTwoPasses())
            auditReport.readQueryOnce();
        auditReport.setEcho(echo);
        report::Band &detail = auditReport.report().detail();
        detail.beforePrint = [&rows, previous = detail.beforePrint](report::Band &band) {
            ++rows;
            previous(band);
        };
        if (kase == QLatin1String("layout")) {
            CountingSink sink;
            auditReport.report().generate(sink);
            pages = sink.pages;
        } else {
            auditReport.writePdf(run.output, [&](int n) { pages = n; });
            bytes = QFileInfo(run.output).size();
        }
        if (auditReport.report().usesTwoPasses())
            rows /= 2;   // the detail handler runs in both passes
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    double cpu = cpuSeconds() - cpuAtStart;
    const double serverAtEnd = processCpuSeconds(serverPid);
    const double serverCpu = !pg ? 0 : serverAtStart >= 0 && serverAtEnd >= 0 ? serverAtEnd - serverAtStart : -1;
    if (serverCpu > 0)
        cpu += serverCpu;
    q.close();
    database.close();
    if (lite)
        sqlite3_close_v2(lite);
    if (pg)
        PQfinish(pg);
    out << rows << ' ' << pages << ' ' << QString::number(seconds, 'f', 3) << ' ' << QString::number(cpu, 'f', 3) << ' '
        << peakRssKb() << ' ' << bytes << ' ' << QString::number(serverCpu, 'f', 3) << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser p;
    p.addOptions({{QStringLiteral("sqlite"), QStringLiteral("SQLite folder"), QStringLiteral("dir")},
                  {QStringLiteral("postgres"), QStringLiteral("conninfo"), QStringLiteral("conninfo")},
                  {QStringLiteral("company"), QStringLiteral("company"), QStringLiteral("n"), QStringLiteral("1")},
                  {QStringLiteral("from"), QStringLiteral("first day"), QStringLiteral("date"), QStringLiteral("2026-01-01")},
                  {QStringLiteral("to"), QStringLiteral("last day"), QStringLiteral("date"), QStringLiteral("2026-12-31")},
                  {QStringLiteral("kind"), QStringLiteral("analytic or synthetic"), QStringLiteral("kind"),
                   QStringLiteral("analytic")},
                  {QStringLiteral("output"), QStringLiteral("PDF file (a temporary one by default)"), QStringLiteral("file")},
                  {QStringLiteral("case"), QStringLiteral("one case: statement, layout or pdf"), QStringLiteral("case")},
                  {QStringLiteral("auditoria"), QStringLiteral("the auditoria program"), QStringLiteral("path"),
                   QStringLiteral(AUDITORIA_EXE)}});
    p.process(app);
    if (p.isSet(QStringLiteral("sqlite")) == p.isSet(QStringLiteral("postgres"))) {
        out << "usage: bench_audit_pdf (--sqlite DIR | --postgres CONNINFO) [--company N] [--from DATE] [--to DATE]"
               " [--kind analytic|synthetic] [--output FILE]"
            << Qt::endl;
        return 2;
    }
    QTemporaryDir temp;
    Run run;
    run.filters.company = p.value(QStringLiteral("company")).toDouble();
    run.filters.from = QDate::fromString(p.value(QStringLiteral("from")), Qt::ISODate);
    run.filters.to = QDate::fromString(p.value(QStringLiteral("to")), Qt::ISODate);
    run.analytic = p.value(QStringLiteral("kind")) != QLatin1String("synthetic");
    run.output = p.isSet(QStringLiteral("output")) ? p.value(QStringLiteral("output")) : temp.filePath(QStringLiteral("audit.pdf"));
    if (p.isSet(QStringLiteral("case"))) {
        try {
            return runCase(p, run, p.value(QStringLiteral("case")));
        } catch (const db::Error &e) {
            out << "erro: " << e.message() << Qt::endl;
        } catch (const report::Error &e) {
            out << "erro: " << e.message() << Qt::endl;
        }
        return 1;
    }

    const QString engine = p.isSet(QStringLiteral("sqlite")) ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    out << engine << ", " << p.value(QStringLiteral("kind")) << ", company " << p.value(QStringLiteral("company")) << ", "
        << p.value(QStringLiteral("from")) << " to " << p.value(QStringLiteral("to")) << Qt::endl;
    // cpu_s: the processor time of the case, the server's (server_s) included when it runs on this machine.
    out << "case       rows      pages   seconds  cpu_s    server_s  pages/s  pages/cpu_s  rows/s     peak_MiB  file_MiB"
        << Qt::endl;
    bool serverUnknown = false;
    double programCpu = 0, programSeconds = 0;
    long programPeakKb = 0;
    double statementSeconds = 0;
    long statementPeakKb = 0;
    double pdfCasePages = 0;
    double cpuOf[3] = {0, 0, 0};   // statement, layout, pdf
    int caseIndex = -1;
    for (const QString &kase : {QStringLiteral("statement"), QStringLiteral("layout"), QStringLiteral("pdf")}) {
        ++caseIndex;   // a failed case leaves its slot empty
        QStringList args = app.arguments().mid(1);
        args << QStringLiteral("--output") << run.output << QStringLiteral("--case") << kase;
        QProcess child;
        child.start(app.applicationFilePath(), args);
        child.waitForFinished(-1);
        const QStringList r = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (r.size() < 7) {
            out << kase << " failed: " << r.join(QLatin1Char(' ')) << Qt::endl;
            continue;
        }
        const double pages = r[1].toDouble(), seconds = r[2].toDouble(), cpu = r[3].toDouble();
        if (kase == QLatin1String("statement")) {
            statementSeconds = seconds;
            statementPeakKb = r[4].toLong();
        }
        cpuOf[caseIndex] = cpu;
        if (kase == QLatin1String("pdf"))
            pdfCasePages = pages;
        serverUnknown = serverUnknown || r[6].toDouble() < 0;
        const auto rate = [](double n, double s) { return s > 0 ? QString::number(n / s, 'f', 0) : QStringLiteral("-"); };
        out << kase.leftJustified(11) << r[0].leftJustified(10) << r[1].leftJustified(8) << r[2].leftJustified(9)
            << r[3].leftJustified(9) << (r[6].toDouble() < 0 ? QStringLiteral("?") : r[6]).leftJustified(10)
            << rate(pages, seconds).leftJustified(9) << rate(pages, cpu).leftJustified(13)
            << rate(r[0].toDouble(), seconds).leftJustified(11)
            << QString::number(r[4].toDouble() / 1024.0, 'f', 1).leftJustified(10)
            << QString::number(r[5].toDouble() / 1048576.0, 'f', 1) << Qt::endl;
    }
    // The program: `auditoria report --pdf` as the user runs it.
    {
        QStringList args{p.value(QStringLiteral("auditoria")), QStringLiteral("report")};
        args << (p.isSet(QStringLiteral("sqlite")) ? QStringLiteral("--sqlite") : QStringLiteral("--postgres"))
             << p.value(p.isSet(QStringLiteral("sqlite")) ? QStringLiteral("sqlite") : QStringLiteral("postgres"))
             << QStringLiteral("--company") << p.value(QStringLiteral("company")) << QStringLiteral("--from")
             << p.value(QStringLiteral("from")) << QStringLiteral("--to") << p.value(QStringLiteral("to"))
             << QStringLiteral("--kind") << p.value(QStringLiteral("kind")) << QStringLiteral("--pdf") << run.output;
        // On PostgreSQL the program's backend counts too: its time goes to the postmaster's
        // ended children, read before and after (when the server runs on this machine).
        qint64 postmaster = 0;
        if (p.isSet(QStringLiteral("postgres"))) {
            PGconn *pg = PQconnectdb(p.value(QStringLiteral("postgres")).toUtf8().constData());
            if (PQstatus(pg) == CONNECTION_OK)
                postmaster = parentOf(PQbackendPID(pg));
            PQfinish(pg);
        }
        // The earlier cases' backends end and are reaped first.
        if (postmaster)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double serverBefore = postmaster ? childrenCpuSeconds(postmaster) : 0;
        const ChildFigures f = runProgram(args);
        double serverCpu = 0;
        if (postmaster) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));   // the backend ends and is reaped
            const double serverAfter = childrenCpuSeconds(postmaster);
            serverCpu = serverBefore >= 0 && serverAfter >= 0 ? serverAfter - serverBefore : -1;
        } else if (p.isSet(QStringLiteral("postgres"))) {
            serverCpu = -1;
            serverUnknown = true;
        }
        if (f.status != 0) {
            out << "program failed: exit status " << f.status << Qt::endl;
        } else {
            const double cpu = f.cpuSeconds + std::max(serverCpu, 0.0);
            const QString pages = QString::number(pdfCasePages, 'f', 0);   // the same pages
            out << QStringLiteral("program").leftJustified(11) << QStringLiteral("-").leftJustified(10)
                << pages.leftJustified(8) << QString::number(f.seconds, 'f', 3).leftJustified(9)
                << QString::number(cpu, 'f', 3).leftJustified(9)
                << (serverCpu < 0 ? QStringLiteral("?") : QString::number(serverCpu, 'f', 3)).leftJustified(10)
                << QString::number(pages.toDouble() / f.seconds, 'f', 0).leftJustified(9)
                << QString::number(cpu > 0 ? pages.toDouble() / cpu : 0, 'f', 0).leftJustified(13)
                << QStringLiteral("-").leftJustified(11) << QString::number(f.peakKb / 1024.0, 'f', 1).leftJustified(10)
                << QString::number(QFileInfo(run.output).size() / 1048576.0, 'f', 1) << Qt::endl;
            programCpu = cpu;
            programSeconds = f.seconds;
            programPeakKb = f.peakKb;
        }
    }
    out << "(the pdf case includes the statement: " << QString::number(statementSeconds, 'f', 3) << " s alone)" << Qt::endl;
    if (serverUnknown)
        out << "(the server's processor time could not be read, a server on another machine: the times are the client's)"
            << Qt::endl;
    // Processor time of each case over the statement's own (each case includes the statement).
    const auto ratio = [&](double cpu) { return cpuOf[0] > 0 ? QString::number(cpu / cpuOf[0], 'f', 2) : QStringLiteral("-"); };
    out << "layout / statement (processor time): " << ratio(cpuOf[1]) << "  (goal <= 1.3)" << Qt::endl;
    out << "pdf / statement (processor time):    " << ratio(cpuOf[2]) << "  (goal <= 2.0)" << Qt::endl;
    // The program as a process, against the statement alone (goals: 2.0, 1.3, + 20 MB).
    out << "program / statement (processor time): " << ratio(programCpu) << Qt::endl;
    out << "program wall / statement wall: "
        << (statementSeconds > 0 && programSeconds > 0 ? QString::number(programSeconds / statementSeconds, 'f', 2)
                                                       : QStringLiteral("-"))
        << Qt::endl;
    out << "program peak memory - statement's (MB): "
        << (programPeakKb > 0 && statementPeakKb > 0 ? QString::number((programPeakKb - statementPeakKb) / 1024.0, 'f', 1)
                                                     : QStringLiteral("-"))
        << Qt::endl;
    return 0;
}
