#!/usr/bin/env bash
# Ending the workstation from the desktop or the terminal, on a virtual X display: SIGTERM and
# SIGINT end it within 5 s at the first-start message and at the main window without an exam
# (there, once the missing unit's message is answered, with a user close's code, 0); with a
# dialog open, the request waits for its answer and a second SIGTERM ends the program; the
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

# The start-up runs behind its splash ("Kinvex - Iniciando") until the main window is ready; a signal
# before that ends the program at once (128 + the signal). Waits, bounded for a loaded machine, until
# the splash is gone; false when it still shows.
started() {
  for _ in $(seq 1200); do
    xdotool search --onlyvisible --name '^Kinvex - Iniciando$' >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Starts the program, waits for a window whose title matches, sends the signal and waits up to
# 5 s for the end; prints the exit code ("running" when it did not end). After a box answered
# first, the main window is waited for with its start-up complete.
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
  if [ -n "${3:-}" ] && ! started; then echo "start-up not complete"; return; fi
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
# A dialog open over the main window (New's patient dialog) holds a signal's close request back
# until it is answered, as it holds the close box: answered, the window then closes with a user
# close's code; a second signal while it is open ends the program at once (128 + 15).
with_dialog() { # second | answer
  "$kinvex" >>"$work/run.log" 2>&1 &
  local pid=$! main box dialog=
  pids+=($pid)
  box=$(timeout 60 xdotool search --sync --onlyvisible --name '^Erro$' 2>/dev/null | head -n1)
  if [ -z "$box" ]; then echo "nobox"; return; fi
  timeout 5 xdotool windowfocus --sync "$box" 2>/dev/null
  timeout 5 xdotool key --window "$box" Return 2>/dev/null
  main=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kinvex$' 2>/dev/null | head -n1)
  if [ -z "$main" ]; then echo "nowindow"; return; fi
  started || { echo "start-up not complete"; return; }
  for _ in $(seq 6); do # the toolbar's first button, "Novo"
    sleep 1
    xdotool mousemove --window "$main" 36 33 click 1 2>/dev/null
    dialog=$(timeout 10 xdotool search --sync --onlyvisible --name '^Paciente$' 2>/dev/null | head -n1)
    [ -n "$dialog" ] && break
  done
  if [ -z "$dialog" ]; then echo "nodialog"; return; fi
  kill -TERM "$pid"
  sleep 3
  if ! kill -0 "$pid" 2>/dev/null; then wait "$pid"; echo "ended at the first signal: $?"; return; fi
  xdotool search --onlyvisible --name '^Paciente$' >/dev/null 2>&1 || { echo "dialog gone at the first signal"; return; }
  if [ "$1" = second ]; then
    kill -TERM "$pid"
  else
    timeout 5 xdotool windowfocus --sync "$dialog" 2>/dev/null
    timeout 5 xdotool key --window "$dialog" Escape 2>/dev/null # "Cancelar"
  fi
  for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then echo "running"; kill -KILL "$pid"; wait "$pid" 2>/dev/null; return; fi
  wait "$pid"; echo $?
}
code=$(with_dialog answer)
[ "$code" = 0 ] || fail "dialog open, SIGTERM, then the dialog answered: $code"
code=$(with_dialog second)
[ "$code" = 143 ] || fail "dialog open, two SIGTERMs: $code"

echo 'select count(*) from rdb$relations;' | isql-fb -q -user SYSDBA "$db" >"$work/isql.log" 2>&1 ||
  { fail "the database does not open"; cat "$work/isql.log"; }

[ "$failures" -eq 0 ] && echo "ending by signal: ok"
[ "$failures" -eq 0 ] || cat "$work/run.log"
exit $((failures > 0))
