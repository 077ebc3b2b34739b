#!/usr/bin/env bash
# The long soak: N whole runs (default 1000) in one host session under Wine,
# in both bitnesses, then the native soak of the portable pipeline under
# ASan/LSan. Builds what is missing first. Prints each soak's figures.
# Usage: scripts/soak.sh [N] [win64|win32|asan ...]
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
export TOLVANE_ROOT=$ROOT
N=${1:-1000}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(win64 win32 asan)

bash scripts/build.sh "${targets[@]}" >/dev/null || { echo "soak: build failed"; exit 1; }
status=0
for t in "${targets[@]}"; do
  echo "=== soak, $t, $N runs ==="
  case "$t" in
    win64|win32)
      source scripts/wine-env.sh
      export WINEPREFIX=${WINEPREFIX:-$ROOT/build/wineprefix}
      tolvane_wine_start
      (cd "build/$t/bin" && wine soak.exe "$N") || status=1
      tolvane_wine_stop ;;
    asan|native)
      ASAN_OPTIONS=detect_leaks=1 "build/$t/tests/soak_native" "$N" 2>&1 | grep '^soak:'
      [ "${PIPESTATUS[0]}" -eq 0 ] || status=1 ;;
    *) echo "soak.sh: unknown target $t" >&2; exit 2 ;;
  esac
done
exit $status
