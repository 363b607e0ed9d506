// Loads the demo data at one scale into each engine and prints, per engine, the rows
// of every table, the load time, rows per second and the size on disk.
//   bench_load [--scale N] [--seed S] [--dir DIR] [--pg CONNINFO] [--keep]
// SQLite goes into a new folder under DIR (default: the temporary folder). PostgreSQL
// runs when a conninfo is given (--pg, or AUDITORIA_PG_CONNINFO): a new database is
// created on that server for the load and dropped afterwards (kept with --keep).
#include "erpdb/PostgresErp.h"
#include "erpdb/SqliteErp.h"
#include "erpdb/demo/DemoData.h"
#include "erpdb/demo/PostgresSink.h"
#include "erpdb/demo/SqliteSink.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace demo = erpdb::demo;
namespace fs = std::filesystem;

namespace {

// Sends one generated data set through up to three row sinks and prints what each took: one that
// discards its rows, then SQLite, then PostgreSQL. parse turns the command line into Settings;
// each bench function prepares its target and hands a sink to load, which drives the generator and
// fills a Result for printResult. The discarding run gives the generator's own cost, against which
// the two loads can be judged. Failures reach main as exceptions, so a failing stage ends the run.
struct Settings {
    demo::Options options;
    std::string dir = fs::temp_directory_path().string();
    std::string pgConninfo;
    bool keep = false;
};

struct Result {
    std::vector<std::pair<std::string, int64_t>> tables;
    int64_t rows = 0;
    double seconds = 0;
    // -1 means not measured, and printResult then leaves the size out.
    int64_t bytes = -1;
};

// Counts what passes through, for the generator's own speed.
class CountingSink : public demo::RowSink {
public:
    // Nothing is kept here; the row counts come from the progress callback in load.
    void beginTable(const erpdb::Table &, const std::vector<std::string> &) override {}
    void writeRow(std::span<const demo::Field>) override {}
    void endTable() override {}
    void finish() override {}
};

Result load(demo::RowSink &sink, const demo::Options &options)
{
    Result r;
    const auto start = std::chrono::steady_clock::now();
    // Only reports marked done are added, so the running count of an unfinished table does not
    // enter the total. The caller builds the sink, so its construction is not timed.
    demo::generate(options, sink, [&](const demo::Progress &p) {
        if (!p.done)
            return;
        r.tables.emplace_back(p.table, p.rows);
        r.rows += p.rows;
        std::fprintf(stderr, "  %-34s %10lld\n", p.table.c_str(), static_cast<long long>(p.rows));
    });
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

void printResult(const char *engine, const Result &r)
{
    std::printf("\n%s\n", engine);
    for (const auto &[table, rows] : r.tables)
        std::printf("  %-34s %12lld\n", table.c_str(), static_cast<long long>(rows));
    std::printf("  %-34s %12lld\n", "total rows", static_cast<long long>(r.rows));
    std::printf("  %-34s %12.2f\n", "load time (s)", r.seconds);
    std::printf("  %-34s %12.0f\n", "rows per second", r.seconds > 0 ? r.rows / r.seconds : 0.0);
    if (r.bytes >= 0)
        std::printf("  %-34s %12.1f\n", "size on disk (MiB)", r.bytes / 1048576.0);
}

void benchGenerator(const Settings &s)
{
    CountingSink sink;
    std::fprintf(stderr, "generator alone\n");
    printResult("generator alone (no database)", load(sink, s.options));
}

void benchSqlite(const Settings &s)
{
    const fs::path folder = fs::path(s.dir) / ("bench_load_" + std::to_string(getpid()));
    std::string error;
    sqlite3 *db = erpdb::sqlite::open(folder.string(), true, {}, &error);
    if (!db || !erpdb::sqlite::createSchema(db, &error))
        throw std::runtime_error("SQLite: " + error);
    std::fprintf(stderr, "SQLite %s\n", folder.c_str());
    Result r;
    // The sink lives only inside this block, so it is destroyed before the connection closes, on
    // success and on failure alike.
    try {
        demo::SqliteSink sink(db);
        r = load(sink, s.options);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    sqlite3_close_v2(db);
    // Replaces the -1 left by load, which would make the total one byte short. The sizes are read
    // after the connection has closed.
    r.bytes = 0;
    for (const auto &entry : fs::directory_iterator(folder))
        r.bytes += static_cast<int64_t>(entry.file_size());
    printResult(("SQLite (folder " + folder.string() + ")").c_str(), r);
    if (!s.keep)
        fs::remove_all(folder);
}

// Connects with the options of `conninfo`, the database replaced when `dbname` is given
// (libpq expands the first dbname as a whole conninfo; a later dbname overrides it).
PGconn *connect(const std::string &conninfo, const std::string &dbname = {})
{
    // A null key ends the list, so without dbname the database named by the conninfo itself is
    // used.
    const char *keys[] = {"dbname", dbname.empty() ? nullptr : "dbname", nullptr};
    const char *values[] = {conninfo.c_str(), dbname.c_str(), nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 1);
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("PostgreSQL: " + message);
    }
    return conn;
}

// Serves commands as well as queries: a command or an empty result gives an empty string, and any
// other status throws with the SQL in the message.
std::string scalar(PGconn *conn, const std::string &sql)
{
    PGresult *r = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    std::string value;
    if (status == PGRES_TUPLES_OK && PQntuples(r) > 0)
        value = PQgetvalue(r, 0, 0);
    const std::string message = PQresultErrorMessage(r);
    PQclear(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        throw std::runtime_error("PostgreSQL: " + sql + ": " + message);
    return value;
}

void benchPostgres(const Settings &s)
{
    const std::string name = "bench_load_" + std::to_string(getpid());
    // Stays on the server's original database throughout, because PostgreSQL cannot drop the
    // database a session is using.
    PGconn *admin = connect(s.pgConninfo);
    scalar(admin, "CREATE DATABASE " + name);
    std::fprintf(stderr, "PostgreSQL database %s\n", name.c_str());
    Result r;
    // Holds the error until the database has been dropped and admin closed; it is thrown again
    // after that.
    std::string failure;
    try {
        PGconn *conn = connect(s.pgConninfo, name);
        std::string error;
        if (!erpdb::postgres::install(conn, &error)) {
            PQfinish(conn);
            throw std::runtime_error("PostgreSQL: " + error);
        }
        try {
            demo::PostgresSink sink(conn);
            r = load(sink, s.options);
        } catch (...) {
            PQfinish(conn);
            throw;
        }
        r.bytes = std::stoll(scalar(conn, "SELECT pg_database_size(current_database())"));
        // Has to come before the DROP below, which PostgreSQL refuses while another session is
        // connected to that database.
        PQfinish(conn);
    } catch (const std::exception &e) {
        failure = e.what();
    }
    // --keep applies only to a complete load; after a failure the database is dropped anyway.
    if (!s.keep || !failure.empty())
        scalar(admin, "DROP DATABASE IF EXISTS " + name);
    PQfinish(admin);
    if (!failure.empty())
        throw std::runtime_error(failure);
    printResult(("PostgreSQL (database " + name + (s.keep ? ", kept)" : ", dropped)")).c_str(), r);
}

Settings parse(int argc, char **argv)
{
    Settings s;
    // Read before the arguments so that --pg can replace it.
    if (const char *env = std::getenv("AUDITORIA_PG_CONNINFO"))
        s.pgConninfo = env;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on to the value it returns, so the loop passes over it: with --scale at position
        // 1 and 2 at position 2, i becomes 2 and the loop goes on at 3.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument(a + " needs a value");
            return argv[++i];
        };
        if (a == "--scale")
            s.options.scale = std::stod(value());
        else if (a == "--seed")
            s.options.seed = std::stoull(value());
        else if (a == "--dir")
            s.dir = value();
        else if (a == "--pg")
            s.pgConninfo = value();
        else if (a == "--keep")
            s.keep = true;
        else
            throw std::invalid_argument("unknown option " + a +
                                        " (use --scale N --seed S --dir DIR --pg CONNINFO --keep)");
    }
    // Checked after the loop so that the final options are judged, whatever their order; an empty
    // string means no objection.
    const std::string problem = demo::checkOptions(s.options);
    if (!problem.empty())
        throw std::invalid_argument(problem);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    // parse sits inside the try as well, so text that stod or stoull rejects by throwing ends in
    // the same message and exit code 1.
    try {
        const Settings s = parse(argc, argv);
        std::printf("demo data load, scale %g, seed %llu\n", s.options.scale,
                    static_cast<unsigned long long>(s.options.seed));
        benchGenerator(s);
        benchSqlite(s);
        if (s.pgConninfo.empty())
            std::printf("\nPostgreSQL skipped: no --pg and no AUDITORIA_PG_CONNINFO\n");
        else
            benchPostgres(s);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_load: %s\n", e.what());
        return 1;
    }
}
