#!/usr/bin/env bash
# Builds FreeImage for Windows with MinGW-w64 from the distribution's source
# packages, keeping the ABI of the official FreeImage 3.18 DLLs:
#   x86_64-w64-mingw32 -> bin/FreeImage64.dll (plain export names)
#   i686-w64-mingw32   -> bin/FreeImage.dll   (MSVC __stdcall names, _FreeImage_LoadU@12)
# Output: ${TOLVANE_CACHE:-/var/cache/tolvane}/freeimage/<triple>/{include,lib,bin}
# with include/FreeImage.h, lib/libFreeImage.a (import library) and the DLL,
# and the static libtiff (lib/libtiff.a, include/tiff*.h) that tolvane.dll
# links to read TIFF results in strips.
# Every plug-in of the official DLL reads: the outside libraries (libjpeg-turbo,
# libpng, OpenEXR with Imath, OpenJPEG, LibRaw, libwebp, jxrlib, libtiff) are
# built here as static libraries, each by a function of its own, and linked into
# the one DLL; zlib is Debian's MinGW package. Debian's patches (applied by
# apt-get source) make FreeImage's plug-ins build against these versions; our
# one patch, freeimage-g3-reader.patch, puts back the G3 reader Debian leaves
# out. The libraries and FreeImage use the posix-thread compilers: OpenEXR 3
# needs std::mutex and std::thread (its build without threads does not compile
# for Windows); its thread pool starts no thread unless asked, and FreeImage
# never asks. libjpeg-turbo's SIMD is off (it would need nasm): the plain C
# code is fast enough for loading files.
# A target whose output is complete is not rebuilt. Arguments: the triples to
# build (default both). Run scripts/setup.sh first on a fresh machine.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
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
  for p in freeimage tiff imath libjpeg-turbo libpng1.6 openexr openjpeg2 libraw libwebp jxrlib; do
    echo "$p $(apt-cache showsrc "$p" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -Vr | head -n1)"
  done
}
cache_key() {  # <triple>
  {
    sha256sum <"$self"
    cat "$(dirname "$self")"/freeimage-g3-reader.patch "$(dirname "$self")"/jxrlib-mingw.patch | sha256sum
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

for tool in apt-get dpkg-source cmake ninja x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix \
  i686-w64-mingw32-dlltool; do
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
# jxrlib's Debian part is missing from the mirror: its upstream tarball, which
# apt-get source fetches before it fails, is unpacked as it is.
fetch_orig() {
  local pkg=$1
  [ -f "$src/.done-$pkg" ] && return 0
  mkdir -p "$src/$pkg" && cd "$src/$pkg"
  apt-get source -q "$pkg" >fetch.log 2>&1 || true
  if ! ls -d ./*/ >/dev/null 2>&1; then
    local orig
    orig=$(ls ./*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -n1)
    [ -n "$orig" ] || { echo "apt-get source $pkg failed (see $src/$pkg/fetch.log)" >&2; exit 1; }
    tar xf "$orig"
  fi
  touch "$src/.done-$pkg"
  cd - >/dev/null
}
for p in freeimage tiff imath libjpeg-turbo libpng1.6 openexr openjpeg2 libraw libwebp; do fetch "$p"; done
fetch_orig jxrlib
src_of() { local d; d=$(ls -d "$src/$1/$2"-*/ | head -n1); echo "${d%/}"; }
fi_src=$(src_of freeimage freeimage)
tiff_src=$(src_of tiff tiff)
imath_src=$(src_of imath imath)
jpeg_src=$(src_of libjpeg-turbo libjpeg-turbo)
png_src=$(src_of libpng1.6 libpng1.6)
exr_src=$(src_of openexr openexr)
opj_src=$(src_of openjpeg2 openjpeg2)
raw_src=$(src_of libraw libraw)
webp_src=$(src_of libwebp libwebp)
jxr_src=$(src_of jxrlib jxrlib)

# --- the outside libraries, one function each ---------------------------------
# Each installs into $deps (include/, lib/) of its target's build folder; the
# library folder is given whole (libjpeg-turbo would take a bare "lib" as
# relative to the current folder).
# shellcheck disable=SC2154  # t, work and deps are build_target's locals
cmake_static() {  # name source-folder cmake-options...
  local name=$1 dir=$2; shift 2
  echo "== $t: $name"
  cmake -S "$dir" -B "$work/$name" -G Ninja -Wno-dev --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR="${t%%-*}" \
    -DCMAKE_C_COMPILER="$t-gcc-posix" -DCMAKE_CXX_COMPILER="$t-g++-posix" -DCMAKE_RC_COMPILER="$t-windres" \
    -DCMAKE_FIND_ROOT_PATH="$deps;/usr/$t" -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER \
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY \
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY -DCMAKE_PREFIX_PATH="$deps" \
    -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_INSTALL_LIBDIR="$deps/lib" -DBUILD_SHARED_LIBS=OFF \
    -DZLIB_LIBRARY="/usr/$t/lib/libz.a" -DZLIB_INCLUDE_DIR="/usr/$t/include" \
    -DFETCHCONTENT_FULLY_DISCONNECTED=ON -DBUILD_TESTING=OFF "$@" >"$work/$name-configure.log"
  cmake --build "$work/$name" -j"$jobs" >"$work/$name-build.log"
  cmake --install "$work/$name" >/dev/null
}

build_jpeg() {  # libjpeg-turbo, the libjpeg 6b interface; SIMD off (no nasm)
  cmake_static jpeg "$jpeg_src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
}

build_png() {
  cmake_static png "$png_src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
}

build_openexr() {  # Imath as a library first, then OpenEXR against it
  cmake_static imath "$imath_src" -DPYTHON=OFF -DIMATH_INSTALL_PKG_CONFIG=OFF
  cmake_static openexr "$exr_src" -DOPENEXR_ENABLE_THREADING=ON -DOPENEXR_BUILD_TOOLS=OFF \
    -DOPENEXR_INSTALL_EXAMPLES=OFF -DOPENEXR_INSTALL_TOOLS=OFF -DOPENEXR_INSTALL_PKG_CONFIG=OFF \
    -DImath_DIR="$deps/lib/cmake/Imath"
  # Never a downloaded copy of zlib or Imath.
  if grep -q "not found, compiling\|Imath was not found" "$work/openexr-configure.log"; then
    echo "OpenEXR did not find the zlib or Imath built here (see $work/openexr-configure.log)" >&2; exit 1
  fi
}

build_openjpeg() {
  cmake_static openjpeg "$opj_src" -DBUILD_STATIC_LIBS=ON -DBUILD_CODEC=OFF -DBUILD_PKGCONFIG_FILES=OFF
}

build_webp() {
  cmake_static webp "$webp_src" -DWEBP_LINK_STATIC=ON -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF \
    -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
    -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_LIBWEBPMUX=ON
}

# Compiles the listed sources into one static library: LibRaw and jxrlib come
# with makefiles of their own, not CMake. Arguments after -- are compile flags.
compile_static() {  # name source-list-file -- flags...
  local name=$1 list=$2; shift 3
  echo "== $t: $name"
  mkdir -p "$work/$name"
  # shellcheck disable=SC2016
  TOLVANE_OBJ="$work/$name" TOLVANE_CC="$t-gcc-posix" TOLVANE_CXX="$t-g++-posix" TOLVANE_FLAGS="$*" \
    xargs -P "$jobs" -I{} sh -c '
      f={}; o=$TOLVANE_OBJ/$(basename "$(dirname "$f")")_$(basename "${f%.*}").o
      case $f in
        *.c) $TOLVANE_CC $TOLVANE_FLAGS -c "$f" -o "$o" ;;
        *)   $TOLVANE_CXX $TOLVANE_FLAGS -c "$f" -o "$o" ;;
      esac || { echo "compile failed: $f" >&2; exit 255; }' <"$list"
  rm -f "$deps/lib/lib$name.a"
  "$t-ar" rcs "$deps/lib/lib$name.a" "$work/$name"/*.o
}

build_libraw() {  # the sources of Makefile.am's libraw.a, as Debian's libraw-dev links them
  awk '/^lib_libraw_a_SOURCES/ {on=1} on {for (i=1; i<=NF; i++) if ($i ~ /\.cpp$/) print $i; if ($0 !~ /\\$/) on=0}' \
    "$raw_src/Makefile.am" | sed "s|^|$raw_src/|" >"$work/libraw-sources.txt"
  compile_static raw "$work/libraw-sources.txt" -- -O2 -w -DLIBRAW_NODLL -DLIBRAW_NOTHREADS -DNO_LCMS \
    -I"$raw_src"
  mkdir -p "$deps/include/libraw" && cp "$raw_src"/libraw/*.h "$deps/include/libraw/"
}

build_jxr() {  # jxrlib's codec and glue library, the files and flags of its Makefile
  # Its portable code, patched for MinGW (see the patch's head), from a copy.
  local s js=$work/jxrlib-src
  rm -rf "$js" && cp -r "$jxr_src" "$js"
  patch -s -d "$js" -p1 <"$here/jxrlib-mingw.patch"
  for s in image/sys/{adapthuff,image,strcodec,strPredQuant,strTransform,perfTimerANSI} \
           image/decode/{decode,postprocess,segdec,strdec,strInvTransform,strPredQuantDec,JXRTranscode} \
           image/encode/{encode,segenc,strenc,strFwdTransform,strPredQuantEnc} \
           jxrgluelib/{JXRGlue,JXRMeta,JXRGluePFC,JXRGlueJxr}; do
    echo "$js/$s.c"
  done >"$work/jxr-sources.txt"
  compile_static jxr "$work/jxr-sources.txt" -- -O2 -w -UWIN32 -D__ANSI__ -DDISABLE_PERF_MEASUREMENT \
    -I"$js" -I"$js/common/include" -I"$js/image/sys" -I"$js/jxrgluelib"
  mkdir -p "$deps/include/jxrlib"
  cp "$js"/jxrgluelib/*.h "$js"/common/include/*.h "$js"/image/sys/*.h "$deps/include/jxrlib/"
}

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

  local deps=$work/deps
  mkdir -p "$deps/lib" "$deps/include"
  build_jpeg
  build_png
  build_openexr
  build_openjpeg
  build_libraw
  build_webp
  build_jxr

  echo "== $t: FreeImage"
  local fs=$fi_src/Source
  local list=$work/sources.txt
  # Our one patch of FreeImage's code puts the G3 reader back (see its head).
  mkdir -p "$work/patched"
  patch -s -o "$work/patched/PluginG3.cpp" "$fs/FreeImage/PluginG3.cpp" <"$here/freeimage-g3-reader.patch"
  { ls "$fs"/FreeImage/*.cpp "$fs"/FreeImage/*.c "$fs"/Metadata/*.cpp "$fs"/FreeImageToolkit/*.cpp \
      | grep -v '/PluginG3\.cpp$'; echo "$work/patched/PluginG3.cpp"; } >"$list"
  # The libraries' headers as Debian's patched plug-ins include them
  # (<OpenEXR/ImfIO.h>, <Imath/half.h>, <libraw/libraw.h>, <JXRGlue.h>);
  # OpenEXR's and Imath's own headers include each other without a folder.
  # OPJ_STATIC, LIBRAW_NODLL: static libraries, no dllimport. The rest are the
  # flags Debian's build gives the plug-ins (no LCMS in LibRaw; jxrlib's __ANSI__),
  # and jxrlib's headers want WIN32 undefined, as jxrlib was built (FreeImage's
  # own code tests _WIN32 only). jxrlib's headers (a guiddef.h of its own among
  # them) are seen by its plug-in alone.
  export TOLVANE_CXX="$t-g++-posix" TOLVANE_CC="$t-gcc-posix" TOLVANE_OBJ="$work/obj"
  export TOLVANE_FLAGS="-O2 -DNDEBUG -DFREEIMAGE_EXPORTS -DOPJ_STATIC -DLIBRAW_NODLL -DNO_LCMS \
    -UWIN32 -D__ANSI__ -DDISABLE_PERF_MEASUREMENT -w \
    -I$fs -I$fs/FreeImage -I$fs/Metadata -I$fs/FreeImageToolkit -I$work/tiff-install/include \
    -I$deps/include -I$deps/include/OpenEXR -I$deps/include/Imath \
    -I$(ls -d "$deps"/include/openjpeg-*) -I/usr/$t/include -I$tiff_src/libtiff -I$work/tiff/libtiff"
  export TOLVANE_JXR_INCLUDE="-I$deps/include/jxrlib"
  # shellcheck disable=SC2016
  xargs -P "$jobs" -I{} sh -c '
    f={}; o=$TOLVANE_OBJ/$(echo "$f" | md5sum | cut -c1-8)_$(basename "${f%.*}").o
    case $f in
      *.c) $TOLVANE_CC $TOLVANE_FLAGS -c "$f" -o "$o" ;;
      */PluginJXR.cpp) $TOLVANE_CXX -std=gnu++14 -include stdexcept $TOLVANE_FLAGS $TOLVANE_JXR_INCLUDE -c "$f" -o "$o" ;;
      *)   $TOLVANE_CXX -std=gnu++14 -include stdexcept $TOLVANE_FLAGS -c "$f" -o "$o" ;;
    esac || { echo "compile failed: $f" >&2; exit 255; }' <"$list"

  # Order matters for a static link: users before what they use.
  local libs=("$work/tiff-install/lib/libtiff.a" "$deps/lib/libjpeg.a" "$(ls "$deps"/lib/libpng16*.a | head -n1)"
    "$deps"/lib/libOpenEXR-*.a "$deps"/lib/libOpenEXRCore-*.a "$deps"/lib/libIlmThread-*.a "$deps"/lib/libIex-*.a
    "$deps"/lib/libImath-*.a "$deps/lib/libopenjp2.a" "$deps/lib/libraw.a" "$deps/lib/libwebpmux.a"
    "$deps/lib/libwebpdemux.a" "$deps/lib/libwebp.a" "$deps/lib/libjxr.a" "/usr/$t/lib/libz.a" -lws2_32)
  local ld=(-shared -static -static-libgcc -static-libstdc++ -s)
  cd "$work"
  if [ "$t" = x86_64-w64-mingw32 ]; then
    "$t-g++-posix" "${ld[@]}" -o "$dll" obj/*.o "${libs[@]}" -Wl,--out-implib,libFreeImage.a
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
    "$t-g++-posix" "${ld[@]}" -o "$dll" obj/*.o FreeImage.exp "${libs[@]}"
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
