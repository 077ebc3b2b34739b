// Host images for preview tests and the stand-in tool's result for a crop of
// them, computed here from the documented scale, writer and reader rules and
// the stand-in's change (tools/rcastro/transform.h), apart from the plug-in's
// code. Shared by the native and the Windows tests.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace previewcases {

struct Image {
  int w = 0, h = 0;
  bool colour = false;
  std::vector<float> p0, p2, p3;  // monochrome: p0 alone
};

struct Planes {
  std::vector<float> p0, p2, p3;  // monochrome: p0 alone
};

// A crop as the picture shows it: x from the left, y from the top.
struct Crop {
  int x, y, w, h;
};

inline double RoundEven(double v) { return std::nearbyint(v); }  // default rounding: halves to even

// Whole numbers below 4095, and 4095 at the host's first sample (the
// picture's bottom-left corner): scale 16, a 16-bit file, rounded back.
inline Image MonoTwelveBit(int w, int h) {
  Image im{w, h, false, {}, {}, {}};
  im.p0.resize(size_t(w) * size_t(h));
  for (size_t i = 0; i < im.p0.size(); ++i) im.p0[i] = float((i * 37) % 4000);
  im.p0[0] = 4095;
  return im;
}

// Fractional colour data whose largest sample, 100000 in blue at the host's
// first sample, is above 65535: a float file divided by that maximum.
inline Image ColourFloat(int w, int h) {
  Image im{w, h, true, {}, {}, {}};
  const size_t n = size_t(w) * size_t(h);
  im.p0.resize(n);
  im.p2.resize(n);
  im.p3.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const int k = int(i % 997);
    im.p2[i] = 0.37f * float(k) + 0.5f;
    im.p0[i] = 100.25f + float(k % 7) * 1000.0f;
    im.p3[i] = 50000.0f - 3.3f * float(k);
  }
  im.p3[0] = 100000.0f;
  return im;
}

// The host index of crop sample (x, r), r counted from the crop's bottom row.
inline size_t HostIndex(const Image& im, const Crop& c, int x, int r) {
  const int hostRow = im.h - 1 - (c.y + (c.h - 1 - r));
  return size_t(hostRow) * size_t(im.w) + size_t(c.x + x);
}

// The crop as the host holds it.
inline Planes Before(const Image& im, const Crop& c) {
  Planes p;
  for (int r = 0; r < c.h; ++r)
    for (int x = 0; x < c.w; ++x) {
      const size_t i = HostIndex(im, c, x, r);
      p.p0.push_back(im.p0[i]);
      if (im.colour) {
        p.p2.push_back(im.p2[i]);
        p.p3.push_back(im.p3[i]);
      }
    }
  return p;
}

// BlurXterminator on MonoTwelveBit: 16-bit samples at scale 16, halved by
// the stand-in, scaled back by 1/16 and rounded (the data are whole numbers).
inline Planes MonoAfterBxt(const Image& im, const Crop& c) {
  const float scale = 16;
  Planes p;
  for (int r = 0; r < c.h; ++r)
    for (int x = 0; x < c.w; ++x) {
      const double v = double(im.p0[HostIndex(im, c, x, r)]) * double(scale);
      const double file = RoundEven(std::min(65535.0, std::max(0.0, v)));
      const double halved = std::floor(file / 2);
      p.p0.push_back(float(RoundEven(halved * double(1.0f / scale))));
    }
  return p;
}

// NoiseXterminator on ColourFloat: float samples times 1/100000, each crop
// row mirrored and red and blue swapped by the stand-in, then times 100000
// and rounded (float results always are).
inline Planes ColourAfterNxt(const Image& im, const Crop& c) {
  const float scale = float(1.0 / 100000.0);
  const float inv = float(1.0 / double(scale));
  auto back = [&](float v) { return float(RoundEven(double(float(double(v) * double(scale))) * double(inv))); };
  Planes p;
  for (int r = 0; r < c.h; ++r)
    for (int x = 0; x < c.w; ++x) {
      const size_t src = HostIndex(im, c, c.w - 1 - x, r);
      p.p2.push_back(back(im.p3[src]));  // new red = old blue
      p.p0.push_back(back(im.p0[src]));
      p.p3.push_back(back(im.p2[src]));
    }
  return p;
}

}  // namespace previewcases
