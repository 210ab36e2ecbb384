#!/usr/bin/env bash
# Installs what is missing, builds, creates the local database DBC.INI names when it does not
# exist yet, and starts the workstation.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/deps.sh"
"$top/tools/build.sh"
"$top/tools/create-database.sh"
exec "$top/build/monitor/kinvex" "$@"
