#include "dialog/run/measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "imaging/helper_thread.h"
#include "imaging/result_reader.h"
#include "imaging/sample_kernels.h"

namespace tolvane {

namespace {

// plane0 in slices, each starting with a sample of the whole-number test, so
// the one pass reads every sample once.
constexpr int64_t kSlice = 256 * 1024;  // 1 MiB of samples

// Samples [first, end) of every plane; first is a multiple of 256, so the
// whole-number test looks at the same samples however the image is split.
ImageMeasure MeasureRange(const float* plane0, const float* plane2, const float* plane3, bool isColour,
                          int64_t first, int64_t end) {
  ImageMeasure m;
  const samples::Kernels& k = samples::Active();
  for (int64_t at = first; at < end; at += kSlice) {
    const int64_t sliceEnd = std::min(end, at + kSlice);
    for (int64_t i = at; m.isInteger && i < sliceEnd; i += 256) {
      const float v = plane0[i];
      const float frac = float(double(v) - std::trunc(double(v)));
      if (frac > 0.01f && frac < 0.99f) m.isInteger = false;
    }
    m.maxValue = k.maxFinite(plane0 + at, size_t(sliceEnd - at), m.maxValue);
  }
  if (isColour) {
    // Red or blue above green's maximum would clip in the 16-bit file.
    m.maxValue = k.maxFinite(plane2 + first, size_t(end - first), m.maxValue);
    m.maxValue = k.maxFinite(plane3 + first, size_t(end - first), m.maxValue);
  }
  return m;
}

}  // namespace

ImageMeasure MeasureImage(const float* plane0, const float* plane2, const float* plane3,
                          int width, int height, bool isColour) {
  const int64_t count = int64_t(width) * int64_t(height);
  if (count <= 0) return ImageMeasure{};
  const size_t bytes = size_t(count) * sizeof(float) * (isColour ? 3 : 1);
  if (count < 8 * 256 || bytes < ParallelMinimumBytes())
    return MeasureRange(plane0, plane2, plane3, isColour, 0, count);
  // Large images in parts taken by this thread and a helper. The maximum of
  // the parts' maxima is the maximum (each starts from 0, so a zero stays +0).
  constexpr int kParts = 8;
  ImageMeasure parts[kParts];
  RunInParts(kParts, [&](int part) {
    auto cut = [&](int p) { return p == kParts ? count : (count * p / kParts) / 256 * 256; };
    parts[part] = MeasureRange(plane0, plane2, plane3, isColour, cut(part), cut(part + 1));
  });
  ImageMeasure m;
  for (const ImageMeasure& p : parts) {
    m.isInteger = m.isInteger && p.isInteger;
    if (p.maxValue > m.maxValue) m.maxValue = p.maxValue;
  }
  return m;
}

bool ResultReaderTakes(int width, int height) {
  return int64_t(width) <= int64_t(kMaxResultSide) && int64_t(height) <= int64_t(kMaxResultSide);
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
