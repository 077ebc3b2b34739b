// Reads the external tool's result image and pours it back into the host
// planes with the inverse of the run's scale (conversions in
// result_convert.h): a TIFF with libtiff a strip at a time where it can
// (tiff_strip_reader.h), every other result with FreeImage.
//
// Accepted sample types: FIT_UINT16, FIT_INT16, FIT_FLOAT (into plane0) and
// FIT_RGB16, FIT_RGBA16, FIT_RGBF (red -> plane2, green -> plane0, blue ->
// plane3). 16-bit samples are rounded when the run judged its data whole
// numbers; float samples always. Everything else is refused.
//
// A refused result leaves the planes exactly as they were, and the status says
// why, so the run's log can tell the user.
#pragma once
#include <string>

struct FIBITMAP;

namespace tolvane {

enum class ResultStatus {
  Ok,               // the planes hold the result
  NotLoaded,        // missing, unreadable, unknown format, or the load failed
  TooLarge,         // a side of the picture exceeds kMaxResultSide
  UnsupportedType,  // not one of the six accepted sample types
  SizeMismatch,     // the picture's width or height differs from the host image's
  OutOfMemory,      // memory ran out while reading it
};

constexpr unsigned kMaxResultSide = 24000;  // 24000 itself is accepted

// Loads the file by its content's format, else by its name's extension, if
// FreeImage can read that format. Null when not. Free with FreeImage_Unload.
FIBITMAP* LoadResultDib(const std::wstring& fileName, int flags);

// The host image is width x height; each plane holds width * height samples.
// For a monochrome host plane0 and plane2 are one array and plane3 is that
// array or another of the same size: a colour result writes all three.
ResultStatus ReadResultImage(const std::wstring& fileName, float* plane0, float* plane2,
                             float* plane3, float inverseScale, int width, int height,
                             bool isInteger);

// Whether a message of FreeImage's output callback tells of a failed allocation.
bool FreeImageSaysOutOfMemory(const char* message);

// The same through FreeImage alone, the path of every result that is not a
// TIFF read in strips (tiff_strip_reader.h). For tests and the benchmark.
ResultStatus ReadResultImageWithFreeImage(const std::wstring& fileName, float* plane0, float* plane2,
                                          float* plane3, float inverseScale, int width, int height,
                                          bool isInteger);

}  // namespace tolvane
