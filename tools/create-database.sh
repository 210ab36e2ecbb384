#!/usr/bin/env bash
# Creates the workstation's database from resources/schema/kinvex.sql when DBC.INI names a
# local database file that does not exist yet. Does nothing when DBC.INI is missing (the
# workstation writes its defaults on the first start), names a database server (made by the
# server's installer), or names a file that exists.
# The common folder is found as the workstation finds it: $PUBLIC, else $ALLUSERSPROFILE, else
# $XDG_DATA_HOME (when absolute), else ~/.local/share.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

common=${PUBLIC:-${ALLUSERSPROFILE:-}}
if [ -z "$common" ]; then
  case ${XDG_DATA_HOME:-} in /*) common=$XDG_DATA_HOME ;; *) common=$HOME/.local/share ;; esac
fi
product=$common/Vestrano/Kinvex
dbc=$product/DBC.INI
[ -f "$dbc" ] || exit 0

# ini_value SECTION KEY DEFAULT: the first value of KEY in SECTION, names in any letter case.
ini_value() {
  awk -v section="$1" -v key="$2" -v def="$3" '
    { sub(/\r$/, "") }
    /^[ \t]*\[/ { s = $0; gsub(/^[ \t]*\[|\][ \t]*$/, "", s); in_section = (toupper(s) == toupper(section)); next }
    in_section {
      eq = index($0, "="); if (eq == 0) next
      k = substr($0, 1, eq - 1); gsub(/^[ \t]+|[ \t]+$/, "", k)
      if (toupper(k) == toupper(key)) { print substr($0, eq + 1); found = 1; exit }
    }
    END { if (!found) print def }' "$dbc"
}

tipo=$(ini_value DataBase TIPO Local)
[ "${tipo^^}" = LOCAL ] || exit 0
local_path=$(ini_value DataBase LOCAL Kinvex13.FDB)
case $local_path in
  [A-Za-z]:*) echo "DBC.INI names a Windows drive ($local_path): no such place here; the database is not created" >&2
              exit 0 ;;
esac
local_path=${local_path//\\//}
case $local_path in /*) database=$local_path ;; *) database=$product/$local_path ;; esac
[ -e "$database" ] && exit 0

command -v isql-fb >/dev/null || { echo "isql-fb is missing (package firebird3.0-utils)" >&2; exit 1; }
# The embedded engine's lock folder must be writable; use a private one when the default is not.
if [ -z "${FIREBIRD_LOCK:-}" ] && ! { mkdir -p /tmp/firebird 2>/dev/null && [ -w /tmp/firebird ]; }; then
  export FIREBIRD_LOCK=${XDG_RUNTIME_DIR:-/tmp}/kinvex-firebird-lock-$(id -u)
  mkdir -p -m 0700 "$FIREBIRD_LOCK"
fi
mkdir -p "$(dirname "$database")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The path goes into a quoted SQL literal: double any quote it holds.
printf "CREATE DATABASE '%s' DEFAULT CHARACTER SET NONE;\nCOMMIT;\n" "${database//\'/\'\'}" >"$work/create.sql"
if ! isql-fb -q -bail -user SYSDBA -i "$work/create.sql" ||
   ! isql-fb -q -bail -user SYSDBA -i "$top/resources/schema/kinvex.sql" "$database"; then
  rm -f "$database"
  echo "The database $database could not be created" >&2
  exit 1
fi
echo "Created the database $database"
