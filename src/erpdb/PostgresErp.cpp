#include "PostgresErp.h"

#include "PostgresRoutines.h"
#include "RolePassword.h"
#include "RoutineData.h"
#include "Schema.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace erpdb::postgres {

namespace {

const char *const kRole = "talvo_user";

std::string schemaList()
{
    std::string out;
    for (const auto &s : schemas()) out += (out.empty() ? "" : ", ") + s;
    return out;
}


std::vector<std::string> errorTranslationRows()
{
    std::vector<std::string> out;
    int order = 0;
    for (const auto &row : errorTranslations())
        out.push_back("INSERT INTO talvo.traducao_erro (ordem, padrao, mensagem) VALUES (" + std::to_string(++order) +
                      ", " + quoteLiteral(row.pattern) + ", " + quoteLiteral(row.sentence) + ")");
    return out;
}

// The role is shared by every database of the server: another database may have
// created it already, even at the same moment.
const char *const kCreateRole = R"sql(DO $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'talvo_user') THEN
    BEGIN
      CREATE ROLE talvo_user NOLOGIN;
    EXCEPTION WHEN duplicate_object OR unique_violation THEN
      NULL;
    END;
  END IF;
END
$$)sql";

std::vector<std::string> grants()
{
    const std::string list = schemaList();
    const std::string role = kRole;
    std::vector<std::string> out{
        kCreateRole,
        "GRANT USAGE ON SCHEMA " + list + " TO " + role,
        "GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + list + " TO " + role,
        "GRANT EXECUTE ON ALL ROUTINES IN SCHEMA " + list + " TO " + role,
        "GRANT SELECT ON public.dual TO " + role,
    };
    return out;
}

bool run(PGconn *conn, const std::string &sql, std::string *error)
{
    PGresult *r = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok && error) *error = r ? PQresultErrorMessage(r) : PQerrorMessage(conn);
    PQclear(r);
    return ok;
}

// Runs the statements in one transaction; rolls back on the first failure. Inside a
// transaction that the caller opened, they become part of it (the caller commits or
// rolls back).
bool runInTransaction(PGconn *conn, const std::vector<std::string> &statements, std::string *error)
{
    if (!conn) {
        if (error) *error = "Conexão PostgreSQL inexistente.";
        return false;
    }
    if (PQtransactionStatus(conn) == PQTRANS_INTRANS) {
        bool ok = run(conn, "SET LOCAL client_min_messages = warning", error) &&
                  run(conn, "SET LOCAL client_encoding = 'UTF8'", error);
        for (size_t i = 0; ok && i < statements.size(); ++i) ok = run(conn, statements[i], error);
        return ok;
    }
    if (!run(conn, "BEGIN", error)) return false;
    bool ok = run(conn, "SET LOCAL client_min_messages = warning", error) &&
              run(conn, "SET LOCAL client_encoding = 'UTF8'", error);
    for (size_t i = 0; ok && i < statements.size(); ++i) ok = run(conn, statements[i], error);
    if (ok) ok = run(conn, "COMMIT", error);
    if (!ok) PQclear(PQexec(conn, "ROLLBACK"));
    return ok;
}

// Replaces the SQL definition of the cost routine with the C one when the server can
// load the module (a superuser's connection, a file the server's user can read, the
// server's major version); else the SQL definition stays. Says which on stderr. Inside a
// transaction of the caller, a failed attempt is rolled back to a savepoint.
void preferCostRoutineInC(PGconn *conn)
{
    const std::string library = costRoutineLibrary();
    std::string why = "o módulo do servidor não foi compilado (faltam os cabeçalhos do PostgreSQL)";
    bool inC = false;
    if (!library.empty()) {
        const bool own = PQtransactionStatus(conn) != PQTRANS_INTRANS;
        if (run(conn, own ? "BEGIN" : "SAVEPOINT custo_medio_em_c", &why)) {
            inC = run(conn, costRoutineC(library), &why);
            const char *end = inC ? (own ? "COMMIT" : "RELEASE SAVEPOINT custo_medio_em_c")
                                  : (own ? "ROLLBACK" : "ROLLBACK TO SAVEPOINT custo_medio_em_c");
            if (!run(conn, end, &why)) inC = false;
        }
    }
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    if (inC)
        std::fprintf(stderr, "talvo_mat.custo_medio: definição em C instalada (%s)\n", library.c_str());
    else
        std::fprintf(stderr, "talvo_mat.custo_medio: definição em SQL instalada; a definição em C não pôde ser usada: %s\n",
                     why.c_str());
}

} // namespace

std::vector<std::string> setupStatements()
{
    std::vector<std::string> out;
    for (const auto &s : schemas()) out.push_back("CREATE SCHEMA " + s);
    for (const auto &t : tables())
        for (auto &sql : createTableStatements(t, Engine::Postgres)) out.push_back(std::move(sql));
    // The host writes its connection parameters (a password among them) into
    // talvo.talvo_session: every session sees and changes only the rows it wrote.
    for (auto &sql : sessionPrivacyStatements("talvo.talvo_session")) out.push_back(std::move(sql));
    for (auto &sql : errorTranslationRows()) out.push_back(std::move(sql));
    out.push_back("CREATE VIEW public.dual AS SELECT 'X'::varchar(1) AS dummy");
    for (auto &sql : routineStatements()) out.push_back(std::move(sql));
    for (auto &sql : grants()) out.push_back(std::move(sql));
    for (auto &sql : rolePasswordStatements()) out.push_back(std::move(sql));
    return out;
}

PGconn *connect(const std::string &conninfo)
{
    // The string's own settings come later and win over the default.
    const std::string timeout = std::to_string(kConnectTimeoutSeconds);
    const char *set = std::getenv("PGCONNECT_TIMEOUT");
    const bool fromEnvironment = set && *set;
    const char *keys[] = {"connect_timeout", "dbname", nullptr};
    const char *values[] = {timeout.c_str(), conninfo.c_str(), nullptr};
    PGconn *conn = PQconnectdbParams(fromEnvironment ? keys + 1 : keys, fromEnvironment ? values + 1 : values, 1);
    if (!conn) throw std::bad_alloc();
    return conn;
}

bool install(PGconn *conn, std::string *error)
{
    if (!runInTransaction(conn, setupStatements(), error)) return false;
    preferCostRoutineInC(conn);
    return true;
}

bool uninstall(PGconn *conn, std::string *error)
{
    return runInTransaction(conn, {"DROP VIEW IF EXISTS public.dual", "DROP SCHEMA IF EXISTS " + schemaList() + " CASCADE"},
                            error);
}

} // namespace erpdb::postgres
