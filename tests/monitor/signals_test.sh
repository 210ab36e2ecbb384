#!/usr/bin/env bash
# Ending the workstation from the desktop or the terminal, on a virtual X display: SIGTERM and
# SIGINT end it within 5 s at the first-start message and at the main window without an exam
# (there, once the missing unit's message is answered, with a user close's code, 0); the
# database then opens cleanly.
# Usage: signals_test.sh <kinvex executable> <source top>
set -uo pipefail
kinvex=${1:?usage: signals_test.sh <kinvex> <source top>}
top=${2:?usage: signals_test.sh <kinvex> <source top>}
for tool in Xvfb xdotool isql-fb; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done
work=$(mktemp -d) || exit 1
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

export PUBLIC=$work/common
mkdir -p "$PUBLIC"
export FIREBIRD_LOCK=$work/lock
mkdir "$FIREBIRD_LOCK"
unset KINVEX_DB_USER KINVEX_DB_PASSWORD
export QT_QPA_PLATFORM=xcb
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

# Starts the program, waits for a window whose title matches, sends the signal and waits up to
# 5 s for the end; prints the exit code ("running" when it did not end).
ends_on() { # title, signal[, title of a box answered with Enter first]
  "$kinvex" >>"$work/run.log" 2>&1 &
  local pid=$!
  pids+=($pid)
  if [ -n "${3:-}" ]; then
    local box
    box=$(timeout 60 xdotool search --sync --onlyvisible --name "$3" 2>/dev/null | head -n1)
    if [ -z "$box" ]; then echo "nobox"; return; fi
    timeout 5 xdotool windowfocus --sync "$box" 2>/dev/null
    timeout 5 xdotool key --window "$box" Return 2>/dev/null
  fi
  if ! timeout 60 xdotool search --sync --onlyvisible --name "$1" >/dev/null 2>&1; then
    echo "nowindow"; return
  fi
  sleep 0.5
  kill -"$2" "$pid"
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "running"; kill -KILL "$pid"; wait "$pid" 2>/dev/null; return; fi
  wait "$pid"; echo $?
}

for sig in TERM INT; do
  rm -f "$PUBLIC/Vestrano/Kinvex/DBC.INI"
  code=$(ends_on '^Atenção$' "$sig")
  case $code in nowindow|running) fail "first-start message, SIG$sig: $code" ;; esac
done

"$kinvex" >/dev/null 2>&1 & # writes DBC.INI, then its messages are answered by the signal
p=$!; pids+=($p)
timeout 60 xdotool search --sync --onlyvisible --name '^Atenção$' >/dev/null 2>&1; kill -TERM $p; wait $p 2>/dev/null
"$top/tools/create-database.sh" >"$work/create.log" 2>&1 || { fail "create-database.sh failed"; cat "$work/create.log"; }
db=$PUBLIC/Vestrano/Kinvex/DB/Kinvex13.FDB
for sig in TERM INT; do
  # No acquisition unit here: the start-up ends once its message is answered.
  code=$(ends_on '^Kinvex$' "$sig" '^Erro$')
  [ "$code" = 0 ] || fail "main window without an exam, SIG$sig: $code"
done
echo 'select count(*) from rdb$relations;' | isql-fb -q -user SYSDBA "$db" >"$work/isql.log" 2>&1 ||
  { fail "the database does not open"; cat "$work/isql.log"; }

[ "$failures" -eq 0 ] && echo "ending by signal: ok"
[ "$failures" -eq 0 ] || cat "$work/run.log"
exit $((failures > 0))
