// Reads a TIFF result with libtiff a strip (or a tile) at a time, converting
// each one straight into the host planes, so that a result needs a few MiB
// beside the planes instead of a whole second copy of the image: a 61 MP
// colour float result is 726 MB, which a 32-bit host cannot find twice.
//
// It reads exactly the pictures FreeImage loads as the six accepted sample
// types, and gives the planes FreeImage's path gives, bit for bit:
//   16-bit unsigned or signed grey (min-is-black), 32-bit float grey,
//   16-bit RGB, 16-bit RGBA (alpha skipped), 32-bit float RGB;
// uncompressed, LZW, Deflate or PackBits; strips or tiles, contiguous or
// planar, either byte order. Tiled planar files, which FreeImage refuses, are
// read too. The first directory is read, rows are taken in file order (the
// file's top row is the last plane row) and the orientation tag is ignored,
// as FreeImage does.
//
// Anything else (not a TIFF, another layout, another compression) is left to
// FreeImage without touching the planes. A file whose data cannot all be
// decoded leaves the planes as they were: compressed data are decoded once
// to be checked before anything is written; uncompressed data are checked to
// lie within the file.
#pragma once
#include <string>

#include "imaging/result_reader.h"

namespace tolvane {

// False: the file is left to FreeImage (planes untouched). True: *status says
// what became of it, with the meanings of ReadResultImage.
bool ReadTiffResultInStrips(const std::wstring& fileName, float* plane0, float* plane2, float* plane3,
                            float inverseScale, int width, int height, bool isInteger,
                            ResultStatus* status);

// Whether a libtiff error message tells of a failed allocation.
bool LibtiffSaysOutOfMemory(const char* message);

// Strips up to this many decoded bytes are read whole; larger ones a row at a time.
constexpr size_t kWholeStripBytes = 4u << 20;

}  // namespace tolvane
