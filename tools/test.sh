#!/usr/bin/env bash
# Installs what is missing, builds, starts the services the tests use, runs every test
# (then the thread-sanitizer build of the threaded tests) and stops what it started.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/deps.sh"
"$top/tools/build.sh"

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

# The RTF reader against generated streams for a bounded time (clang's libFuzzer with the address
# sanitizer); a crash, or a build that fails, fails the run. Only where clang is installed.
if command -v clang++ >/dev/null; then
  if CC=clang CXX=clang++ KINVEX_BUILD_DIR="$top/build-fuzz" KINVEX_TARGET=rtf_reader_fuzz \
       "$top/tools/build.sh" -DKINVEX_FUZZ=ON -DKINVEX_SANITIZE=address -DKINVEX_BENCH=OFF \
       -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link; then
    mkdir -p "$top/build-fuzz/rtf-corpus"
    if ASAN_OPTIONS=detect_leaks=0 "$top/build-fuzz/tests/platform/rtf/rtf_reader_fuzz" \
         -max_total_time=60 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$top/build-fuzz/" \
         "$top/build-fuzz/rtf-corpus" "$top/tests/platform/rtf/fuzz-seeds" >"$top/build-fuzz/rtf-fuzz.log" 2>&1; then
      echo "RTF reader fuzzing: $(grep -E '^Done [0-9]+ runs' "$top/build-fuzz/rtf-fuzz.log" || echo done), no crash"
    else
      status=1
      echo "RTF reader fuzzing failed; the input is kept in build-fuzz/ (crash-*):" >&2
      tail -n 60 "$top/build-fuzz/rtf-fuzz.log" >&2
    fi
  else
    status=1
  fi
fi

# Threaded code again under ThreadSanitizer: only the test programs labelled tsan.
KINVEX_BUILD_DIR="$top/build-tsan" KINVEX_BUILD_TYPE=Debug KINVEX_TARGET=tsan_tests \
  "$top/tools/build.sh" -DKINVEX_SANITIZE=thread -DKINVEX_BENCH=OFF
(cd "$top/build-tsan" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/tools/tsan.supp" \
   ctest --output-on-failure -L tsan -j "$(nproc)") || status=$?

exit $status
