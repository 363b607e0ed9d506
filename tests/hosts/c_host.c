/* A host program in plain C: no Qt, the library loaded with dlopen and, unless asked to,
 * never unloaded. It has signal handlers of its own and checks that the module left them
 * as they were. Run by tst_foreign_hosts.
 *
 *   c_host LIBRARY load|libexit|libexit-dlclose        load, [LibExit, [dlclose]], exit 5
 *   c_host LIBRARY dbsync CONNINFO                      also DBSync over a libpq connection
 *
 * Says what it saw on standard output; its exit status is 5 when everything went as
 * expected (the host's own status), 3 when a signal was changed, 10 and up on failures. */
#include <auditoria/host_interface.h>

#include <dlfcn.h>
#include <libpq-fe.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXFSZ};
enum { kSignalCount = sizeof kSignals / sizeof kSignals[0] };

static void hostHandler(int sig) { (void)sig; }

static void dispositions(void (*out[kSignalCount])(int))
{
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current;
        sigaction(kSignals[i], NULL, &current);
        out[i] = current.sa_handler;
    }
}

static int fail(int status, const char *what, const char *detail)
{
    printf("falha: %s%s%s\n", what, detail ? ": " : "", detail ? detail : "");
    return status;
}

static PGresult *run(PGconn *conn, const char *sql, int n, const char *const *values)
{
    return PQexecParams(conn, sql, n, NULL, values, NULL, NULL, 0);
}

int main(int argc, char **argv)
{
    if (argc < 3) return fail(10, "uso: c_host BIBLIOTECA MODO [CONNINFO]", NULL);
    const char *mode = argv[2];

    signal(SIGINT, hostHandler);
    signal(SIGTERM, hostHandler);
    signal(SIGUSR1, hostHandler);
    signal(SIGUSR2, hostHandler);
    signal(SIGALRM, hostHandler);
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    void (*before[kSignalCount])(int);
    dispositions(before);

    void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) return fail(11, "dlopen", dlerror());
    AuditoriaDBSyncFn dbSync = (AuditoriaDBSyncFn)dlsym(library, AUDITORIA_DBSYNC);
    AuditoriaLibExitFn libExit = (AuditoriaLibExitFn)dlsym(library, AUDITORIA_LIBEXIT);
    if (!dbSync || !libExit) return fail(12, "dlsym", dlerror());
    printf("biblioteca carregada\n");

    PGconn *conn = NULL;
    if (strcmp(mode, "dbsync") == 0) {
        if (argc < 4) return fail(10, "dbsync precisa da conexão", NULL);
        conn = PQconnectdb(argv[3]);
        if (PQstatus(conn) != CONNECTION_OK) return fail(13, "conexão", PQerrorMessage(conn));
        PQsetClientEncoding(conn, "UTF8");
        const char *row[] = {"*BDE*LANGUAGE", "1", "1"};
        PGresult *r = run(conn, "INSERT INTO talvo.talvo_session (name, c_value, n_value) VALUES ($1, $2, $3::numeric)",
                          3, row);
        if (PQresultStatus(r) != PGRES_COMMAND_OK) return fail(14, "linhas de sessão", PQresultErrorMessage(r));
        PQclear(r);
        AuditoriaHostHandle handle = {AUDITORIA_HOST_HANDLE_MAGIC, AUDITORIA_HOST_HANDLE_VERSION,
                                      AUDITORIA_DRIVER_POSTGRES, conn};
        dbSync(0, (uintptr_t)&handle, 0);
        printf("DBSync concluído\n");
        r = run(conn, "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()",
                0, NULL);
        printf("outras sessões: %s\n", PQresultStatus(r) == PGRES_TUPLES_OK ? PQgetvalue(r, 0, 0) : "?");
        PQclear(r);
        r = run(conn, "SELECT count(*) FROM talvo.talvo_session WHERE name LIKE '*BDE*%'", 0, NULL);
        printf("linhas de sessão restantes: %s\n", PQresultStatus(r) == PGRES_TUPLES_OK ? PQgetvalue(r, 0, 0) : "?");
        PQclear(r);
    }
    if (strcmp(mode, "load") != 0) {
        libExit();
        printf("LibExit concluído\n");
    }
    if (strcmp(mode, "libexit-dlclose") == 0) {
        if (dlclose(library) != 0) return fail(15, "dlclose", dlerror());
        printf("biblioteca descarregada\n");
    }

    void (*after[kSignalCount])(int);
    dispositions(after);
    for (int i = 0; i < kSignalCount; ++i)
        if (before[i] != after[i]) {
            printf("sinal %d alterado\n", kSignals[i]);
            return 3;
        }
    printf("sinais intactos\n");
    fflush(stdout);
    /* The connection stays open, the library loaded: the process ends as it is. */
    (void)conn;
    return 5;
}
