#!/usr/bin/env bash
# The workstation as a user first meets it, on a virtual X display answered with xdotool:
# 1. an empty common folder: the two messages (over the splash), DBC.INI with the six default keys, an end with
#    an error code;
# 2. after the run command's database creation: it connects, upgrades and shows its window.
# Usage: first_start_test.sh <kinvex executable> <source top>
set -uo pipefail
kinvex=${1:?usage: first_start_test.sh <kinvex> <source top>}
top=${2:?usage: first_start_test.sh <kinvex> <source top>}
for tool in Xvfb xdotool isql-fb; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
done

work=$(mktemp -d) || exit 1
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  sleep 1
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

# No key autorepeat: on a loaded machine a held Enter would repeat into the next box.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -ardelay 600000 -arinterval 600000 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

# 1. First start: every box that shows is answered with Enter until the program ends; the
# titles are kept in the order they showed. A box is answered once and then given time to go:
# pressing again too soon would reach the box that follows it before its title is read.
"$kinvex" >"$work/run1.log" 2>&1 &
run1=$!
pids+=($run1)
titles=()
# The start-up window (the splash) shows meanwhile; it is no box and is left alone.
splash='Kinvex - Iniciando'
visible() {
  local w
  for w in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$splash" ] || echo "$w"
  done
}
for _ in $(seq 240); do
  kill -0 "$run1" 2>/dev/null || break
  id=$(visible | head -n1)
  if [ -n "$id" ]; then
    # Gone between the search and now: look again.
    title=$(xdotool getwindowname "$id" 2>/dev/null) || { sleep 0.2; continue; }
    titles+=("$title")
    for _ in $(seq 5); do
      # No window manager runs here: give the box the focus ourselves, and press only when it
      # has it (bounded waits only).
      if timeout 5 xdotool windowfocus --sync "$id" 2>/dev/null; then
        timeout 5 xdotool key --window "$id" Return 2>/dev/null
      fi
      for _ in $(seq 100); do
        visible | grep -qx "$id" || break 2
        sleep 0.1
      done
    done
  fi
  sleep 0.2
done
if kill -0 "$run1" 2>/dev/null; then
  fail "the first start did not end"
else
  wait "$run1"; code=$?
  [ "$code" -ne 0 ] || fail "the first start ended with code 0"
fi
[ "${titles[*]}" = "Atenção Kinvex" ] || fail "boxes shown: ${titles[*]} (expected Atenção, then Kinvex)"
dbc=$PUBLIC/Vestrano/Kinvex/DBC.INI
expected=$'[DataBase]\nTIPO=Local\nIP=127.0.0.1\nLOCAL=DB\\Kinvex13.FDB\n[DLLS]\nDRIVER=dbxfb4d12.Dll\nSERVER=fbclient.Dll\nLOCAL=fbclient.Dll'
actual=$(tr -d '\r' <"$dbc" 2>/dev/null | sed '/^$/d')
[ "$actual" = "$expected" ] || { fail "DBC.INI holds:"; echo "$actual"; }

# 2. The run command's creation step, then a start that reaches the database.
"$top/tools/create-database.sh" >"$work/create.log" 2>&1 || { fail "create-database.sh failed"; cat "$work/create.log"; }
[ -f "$PUBLIC/Vestrano/Kinvex/DB/Kinvex13.FDB" ] || fail "the database was not created"
"$top/tools/create-database.sh" | grep -q . && fail "a second creation run did something"
"$kinvex" >"$work/run2.log" 2>&1 &
run2=$!
pids+=($run2)
if id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kinvex$' | head -n1) && [ -n "$id" ]; then
  # The main window, not a message: the connection and the upgrades went through.
  xdotool search --onlyvisible --name 'Erro na Base de Dados|Configurar Base de Dados' >/dev/null &&
    fail "an error or the location dialog showed"
  kill "$run2"
else
  fail "the main window did not show"; cat "$work/run2.log"
fi

# 3. DBC.INI naming a file that is not there: the location dialog shows; the user chooses a
# database by typing its path into the file chooser, tests it and confirms; the program says it
# will end and ends with 0; the next start shows the main window.
chosen=$work/escolhida/Kinvex.FDB
mkdir -p "$(dirname "$chosen")"
cp "$PUBLIC/Vestrano/Kinvex/DB/Kinvex13.FDB" "$chosen"
sed -i 's|^LOCAL=DB\\Kinvex13.FDB|LOCAL=DB\\nao-existe.FDB|' "$dbc"
grep -q 'nao-existe' "$dbc" || fail "DBC.INI was not pointed at a missing file"
# Presses keys in the window whose title matches, once it shows and has the focus; again (up to
# five times) until `done_when` (a command) holds, since a key sent while the window is not yet
# ready for it is lost.
press_until() { # title, done_when, keys...
  local name=$1 done_when=$2; shift 2
  local id
  id=$(timeout 30 xdotool search --sync --onlyvisible --name "$name" | head -n1) || return 1
  [ -n "$id" ] || return 1
  for _ in $(seq 5); do
    if timeout 5 xdotool windowfocus --sync "$id" 2>/dev/null; then
      sleep 0.3
      timeout 5 xdotool key --window "$id" "$@" 2>/dev/null
    fi
    for _ in $(seq 50); do
      eval "$done_when" && return 0
      sleep 0.1
    done
  done
  return 1
}
shows() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
"$kinvex" >"$work/run3.log" 2>&1 &
run3=$!
pids+=($run3)
if press_until '^Configurar Base de Dados$' "shows '^Open$'" space; then
  # The file chooser (the focus was on "..."): the path typed into its name, then Enter.
  if id=$(timeout 30 xdotool search --sync --onlyvisible --name '^Open$' | head -n1) && [ -n "$id" ]; then
    timeout 5 xdotool windowfocus --sync "$id" 2>/dev/null
    sleep 0.5
    timeout 20 xdotool type --window "$id" --delay 30 "$chosen"
    sleep 0.3
    timeout 5 xdotool key --window "$id" Return
    for _ in $(seq 100); do xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1 || break; sleep 0.1; done
  else
    fail "the file chooser did not show"
  fi
  press_until '^Configurar Base de Dados$' "shows '^Atenção$'" alt+t || fail "the test's answer did not show"
  press_until '^Atenção$' "! shows '^Atenção$'" Return || fail "the test's answer did not go"
  press_until '^Configurar Base de Dados$' "shows '^Atenção$'" alt+o || fail "the closing notice did not show"
  press_until '^Atenção$' "! shows '^Atenção$'" Return || fail "the closing notice did not go"
  for _ in $(seq 100); do kill -0 "$run3" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$run3" 2>/dev/null; then
    fail "the program did not end after the new location"
  else
    wait "$run3"; code=$?
    [ "$code" -eq 0 ] || fail "the program ended with $code after the new location"
  fi
  grep -qi "^LOCAL=$chosen" <(tr -d '\r' <"$dbc") || { fail "DBC.INI does not name the chosen file:"; cat "$dbc"; }
  "$kinvex" >"$work/run4.log" 2>&1 &
  run4=$!
  pids+=($run4)
  if id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Kinvex$' | head -n1) && [ -n "$id" ]; then
    kill "$run4"
  else
    fail "the main window did not show on the chosen database"; cat "$work/run4.log"
  fi
else
  fail "the location dialog did not show"; cat "$work/run3.log"
fi

[ "$failures" -eq 0 ] && echo "first start and connection: ok"
exit $((failures > 0))
