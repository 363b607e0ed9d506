// Calls per second of talvo_mat.custo_medio, the routine that the stock audit runs once
// per movement row. Fills a cost table (companies x materials x days), then values a
// stream of movement rows in one statement on each engine:
//   bench_custo_medio [calls]
// SQLite always; PostgreSQL when AUDITORIA_PG_CONNINFO names a server (a database is
// created for the run and dropped afterwards).
#include "erpdb/PostgresErp.h"
#include "erpdb/SqliteErp.h"

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Builds the same data on SQLite and on PostgreSQL, values the same generated probes with one
// aggregate query on each and prints the rate. Both engines go through the same steps: a database
// named after the process id, schema, rows, planner statistics, timed query, removal. A flag `ok`
// is chained through &&, so the first failure skips the remaining loading and timing but still
// reaches the clean-up. The three constants size both the cost rows and the range of the probes.
constexpr int kCompanies = 2;
// Has to stay coprime with 7919, the multiplier in the timed queries, or the probes would reach
// only some of the materials.
constexpr int kMaterials = 2000;
constexpr int kDays = 365;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void report(const char *engine, long calls, double elapsed, const std::string &sum)
{
    std::printf("%-10s %9ld calls in %6.2f s: %10.0f calls/s (sum %s)\n", engine, calls, elapsed, calls / elapsed,
                sum.c_str());
}

// Processor time does not depend on the machine's load as the elapsed time does.
void reportProcessorTime(long calls, double cpuSeconds)
{
    std::printf("%-10s %9ld calls in %6.2f s of processor time: %10.0f calls/s\n", "", calls, cpuSeconds,
                calls / cpuSeconds);
}

// --- SQLite -------------------------------------------------------------------------------------

bool sqliteExec(sqlite3 *db, const std::string &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
    sqlite3_free(error);
    return false;
}

bool benchSqlite(long calls)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_custo_medio_" + std::to_string(getpid()));
    std::string error;
    sqlite3 *db = erpdb::sqlite::open(dir.string(), true, "", &error);
    bool ok = db && erpdb::sqlite::createSchema(db, &error);
    if (!ok) std::fprintf(stderr, "sqlite: %s\n", error.c_str());

    // An unfinished prefix: each use appends its limit and the closing bracket. A limit of 2
    // yields 1 and 2, as a row is added only while the last i is below it.
    const std::string numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ";
    // In the cost table the row number is split into company, material and day, so each
    // combination occurs exactly once. Row 4001 gets company 1, material 1 + 2000 % 2000 = 1, day
    // 4000 / 4000 = 1 (2024-01-02) and cost 10 + 24 / 10.0 = 12.4. ANALYZE comes last so that the
    // planner's statistics describe the filled tables.
    ok = ok && sqliteExec(db, "BEGIN") &&
         sqliteExec(db, numbers + std::to_string(kCompanies) +
                            ") INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social) SELECT i, 'E' || i FROM n") &&
         sqliteExec(db, "INSERT INTO talvo_mat.familia VALUES (1, 'F'); INSERT INTO talvo_mat.grupo VALUES (1, 1, 'G', NULL)") &&
         sqliteExec(db, numbers + std::to_string(kMaterials) +
                            ") INSERT INTO talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo,"
                            " codigo_familia) SELECT i, 'M' || i, 'P', 1, 1 FROM n") &&
         sqliteExec(db, numbers + std::to_string(kCompanies * kMaterials * kDays) +
                            ") INSERT INTO talvo_mat.custo_medio_diario SELECT 1 + (i - 1) % " +
                            std::to_string(kCompanies) + ", 1 + ((i - 1) / " + std::to_string(kCompanies) + ") % " +
                            std::to_string(kMaterials) + ", datetime('2024-01-01', '+' || ((i - 1) / " +
                            std::to_string(kCompanies * kMaterials) + ") || ' days'), 10 + (i % 97) / 10.0 FROM n") &&
         sqliteExec(db, "COMMIT") && sqliteExec(db, "ANALYZE");

    // Probe 1 asks for material 1 + 7919 % 2000 = 1920 on 2024-01-02 at 08:30 for company 2, and
    // probe 2 for material 1839. Days run from 0 to 394 while costs end at day 364, so about one
    // probe in thirteen falls after the last cost row.
    if (ok) {
        // Movement rows as the audit statement values them: the material of a row joined
        // from talvo_mat (so the statement holds its read lock on that file, as the audit
        // statement does), a day with a time, a company.
        const std::string sql =
            numbers + std::to_string(calls) +
            ") SELECT sum(talvo_mat_custo_medio(m.codigo_material, datetime('2024-01-01 08:30:00', '+' || (i % " +
            std::to_string(kDays + 30) + ") || ' days'), 1 + i % " + std::to_string(kCompanies) +
            ")) FROM n JOIN talvo_mat.material m ON m.codigo_material = 1 + (i * 7919) % " + std::to_string(kMaterials);
        sqlite3_stmt *stmt = nullptr;
        ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
        const auto start = Clock::now();
        const std::clock_t cpuStart = std::clock();
        // An aggregate without GROUP BY returns a single row, so this one step runs every call.
        ok = ok && sqlite3_step(stmt) == SQLITE_ROW;
        // SQLite runs inside this process, so the process's own clock covers its work.
        const double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        const double elapsed = seconds(start);
        if (ok) {
            report("SQLite", calls, elapsed, reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            reportProcessorTime(calls, cpu);
        } else
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        // sqlite3_close refuses a connection that still has open statements, so this comes first.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    std::filesystem::remove_all(dir);
    return ok;
}

// --- PostgreSQL ---------------------------------------------------------------------------------

bool pgExec(PGconn *conn, const std::string &sql, std::string *value = nullptr)
{
    PGresult *r = PQexec(conn, sql.c_str());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    if (!ok) std::fprintf(stderr, "postgres: %s", PQresultErrorMessage(r));
    // The text lives in the result, so it is copied before PQclear; without a row, value stays
    // untouched.
    if (ok && value && PQntuples(r) > 0) *value = PQgetvalue(r, 0, 0);
    PQclear(r);
    return ok;
}

// Processor time (user + system) of a local server process so far, from /proc; negative
// when the server runs elsewhere.
double serverProcessorSeconds(int pid)
{
    std::FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f) return -1;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    // The process name stands in brackets and may itself contain spaces or a bracket, so the
    // fields are counted from the last one.
    const char *afterName = read ? std::strrchr(line, ')') : nullptr;
    unsigned long user = 0, system = 0;
    // Fields after the name: state, then 10 numbers, then utime and stime (in clock ticks).
    if (!afterName || std::sscanf(afterName + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user,
                                  &system) != 2)
        return -1;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// Uses two connections: admin creates and drops the database, conn loads and queries it, because a
// session cannot drop its own database.
bool benchPostgres(const std::string &adminConninfo, long calls)
{
    PGconn *admin = PQconnectdb(adminConninfo.c_str());
    if (PQstatus(admin) != CONNECTION_OK) {
        std::fprintf(stderr, "postgres: %s", PQerrorMessage(admin));
        PQfinish(admin);
        return false;
    }
    const std::string name = "bench_custo_medio_" + std::to_string(getpid());
    bool ok = pgExec(admin, "CREATE DATABASE " + name);
    // The server's connection string (keywords or URI) with the database replaced.
    const char *keywords[] = {"dbname", "dbname", nullptr};
    const char *values[] = {adminConninfo.c_str(), name.c_str(), nullptr};
    // The 1 makes libpq expand the first dbname as a conninfo. conn stays null when the database
    // was not created, which PQfinish accepts.
    PGconn *conn = ok ? PQconnectdbParams(keywords, values, 1) : nullptr;
    std::string error;
    ok = ok && PQstatus(conn) == CONNECTION_OK && erpdb::postgres::install(conn, &error);
    if (!error.empty()) std::fprintf(stderr, "postgres: %s", error.c_str());

    const std::string costs = std::to_string(kCompanies * kMaterials * kDays);
    // No BEGIN here, unlike the SQLite load: VACUUM cannot run inside a transaction block. It also
    // needs a call of its own, as several statements in one string form an implicit transaction.
    ok = ok &&
         pgExec(conn, "INSERT INTO talvo_fis.empresa (codigo_empresa, razao_social) SELECT i, 'E' || i"
                      " FROM generate_series(1, " + std::to_string(kCompanies) + ") i") &&
         pgExec(conn, "INSERT INTO talvo_mat.familia VALUES (1, 'F'); INSERT INTO talvo_mat.grupo VALUES (1, 1, 'G', NULL)") &&
         pgExec(conn, "INSERT INTO talvo_mat.material (codigo_material, descricao, tipo_material, codigo_grupo,"
                      " codigo_familia) SELECT i, 'M' || i, 'P', 1, 1 FROM generate_series(1, " +
                          std::to_string(kMaterials) + ") i") &&
         pgExec(conn, "INSERT INTO talvo_mat.custo_medio_diario SELECT 1 + (i - 1) % " + std::to_string(kCompanies) +
                          ", 1 + ((i - 1) / " + std::to_string(kCompanies) + ") % " + std::to_string(kMaterials) +
                          ", timestamp '2024-01-01' + ((i - 1) / " + std::to_string(kCompanies * kMaterials) +
                          ") * interval '1 day', 10 + (i % 97) / 10.0 FROM generate_series(1, " + costs + ") i") &&
         pgExec(conn, "VACUUM ANALYZE talvo_mat.custo_medio_diario");

    if (ok) {
        // Columns of type bigint, as the audit statement passes them.
        std::string sum;
        const std::string sql =
            "SELECT sum(talvo_mat.custo_medio(m.codigo_material, timestamp '2024-01-01 08:30:00' + (i % " +
            std::to_string(kDays + 30) + ") * interval '1 day', 1 + i % " + std::to_string(kCompanies) +
            ")) FROM generate_series(1::bigint, " + std::to_string(calls) +
            "::bigint) i JOIN talvo_mat.material m ON m.codigo_material = 1 + (i * 7919) % " +
            std::to_string(kMaterials);
        const auto start = Clock::now();
        // The counter covers the whole life of the server process behind conn, so the query's
        // share is the difference of two readings.
        const double cpuStart = serverProcessorSeconds(PQbackendPID(conn));
        ok = pgExec(conn, sql, &sum);
        const double cpuEnd = serverProcessorSeconds(PQbackendPID(conn));
        if (ok) {
            report("PostgreSQL", calls, seconds(start), sum);
            // The counter moves in whole ticks, so a short run can show no difference; the strict
            // comparison then skips the line and avoids a division by zero.
            if (cpuStart >= 0 && cpuEnd > cpuStart) reportProcessorTime(calls, cpuEnd - cpuStart);
        }
    }
    PQfinish(conn);
    // Runs after a failure too: IF EXISTS covers a CREATE that failed, and FORCE ends sessions
    // still attached to the database.
    pgExec(admin, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    PQfinish(admin);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    const long calls = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::printf("talvo_mat.custo_medio: %d companies x %d materials x %d days of cost rows\n", kCompanies, kMaterials,
                kDays);
    bool ok = benchSqlite(calls);
    const char *pg = std::getenv("AUDITORIA_PG_CONNINFO");
    // benchPostgres stands left of the && so that it runs even when SQLite failed; the exit code
    // reports a failure of either.
    if (pg && *pg) ok = benchPostgres(pg, calls) && ok;
    else std::printf("PostgreSQL skipped: AUDITORIA_PG_CONNINFO is not set\n");
    return ok ? 0 : 1;
}
