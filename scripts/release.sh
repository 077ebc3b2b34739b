#!/usr/bin/env bash
# Makes the file users download: dist/tolvane-<version>-windows.zip with
#   win64/  tolvane.dll, FreeImage64.dll   (64-bit hosts)
#   win32/  tolvane.dll, FreeImage.dll     (32-bit hosts)
#   Tolvane-Readme.htm
#   licenses/  the licence texts of the libraries built into the DLLs, README.txt naming them
#   SHA256SUMS
# then checks what it made: the archive's listing, every checksum, the machine
# type of each DLL and the version named by the read-me.
#
# Usage: scripts/release.sh             build both bitnesses, then package
#        scripts/release.sh --no-build  package the builds already in build/win64 and build/win32
# The version is the first line of VERSION.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"

build=1
case "${1:-}" in
  "") ;;
  --no-build) build=0 ;;
  *) echo "usage: scripts/release.sh [--no-build]" >&2; exit 2 ;;
esac

# Where the inputs are; the packaging test points these at a scratch tree.
builds=${TOLVANE_RELEASE_BUILD:-$ROOT/build}
dist=${TOLVANE_RELEASE_DIST:-$ROOT/dist}
sources=${TOLVANE_CACHE:-/var/cache/tolvane}/freeimage/src
docs=${TOLVANE_RELEASE_DOC:-/usr/share/doc}

version=$(head -n1 VERSION | tr -d '[:space:]')
[[ $version =~ ^[0-9]+\.[0-9]+$ ]] || { echo "release: VERSION reads '$version'" >&2; exit 1; }
name=tolvane-$version-windows
archive=$dist/$name.zip

if [ $build = 1 ]; then
  bash scripts/setup.sh
  bash scripts/build.sh win64 win32
fi
for tool in zip unzip sha256sum od; do
  command -v $tool >/dev/null || { echo "release: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

fail() { echo "release: $*" >&2; exit 1; }

# The machine a PE file is built for: the 16-bit field after the "PE\0\0"
# signature, which the 32-bit value at offset 0x3C points to.
pe_machine() {
  local pe sig
  pe=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$pe" ] || return 0
  sig=$(od -An -tx1 -j"$pe" -N4 "$1" | tr -d ' ')
  [ "$sig" = 50450000 ] || return 0
  od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' '
}

one() {  # the single file a pattern names
  local matches=($1)
  [ ${#matches[@]} -eq 1 ] && [ -f "${matches[0]}" ] || fail "expected one file for $1"
  echo "${matches[0]}"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
mkdir -p "$stage/licenses"

for t in win64 win32; do
  if [ $t = win64 ]; then fi=FreeImage64.dll; machine=8664; else fi=FreeImage.dll; machine=014c; fi
  mkdir -p "$stage/$t"
  for f in tolvane.dll "$fi"; do
    src=$builds/$t/bin/$f
    [ -f "$src" ] || fail "$src is missing: build $t first (scripts/build.sh $t)"
    [ "$(pe_machine "$src")" = $machine ] || fail "$src is not a $t DLL"
    cp "$src" "$stage/$t/"
  done
done

# The read-me as the build filled it in; both builds make the same one.
cmp -s "$builds/win64/bin/Tolvane-Readme.htm" "$builds/win32/bin/Tolvane-Readme.htm" ||
  fail "the two builds' read-mes differ (or one is missing): rebuild both"
cp "$builds/win64/bin/Tolvane-Readme.htm" "$stage/"
grep -q "version $version " "$stage/Tolvane-Readme.htm" || fail "the read-me does not name version $version"

# Licence texts of what the DLLs contain, from the sources they were built from.
fi_src=$(one "$sources/freeimage/freeimage-*/license-fi.txt")
tiff_src=$(one "$sources/tiff/tiff-*/LICENSE.md")
imath_src=$(one "$sources/imath/imath-*/LICENSE.md")
jpeg_src=$(one "$sources/libjpeg-turbo/libjpeg-turbo-*/LICENSE.md")
ijg_src=$(one "$sources/libjpeg-turbo/libjpeg-turbo-*/README.ijg")
png_src=$(one "$sources/libpng1.6/libpng1.6-*/LICENSE")
exr_src=$(one "$sources/openexr/openexr-*/LICENSE.md")
opj_src=$(one "$sources/openjpeg2/openjpeg2-*/LICENSE")
raw_src=$(one "$sources/libraw/libraw-*/COPYRIGHT")
raw_lgpl_src=$(one "$sources/libraw/libraw-*/LICENSE.LGPL")
raw_cddl_src=$(one "$sources/libraw/libraw-*/LICENSE.CDDL")
webp_src=$(one "$sources/libwebp/libwebp-*/COPYING")
webp_patents_src=$(one "$sources/libwebp/libwebp-*/PATENTS")
jxr_src=$(one "$sources/jxrlib/jxrlib-*/LICENSE")
zlib_src=$(one "$docs/libz-mingw-w64/copyright")
mingw_src=$(one "$docs/mingw-w64-common/copyright")
cp "$fi_src" "$stage/licenses/FreeImage-FIPL.txt"
cp "$tiff_src" "$stage/licenses/libtiff.txt"
cp "$imath_src" "$stage/licenses/Imath.txt"
cp "$jpeg_src" "$stage/licenses/libjpeg-turbo.txt"
cp "$ijg_src" "$stage/licenses/libjpeg-turbo-IJG.txt"
cp "$png_src" "$stage/licenses/libpng.txt"
cp "$exr_src" "$stage/licenses/OpenEXR.txt"
cp "$opj_src" "$stage/licenses/OpenJPEG.txt"
cp "$raw_src" "$stage/licenses/LibRaw.txt"
cp "$raw_lgpl_src" "$stage/licenses/LibRaw-LGPL-2.1.txt"
cp "$raw_cddl_src" "$stage/licenses/LibRaw-CDDL-1.0.txt"
cp "$webp_src" "$stage/licenses/libwebp.txt"
cp "$webp_patents_src" "$stage/licenses/libwebp-PATENTS.txt"
cp "$jxr_src" "$stage/licenses/jxrlib.txt"
cp "$zlib_src" "$stage/licenses/zlib.txt"
cp "$mingw_src" "$stage/licenses/mingw-w64-runtime.txt"
package_of() { basename "$(dirname "$1")"; }
cat > "$stage/licenses/README.txt" <<EOF
Tolvane $version: the libraries inside the shipped DLLs and their licences.

FreeImage (FreeImage64.dll, FreeImage.dll), used under the FreeImage Public
  License 1.0, one of the licences it is offered under: FreeImage-FIPL.txt.
  Built from Debian's source package $(package_of "$fi_src") by the project's
  scripts/build-freeimage.sh.
Inside the FreeImage DLLs, each built from the Debian source package named:
libtiff ($(package_of "$tiff_src")), also inside tolvane.dll: libtiff.txt.
libjpeg-turbo ($(package_of "$jpeg_src")): libjpeg-turbo.txt; the Independent
  JPEG Group's licence it refers to: libjpeg-turbo-IJG.txt. This software is
  based in part on the work of the Independent JPEG Group.
libpng ($(package_of "$png_src")): libpng.txt.
OpenEXR ($(package_of "$exr_src")): OpenEXR.txt.
Imath ($(package_of "$imath_src")), OpenEXR's maths library: Imath.txt.
OpenJPEG ($(package_of "$opj_src")): OpenJPEG.txt.
LibRaw ($(package_of "$raw_src")): LibRaw.txt says it is offered under either
  of two licences: LibRaw-LGPL-2.1.txt (GNU LGPL 2.1) or LibRaw-CDDL-1.0.txt
  (CDDL 1.0).
libwebp ($(package_of "$webp_src")): libwebp.txt, with its patent grant
  libwebp-PATENTS.txt.
jxrlib ($(package_of "$jxr_src")), the JPEG XR codec: jxrlib.txt.
zlib (Debian's libz-mingw-w64), also inside tolvane.dll: zlib.txt.
The MinGW-w64 runtime and its thread library (winpthreads), inside every DLL:
  mingw-w64-runtime.txt. The GCC runtime (libgcc, libstdc++) inside every DLL
  is covered by the GCC Runtime Library Exception and needs no notice.
EOF

# Same archive from the same inputs: fixed times, no extra attributes, sorted names.
stamp=${SOURCE_DATE_EPOCH:-$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || date +%s)}
(
  cd "$stage"
  find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort > "$work/files"
  xargs -d '\n' sha256sum -- < "$work/files" > SHA256SUMS
  echo SHA256SUMS >> "$work/files"
  find . -exec touch -h -d "@$stamp" {} +
  mkdir -p "$dist"
  rm -f "$archive"
  TZ=UTC zip -X -D -q "$archive.part" -@ < "$work/files"
)
mv "$archive.part" "$archive"

# Check what was made: exactly these names, and every checksum holds.
expected=$(printf '%s\n' SHA256SUMS Tolvane-Readme.htm licenses/FreeImage-FIPL.txt licenses/Imath.txt \
  licenses/LibRaw-CDDL-1.0.txt licenses/LibRaw-LGPL-2.1.txt licenses/LibRaw.txt licenses/OpenEXR.txt \
  licenses/OpenJPEG.txt licenses/README.txt licenses/jxrlib.txt licenses/libjpeg-turbo-IJG.txt \
  licenses/libjpeg-turbo.txt licenses/libpng.txt licenses/libtiff.txt licenses/libwebp-PATENTS.txt \
  licenses/libwebp.txt licenses/mingw-w64-runtime.txt licenses/zlib.txt \
  win32/FreeImage.dll win32/tolvane.dll win64/FreeImage64.dll win64/tolvane.dll | LC_ALL=C sort)
listing=$(unzip -Z1 "$archive" | LC_ALL=C sort)
if [ "$listing" != "$expected" ]; then
  rm -f "$archive"
  fail "unexpected archive listing:"$'\n'"$listing"
fi
mkdir "$work/check"
unzip -q "$archive" -d "$work/check"
if ! (cd "$work/check" && sha256sum --quiet -c SHA256SUMS); then
  rm -f "$archive"
  fail "checksums do not hold"
fi
echo "release: $archive"
sha256sum "$archive" | sed 's|  .*/|  |'
