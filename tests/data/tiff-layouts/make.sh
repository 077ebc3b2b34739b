#!/usr/bin/env bash
# Makes the TIFF results of other programs that the result-reader tests read
# (natively and under Wine): small pictures (19 x 13, odd width, partial tiles
# and strips) of every accepted sample type, written by ImageMagick and copied
# by tiffcp into other compressions, strip heights, tiles, planar layouts and
# big-endian byte order. The files are kept in the repository; run this again
# only to change them. layouts.txt lists them: a file and the file whose planes
# it must give when read through FreeImage ("-": itself, FreeImage reads it).
set -euo pipefail
cd "$(dirname "$0")"
convert=/usr/bin/convert  # a stand-in convert may come first on PATH
command -v tiffcp >/dev/null && [ -x "$convert" ] || { echo "needs tiffcp (libtiff-tools) and ImageMagick" >&2; exit 1; }
rm -f ./*.tif layouts.txt
float=(-define quantum:format=floating-point -depth 32)

# ImageMagick's own files. Its warning about the predictor tag is harmless.
im() { "$convert" "$@" 2>/dev/null || [ -f "${!#}" ]; }
im -seed 1 -size 19x13 plasma:fractal -type TrueColor -depth 16 -compress none im-rgb16.tif
im -seed 2 -size 19x13 plasma:fractal -alpha set -channel A -fx 'i/w' +channel -type TrueColorAlpha \
  -depth 16 -compress none im-rgba16.tif
im -seed 3 -size 19x13 plasma:fractal -type TrueColor "${float[@]}" -compress none im-rgbf.tif
im -seed 4 -size 19x13 plasma:fractal -colorspace Gray -depth 16 -compress none im-grey16.tif
im -seed 5 -size 19x13 plasma:fractal -colorspace Gray "${float[@]}" -compress none im-greyf.tif
im im-rgb16.tif -define tiff:endian=msb -compress none im-rgb16-msb.tif
im im-rgb16.tif -interlace plane -type TrueColor -depth 16 -compress none im-rgb16-planar.tif
im im-rgbf.tif -interlace plane -type TrueColor "${float[@]}" -compress none im-rgbf-planar.tif
im im-rgbf.tif -interlace plane -type TrueColor "${float[@]}" -compress lzw im-rgbf-planar-lzw.tif
im im-rgba16.tif -interlace plane -type TrueColorAlpha -depth 16 -compress none im-rgba16-planar.tif
im im-rgb16.tif -define tiff:tile-geometry=16x16 -compress zip im-rgb16-tiled-zip.tif
for f in im-*.tif; do echo "$f -"; done >>layouts.txt

# Tiled planar files, which FreeImage refuses: their planes must be those of
# the same pixels in strips. (tiffcp 4.5 does not copy separate strips into
# separate tiles faithfully, nor separate tiles into others: ImageMagick reads
# its copies back changed.)
tiled_planar() {
  local name=$1 src=$2; shift 2
  im "$src" -interlace plane -define tiff:tile-geometry=16x16 "$@" "$name"
  echo "$name $src" >>layouts.txt
}
tiled_planar rgb16-tiled-planar-lzw.tif im-rgb16.tif -type TrueColor -depth 16 -compress lzw
tiled_planar rgbf-tiled-planar.tif im-rgbf.tif -type TrueColor "${float[@]}" -compress none
tiled_planar rgba16-tiled-planar.tif im-rgba16.tif -type TrueColorAlpha -depth 16 -compress lzw

# tiffcp copies: name, source, the file whose planes FreeImage gives for it
# ("-": the copy itself), options. tiffcp keeps the planar layout of 16- and
# 32-bit sources, so planar copies come from planar files.
cp_() {
  local name=$1 src=$2 ref=$3; shift 3
  tiffcp "$@" "$src" "$name" 2>/dev/null
  echo "$name $ref" >>layouts.txt
}
tiles=(-t -w 16 -l 16)
cp_ rgb16-lzw-r4.tif im-rgb16.tif - -c lzw -r 4
cp_ rgb16-zip2-r5.tif im-rgb16.tif - -c zip:2 -r 5
cp_ rgb16-packbits-r3.tif im-rgb16.tif - -c packbits -r 3
cp_ rgb16-be-r2.tif im-rgb16.tif - -B -c none -r 2
cp_ rgb16-be-lzw2.tif im-rgb16.tif - -B -c lzw:2 -r 6
cp_ rgb16-tiled.tif im-rgb16.tif - "${tiles[@]}" -c none
cp_ rgb16-tiled-lzw-be.tif im-rgb16.tif - "${tiles[@]}" -c lzw -B
cp_ rgb16-planar-r4.tif im-rgb16-planar.tif - -c none -r 4
cp_ rgb16-planar-zip.tif im-rgb16-planar.tif - -c zip -r 5
cp_ rgbf-lzw-r4.tif im-rgbf.tif - -c lzw -r 4
cp_ rgbf-zip3-r3.tif im-rgbf.tif - -c zip:3 -r 3
cp_ rgbf-be.tif im-rgbf.tif - -B -c none -r 7
cp_ rgbf-tiled-zip.tif im-rgbf.tif - "${tiles[@]}" -c zip
cp_ rgbf-planar-be-r4.tif im-rgbf-planar.tif - -c none -r 4 -B
cp_ grey16-lzw.tif im-grey16.tif - -c lzw -r 4
cp_ grey16-packbits-be.tif im-grey16.tif - -c packbits -B -r 3
cp_ grey16-tiled.tif im-grey16.tif - "${tiles[@]}" -c zip:2
cp_ greyf-zip3.tif im-greyf.tif - -c zip:3 -r 4
cp_ greyf-tiled-be.tif im-greyf.tif - "${tiles[@]}" -c none -B
cp_ rgba16-lzw.tif im-rgba16.tif - -c lzw -r 4
cp_ rgba16-be.tif im-rgba16.tif - -c none -B -r 5
cp_ rgba16-planar.tif im-rgba16-planar.tif - -c packbits -r 3
echo "$(wc -l <layouts.txt) files"
