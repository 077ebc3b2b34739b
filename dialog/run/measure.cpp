#include "dialog/run/measure.h"

#include <cmath>
#include <cstdio>

namespace tolvane {

ImageMeasure MeasureImage(const float* plane0, const float* plane2, const float* plane3,
                          int width, int height, bool isColour) {
  ImageMeasure m;
  const int64_t count = int64_t(width) * int64_t(height);
  if (count <= 0) return m;
  auto scanMax = [&](const float* p) {
    float mx = m.maxValue;
    for (int64_t i = 0; i < count; ++i) {
      float v = p[i];
      if (v > mx && std::isfinite(v)) mx = v;
    }
    m.maxValue = mx;
  };
  scanMax(plane0);
  if (isColour) {
    // Red or blue above green's maximum would clip in the 16-bit file.
    scanMax(plane2);
    scanMax(plane3);
  }
  for (int64_t i = 0; i < count; i += 256) {
    float v = plane0[i];
    float frac = float(double(v) - std::trunc(double(v)));
    if (frac > 0.01f && frac < 0.99f) {
      m.isInteger = false;
      break;
    }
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
