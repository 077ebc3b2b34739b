#!/usr/bin/env bash
# Runs every test on a fresh machine: installs what is missing, builds all,
# then the native tests, the same tests under ASan/UBSan, the helper-thread
# tests under TSan, the fuzz targets, and both Windows builds' tests under Wine
# on a virtual display. The last line is always "tests: N passed, N failed";
# the exit code is non-zero when anything failed, was skipped unexpectedly, or
# gave no summary.
# Every stage has a time cap (TOLVANE_STAGE_CAP_SCALE multiplies them): a hang
# ends the stage, counts it as failed, and the run goes on to its summary.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
export TOLVANE_ROOT=$ROOT
started=$(date +%s)
scale=${TOLVANE_STAGE_CAP_SCALE:-1}
cap() { echo $(($1 * scale)); }

stamp() { echo "--- $1 after $(($(date +%s) - started)) s"; }

bash scripts/build.sh || { echo "build failed"; echo; echo "tests: 0 passed, 1 failed"; exit 1; }
stamp "build"

passed=0; failed=0; status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Tests that may skip on this machine: the README's list (section "Expected
# skips", one `name` a bullet). Any other skip is a failure.
expected=$work/expected-skips
awk '/^#+ .*Expected skips/ {on = 1; next} /^#/ {on = 0} on && /^- `/' README.md |
  sed -E 's/^- `([^`]+)`.*/\1/' >"$expected"
export TOLVANE_EXPECTED_SKIPS=$expected
skipped_ok=0

fail_stage() {  # <count> <reason>
  failed=$((failed + $1)); status=1
  echo "FAILED: $2"
}

run_ctest() {  # <label> <build dir> <parallel jobs> <cap in s> [env...]
  local label=$1 dir=$2 jobs=$3 limit log skiplog
  limit=$(cap "$4")
  shift 4
  log=$work/ctest.log
  skiplog=$work/skips.log
  : >"$skiplog"
  echo "=== $label ==="
  timeout -k 30 "$limit" env TOLVANE_SKIP_LOG="$skiplog" "$@" \
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" ${ctest_filter:+-R "$ctest_filter"} 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  [ "$rc" -eq 124 ] && echo "=== $label: stopped after its cap of $limit s ==="
  [ "$rc" -eq 0 ] || status=1
  local line total nfail
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
  if [ -n "$line" ]; then
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    nfail=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
    passed=$((passed + total - nfail)); failed=$((failed + nfail))
  else
    fail_stage 1 "$label: no summary line"
  fi
  # ctest counts a skipped test as passed: it is not, unless it is expected.
  local t
  while read -r t; do
    if grep -qxF "$t" "$expected"; then
      echo "skipped: $t (expected here)"; passed=$((passed - 1)); skipped_ok=$((skipped_ok + 1))
    else
      passed=$((passed - 1)); fail_stage 1 "$label: $t was skipped"
    fi
  done < <(sed -nE 's/^[[:space:]]*[0-9]+ - (.+) \(Skipped\)[[:space:]]*$/\1/p' "$log" | sed -E 's/  # GetParam\(\).*//')
  # Skips inside a whole Windows program: it failed already when unexpected.
  while read -r t; do
    echo "skipped: $t"
    grep -qxF "${t#* }" "$expected" && skipped_ok=$((skipped_ok + 1))
  done <"$skiplog"
  stamp "$label"
}

run_ctest "native" build/native 2 1200
run_ctest "native, ASan/UBSan" build/asan 2 1800 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1

# The work shared with a helper thread, under ThreadSanitizer. A failed build
# shows its output.
if timeout -k 30 "$(cap 1200)" bash scripts/tsan.sh >"$work/tsan-build.log" 2>&1; then
  ctest_filter='TwoThread|MeasureImage|HelperThread' run_ctest "helper threads, TSan" build/tsan 2 600 TSAN_OPTIONS=halt_on_error=1
else
  grep -vE '^\[[0-9]+/[0-9]+\] ' "$work/tsan-build.log" | tail -n 150
  fail_stage 1 "TSan build failed"
fi

# Every fuzz target for a bounded time; each counts as one test.
echo "=== fuzzing, ASan/UBSan ==="
fuzzlog=$work/fuzz.log
timeout -k 30 "$(cap 1200)" bash scripts/fuzz.sh "${TOLVANE_FUZZ_SECONDS:-25}" 2>&1 | tee "$fuzzlog"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
fline=$(grep -E '^fuzz: [0-9]+ passed, [0-9]+ failed' "$fuzzlog" | tail -n1)
if [ -n "$fline" ]; then
  passed=$((passed + $(sed -E 's/^fuzz: ([0-9]+) passed.*/\1/' <<<"$fline")))
  failed=$((failed + $(sed -E 's/.*passed, ([0-9]+) failed.*/\1/' <<<"$fline")))
else
  fail_stage 1 "fuzzing: no summary line"
fi
stamp "fuzzing"

source scripts/wine-env.sh
# A fresh prefix for every run: it is cheap and nothing stale survives.
export WINEPREFIX=$ROOT/build/wineprefix
rm -rf "$WINEPREFIX"
trap 'tolvane_wine_stop; rm -rf "$work"' EXIT
if tolvane_wine_start; then
  mkdir -p build/artifacts
  # One Windows program at a time: they show windows at the same place on one
  # display, and the screenshot tests read the screen. Each stage starts from
  # the registry the prefix was made with, whatever the last one left.
  for t in win64 win32; do
    tolvane_wine_reset
    bits=${t#win}
    run_ctest "Windows $bits-bit under Wine" "build/$t" 1 1800 TOLVANE_ARTIFACTS="$ROOT/build/artifacts/$t"
  done
else
  fail_stage 2 "no display or Wine for the Windows tests"
fi

echo
echo "skipped as expected on this machine: $skipped_ok"
echo "took $(($(date +%s) - started)) s"
echo "tests: $passed passed, $failed failed"
[ $failed -eq 0 ] || status=1
exit $status
