#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan/UBSan, build/fuzz) and runs each for a
# bounded time from its seed corpus in tests/fuzz/corpus/<target>/. Any crash,
# sanitizer report, leak, timeout or broken invariant fails it; the input is
# kept in build/fuzz/findings/. Two targets run at once (TOLVANE_FUZZ_JOBS).
# Usage: scripts/fuzz.sh [seconds per target, default 25] [target ...]
# TOLVANE_FUZZ_MERGE=1 adds what a (longer) run found to tests/fuzz/corpus/.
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
# The build's own output goes to a log; a failed build shows it, errors and all.
buildlog=build/fuzz-build.log
mkdir -p build
if ! { CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
         -DTOLVANE_FUZZ=ON -DTOLVANE_TESTS=OFF "${launcher[@]}" &&
       cmake --build build/fuzz -j"${TOLVANE_JOBS:-2}"; } >"$buildlog" 2>&1; then
  echo "fuzz: build failed; its output:"
  grep -vE '^\[[0-9]+/[0-9]+\] ' "$buildlog" | tail -n 150
  echo "fuzz: 0 passed, ${#targets[@]} failed"
  exit 1
fi

# One target; its exit code goes to build/fuzz/<target>.rc.
fuzz_one() {
  local t=$1 work=build/fuzz/work/$1
  # New inputs go to a scratch corpus; the seeds in the repo are only read.
  mkdir -p "$work"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "build/fuzz/tests/fuzz/${t}_fuzz" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/findings/$t-" "$work" "tests/fuzz/corpus/$t" \
    >"build/fuzz/$t.log" 2>&1
  local rc=$?
  # A longer run's finds join the seeds, minimised: only inputs that reach
  # something new are added, so every later run replays them.
  if [ $rc -eq 0 ] && [ -n "${TOLVANE_FUZZ_MERGE:-}" ]; then
    "build/fuzz/tests/fuzz/${t}_fuzz" -merge=1 "tests/fuzz/corpus/$t" "$work" >>"build/fuzz/$t.log" 2>&1 || rc=$?
  fi
  echo $rc >"build/fuzz/$t.rc"
}

passed=0; failed=0
mkdir -p build/fuzz/findings
# Each target is one process on one core: TOLVANE_FUZZ_JOBS (default 2) at once.
at_once=${TOLVANE_FUZZ_JOBS:-2}
running=0
for t in "${targets[@]}"; do
  rm -f "build/fuzz/$t.rc"
  if [ $running -ge "$at_once" ]; then
    wait -n
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
wait
for t in "${targets[@]}"; do
  log=build/fuzz/$t.log
  rc=$(cat "build/fuzz/$t.rc" 2>/dev/null || echo "none")
  execs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" 2>/dev/null | tail -n1)
  if [ "$rc" = 0 ]; then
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
