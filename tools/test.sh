#!/usr/bin/env bash
# Installs what is missing, builds, starts the services the tests use, runs every test
# (then the thread-sanitizer build of the threaded tests) and stops what it started. Without
# XDG_RUNTIME_DIR it sets a private one (tools/runtime-dir.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/deps.sh"
"$top/tools/build.sh"
. "$top/tools/runtime-dir.sh"

services=()
stop_services() {
  for s in "${services[@]}"; do "$s" stop || true; done
}
trap stop_services EXIT
for s in "$top"/tools/services/*.sh; do
  [ -x "$s" ] || continue
  # A service script prints the environment its tests need, one NAME=value a line.
  if env_lines=$("$s" start); then
    services+=("$s")
    while IFS= read -r line; do [ -n "$line" ] && export "${line?}"; done <<<"$env_lines"
  else
    echo "warning: $(basename "$s") did not start; the tests that need it will say so" >&2
  fi
done

status=0
(cd "$top/build" && ctest --output-on-failure -j "$(nproc)") || status=$?

# The fuzz targets against generated inputs for a bounded time each (clang's libFuzzer with the
# address sanitizer): the RTF reader, and the exam import's check pass (also under the
# undefined-behaviour sanitizer). A crash, or a build that fails, fails the run. Only where
# clang is installed.
fuzz() { # target, its program under build-fuzz/, its seed folder, its name in the output
  local target=$1 program=$2 seeds=$3 name=$4
  if ! CC=clang CXX=clang++ KINVEX_BUILD_DIR="$top/build-fuzz" KINVEX_TARGET="$target" \
       "$top/tools/build.sh" -DKINVEX_FUZZ=ON -DKINVEX_SANITIZE=address -DKINVEX_BENCH=OFF \
       -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link; then
    status=1
    return
  fi
  mkdir -p "$top/build-fuzz/$target-corpus"
  if ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 "$top/build-fuzz/$program" \
       -max_total_time=60 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$top/build-fuzz/" \
       "$top/build-fuzz/$target-corpus" "$seeds" >"$top/build-fuzz/$target.log" 2>&1; then
    echo "$name fuzzing: $(grep -E '^Done [0-9]+ runs' "$top/build-fuzz/$target.log" || echo done), no crash"
  else
    status=1
    echo "$name fuzzing failed; the input is kept in build-fuzz/ (crash-*):" >&2
    tail -n 60 "$top/build-fuzz/$target.log" >&2
  fi
}
if command -v clang++ >/dev/null; then
  fuzz rtf_reader_fuzz tests/platform/rtf/rtf_reader_fuzz "$top/tests/platform/rtf/fuzz-seeds" "RTF reader"
  fuzz kvn_import_fuzz tests/records/kvn_import_fuzz "$top/tests/records/kvn-seeds" "Exam import check"
fi

# Threaded code again under ThreadSanitizer: only the test programs labelled tsan.
KINVEX_BUILD_DIR="$top/build-tsan" KINVEX_BUILD_TYPE=Debug KINVEX_TARGET=tsan_tests \
  "$top/tools/build.sh" -DKINVEX_SANITIZE=thread -DKINVEX_BENCH=OFF
(cd "$top/build-tsan" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/tools/tsan.supp" \
   ctest --output-on-failure -L tsan -j "$(nproc)") || status=$?

exit $status
