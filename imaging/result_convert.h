// Conversions of a loaded result picture's pixel buffer into the host planes.
//
// The buffer is FreeImage's: rows bottom first (the host's order too, so rows
// are copied without flipping), each row width pixels, 16-bit rows padded to a
// multiple of 4 bytes when `padded`. Samples land in the planes consecutively
// with the picture's own row length; one running count stops the walk, in the
// middle of a row if need be, once pixelCount pixels are written.
//
// Each value is sample * inverseScale in double precision, then either rounded
// to the nearest integer (halves to even) or just rounded to single precision.
// Colour pixels go red -> plane2, green -> plane0, blue -> plane3, stored in
// that order (so a monochrome host whose planes are one array keeps blue).
#pragma once
#include <cstdint>

namespace tolvane {

// FIT_UINT16 (isSigned false) and FIT_INT16 (isSigned true): one 16-bit sample a
// pixel into plane0; rounded when `round`.
void ConvertGrey16(const uint8_t* bits, int width, int height, int64_t pixelCount, float* plane0,
                   float inverseScale, bool isSigned, bool round, bool padded);

// FIT_RGB16 (hasAlpha false, 6 bytes a pixel) and FIT_RGBA16 (hasAlpha true,
// 8 bytes a pixel, the alpha word skipped); rounded when `round`.
void ConvertRgb16(const uint8_t* bits, int width, int height, int64_t pixelCount, float* plane0,
                  float* plane2, float* plane3, float inverseScale, bool hasAlpha, bool round,
                  bool padded);

// FIT_FLOAT: one float a pixel into plane0, always rounded.
void ConvertGreyFloat(const uint8_t* bits, int width, int height, int64_t pixelCount,
                      float* plane0, float inverseScale);

// FIT_RGBF: three floats a pixel (red, green, blue), always rounded.
void ConvertRgbFloat(const uint8_t* bits, int width, int height, int64_t pixelCount,
                     float* plane0, float* plane2, float* plane3, float inverseScale);

}  // namespace tolvane
