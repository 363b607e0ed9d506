#!/usr/bin/python3
"""A host program in Python: the library loaded with ctypes and never unloaded.

    python_host.py LIBRARY load                 only loads it, then returns
    python_host.py LIBRARY window CONNINFO      over a psycopg2 connection: DBSync, a
                                                non-modal window, LibExit, then returns
    python_host.py LIBRARY window-open CONNINFO the same, but returns with the window
                                                still open, without LibExit

Run by tst_foreign_hosts; says what it saw on standard output.
"""
import ctypes
import sys

MAGIC = 0x41444248
VERSION = 1
DRIVER_POSTGRES = 2


class Handle(ctypes.Structure):
    _fields_ = [("magic", ctypes.c_uint32), ("version", ctypes.c_uint32),
                ("driver", ctypes.c_uint32), ("connection", ctypes.c_void_p)]


def main():
    library = ctypes.CDLL(sys.argv[1])
    print("biblioteca carregada")
    if sys.argv[2] == "load":
        return 0
    import psycopg2
    conn = psycopg2.connect(sys.argv[3])
    conn.autocommit = True
    conn.set_client_encoding("UTF8")
    with conn.cursor() as cur:
        cur.execute("INSERT INTO talvo.talvo_session (name, c_value, n_value) VALUES (%s, %s, %s)",
                    ("*BDE*LANGUAGE", "1", 1))
    handle = Handle(MAGIC, VERSION, DRIVER_POSTGRES, conn.pgconn_ptr)
    library.DBSync.argtypes = [ctypes.c_size_t, ctypes.c_void_p, ctypes.c_size_t]
    library.DBSync(0, ctypes.addressof(handle), 0)
    print("DBSync concluído")
    library.Ex_F_RAuditoriaEstoque.argtypes = [ctypes.c_size_t, ctypes.c_size_t]
    library.Ex_F_RAuditoriaEstoque(0, 0)
    print("janela aberta")
    with conn.cursor() as cur:
        cur.execute("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                    "AND pid <> pg_backend_pid()")
        print("outras sessões: %d" % cur.fetchone()[0])
    if sys.argv[2] == "window-open":
        sys.stdout.flush()
        return 0
    library.LibExit()
    print("LibExit concluído")
    sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
