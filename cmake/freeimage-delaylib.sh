#!/bin/sh
# Makes a delay-load import library for FreeImage from its ordinary import
# library: every function the DLL exports, bound on first call.
#   freeimage-delaylib.sh <triple> <libFreeImage.a> <dll name> <output .a>
set -eu
triple=$1 importlib=$2 dll=$3 out=$4
def="$out.def"
{
  echo "LIBRARY $dll"
  echo "EXPORTS"
  # x86-64: __imp_FreeImage_LoadU; i686: __imp__FreeImage_LoadU@12 (the C underscore dropped here).
  "$triple-nm" -g "$importlib" | sed -n 's/^[0-9a-fA-F]* I __imp_//p' |
    if [ "$triple" = i686-w64-mingw32 ]; then sed 's/^_//'; else cat; fi | sort -u
} > "$def"
if [ "$triple" = i686-w64-mingw32 ]; then
  # The import names keep Microsoft's decoration (_FreeImage_LoadU@12), as the official DLL exports them.
  "$triple-dlltool" -d "$def" -D "$dll" --output-delaylib "$out" --add-stdcall-underscore
else
  "$triple-dlltool" -d "$def" -D "$dll" --output-delaylib "$out"
fi
