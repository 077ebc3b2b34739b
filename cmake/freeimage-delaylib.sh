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
  # x86-64: __imp_FreeImage_LoadU, imported by that name. i686:
  # __imp__FreeImage_LoadU@12, imported by Microsoft's decorated name
  # _FreeImage_LoadU@12 as the official DLL exports it; "==" names the import
  # (dlltool's --add-stdcall-underscore leaves a delay-load library with
  # undecorated names that GetProcAddress cannot find).
  "$triple-nm" -g "$importlib" | sed -n 's/^[0-9a-fA-F]* I __imp_//p' | sort -u |
    if [ "$triple" = i686-w64-mingw32 ]; then sed 's/^_\(.*\)$/\1 == _\1/'; else cat; fi
} > "$def"
"$triple-dlltool" -d "$def" -D "$dll" --output-delaylib "$out"
