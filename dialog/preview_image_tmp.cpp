// TEMPORARY local stand-in until the render branch lands; never committed.
#include <algorithm>
#include <cmath>
#include <vector>
#include "dialog/preview_image.h"
namespace tolvane {
// Sorts at most about 500000 pixel positions (three samples each for colour), taking every step-th
// index; n = 10,000,000 gives step 20. Black is the sorted sample at 10 %, white at 99.9 %.
DisplayStretch MeasureDisplayStretch(const float* p0, const float* p2, const float* p3, bool c, int w, int h) {
  std::vector<float> v;
  size_t n = size_t(w) * h;
  size_t step = std::max<size_t>(1, n / 500000);
  for (size_t i = 0; i < n; i += step) { v.push_back(p0[i]); if (c) { v.push_back(p2[i]); v.push_back(p3[i]); } }
  std::sort(v.begin(), v.end());
  DisplayStretch s;
  if (v.empty()) return s;
  // With 1000 samples, black is v[100].
  s.black = v[size_t(v.size() * 0.1)];
  // The min keeps the index inside the list; with one sample both ranks give v[0].
  s.white = v[std::min(v.size() - 1, size_t(v.size() * 0.999))];
  // Raises white one unit above black when the two coincide.
  if (!(s.white > s.black)) s.white = s.black + 1;
  return s;
}
uint8_t StretchLevel(float v, const DisplayStretch& s) {
  if (!(v > s.black)) return 0;
  if (v >= s.white) return 255;
  // Square-root curve on the fraction between black and white: a fraction of 0.25 gives 255 * 0.5
  // = 127.5, rounded to 128.
  return uint8_t(std::lround(255 * std::sqrt((v - s.black) / (s.white - s.black))));
}
void RenderPlanes(const float* p0, const float* p2, const float* p3, bool c, int w, int h, const DisplayStretch& s, tk::TBitmap& out) {
  out.SetSize(w, h);
  for (int r = 0; r < h; ++r) for (int x = 0; x < w; ++x) {
    // Plane row 0 is the bottom, so picture row r reads plane row h - 1 - r.
    size_t i = size_t(h - 1 - r) * w + x;
    uint32_t R = StretchLevel(p0[i], s), G = c ? StretchLevel(p2[i], s) : R, B = c ? StretchLevel(p3[i], s) : R;
    // Packed as red << 16 | green << 8 | blue; a monochrome image repeats one level.
    out.Pixels()[size_t(r) * w + x] = (R << 16) | (G << 8) | B;
  }
}
ThumbnailSize ThumbnailSizeFor(int W, int H, int m) {
  ThumbnailSize t;
  // 6000 x 4000 with m = 256 gives 256 x lround(170.67) = 171.
  if (W >= H) { t.width = std::min(W, m); t.height = std::max(1, int(std::lround(double(H) * t.width / W))); }
  else { t.height = std::min(H, m); t.width = std::max(1, int(std::lround(double(W) * t.height / H))); }
  return t;
}
void RenderThumbnail(const float* p0, const float* p2, const float* p3, bool c, int W, int H, const DisplayStretch& s, int m, tk::TBitmap& out) {
  ThumbnailSize t = ThumbnailSizeFor(W, H, m);
  out.SetSize(t.width, t.height);
  for (int ty = 0; ty < t.height; ++ty) for (int tx = 0; tx < t.width; ++tx) {
    // Takes the top-left image pixel of each thumbnail block, with no averaging.
    int x = tx * W / t.width, y = ty * H / t.height;
    size_t i = size_t(H - 1 - y) * W + x;
    uint32_t R = StretchLevel(p0[i], s), G = c ? StretchLevel(p2[i], s) : R, B = c ? StretchLevel(p3[i], s) : R;
    out.Pixels()[size_t(ty) * t.width + tx] = (R << 16) | (G << 8) | B;
  }
}
tk::TRect CropOnThumbnail(const PreviewCrop& c, int W, int H, int tw, int th) {
  // Edges scaled by truncating integer division.
  tk::TRect r{c.x * tw / W, c.y * th / H, (c.x + c.width) * tw / W, (c.y + c.height) * th / H};
  if (r.Right <= r.Left) r.Right = r.Left + 1;
  if (r.Bottom <= r.Top) r.Bottom = r.Top + 1;
  return r;
}
PreviewCrop CropAtThumbnailPoint(int tx, int ty, int tw, int th, int W, int H, int size) {
  // Maps the thumbnail pixel's centre to the image: tx = 0, W = 6000, tw = 256 gives 11.
  int x = int((tx + 0.5) * W / tw), y = int((ty + 0.5) * H / th);
  int cw = std::min(size, W), ch = std::min(size, H);
  // Halves toward the top left, then passed to FitCrop.
  return FitCrop({x - cw / 2, y - ch / 2, cw, ch}, W, H);
}
}
