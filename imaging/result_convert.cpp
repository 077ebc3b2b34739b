#include "imaging/result_convert.h"

#include <cstring>

#include "platform/rounding.h"

namespace tolvane {
namespace {

inline float Scaled(double sample, float inverseScale, bool round) {
  double v = sample * double(inverseScale);
  return float(round ? RoundHalfEven(v) : v);
}

// The buffer may be any byte address: read through memcpy, not a cast.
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

// Offset of the row after one that ends at `offset`, from the buffer's start.
inline size_t NextRow(size_t offset, bool padded) { return padded ? (offset + 3) & ~size_t(3) : offset; }

}  // namespace

void ConvertGrey16(const uint8_t* bits, int width, int height, int64_t pixelCount, float* plane0,
                   float inverseScale, bool isSigned, bool round, bool padded) {
  int64_t count = 0;
  size_t offset = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, offset += 2) {
      if (count >= pixelCount) return;
      uint16_t raw = LoadU16(bits + offset);
      double sample = isSigned ? double(int16_t(raw)) : double(raw);
      plane0[count++] = Scaled(sample, inverseScale, round);
    }
    offset = NextRow(offset, padded);
  }
}

void ConvertRgb16(const uint8_t* bits, int width, int height, int64_t pixelCount, float* plane0,
                  float* plane2, float* plane3, float inverseScale, bool hasAlpha, bool round,
                  bool padded) {
  const size_t step = hasAlpha ? 8 : 6;
  int64_t count = 0;
  size_t offset = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, offset += step) {
      if (count >= pixelCount) return;
      const uint8_t* p = bits + offset;
      plane2[count] = Scaled(LoadU16(p), inverseScale, round);
      plane0[count] = Scaled(LoadU16(p + 2), inverseScale, round);
      plane3[count] = Scaled(LoadU16(p + 4), inverseScale, round);
      ++count;
    }
    offset = NextRow(offset, padded);
  }
}

void ConvertGreyFloat(const uint8_t* bits, int width, int height, int64_t pixelCount,
                      float* plane0, float inverseScale) {
  int64_t count = 0;
  size_t offset = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, offset += 4) {
      if (count >= pixelCount) return;
      plane0[count++] = Scaled(LoadFloat(bits + offset), inverseScale, true);
    }
  }
}

void ConvertRgbFloat(const uint8_t* bits, int width, int height, int64_t pixelCount,
                     float* plane0, float* plane2, float* plane3, float inverseScale) {
  int64_t count = 0;
  size_t offset = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, offset += 12) {
      if (count >= pixelCount) return;
      const uint8_t* p = bits + offset;
      plane2[count] = Scaled(LoadFloat(p), inverseScale, true);
      plane0[count] = Scaled(LoadFloat(p + 4), inverseScale, true);
      plane3[count] = Scaled(LoadFloat(p + 8), inverseScale, true);
      ++count;
    }
  }
}

}  // namespace tolvane
