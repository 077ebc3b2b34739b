#!/usr/bin/env bash
# Builds everything: FreeImage for Windows (cached), the native build with its
# tests, the sanitizer build, and both Windows builds (plug-in, tools, tests).
# Usage: scripts/build.sh [native|asan|win64|win32 ...]   (default: all)
# TOLVANE_BUILD_TARGETS limits a build to those targets (the demo: tolvane host rcastro).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
bash scripts/setup.sh
JOBS=${TOLVANE_JOBS:-2}
# A compiler cache shared by every checkout of the project: paths below the
# checkout are hashed relative to it, so a second work tree compiles only what differs.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$ROOT CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(native asan win64 win32)

freeimage_dir() {  # <triple>
  echo "${TOLVANE_CACHE:-/var/cache/tolvane}/freeimage/$1"
}

for t in "${targets[@]}"; do
  case "$t" in
    native)
      cmake -S . -B build/native -G Ninja -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
      cmake --build build/native -j"$JOBS" ;;
    asan)
      cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_SANITIZE=ON "${launcher[@]}" >/dev/null
      cmake --build build/asan -j"$JOBS" ;;
    win64|win32)
      if [ "$t" = win64 ]; then triple=x86_64-w64-mingw32; tc=cmake/mingw-x86_64.cmake
      else triple=i686-w64-mingw32; tc=cmake/mingw-i686.cmake; fi
      bash scripts/build-freeimage.sh "$triple"
      cmake -S . -B "build/$t" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release \
        -DTOLVANE_FREEIMAGE_DIR="$(freeimage_dir "$triple")" "${launcher[@]}" >/dev/null
      # shellcheck disable=SC2086
      cmake --build "build/$t" -j"$JOBS" ${TOLVANE_BUILD_TARGETS:+--target $TOLVANE_BUILD_TARGETS}
      # The folder a user copies beside the host: plug-in, its FreeImage, the read-me.
      rm -rf "dist/$t"
      mkdir -p "dist/$t"
      cp "build/$t/bin/tolvane.dll" "dist/$t/"
      cp "$(freeimage_dir "$triple")"/bin/*.dll "dist/$t/"
      cp "build/$t/bin/Tolvane-Readme.htm" "dist/$t/" ;;  # as the build filled in its version
    *) echo "build.sh: unknown target $t" >&2; exit 2 ;;
  esac
done
