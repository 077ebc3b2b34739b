#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan/UBSan, build/fuzz) and runs each for a
# bounded time from its seed corpus in tests/fuzz/corpus/<target>/. Any crash,
# sanitizer report, leak, timeout or broken invariant fails it; the input is
# kept in build/fuzz/findings/.
# Usage: scripts/fuzz.sh [seconds per target, default 25] [target ...]
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
SECONDS_EACH=${1:-25}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(chunk settings numedit result command_line)

launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$ROOT CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if ! { CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DTOLVANE_FUZZ=ON -DTOLVANE_TESTS=OFF "${launcher[@]}" >/dev/null &&
       cmake --build build/fuzz -j"${TOLVANE_JOBS:-2}" >/dev/null; }; then
  echo "fuzz: build failed"
  echo "fuzz: 0 passed, ${#targets[@]} failed"
  exit 1
fi

passed=0; failed=0
mkdir -p build/fuzz/findings
for t in "${targets[@]}"; do
  # New inputs go to a scratch corpus; the seeds in the repo are only read.
  work=build/fuzz/work/$t
  mkdir -p "$work"
  log=build/fuzz/$t.log
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build/fuzz/tests/fuzz/${t}_fuzz" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$t-" "$work" "tests/fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  execs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -n1)
  if [ $rc -eq 0 ]; then
    passed=$((passed + 1))
    echo "fuzz $t: ok, ${execs:-?} executions in ${SECONDS_EACH} s"
  else
    failed=$((failed + 1))
    echo "fuzz $t: FAILED (exit $rc) after ${execs:-?} executions; input in build/fuzz/findings/"
    grep -E 'ERROR|invariant|SUMMARY|runtime error|#[0-9]+ 0x' "$log" | head -n 12
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ $failed -eq 0 ]
