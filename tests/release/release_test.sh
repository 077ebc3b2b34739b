#!/usr/bin/env bash
# Packages a scratch tree of stand-in builds with scripts/release.sh --no-build
# and checks the archive: its name, its listing, its checksums against the
# inputs, and that a wrong-bitness DLL or a missing licence stops the release.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
version=$(head -n1 "$ROOT/VERSION" | tr -d '[:space:]')
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-release-test-XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
failures=0
check() {  # description, then a command that must succeed
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

# A file that passes for a DLL of one machine: "MZ", the PE offset at 0x3C,
# "PE\0\0" and the machine field; then bytes of its own so the sums differ.
fake_dll() {  # path machine(8664|014c)
  local lo=${2:2:2} hi=${2:0:2}
  { printf 'MZ'; head -c 58 /dev/zero; printf '\x40\x00\x00\x00'; printf 'PE\0\0'
    printf "\\x$lo\\x$hi"; printf '%s' "$1"; } > "$1"
}

make_tree() {  # root
  local r=$1
  local src=$r/cache/freeimage/src
  mkdir -p "$r/build/win64/bin" "$r/build/win32/bin" "$r/doc/libz-mingw-w64" "$r/doc/mingw-w64-common" \
    "$src/freeimage/freeimage-3.18.0+ds2" "$src/tiff/tiff-4.5.0" "$src/imath/imath-3.1.6" \
    "$src/libjpeg-turbo/libjpeg-turbo-2.1.5" "$src/libpng1.6/libpng1.6-1.6.39" "$src/openexr/openexr-3.1.5" \
    "$src/openjpeg2/openjpeg2-2.5.0" "$src/libraw/libraw-0.20.2" "$src/libwebp/libwebp-1.2.4" \
    "$src/jxrlib/jxrlib-1.2~git20170615.f752187"
  fake_dll "$r/build/win64/bin/tolvane.dll" 8664
  fake_dll "$r/build/win64/bin/FreeImage64.dll" 8664
  fake_dll "$r/build/win32/bin/tolvane.dll" 014c
  fake_dll "$r/build/win32/bin/FreeImage.dll" 014c
  for t in win64 win32; do
    echo "<p>Plugin for RC-Astro CLI tools, version $version — read me</p>" > "$r/build/$t/bin/Tolvane-Readme.htm"
  done
  echo "FreeImage Public License" > "$r/cache/freeimage/src/freeimage/freeimage-3.18.0+ds2/license-fi.txt"
  echo "LibTIFF license" > "$r/cache/freeimage/src/tiff/tiff-4.5.0/LICENSE.md"
  echo "Imath BSD-3" > "$r/cache/freeimage/src/imath/imath-3.1.6/LICENSE.md"
  echo "libjpeg-turbo licenses" > "$src/libjpeg-turbo/libjpeg-turbo-2.1.5/LICENSE.md"
  echo "IJG README" > "$src/libjpeg-turbo/libjpeg-turbo-2.1.5/README.ijg"
  echo "PNG Reference Library License" > "$src/libpng1.6/libpng1.6-1.6.39/LICENSE"
  echo "OpenEXR BSD-3" > "$src/openexr/openexr-3.1.5/LICENSE.md"
  echo "OpenJPEG BSD-2" > "$src/openjpeg2/openjpeg2-2.5.0/LICENSE"
  echo "LibRaw: one of two licenses" > "$src/libraw/libraw-0.20.2/COPYRIGHT"
  echo "GNU LGPL 2.1" > "$src/libraw/libraw-0.20.2/LICENSE.LGPL"
  echo "CDDL 1.0" > "$src/libraw/libraw-0.20.2/LICENSE.CDDL"
  echo "libwebp BSD-3" > "$src/libwebp/libwebp-1.2.4/COPYING"
  echo "libwebp patent grant" > "$src/libwebp/libwebp-1.2.4/PATENTS"
  echo "jxrlib BSD-2" > "$src/jxrlib/jxrlib-1.2~git20170615.f752187/LICENSE"
  echo "zlib License" > "$r/doc/libz-mingw-w64/copyright"
  echo "mingw-w64 runtime" > "$r/doc/mingw-w64-common/copyright"
}

release() {  # root: runs the packaging on that tree, output in root/log
  TOLVANE_RELEASE_BUILD=$1/build TOLVANE_RELEASE_DIST=$1/dist TOLVANE_CACHE=$1/cache \
    TOLVANE_RELEASE_DOC=$1/doc bash "$ROOT/scripts/release.sh" --no-build > "$1/log" 2>&1
}

# A whole release.
good=$scratch/good
make_tree "$good"
check "release succeeds" release "$good"
zipfile=$good/dist/tolvane-$version-windows.zip
check "archive named after VERSION" test -f "$zipfile"
listing=$(unzip -Z1 "$zipfile" 2>/dev/null | LC_ALL=C sort)
expected="SHA256SUMS
Tolvane-Readme.htm
licenses/FreeImage-FIPL.txt
licenses/Imath.txt
licenses/LibRaw-CDDL-1.0.txt
licenses/LibRaw-LGPL-2.1.txt
licenses/LibRaw.txt
licenses/OpenEXR.txt
licenses/OpenJPEG.txt
licenses/README.txt
licenses/jxrlib.txt
licenses/libjpeg-turbo-IJG.txt
licenses/libjpeg-turbo.txt
licenses/libpng.txt
licenses/libtiff.txt
licenses/libwebp-PATENTS.txt
licenses/libwebp.txt
licenses/mingw-w64-runtime.txt
licenses/zlib.txt
win32/FreeImage.dll
win32/tolvane.dll
win64/FreeImage64.dll
win64/tolvane.dll"
check "listing" test "$listing" = "$expected"
mkdir "$good/out"
unzip -q "$zipfile" -d "$good/out"
check "checksums hold" bash -c "cd '$good/out' && sha256sum --quiet -c SHA256SUMS"
check "SHA256SUMS names every other file" test "$(cut -c67- "$good/out/SHA256SUMS" | LC_ALL=C sort)" = "$(grep -v '^SHA256SUMS$' <<< "$expected")"
sum_of() { sha256sum "$1" | cut -c1-64; }
check "win32 FreeImage is the 32-bit build's" \
  grep -qx "$(sum_of "$good/build/win32/bin/FreeImage.dll")  win32/FreeImage.dll" "$good/out/SHA256SUMS"
check "win64 plug-in is the 64-bit build's" cmp -s "$good/build/win64/bin/tolvane.dll" "$good/out/win64/tolvane.dll"
check "licence text comes from its source" cmp -s "$good/doc/libz-mingw-w64/copyright" "$good/out/licenses/zlib.txt"
check "LibRaw's CDDL text comes from its source" \
  cmp -s "$good/cache/freeimage/src/libraw/libraw-0.20.2/LICENSE.CDDL" "$good/out/licenses/LibRaw-CDDL-1.0.txt"
# README.txt says which is which: it names every other licence file.
for f in $(grep '^licenses/' <<< "$expected" | grep -v README.txt); do
  check "licenses/README.txt names ${f#licenses/}" grep -qF "${f#licenses/}" "$good/out/licenses/README.txt"
done
first=$(sum_of "$zipfile")
release "$good"
check "same inputs give the same archive" test "$first" = "$(sum_of "$zipfile")"

# Each of these stops the release and leaves no archive.
broken() {  # description, then a command that spoils a fresh tree
  local what=$1 r=$scratch/case$((++n)); shift
  make_tree "$r"
  "$@" "$r"
  check "$what stops the release" bash -c "! TOLVANE_RELEASE_BUILD='$r/build' TOLVANE_RELEASE_DIST='$r/dist' \
    TOLVANE_CACHE='$r/cache' TOLVANE_RELEASE_DOC='$r/doc' bash '$ROOT/scripts/release.sh' --no-build >'$r/log' 2>&1 \
    && ! ls '$r'/dist/*.zip >/dev/null 2>&1"
}
n=0
swap() { fake_dll "$1/build/win64/bin/tolvane.dll" 014c; }
no_licence() { rm "$1/cache/freeimage/src/tiff/tiff-4.5.0/LICENSE.md"; }
no_jxr_licence() { rm "$1/cache/freeimage/src/jxrlib/jxrlib-1.2~git20170615.f752187/LICENSE"; }
old_readme() { sed -i 's/version [0-9.]*/version 0.99/' "$1/build/win64/bin/Tolvane-Readme.htm" "$1/build/win32/bin/Tolvane-Readme.htm"; }
no_fi32() { rm "$1/build/win32/bin/FreeImage.dll"; }
broken "a 32-bit plug-in in win64" swap
broken "a missing licence text" no_licence
broken "a missing jxrlib licence" no_jxr_licence
broken "a read-me of another version" old_readme
broken "a missing FreeImage" no_fi32

if [ $failures -ne 0 ]; then
  echo "--- release log:"; cat "$good/log"
  exit 1
fi
echo "release packaging: all checks passed"
