// The per-sample arithmetic of the TIFF writers, the result reader and the
// run's measuring scan, as whole-row kernels.
//
// Each step is defined once as a scalar function below (the reference). The
// vector kernels (SSE2, and AVX2 where the processor has it) give the same
// bits for every input, also NaN, infinities, signed zeros and denormals, and
// whatever rounding mode the host left in MXCSR: the rounding to whole numbers
// is done by truncation or by an explicit rounding mode, never by the current
// one. The only mode-dependent step is a rounding to single precision, which
// the reference does in the same mode.
//
// Planes passed together are either one array or arrays that do not overlap.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/rounding.h"

namespace tolvane {
namespace samples {

// --- The scalar reference -------------------------------------------------

// 16-bit file sample: sample * scale in double (exact), limited to 0..65535
// (NaN to 0), rounded halves to even. Past the limit the product is not
// negative, so truncation is the floor.
inline uint16_t To16(float sample, float scale) {
  double p = double(sample) * double(scale);
  p = p > 0.0 ? p : 0.0;
  p = p < 65535.0 ? p : 65535.0;
  uint32_t i = uint32_t(int32_t(p));
  const double f = p - double(int32_t(i));
  i += uint32_t(f > 0.5) | (uint32_t(f == 0.5) & (i & 1u));
  return uint16_t(i);
}

// Float file sample: sample * scale in double, rounded to single, not limited.
inline float ToFloat(float sample, float scale) { return float(double(sample) * double(scale)); }

// Host sample from a result sample: sample * inverseScale in double, then
// rounded halves to even when asked, then rounded to single.
inline float FromSample(double sample, float inverseScale, bool round) {
  const double v = sample * double(inverseScale);
  return float(round ? RoundHalfEven(v) : v);
}

inline uint16_t LoadU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline float LoadFloat(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// --- Row kernels ------------------------------------------------------------
// n samples (or pixels) each. Byte sources may lie at any address.

struct Kernels {
  // Writers: a file row from plane rows. Colour rows are red, green, blue per pixel.
  void (*toRow16)(const float* grey, size_t n, float scale, uint16_t* out);
  void (*toRow16Rgb)(const float* r, const float* g, const float* b, size_t n, float scale,
                     uint16_t* out);
  void (*toRowFloat)(const float* grey, size_t n, float scale, float* out);
  void (*toRowFloatRgb)(const float* r, const float* g, const float* b, size_t n, float scale,
                        float* out);
  // Reader: a buffer row into plane rows. Colour pixels go red -> plane2,
  // green -> plane0, blue -> plane3, stored in that order. `stream`: the
  // planes are too large for the cache, store past it (a hint; same values).
  void (*fromGrey16)(const uint8_t* src, size_t n, bool isSigned, float inverseScale, bool round,
                     float* plane0, bool stream);
  void (*fromRgb16)(const uint8_t* src, size_t n, bool hasAlpha, float inverseScale, bool round,
                    float* plane0, float* plane2, float* plane3, bool stream);
  void (*fromGreyFloat)(const uint8_t* src, size_t n, float inverseScale, float* plane0, bool stream);
  void (*fromRgbFloat)(const uint8_t* src, size_t n, float inverseScale, float* plane0,
                       float* plane2, float* plane3, bool stream);
  // Scan: the largest finite sample of p[0..n) that is greater than `start`,
  // else `start`; NaN and infinities never count. `start` is +0 or more (the
  // scan's running maximum), so no zero of either sign can win.
  float (*maxFinite)(const float* p, size_t n, float start);
};

enum class Level { Scalar, Sse2, Avx2 };

// Whether this build and this processor can run a level.
bool Available(Level level);
// The kernels of one level; the scalar ones when the level is not available.
const Kernels& KernelsFor(Level level);
// The kernels the writers, the reader and the scan use: the best available
// level's, chosen once, unless UseLevel (for tests and the benchmark) said otherwise.
const Kernels& Active();
Level ActiveLevel();
void UseLevel(Level level);
const char* LevelName(Level level);

}  // namespace samples
}  // namespace tolvane
