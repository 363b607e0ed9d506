// `auditoria report --xlsx` against `--csv` for the same rows: wall and processor seconds (and
// the processor time over the CSV's; on PostgreSQL with the server's, read from /proc when the
// server runs on this machine), peak memory
// (maximum resident set) of each run, and the size of the file written. Each output is made
// by the auditoria program in a child process of its own, so the memory is that run's own.
//
//   bench_report_xlsx (--sqlite DIR | --postgres CONNINFO) [--company N] [--from yyyy-mm-dd]
//                     [--to yyyy-mm-dd] [--kind analytic|synthetic] [--auditoria PATH]
// The defaults give a year of analytic rows of company 1: 2026, the year the demo data covers.
#include "ProcessTimes.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <libpq-fe.h>
#include <thread>
#include <vector>

namespace {

struct Figures {
    int status = -1;
    double seconds = 0;
    double cpuSeconds = 0;   // the child's user and system time
    long peakKb = 0;
};

Figures runChild(const QStringList &arguments)
{
    std::vector<QByteArray> bytes;
    for (const QString &a : arguments) bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    QElapsedTimer wall;
    wall.start();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    Figures f;
    int status = 0;
    rusage usage{};
    if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
        f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        f.peakKb = usage.ru_maxrss;
        const auto secs = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
        f.cpuSeconds = secs(usage.ru_utime) + secs(usage.ru_stime);
    }
    f.seconds = wall.elapsed() / 1000.0;
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption sqlite(QStringLiteral("sqlite"), QStringLiteral("SQLite folder"), QStringLiteral("dir"));
    const QCommandLineOption postgres(QStringLiteral("postgres"), QStringLiteral("libpq conninfo"), QStringLiteral("c"));
    const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("company"), QStringLiteral("n"), "1");
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("first day"), QStringLiteral("d"), "2026-01-01");
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("last day"), QStringLiteral("d"), "2026-12-31");
    const QCommandLineOption kind(QStringLiteral("kind"), QStringLiteral("analytic|synthetic"), QStringLiteral("k"),
                                  "analytic");
    const QCommandLineOption program(QStringLiteral("auditoria"), QStringLiteral("the auditoria program"),
                                     QStringLiteral("path"), QStringLiteral(AUDITORIA_EXE));
    parser.addOptions({sqlite, postgres, company, from, to, kind, program});
    parser.addHelpOption();
    parser.process(app);
    QTextStream out(stdout);
    if (parser.isSet(sqlite) == parser.isSet(postgres)) {
        QTextStream(stderr) << "give the database: --sqlite DIR or --postgres CONNINFO\n";
        return 2;
    }
    QStringList base{parser.value(program), QStringLiteral("report")};
    base << (parser.isSet(sqlite) ? QStringLiteral("--sqlite") : QStringLiteral("--postgres"))
         << (parser.isSet(sqlite) ? parser.value(sqlite) : parser.value(postgres));
    base << "--company" << parser.value(company) << "--from" << parser.value(from) << "--to" << parser.value(to)
         << "--kind" << parser.value(kind);

    QTemporaryDir dir;
    out << "auditoria report, " << parser.value(kind) << " rows of company " << parser.value(company) << ", "
        << parser.value(from) << " to " << parser.value(to) << "\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg("output", -8)
               .arg("seconds", 10)
               .arg("cpu s", 10)
               .arg("cpu/csv", 10)
               .arg("peak MB", 10)
               .arg("file MB", 10);
    double csvCpu = 0, xlsxCpu = 0;
    // On PostgreSQL the statement runs in the server: its backend's processor time counts
    // too, read from the postmaster's ended children when the server runs on this machine.
    qint64 postmaster = 0;
    if (parser.isSet(postgres)) {
        PGconn *pg = PQconnectdb(parser.value(postgres).toUtf8().constData());
        if (PQstatus(pg) == CONNECTION_OK)
            postmaster = parentOf(PQbackendPID(pg));
        PQfinish(pg);
        if (!postmaster)
            out << "(the server's processor time could not be read: the times are the client's)\n";
    }
    const auto serverTime = [postmaster] {
        if (!postmaster)
            return 0.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));   // ended backends are reaped
        return std::max(childrenCpuSeconds(postmaster), 0.0);
    };
    for (const QString &format : {QStringLiteral("csv"), QStringLiteral("xlsx")}) {
        const QString file = dir.filePath(QStringLiteral("rows.") + format);
        const double serverBefore = serverTime();
        Figures f = runChild(QStringList(base) << (QStringLiteral("--") + format) << file);
        f.cpuSeconds += std::max(serverTime() - serverBefore, 0.0);
        if (f.status != 0) {
            QTextStream(stderr) << format << ": auditoria exited with status " << f.status << "\n";
            return 1;
        }
        if (format == QLatin1String("csv")) csvCpu = f.cpuSeconds;
        out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                   .arg(format, -8)
                   .arg(f.seconds, 10, 'f', 1)
                   .arg(f.cpuSeconds, 10, 'f', 1)
                   .arg(csvCpu > 0 ? f.cpuSeconds / csvCpu : 0.0, 10, 'f', 2)
                   .arg(f.peakKb / 1024.0, 10, 'f', 1)
                   .arg(QFileInfo(file).size() / 1048576.0, 10, 'f', 1);
        if (format == QLatin1String("xlsx"))
            xlsxCpu = f.cpuSeconds;
        out.flush();
    }
    // The goal: 2.5 on a month of analytic rows.
    out << "xlsx / csv (processor time): " << (csvCpu > 0 ? QString::number(xlsxCpu / csvCpu, 'f', 2) : QStringLiteral("-"))
        << "\n";
    return 0;
}
