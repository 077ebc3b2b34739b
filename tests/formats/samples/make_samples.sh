#!/usr/bin/env bash
# Makes the format samples the Windows tests load with our FreeImage, all
# written by other programs: a native program of ours (make_samples.cpp, with
# Debian's OpenEXR and libtiff) writes the base pictures, the EXR and the DNG;
# ImageMagick converts the base pictures to PNG, JPEG, GIF, WebP, JPEG 2000
# and a raw G3 fax.
# Usage: make_samples.sh OUT-FOLDER   (packages: scripts/setup.sh)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
mkdir -p "$out"
# Call ImageMagick by its full path: another "convert" may come first on PATH.
im=/usr/bin/convert
# The native compiler, whatever compilers the calling build uses.
c++ -std=c++17 -O1 -o "$out/make_samples" "$here/make_samples.cpp" \
  $(pkg-config --cflags --libs OpenEXR libtiff-4)
"$out/make_samples" "$out"
q=$out/quadrants.ppm
"$im" "$q" PNG24:"$out/rgb8.png"
"$im" "$q" -quality 95 -sampling-factor 1x1 "$out/quadrants.jpg"
"$im" "$q" "$out/quadrants.gif"
"$im" "$q" -define webp:lossless=true "$out/quadrants.webp"
"$im" "$q" -quality 0 "$out/quadrants.jp2"
"$im" "$q" -quality 0 "$out/quadrants.j2k"
"$im" "$out/rgb16.ppm" PNG48:"$out/rgb16.png"
"$im" "$out/grey16.pgm" -define png:bit-depth=16 -define png:color-type=0 "$out/grey16.png"
"$im" "$out/fax.pgm" G3:"$out/fax.g3"
touch "$out/samples.done"
