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
  waitfor 'pg "select l.pid from pg_locks l join pg_stat_activity a using (pid) where not l.granted and a.datname = current_database()" | grep -q .'
  backend=$(pg "select l.pid from pg_locks l join pg_stat_activity a using (pid) where not l.granted and a.datname = current_database() limit 1")
  kill -STOP $backend || { kill $pid $holder; exit 99; }
  wait $pid; rc=$?; kill -CONT $backend
  # The holder's backend sleeps on with its lock when only psql goes: end it on the server.
  pg "select pg_terminate_backend(pid) from pg_stat_activity where query like '%pg_sleep(60)%' and datname = current_database() and pid <> pg_backend_pid()" > /dev/null
  wait $holder; exit $rc
}

# swap_during EXT ARGUMENTS...: runs "auditoria ARGUMENTS... shared/antigo.EXT" (the last
# argument an output option) into a folder open to all (0777, not sticky) while a helper process
# (another user when run as root) swaps the temporary name beside the target for a link to
# "cofre", a file of the runner's own. Exits with the run's status after checking that the
# helper did swap, that "cofre" and the target are as they were and that the link is the
# helper's, untouched.
swap_during() { local ext=$1 as=; shift
  mkdir shared; chmod 777 shared; chmod 755 .; printf 'segredo\n' > cofre; chmod 600 cofre
  printf 'antigo\n' > shared/antigo.$ext
  [ "$(id -u)" = 0 ] && as='setpriv --reuid=65534 --regid=65534 --clear-groups'
  $as /usr/bin/python3 -c '
import os, sys, time
folder, prefix, victim = sys.argv[1], "." + sys.argv[2] + ".", sys.argv[3]
deadline = time.time() + 60
while time.time() < deadline:
    for name in os.listdir(folder):
        if name.startswith(prefix) and name.endswith(".tmp"):
            path = os.path.join(folder, name)
            os.unlink(path); os.symlink(victim, path)
            print(name, flush=True); sys.exit(0)
    time.sleep(0.001)
sys.exit(1)' shared "antigo.$ext" "$PWD/cofre" > swapped.txt & local helper=$!
  "$A" "$@" shared/antigo.$ext; local rc=$?
  wait $helper || { echo "the helper never saw the temporary file" >&2; return 97; }
  local link="shared/$(cat swapped.txt)"
  [ "$(cat cofre)" = segredo ] || { echo "cofre was written" >&2; return 96; }
  [ "$(stat -c %a%U cofre)" = "600$(id -un)" ] || { echo "cofre changed owner or mode" >&2; return 96; }
  [ "$(cat shared/antigo.$ext)" = antigo ] && [ ! -L shared/antigo.$ext ] || { echo "the target changed" >&2; return 95; }
  [ -L "$link" ] && [ "$(readlink "$link")" = "$PWD/cofre" ] || { echo "the helper's link changed" >&2; return 94; }
  rm -r shared swapped.txt; return $rc; }

# watch_modes COMMAND...: runs COMMAND with umask 000 while a watcher lists every entry that
# shows in the current folder and in TMPDIR (to any depth) with the mode it first had; fails
# unless every temporary one seen (a name ending in .tmp, or anything in TMPDIR) was the
# owner's only: files 0600 (or less), folders 0700. (A temporary file gets the target's
# mode just before it becomes the target.) The entries seen go to standard error.
watch_modes() {
  python3 -c '
import os, stat, sys
seen = {}
while not os.path.exists("parar"):
    for root in sys.argv[1:]:
        for folder, dirs, files in os.walk(root):
            for name in dirs + files:
                path = os.path.join(folder, name)
                try: st = os.lstat(path)
                except OSError: continue
                seen.setdefault(path, st.st_mode)
for path, mode in sorted(seen.items()):
    print("%s %o %s" % ("d" if stat.S_ISDIR(mode) else "f", stat.S_IMODE(mode), path), flush=True)' . "$TMPDIR" > modes.txt &
  local watcher=$!
  (umask 000; "$@"); local rc=$?
  touch parar; wait $watcher; rm parar; cat modes.txt >&2
  grep -q '\.tmp' modes.txt || { echo "the watcher saw no temporary entry" >&2; return 97; }
  local wrong=$(awk -v tmp="$TMPDIR" '$3 ~ /\.tmp(\/|$)/ || index($3, tmp "/") == 1 {
      if (($1 == "f" && $2 != "600" && $2 != "400") || ($1 == "d" && $2 != "700")) print }' modes.txt)
  rm modes.txt
  [ -z "$wrong" ] || { echo "not private: $wrong" >&2; return 96; }
  return $rc; }
