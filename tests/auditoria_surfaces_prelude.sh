# Helpers of tst_auditoria_surfaces' scripts (bash functions; $A auditoria, $H the host
# program, $D the fixture's SQLite folder, $P its PostgreSQL connection).
# waitfor 'COMMAND': up to 20 s until COMMAND succeeds.
waitfor() { for _ in $(seq 1000); do eval "$1" && return 0; sleep 0.02; done; return 1; }
# Runs auditoria in the background ($!), waits for its temporary file for TARGET to show.
start_and_wait_temporary() { local target=$1; shift; set -m; "$A" "$@" & pid=$!; set +m;
  waitfor "ls -A | grep -q '^\\.$target\\..*\\.tmp\$'"; }
# A TCP port that accepts connections and never answers; its number in $port.
silent_port() { python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
print(s.getsockname()[1], flush=True); time.sleep(120)' > port.txt & silent=$!
  waitfor 'test -s port.txt'; port=$(cat port.txt); rm -f port.txt; }
# A proxy in front of the PostgreSQL server of $P that holds each answer of the first
# connection back for 1.5 s (a slow server without any lock); its port in $port.
slow_proxy() { python3 -c '
import socket, sys, threading, time
target = (sys.argv[1], int(sys.argv[2]))
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
print(s.getsockname()[1], flush=True)
def pump(a, b, delay):
    while True:
        data = a.recv(65536)
        if not data: break
        time.sleep(delay); b.sendall(data)
    b.close()
first = True
while True:
    c, _ = s.accept(); u = socket.create_connection(target)
    threading.Thread(target=pump, args=(c, u, 0), daemon=True).start()
    threading.Thread(target=pump, args=(u, c, 1.5 if first else 0), daemon=True).start()
    first = False' "$(pgvalue host)" "$(pgvalue port)" > port.txt & proxy=$!
  waitfor 'test -s port.txt'; port=$(cat port.txt); rm -f port.txt; }
pg() { psql -Atq "$P" -c "$1"; }
pgvalue() { printf '%s\n' $P | sed -n "s/^$1=//p" | tr -d "'" | tail -1; }
# destroy_window FOLDER --modal|--non-modal: the host on the SQLite FOLDER opens the
# module's window under a virtual X server; another client then destroys the window. The
# host must end as when "Sair" is pressed.
destroy_window() { "$H" --sqlite "$1" "$2" > host.txt 2>&1 & local host=$!; local w=
  for _ in $(seq 150); do w=$(xdotool search --pid $host --onlyvisible 2>/dev/null | head -1); [ -n "$w" ] && break; sleep 0.2; done
  [ -n "$w" ] || { kill $host; echo "no window" >&2; return 1; }
  sleep 1; xdotool windowclose "$w"
  for _ in $(seq 100); do kill -0 $host 2>/dev/null || break; sleep 0.1; done
  if kill -0 $host 2>/dev/null; then kill $host; wait $host; echo "the host is still running" >&2; return 1; fi
  wait $host; local rc=$?; cat host.txt >&2; rm -f host.txt; return $rc; }

# A report on PostgreSQL waits for a lock another session holds; its backend is stopped
# (SIGSTOP) meanwhile. The run must end after the bound (2 s for the lock, 2 s answer).
stopped_backend_run() {
  pg 'begin; lock table talvo_mat.saldo_estoque in access exclusive mode; select pg_sleep(60)' > /dev/null 2>&1 &
  holder=$!
  waitfor 'pg "select 1 from pg_locks where granted and relation = '"'"'talvo_mat.saldo_estoque'"'"'::regclass and mode = '"'"'AccessExclusiveLock'"'"'" | grep -q 1'
  AUDITORIA_PG_ANSWER_TIMEOUT=2 "$A" report --postgres "$P" --company 3 --from 2026-03-03 --to 2026-03-31 --csv antigo.csv --lock-timeout 2 &
  pid=$!
  waitfor 'pg "select pid from pg_locks where not granted" | grep -q .'
  backend=$(pg "select pid from pg_locks where not granted limit 1")
  kill -STOP $backend || { kill $pid $holder; exit 99; }
  wait $pid; rc=$?; kill -CONT $backend
  # The holder's backend sleeps on with its lock when only psql goes: end it on the server.
  pg "select pg_terminate_backend(pid) from pg_stat_activity where query like '%pg_sleep(60)%' and pid <> pg_backend_pid()" > /dev/null
  wait $holder; exit $rc
}
