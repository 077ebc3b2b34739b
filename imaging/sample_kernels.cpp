/*
 * Builds three tables of the row kernels declared in sample_kernels.h and picks one at run time.
 * The scalar table is the reference loops below; the SSE2 and AVX2 tables come from one included
 * body, compiled twice with different targets. Detect asks the processor once for its best level.
 * Chosen holds the level used process-wide: it starts at that best level, UseLevel may overwrite
 * it, and Active and ActiveLevel read it.
 */
#include "imaging/sample_kernels.h"

#if defined(__SSE2__)
#include <immintrin.h>
// Without SSE2 in the build, neither vector table is compiled and Detect can only return Scalar.
#define TOLVANE_HAVE_SSE2 1
#else
#define TOLVANE_HAVE_SSE2 0
#endif

namespace tolvane {
namespace samples {
namespace {

namespace scalar {

void ToRow16(const float* grey, size_t n, float scale, uint16_t* out) {
  for (size_t i = 0; i < n; ++i) out[i] = To16(grey[i], scale);
}

void ToRow16Rgb(const float* r, const float* g, const float* b, size_t n, float scale, uint16_t* out) {
  for (size_t i = 0; i < n; ++i) {
    out[3 * i] = To16(r[i], scale);
    out[3 * i + 1] = To16(g[i], scale);
    out[3 * i + 2] = To16(b[i], scale);
  }
}

void ToRowFloat(const float* grey, size_t n, float scale, float* out) {
  for (size_t i = 0; i < n; ++i) out[i] = ToFloat(grey[i], scale);
}

void ToRowFloatRgb(const float* r, const float* g, const float* b, size_t n, float scale, float* out) {
  for (size_t i = 0; i < n; ++i) {
    out[3 * i] = ToFloat(r[i], scale);
    out[3 * i + 1] = ToFloat(g[i], scale);
    out[3 * i + 2] = ToFloat(b[i], scale);
  }
}

// The unnamed last bool is the stream hint, which these loops ignore because it never changes the
// values.
void FromGrey16(const uint8_t* src, size_t n, bool isSigned, float inverseScale, bool round, float* plane0,
                bool) {
  for (size_t i = 0; i < n; ++i) {
    const uint16_t raw = LoadU16(src + 2 * i);
    // A raw 0xFFFF reads as -1 for a signed file and 65535 for an unsigned one.
    plane0[i] = FromSample(isSigned ? double(int16_t(raw)) : double(raw), inverseScale, round);
  }
}

void FromRgb16(const uint8_t* src, size_t n, bool hasAlpha, float inverseScale, bool round, float* plane0,
               float* plane2, float* plane3, bool) {
  // RGBA pixels take 8 bytes, and their alpha at p + 6 is skipped; RGB pixels take 6.
  const size_t step = hasAlpha ? 8 : 6;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = src + i * step;
    plane2[i] = FromSample(LoadU16(p), inverseScale, round);
    plane0[i] = FromSample(LoadU16(p + 2), inverseScale, round);
    plane3[i] = FromSample(LoadU16(p + 4), inverseScale, round);
  }
}

void FromGreyFloat(const uint8_t* src, size_t n, float inverseScale, float* plane0, bool) {
  // Float samples are always rounded to whole numbers, whatever the run judged its data to be.
  for (size_t i = 0; i < n; ++i) plane0[i] = FromSample(LoadFloat(src + 4 * i), inverseScale, true);
}

void FromRgbFloat(const uint8_t* src, size_t n, float inverseScale, float* plane0, float* plane2,
                  float* plane3, bool) {
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = src + 12 * i;
    plane2[i] = FromSample(LoadFloat(p), inverseScale, true);
    plane0[i] = FromSample(LoadFloat(p + 4), inverseScale, true);
    plane3[i] = FromSample(LoadFloat(p + 8), inverseScale, true);
  }
}

float MaxFinite(const float* p, size_t n, float start) {
  float mx = start;
  for (size_t i = 0; i < n; ++i)
    if (p[i] > mx && std::isfinite(p[i])) mx = p[i];
  return mx;
}

const Kernels kKernels = {ToRow16,   ToRow16Rgb,    ToRowFloat,   ToRowFloatRgb, FromGrey16,
                          FromRgb16, FromGreyFloat, FromRgbFloat, MaxFinite};

}  // namespace scalar

#if TOLVANE_HAVE_SSE2
namespace sse2 {
#define TOLVANE_KERNEL_AVX2 0
#include "imaging/sample_kernels_body.inc"
#undef TOLVANE_KERNEL_AVX2
}  // namespace sse2

#if defined(__clang__)  // clang ignores the GCC target pragma for inline helpers
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace avx2 {
#define TOLVANE_KERNEL_AVX2 1
#include "imaging/sample_kernels_body.inc"
#undef TOLVANE_KERNEL_AVX2
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

Level Detect() {
#if TOLVANE_HAVE_SSE2
  // Needed so that the check below also works if it runs before main.
  __builtin_cpu_init();
  // The library also checks that the system saves the AVX registers.
  if (__builtin_cpu_supports("avx2")) return Level::Avx2;
  return Level::Sse2;
#else
  return Level::Scalar;
#endif
}

Level& Chosen() {
  // Set on first call; UseLevel writes through the returned reference.
  static Level level = Detect();
  return level;
}

}  // namespace

bool Available(Level level) {
  // Kept apart from Chosen, so this still reports the hardware after UseLevel. With best at Sse2,
  // Avx2 (2 > 1) is refused.
  static const Level best = Detect();
  return int(level) <= int(best);
}

const Kernels& KernelsFor(Level level) {
  if (!Available(level)) return scalar::kKernels;
  switch (level) {
#if TOLVANE_HAVE_SSE2
    case Level::Sse2: return sse2::kKernels;
    case Level::Avx2: return avx2::kKernels;
#endif
    // Scalar, and every level when the build lacks SSE2.
    default: return scalar::kKernels;
  }
}

const Kernels& Active() { return KernelsFor(Chosen()); }
Level ActiveLevel() { return Chosen(); }

// An unavailable request falls to Scalar, not to the best level.
void UseLevel(Level level) { Chosen() = Available(level) ? level : Level::Scalar; }

const char* LevelName(Level level) {
  switch (level) {
    case Level::Sse2: return "SSE2";
    case Level::Avx2: return "AVX2";
    default: return "scalar";
  }
}

}  // namespace samples
}  // namespace tolvane
