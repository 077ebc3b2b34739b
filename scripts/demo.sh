#!/usr/bin/env bash
# Builds what the demo needs (FreeImage for x64, the 64-bit plug-in, the stand-in
# host and rc-astro.exe), then runs the plug-in in the stand-in host under Wine on
# a real 16-bit star field: a preview on a crop in the Preview window, then a
# whole run on the BlurXterminator page. Results and
# pictures in out/demo/.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
export TOLVANE_ROOT=$ROOT
started=$(date +%s)
TOLVANE_BUILD_TARGETS="tolvane host rcastro" bash scripts/build.sh win64

OUT=$ROOT/out/demo
mkdir -p "$OUT"
sample=$OUT/a8280271.fits
if [ ! -f "$sample" ]; then
  # A real exposure from the SAAO 1.0 m telescope, shipped in Debian's ccdproc tests.
  tmp=$(mktemp -d)
  if (cd "$tmp" && apt-get download python3-ccdproc >/dev/null 2>&1 && dpkg -x python3-ccdproc_*.deb x); then
    f=$(find "$tmp/x" -name a8280271.fits | head -n1)
    [ -n "$f" ] && cp "$f" "$sample"
  fi
  rm -rf "$tmp"
fi
args=(--synthetic)
[ -f "$sample" ] && args=(--fits "Z:${sample//\//\\}")
win() { echo "Z:${1//\//\\}"; }
rm -f "$OUT/dialog.png" "$OUT/before-after.png" "$OUT/preview.png"

source scripts/wine-env.sh
tolvane_wine_start
trap tolvane_wine_stop EXIT
cd build/win64/bin
set +e
wine host.exe "${args[@]}" --page "${TOLVANE_DEMO_PAGE:-0}" \
  --out "$(win "$OUT/result.fits")" --log "$(win "$OUT/log.txt")" \
  --shot "$(win "$OUT/dialog.png")" --preview "$(win "$OUT/before-after.png")" \
  --preview-window "$(win "$OUT/preview.png")" | tr -d '\r'
rc=${PIPESTATUS[0]}
set -e
echo "demo: input ${sample##*/}, result and log in $OUT (host exit code $rc)"
echo "demo: the dialog after the run:       $OUT/dialog.png"
echo "demo: the image before | after:       $OUT/before-after.png"
echo "demo: the Preview window after a preview: $OUT/preview.png"
echo "demo: took $(( $(date +%s) - started )) s"
exit $rc
