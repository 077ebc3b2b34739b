// The soak's image kinds and the planes a whole run must leave, computed from
// the stand-in tool's documented change (tools/rcastro/transform.h) through
// the plug-in's scale and rounding rules. Shared by the soak under Wine and the
// native soak of the portable pipeline.
#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

namespace soak {

// A value rounded to single precision for certain: the 32-bit build keeps
// intermediates in 80-bit registers unless they go through memory.
inline float Single(double v) {
  volatile float f = float(v);
  return f;
}

inline double RoundEven(double v) { return std::nearbyint(v); }  // default rounding: halves to even

// The 16-bit sample the plug-in writes for a value at a scale.
inline double To16(float v, float scale) {
  double p = double(v) * double(scale);
  if (std::isnan(p)) return 0;
  return RoundEven(std::min(65535.0, std::max(0.0, p)));
}

enum class Kind { Mono16, Colour16, MonoFloat, ColourFloat };

constexpr int kW = 19, kH = 7;  // odd width: the reader's row padding
// One good run of every cycle takes a large image (a different page and kind
// each cycle), on which the conversions share their work with a helper thread.
constexpr int kLargeW = 1201, kLargeH = 1001;

struct Image {
  int w, h;
  bool colour;
  std::vector<float> red, green, blue;  // mono: green alone
};

// Images whose scale is known: 12-bit whole numbers (scale 16, rounded back),
// fractions up to 1000 (scale 65.535, not rounded), and values above 65535
// (floating-point file at 1/max, always rounded back). `run` varies the data.
inline Image MakeImage(Kind k, int run, bool large = false) {
  Image im;
  im.w = large ? kLargeW : kW;
  im.h = large ? kLargeH : kH;
  const size_t n = size_t(im.w) * size_t(im.h);
  im.colour = k == Kind::Colour16 || k == Kind::ColourFloat;
  im.green.resize(n);
  if (im.colour) {
    im.red.resize(n);
    im.blue.resize(n);
  }
  for (size_t i = 0; i < n; ++i) {
    const float fi = float(i % 133);  // the small image's values, again and again
    switch (k) {
      case Kind::Mono16:
        im.green[i] = float((int(i) * 37 + run * 11) % 4096);
        break;
      case Kind::Colour16:
        im.red[i] = 0.37f * fi + 0.5f + float(run % 5);
        im.green[i] = 100.25f + float((int(i) + run) % 7);
        im.blue[i] = 1000.0f - 3.3f * fi;
        break;
      case Kind::MonoFloat:
        im.green[i] = 2500.5f * fi + 0.25f + float(run % 3);
        break;
      case Kind::ColourFloat:
        im.red[i] = 2500.5f * fi + 0.25f + float(run % 3);
        im.green[i] = 1000.5f * fi;
        im.blue[i] = 300.25f * fi + 7.0f;
        break;
    }
  }
  if (k == Kind::Mono16) im.green[5] = 4095;  // the maximum that gives scale 16
  return im;
}

// The planes the run must leave: the tool's change on the written samples,
// brought back through the inverse scale. Index 0 green (mono), 2 red, 3 blue.
struct Planes {
  std::vector<float> p0, p2, p3;
};

inline Planes Expected(Kind k, int page, const Image& im) {
  Planes out;
  const bool isFloat = k == Kind::MonoFloat || k == Kind::ColourFloat;
  float maxValue = 0;
  for (auto* p : {&im.red, &im.green, &im.blue})
    for (float v : *p) maxValue = std::max(maxValue, v);
  const float scale = k == Kind::Mono16 ? 16.0f
                      : k == Kind::Colour16 ? Single(65535.0 / double(maxValue))
                                            : Single(1.0 / double(maxValue));
  const float inv = Single(1.0 / double(scale));
  const bool rounded = k != Kind::Colour16;  // 12-bit whole numbers, and every float file

  auto channel = [&](const std::vector<float>& src) {
    std::vector<float> dst(src.size());
    for (int y = 0; y < im.h; ++y)
      for (int x = 0; x < im.w; ++x) {
        size_t d = size_t(y) * size_t(im.w) + size_t(x), s = page == 1 ? d - size_t(x) + size_t(im.w - 1 - x) : d;
        if (isFloat) {
          float v = Single(double(src[s]) * double(scale));
          if (page == 0) v = Single(v * 0.5f);
          if (page == 2 && v > 0.9f) v = 0;
          dst[d] = Single(RoundEven(double(v) * double(inv)));
        } else {
          double v = To16(src[s], scale);
          if (page == 0) v = std::floor(v / 2);
          if (page == 2 && v > 58981) v = 0;
          dst[d] = rounded ? Single(RoundEven(v * double(inv))) : Single(v * double(inv));
        }
      }
    return dst;
  };
  if (!im.colour) {
    out.p0 = channel(im.green);
    return out;
  }
  out.p0 = channel(im.green);
  // nxt swaps red and blue.
  out.p2 = channel(page == 1 ? im.blue : im.red);
  out.p3 = channel(page == 1 ? im.red : im.blue);
  return out;
}

// The first index where two planes differ, or -1.
inline long FirstDiff(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i]) && !(std::isnan(a[i]) && std::isnan(b[i]))) return long(i);
  return -1;
}

inline bool Same(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i]) && !(std::isnan(a[i]) && std::isnan(b[i]))) return false;
  return true;
}

}  // namespace soak
