#include "dialog/run/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "imaging/sample_kernels.h"

namespace tolvane {

ImageMeasure MeasureImage(const float* plane0, const float* plane2, const float* plane3,
                          int width, int height, bool isColour) {
  ImageMeasure m;
  const int64_t count = int64_t(width) * int64_t(height);
  if (count <= 0) return m;
  const samples::Kernels& k = samples::Active();
  // plane0 in slices, each starting with a sample of the whole-number test, so
  // the one pass reads every sample once.
  constexpr int64_t kSlice = 256 * 1024;  // 1 MiB of samples
  for (int64_t at = 0; at < count; at += kSlice) {
    const int64_t end = std::min(count, at + kSlice);
    for (int64_t i = at; m.isInteger && i < end; i += 256) {
      const float v = plane0[i];
      const float frac = float(double(v) - std::trunc(double(v)));
      if (frac > 0.01f && frac < 0.99f) m.isInteger = false;
    }
    m.maxValue = k.maxFinite(plane0 + at, size_t(end - at), m.maxValue);
  }
  if (isColour) {
    // Red or blue above green's maximum would clip in the 16-bit file.
    m.maxValue = k.maxFinite(plane2, size_t(count), m.maxValue);
    m.maxValue = k.maxFinite(plane3, size_t(count), m.maxValue);
  }
  return m;
}

float ChooseScale(float maxValue, bool& isInteger) {
  if (maxValue < 5.0f) isInteger = false;
  if (maxValue < 0.001f) maxValue = 0.001f;
  float scale = float(65535.0 / double(maxValue));
  if (scale > 1.0f && scale - std::trunc(scale) < 0.2f) scale = std::trunc(scale);
  if (scale < 1.0f) scale = float(1.0 / double(maxValue));
  return scale;
}

float InverseScale(float scale) { return float(1.0 / double(scale)); }

std::wstring TempFileName(int left, int top, uint32_t tickCount) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Temp%.3d%.3d%.4d.tif", left % 1000, top % 1000,
                int((tickCount / 16u) % 10000u));
  return std::wstring(buf, buf + std::char_traits<char>::length(buf));
}

}  // namespace tolvane
