#!/usr/bin/env bash
# Builds FreeImage for Windows with MinGW-w64 from the distribution's source
# packages, keeping the ABI of the official FreeImage 3.18 DLLs:
#   x86_64-w64-mingw32 -> bin/FreeImage64.dll (plain export names)
#   i686-w64-mingw32   -> bin/FreeImage.dll   (MSVC __stdcall names, _FreeImage_LoadU@12)
# Output: ${TOLVANE_CACHE:-/var/cache/tolvane}/freeimage/<triple>/{include,lib,bin}
# with include/FreeImage.h, lib/libFreeImage.a (import library) and the DLL,
# and the static libtiff (lib/libtiff.a, include/tiff*.h) that tolvane.dll
# links to read TIFF results in strips.
# A target whose output is complete is not rebuilt. Arguments: the triples to
# build (default both). Run scripts/setup.sh first on a fresh machine.
set -euo pipefail

cache=${TOLVANE_CACHE:-/var/cache/tolvane}/freeimage
jobs=2
triples=("$@")
[ ${#triples[@]} -gt 0 ] || triples=(x86_64-w64-mingw32 i686-w64-mingw32)

dll_name() { if [ "$1" = x86_64-w64-mingw32 ]; then echo FreeImage64.dll; else echo FreeImage.dll; fi; }

# --- cache key -----------------------------------------------------------------
# A target's output is reused only when it was made by this very script from the
# same source package versions, compilers and zlib: a hash of them all is kept
# beside the output (.key), and the sources are unpacked under a folder named
# after their versions' hash, so a new package version is fetched anew.
self=$(readlink -f "${BASH_SOURCE[0]}")
source_versions() {
  local p
  for p in freeimage tiff imath; do
    echo "$p $(apt-cache showsrc "$p" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -Vr | head -n1)"
  done
}
cache_key() {  # <triple>
  {
    sha256sum <"$self"
    source_versions
    "$1-gcc" -dumpfullversion 2>/dev/null; "$1-g++" -dumpfullversion 2>/dev/null
    sha256sum <"/usr/$1/lib/libz.a" 2>/dev/null
  } | sha256sum | cut -c1-16
}
src=$cache/src-$(source_versions | sha256sum | cut -c1-12)
complete() {
  local out=$cache/$1
  [ -f "$out/include/FreeImage.h" ] && [ -f "$out/lib/libFreeImage.a" ] && [ -f "$out/bin/$(dll_name "$1")" ] &&
    [ -f "$out/lib/libtiff.a" ] && [ -f "$out/include/tiffio.h" ] &&
    [ "$(cat "$out/.key" 2>/dev/null)" = "$(cache_key "$1")" ]
}
# -------------------------------------------------------------------------------

# Several checkouts may build at once: one builder at a time, the others wait
# and then find the cache complete.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9

todo=()
for t in "${triples[@]}"; do
  case $t in x86_64-w64-mingw32|i686-w64-mingw32) ;; *) echo "unknown target: $t" >&2; exit 2 ;; esac
  complete "$t" || todo+=("$t")
done
if [ ${#todo[@]} -eq 0 ]; then
  echo "FreeImage: up to date in $cache"
  exit 0
fi

for tool in apt-get dpkg-source cmake ninja x86_64-w64-mingw32-g++ i686-w64-mingw32-dlltool; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/setup.sh" >&2; exit 1; }
done

# --- sources -----------------------------------------------------------------
# apt-get source unpacks (and patches) each package once into $src. When the
# newest version's files are gone from the mirror, older listed versions are tried.
fetch() {
  local pkg=$1 v
  [ -f "$src/.done-$pkg" ] && return 0
  mkdir -p "$src/$pkg" && cd "$src/$pkg"
  if ! apt-get source -q "$pkg" >fetch.log 2>&1; then
    for v in $(apt-cache showsrc "$pkg" | awk '/^Version:/ {print $2}' | sort -Vr | uniq); do
      rm -rf ./*/
      apt-get source -q "$pkg=$v" >fetch.log 2>&1 && break
    done
  fi
  ls -d "$src/$pkg"/*/ >/dev/null 2>&1 || { echo "apt-get source $pkg failed (see $src/$pkg/fetch.log)" >&2; exit 1; }
  touch "$src/.done-$pkg"
  cd - >/dev/null
}
for p in freeimage tiff imath; do fetch "$p"; done
fi_src=$(ls -d "$src"/freeimage/freeimage-*/ | head -n1); fi_src=${fi_src%/}
tiff_src=$(ls -d "$src"/tiff/tiff-*/ | head -n1); tiff_src=${tiff_src%/}
imath_src=$(ls -d "$src"/imath/imath-*/ | head -n1); imath_src=${imath_src%/}

# --- pieces shared by both targets -------------------------------------------
gen=$cache/generated
mkdir -p "$gen/Imath"
# Imath's configured header, only what half.h needs (no lookup table: header-only).
sed -e 's/^#cmakedefine01 \(.*\)/#define \1 1/' \
    -e 's|^#cmakedefine \(.*\)|/* #undef \1 */|' \
    -e 's/@IMATH_NAMESPACE_CUSTOM@/0/; s/@IMATH_INTERNAL_NAMESPACE@/Imath_3_1/; s/@IMATH_NAMESPACE@/Imath/' \
    -e 's/@IMATH_VERSION@/3.1/; s/@IMATH_PACKAGE_NAME@/Imath/; s/@IMATH_LIB_VERSION@/3.1/' \
    -e 's/@Imath_VERSION_MAJOR@/3/; s/@Imath_VERSION_MINOR@/1/; s/@Imath_VERSION_PATCH@/0/; s/@IMATH_VERSION_RELEASE_TYPE@//' \
    "$imath_src/config/ImathConfig.h.in" > "$gen/Imath/ImathConfig.h"

# Plug-ins whose outside library is not built here. Each still registers (format
# numbers follow the registration order: TIFF must stay 18) with its format,
# description and extension list, so that FreeImage_GetFIFFromFilename works,
# but it cannot read or write.
cat > "$gen/stub_plugins.cpp" <<'EOF'
#include "FreeImage.h"
#include "Plugin.h"
#define TOLVANE_STUB(init, name, text, ext)                                   \
  static const char* DLL_CALLCONV init##Format() { return name; }             \
  static const char* DLL_CALLCONV init##Description() { return text; }        \
  static const char* DLL_CALLCONV init##Extension() { return ext; }           \
  void DLL_CALLCONV init(Plugin* plugin, int) {                               \
    plugin->format_proc = init##Format;                                       \
    plugin->description_proc = init##Description;                             \
    plugin->extension_proc = init##Extension;                                 \
  }
TOLVANE_STUB(InitJPEG, "JPEG", "JPEG - JFIF Compliant (not built)", "jpg,jif,jpeg,jpe")
TOLVANE_STUB(InitPNG, "PNG", "Portable Network Graphics (not built)", "png")
TOLVANE_STUB(InitEXR, "EXR", "ILM OpenEXR (not built)", "exr")
TOLVANE_STUB(InitJ2K, "J2K", "JPEG-2000 codestream (not built)", "j2k,j2c")
TOLVANE_STUB(InitJP2, "JP2", "JPEG-2000 File Format (not built)", "jp2")
TOLVANE_STUB(InitRAW, "RAW", "RAW camera image (not built)", "3fr,arw,cr2,crw,dng,nef,orf,raf,rw2")
TOLVANE_STUB(InitWEBP, "WebP", "Google WebP image format (not built)", "webp")
TOLVANE_STUB(InitJXR, "JPEG-XR", "JPEG XR image format (not built)", "jxr,wdp,hdp")
EOF

# --- one target ---------------------------------------------------------------
build_target() {
  local t=$1 dll work out
  dll=$(dll_name "$t")
  work=$cache/build/$t
  out=$cache/$t
  rm -rf "$work" && mkdir -p "$work/obj"
  echo "== $t: libtiff"
  # chunky-strip-read: a large strip read a row at a time (tolvane.dll's
  # strip reader) holds a little of it in memory, not the whole strip.
  cmake -S "$tiff_src" -B "$work/tiff" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$t-gcc" -DCMAKE_CXX_COMPILER="$t-g++" -DCMAKE_RC_COMPILER="$t-windres" \
    -DCMAKE_FIND_ROOT_PATH="/usr/$t" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
    -DCMAKE_INSTALL_PREFIX="$work/tiff-install" -DBUILD_SHARED_LIBS=OFF \
    -DZLIB_LIBRARY="/usr/$t/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$t/include" \
    -Dzlib=ON -Dpixarlog=ON -Djpeg=OFF -Dold-jpeg=OFF -Djbig=OFF -Dlerc=OFF -Dlzma=OFF \
    -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF -Dcxx=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF \
    -Dtiff-contrib=OFF -Dtiff-docs=OFF -Dtiff-opengl=OFF -Dchunky-strip-read=ON >"$work/tiff-configure.log"
  cmake --build "$work/tiff" -j"$jobs" >"$work/tiff-build.log"
  cmake --install "$work/tiff" >/dev/null

  echo "== $t: FreeImage"
  local fs=$fi_src/Source skip='Plugin(JPEG|PNG|EXR|J2K|JP2|RAW|WebP|JXR)\.cpp$|J2KHelper\.cpp$'
  local list=$work/sources.txt
  { ls "$fs"/FreeImage/*.cpp "$fs"/FreeImage/*.c "$fs"/Metadata/*.cpp "$fs"/FreeImageToolkit/*.cpp \
      | grep -Ev "$skip"; echo "$gen/stub_plugins.cpp"; } >"$list"
  export TOLVANE_CXX="$t-g++" TOLVANE_CC="$t-gcc" TOLVANE_OBJ="$work/obj"
  export TOLVANE_FLAGS="-O2 -DNDEBUG -DFREEIMAGE_EXPORTS -DIMATH_HALF_NO_LOOKUP_TABLE -w \
    -I$fs -I$fs/FreeImage -I$fs/Metadata -I$fs/FreeImageToolkit -I$gen -I$gen/Imath \
    -I$imath_src/src -I$imath_src/src/Imath -I$work/tiff-install/include -I/usr/$t/include"
  # shellcheck disable=SC2016
  xargs -P "$jobs" -I{} sh -c '
    f={}; o=$TOLVANE_OBJ/$(echo "$f" | md5sum | cut -c1-8)_$(basename "${f%.*}").o
    case $f in
      *.c) $TOLVANE_CC $TOLVANE_FLAGS -c "$f" -o "$o" ;;
      *)   $TOLVANE_CXX -std=gnu++14 -include stdexcept $TOLVANE_FLAGS -c "$f" -o "$o" ;;
    esac || { echo "compile failed: $f" >&2; exit 255; }' <"$list"

  local libs=("$work/tiff-install/lib/libtiff.a" "/usr/$t/lib/libz.a")
  local ld=(-shared -static -static-libgcc -static-libstdc++ -s)
  cd "$work"
  if [ "$t" = x86_64-w64-mingw32 ]; then
    "$t-g++" "${ld[@]}" -o "$dll" obj/*.o "${libs[@]}" -Wl,--out-implib,libFreeImage.a
  else
    # MinGW's ld would export FreeImage_LoadU@12; the official DLL (MSVC) exports
    # _FreeImage_LoadU@12. A .def maps each decorated name to our symbol, and
    # dlltool writes the export table sorted (Wine and Windows look names up by
    # binary search, so an unsorted table breaks GetProcAddress and imports).
    "$t-dlltool" -z exports.raw obj/*.o
    awk '/^EXPORTS/ {print; next}
         /^[ \t]*[A-Za-z_]/ { n=$1; if (n ~ /@[0-9]+$/) print "  _" n " = " n; else print "  " n }' \
      exports.raw > FreeImage.def
    "$t-dlltool" -d FreeImage.def -D "$dll" -e FreeImage.exp
    "$t-g++" "${ld[@]}" -o "$dll" obj/*.o FreeImage.exp "${libs[@]}"
    # Import library: calls to FreeImage_LoadU@12 bind to _FreeImage_LoadU@12.
    awk '/^EXPORTS/ {print; next} /^[ \t]*[A-Za-z_]/ {print "  " $1}' exports.raw > import.def
    "$t-dlltool" -d import.def -D "$dll" -l libFreeImage.a --add-stdcall-underscore
  fi
  cd - >/dev/null
  rm -rf "$out" && mkdir -p "$out/include" "$out/lib" "$out/bin"
  cp "$fs/FreeImage.h" "$out/include/"
  cp "$work/libFreeImage.a" "$out/lib/"
  cp "$work"/tiff-install/include/tiff*.h "$out/include/"
  cp "$work/tiff-install/lib/libtiff.a" "$out/lib/"
  cp "$work/$dll" "$out/bin/"
  cache_key "$t" >"$out/.key"
  echo "== $t: $out/bin/$dll"
}

for t in "${todo[@]}"; do build_target "$t"; done
