// The stand-in tool's "processing": a simple, exactly computable change per
// mode, so that a test can predict every sample of the result from its input.
// The result has the input's size and sample type (16-bit or float, grey or
// RGB); samples are unsigned 16-bit integers or 32-bit floats.
//
//   bxt  every sample halved: 16-bit v -> v / 2 (integer division, rounding
//        down); float v -> v * 0.5f.
//   nxt  every row mirrored left to right (column x takes column width-1-x);
//        for RGB, red and blue are also swapped (new red = old blue).
//   sxt  every sample above 90 % of the type's maximum becomes 0: 16-bit
//        v > 58981 (that is v >= 58982), float v > 0.9f; each channel alone.
//
// With `wider` the result gets one more column on the right, all zero.
#pragma once
#include <FreeImage.h>

#include <string>

namespace rcastro {

// True for the four sample types the plug-in writes.
bool SupportedType(FREE_IMAGE_TYPE type);

// A new bitmap (the caller unloads it), or nullptr for another type or mode.
FIBITMAP* MakeResult(FIBITMAP* in, const std::wstring& mode, bool wider);

}  // namespace rcastro
