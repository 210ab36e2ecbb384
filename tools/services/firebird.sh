#!/usr/bin/env bash
# A Firebird server for the network-mode tests, without systemd.
#   start: sets a fresh random SYSDBA password, runs /usr/sbin/firebird as user firebird bound to
#          127.0.0.1 only, and prints KINVEX_FB_HOST, KINVEX_FB_PASSWORD and KINVEX_FB_DIR (a
#          folder the server may write) as NAME=value lines. Exits non-zero when it cannot.
#   stop:  SIGTERM to that server, waits for it, removes its test folder.
# Needs root. The SYSDBA password of this machine's server stays the random one afterwards.
set -euo pipefail
umask 022

server=/usr/sbin/firebird
fbroot=/usr/lib/x86_64-linux-gnu/firebird/3.0
security=/var/lib/firebird/3.0/system/security3.fdb
state=/run/kinvex-firebird-service.state
port=3050

fail() { echo "firebird.sh: $*" >&2; exit 1; }

# Pids of processes listening on TCP port $port (any address), from /proc.
listeners() {
  local inodes pid fd
  inodes=$(awk -v p="$(printf ':%04X' "$port")" \
    '$4 == "0A" && substr($2, length($2) - 4) == p { print $10 }' /proc/net/tcp /proc/net/tcp6)
  [ -n "$inodes" ] || return 0
  for pid in /proc/[0-9]*; do
    for fd in "$pid"/fd/*; do
      for inode in $inodes; do
        if [ "$(readlink "$fd" 2>/dev/null)" = "socket:[$inode]" ]; then echo "${pid#/proc/}"; fi
      done
    done 2>/dev/null
  done | sort -u
}

# Local addresses listening on the port, as hex from /proc (0100007F is 127.0.0.1).
listen_addresses() {
  awk -v p="$(printf ':%04X' "$port")" \
    '$4 == "0A" && substr($2, length($2) - 4) == p { print substr($2, 1, length($2) - 5) }' \
    /proc/net/tcp /proc/net/tcp6
}

stop_ours() {
  [ -f "$state" ] || return 0
  local pid dir root
  pid=$(sed -n 's/^PID=//p' "$state"); dir=$(sed -n 's/^DIR=//p' "$state")
  root=$(sed -n 's/^ROOT=//p' "$state")
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "firebird.sh: server $pid ignored SIGTERM; killing it" >&2
      kill -KILL "$pid" || true
    fi
  fi
  case "$dir" in /tmp/kinvex-fbtest-*) rm -rf -- "$dir" ;; esac
  case "$root" in /run/kinvex-firebird-root.*) rm -rf -- "$root" ;; esac
  rm -f -- "$state"
}

start() {
  [ "$(id -u)" = 0 ] || fail "needs root to run a Firebird server for the tests; server tests will skip"
  [ -x "$server" ] || fail "$server is missing (package firebird3.0-server); server tests will skip"
  command -v setpriv >/dev/null || fail "setpriv is missing (package util-linux)"
  command -v isql-fb >/dev/null || fail "isql-fb is missing (package firebird3.0-utils)"
  getent passwd firebird >/dev/null || fail "no user firebird"

  # A server already running (ours from before, or the system's) holds the security database.
  stop_ours
  if command -v systemctl >/dev/null && systemctl is-active --quiet firebird3.0 2>/dev/null; then
    systemctl stop firebird3.0
  elif [ -x /etc/init.d/firebird3.0 ] && [ -n "$(listeners)" ]; then
    /etc/init.d/firebird3.0 stop >/dev/null 2>&1 || true
  fi
  local others
  others=$(listeners)
  [ -z "$others" ] || fail "port $port is taken by process(es) $(echo $others); stop them first"

  # A fresh password, set through the embedded engine while no server runs. It goes to isql
  # on its standard input, never on a command line; a private lock folder leaves no root-owned
  # lock files behind for the server.
  local password lock
  password=$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 24)
  [ ${#password} -ge 16 ] || fail "could not make a password"
  lock=$(mktemp -d /tmp/kinvex-fblock.XXXXXX)
  if ! printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$password" |
      FIREBIRD_LOCK=$lock isql-fb -q -user SYSDBA "$security" >/dev/null 2>"$lock/err"; then
    sed "s/$password/***/g" "$lock/err" >&2
    rm -rf -- "$lock"
    fail "could not set the SYSDBA password"
  fi
  rm -rf -- "$lock"

  install -d -o firebird -g firebird -m 0770 /run/firebird3.0 /tmp/firebird
  install -d -o firebird -g firebird -m 0770 /var/log/firebird
  touch /var/log/firebird/firebird3.0.log
  chown firebird:firebird /var/log/firebird/firebird3.0.log

  # The installed configuration with the listening address forced to 127.0.0.1, in a private
  # copy of the server's root folder: /etc stays as it is.
  local root
  root=$(mktemp -d /run/kinvex-firebird-root.XXXXXX)
  chmod 0755 "$root"
  for f in "$fbroot"/*; do
    [ "$(basename "$f")" = firebird.conf ] || ln -s "$(readlink -f "$f")" "$root/$(basename "$f")"
  done
  sed '/^[[:space:]]*RemoteBindAddress[[:space:]]*=/d' "$fbroot/firebird.conf" >"$root/firebird.conf"
  echo "RemoteBindAddress = 127.0.0.1" >>"$root/firebird.conf"
  chmod 0644 "$root/firebird.conf"

  local dir
  dir=$(mktemp -d /tmp/kinvex-fbtest-XXXXXX)
  chown firebird:firebird "$dir"
  chmod 0770 "$dir"

  # In the foreground of its own process (no -p: that would listen on every interface), as
  # user firebird; $! is the server itself.
  FIREBIRD=$root setpriv --reuid=firebird --regid=firebird --init-groups -- "$server" \
    </dev/null >>/var/log/firebird/firebird3.0.log 2>&1 &
  local pid=$!
  printf 'PID=%s\nDIR=%s\nROOT=%s\n' "$pid" "$dir" "$root" >"$state"

  local up=
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    if listen_addresses | grep -qx 0100007F; then up=1; break; fi
    sleep 0.1
  done
  if [ -z "$up" ]; then
    stop_ours
    fail "the server did not listen on 127.0.0.1:$port (see /var/log/firebird/firebird3.0.log)"
  fi
  if listen_addresses | grep -vqx 0100007F; then
    stop_ours
    fail "the server listens on more than 127.0.0.1:$port; stopped it"
  fi

  echo "KINVEX_FB_HOST=127.0.0.1"
  echo "KINVEX_FB_PASSWORD=$password"
  echo "KINVEX_FB_DIR=$dir"
}

case "${1:-}" in
  start) start ;;
  stop) [ "$(id -u)" = 0 ] || fail "needs root"; stop_ours ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
