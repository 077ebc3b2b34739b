#!/usr/bin/env bash
# Runs every test on a fresh machine: installs what is missing, builds all,
# then the native tests, the same tests under ASan/UBSan, the helper-thread
# tests under TSan, and both Windows builds' tests under Wine on a virtual
# display.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
export TOLVANE_ROOT=$ROOT

bash scripts/build.sh || { echo "build failed"; exit 1; }

passed=0; failed=0; status=0
run_ctest() {  # <label> <build dir> <parallel jobs> [env...]
  local label=$1 dir=$2 jobs=$3 log
  shift 3
  log=$(mktemp)
  echo "=== $label ==="
  env "$@" ctest --test-dir "$dir" --output-on-failure -j"$jobs" ${ctest_filter:+-R "$ctest_filter"} 2>&1 | tee "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  local line total nfail
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
  total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
  nfail=$(sed -E 's/.*passed, ([0-9]+) tests? failed.*/\1/' <<<"$line")
  if [ -n "$line" ]; then passed=$((passed + total - nfail)); failed=$((failed + nfail)); else status=1; fi
  rm -f "$log"
}

run_ctest "native" build/native 2
run_ctest "native, ASan/UBSan" build/asan 2 ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1

# The work shared with a helper thread, under ThreadSanitizer.
if bash scripts/tsan.sh >/dev/null; then
  ctest_filter='TwoThread|MeasureImage|HelperThread' run_ctest "helper threads, TSan" build/tsan 2 TSAN_OPTIONS=halt_on_error=1
else
  echo "TSan build failed"; status=1; failed=$((failed + 1))
fi

# Every fuzz target for a bounded time; each counts as one test.
echo "=== fuzzing, ASan/UBSan ==="
fuzzlog=$(mktemp)
bash scripts/fuzz.sh "${TOLVANE_FUZZ_SECONDS:-25}" 2>&1 | tee "$fuzzlog"
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
fline=$(grep -E '^fuzz: [0-9]+ passed, [0-9]+ failed' "$fuzzlog" | tail -n1)
if [ -n "$fline" ]; then
  passed=$((passed + $(sed -E 's/^fuzz: ([0-9]+) passed.*/\1/' <<<"$fline")))
  failed=$((failed + $(sed -E 's/.*passed, ([0-9]+) failed.*/\1/' <<<"$fline")))
else
  status=1
fi
rm -f "$fuzzlog"

source scripts/wine-env.sh
# A fresh prefix for every run: it is cheap and nothing stale survives.
export WINEPREFIX=$ROOT/build/wineprefix
rm -rf "$WINEPREFIX"
tolvane_wine_start
trap tolvane_wine_stop EXIT
mkdir -p build/artifacts
# One Windows program at a time: they show windows at the same place on one
# display, and the screenshot tests read the screen.
run_ctest "Windows 64-bit under Wine" build/win64 1 TOLVANE_ARTIFACTS="$ROOT/build/artifacts/win64"
run_ctest "Windows 32-bit under Wine" build/win32 1 TOLVANE_ARTIFACTS="$ROOT/build/artifacts/win32"

echo
echo "tests: $passed passed, $failed failed"
exit $status
