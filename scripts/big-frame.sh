#!/usr/bin/env bash
# A camera frame through a whole run in a 32-bit host under Wine: the 32-bit
# stand-in host bigframe.exe (2 GB of address space, not large-address-aware)
# with the 32-bit tolvane.dll holds a colour float image of 9504 x 6336
# (61 MP, 726 MB of planes), starts a run and checks every sample of the
# result. The tool is the 64-bit stand-in (a 32-bit host starts it like any
# program): the 32-bit one holds the whole image twice and would run out first.
# Prints the run's time and the host's working set before the run and at its
# peak. Takes a minute or two, so it is not in the default test run.
# Usage: scripts/big-frame.sh [width height]     (builds win32 and win64 first)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
export TOLVANE_ROOT=$ROOT
w=${1:-9504}
h=${2:-6336}

if [ "${TOLVANE_BIG_FRAME_NO_BUILD:-}" != 1 ]; then
  TOLVANE_BUILD_TARGETS="tolvane bigframe" bash scripts/build.sh win32 >/dev/null
  TOLVANE_BUILD_TARGETS="rcastro" bash scripts/build.sh win64 >/dev/null
fi

source scripts/wine-env.sh
export WINEPREFIX=${WINEPREFIX:-$ROOT/build/wineprefix}
set +e  # the server may be up already
tolvane_wine_start
set -e
trap tolvane_wine_stop EXIT

# The run writes the input file and the tool its result into the temporary
# folder, each 12 bytes a pixel, and the tool's pages come on top: about 2.5 GB
# for 61 MP. Checked first, so a full disk is not taken for a failed run.
temp=$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
temp_unix=$(winepath -u "$temp" 2>/dev/null || true)
[ -d "$temp_unix" ] || { echo "big-frame: cannot find Wine's temporary folder ($temp)" >&2; exit 1; }
need_kb=$(( (w * h * 12 * 2 + 1024 * 1024 * 1024) / 1024 ))
free_kb=$(df -Pk "$temp_unix" | awk 'NR == 2 {print $4}')
if [ "$free_kb" -lt "$need_kb" ]; then
  echo "big-frame: needs $((need_kb / 1024)) MiB free in $temp_unix, has $((free_kb / 1024)) MiB" >&2
  exit 1
fi

# The host's folder: the 32-bit plug-in and FreeImage beside the host, the
# 64-bit stand-in tool (and its FreeImage) found there by the program search.
run=$ROOT/build/big-frame
rm -rf "$run" && mkdir -p "$run"
cp build/win32/bin/bigframe.exe build/win32/bin/tolvane.dll build/win32/bin/FreeImage.dll "$run/"
cp build/win64/bin/rc-astro.exe build/win64/bin/FreeImage64.dll "$run/"

start=$(date +%s.%N)
status=0
(cd "$run" && timeout 600 wine bigframe.exe "$w" "$h") || status=$?
end=$(date +%s.%N)
echo "big-frame: whole program $(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.1f", b - a}') s, exit $status"
rm -rf "$run"
exit "$status"
