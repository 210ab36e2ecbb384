#!/usr/bin/env bash
# Configures and builds into build/ (or $KINVEX_BUILD_DIR), everything or $KINVEX_TARGET (one
# target, or several separated by spaces). Extra arguments go to CMake; KINVEX_JOBS limits the
# parallel jobs (default: every core).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KINVEX_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${KINVEX_BUILD_TYPE:-RelWithDebInfo} -DKINVEX_WERROR=ON "$@" >/dev/null
targets=()
[ -z "${KINVEX_TARGET:-}" ] || read -r -a targets <<<"$KINVEX_TARGET"
cmake --build "$build" -j "${KINVEX_JOBS:-$(nproc)}" ${targets[@]:+--target "${targets[@]}"}
