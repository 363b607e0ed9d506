/*
 * The interface between a host program and the stock audit module (libauditoria.so).
 * Plain C, shared by the module and by hosts. docs/host-interface.md describes the
 * protocol; in short, the host:
 *   1. dlopen()s the library on the thread that runs its user interface;
 *   2. writes its connection parameters as rows of talvo.talvo_session over its own
 *      connection ("*BDE*" + name, value, order);
 *   3. calls DBSync with an AuditoriaHostHandle describing that same connection;
 *   4. calls Ex_F_RAuditoriaEstoque whenever the user asks for the stock audit report;
 *   5. calls LibExit once, then dlclose()s the library.
 *
 * The entry points report failures as C++ exceptions derived from std::exception
 * (what() holds the message, UTF-8): a host calls them from C++ built against the
 * same C++ runtime (libstdc++), inside try/catch.
 */
#ifndef AUDITORIA_HOST_INTERFACE_H
#define AUDITORIA_HOST_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Marks a genuine handle: "ADBH". */
#define AUDITORIA_HOST_HANDLE_MAGIC 0x41444248u
#define AUDITORIA_HOST_HANDLE_VERSION 1u

/* The engine of the host's connection. */
enum {
    AUDITORIA_DRIVER_SQLITE = 1,   /* connection: sqlite3*, opened on an ERP database folder */
    AUDITORIA_DRIVER_POSTGRES = 2  /* connection: PGconn*, connected, client encoding UTF8 */
};

/*
 * The database handle that DBSync receives, by address, as its second argument. The
 * structure only needs to live during the call; the connection it names stays the
 * host's: it must stay open until LibExit (or the next DBSync), and the module never
 * closes it.
 */
typedef struct AuditoriaHostHandle {
    uint32_t magic;    /* AUDITORIA_HOST_HANDLE_MAGIC */
    uint32_t version;  /* AUDITORIA_HOST_HANDLE_VERSION */
    uint32_t driver;   /* AUDITORIA_DRIVER_SQLITE or AUDITORIA_DRIVER_POSTGRES */
    void *connection;  /* the native connection */
} AuditoriaHostHandle;

/* Exported names and their signatures (arguments described as reserved are ignored). */
#define AUDITORIA_DBSYNC "DBSync"
#define AUDITORIA_EX_F_RAUDITORIAESTOQUE "Ex_F_RAuditoriaEstoque"
#define AUDITORIA_LIBEXIT "LibExit"

/* handle: (uintptr_t) of an AuditoriaHostHandle*. */
typedef void (*AuditoriaDBSyncFn)(uintptr_t reserved1, uintptr_t handle, uintptr_t reserved3);
/* modal: only the lowest byte is read; nonzero shows the window modally. */
typedef void (*AuditoriaExFRAuditoriaEstoqueFn)(uintptr_t reserved, uintptr_t modal);
typedef void (*AuditoriaLibExitFn)(void);

#ifdef __cplusplus
}
#endif

#endif
