/*
 * Writes two kinds of picture through WritePng: a copy of the screen pixels under a window, and
 * two same-size float images side by side. The capture forces the window to repaint and drains its
 * messages, then copies the screen into a top-down 32-bit DIB section. The side-by-side uses one
 * Stretch taken from the first image to map both images' samples to grey levels. It flips rows,
 * because the source holds its bottom row first, and leaves an 8-pixel grey gap between the
 * halves.
 */
#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "png.h"

namespace host {

bool SaveWindowPng(HWND window, const std::string& path) {
  if (!window) return false;
  // The repaint happens now rather than on some later message, and the loop below dispatches what
  // it queued, so the window's paint reaches the screen before the copy.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  GdiFlush();
  Sleep(100);  // let the X server show the last paint
  RECT r;
  GetWindowRect(window, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bmp) {
    HGDIOBJ old = SelectObject(mem, bmp);
    // The copy comes from the screen DC at the window's screen position, so anything lying over
    // the window is captured as well.
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // GDI may batch the BitBlt, and the DIB memory is read directly next, so the batch must be
    // flushed first.
    GdiFlush();
    auto* p = static_cast<uint32_t*>(bits);
    std::vector<uint32_t> pixels(p, p + size_t(w) * size_t(h));
    for (auto& v : pixels) v &= 0xFFFFFF;  // 32-bit DIB: 0x00RRGGBB already
    ok = WritePng(path, w, h, pixels);
    SelectObject(mem, old);
    DeleteObject(bmp);
  }
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return ok;
}

namespace {

struct Stretch {
  double black, white;
  unsigned char Level(float v) const {
    // For example, black 100, white 500 and v 200 give t 0.25, a square root of 0.5 and a level of
    // 128.
    double t = (double(v) - black) / (white - black);
    if (!(t > 0)) t = 0;  // NaN too
    if (t > 1) t = 1;
    return static_cast<unsigned char>(std::lround(std::sqrt(t) * 255));
  }
};

// Non-finite samples are dropped, and none left gives 0..1. Each at(q) picks the k-th smallest
// sample. With 1000 samples, 0.10 gives k 100 and 0.999 gives k 999, clamped to size-1.
Stretch StretchOf(const std::vector<float>& samples) {
  std::vector<float> s;
  s.reserve(samples.size());
  for (float v : samples)
    if (std::isfinite(v)) s.push_back(v);
  if (s.empty()) return {0, 1};
  auto at = [&](double q) {
    size_t k = std::min(s.size() - 1, size_t(q * double(s.size())));
    std::nth_element(s.begin(), s.begin() + long(k), s.end());
    return double(s[k]);
  };
  Stretch st{at(0.10), at(0.999)};
  // For a flat image, this keeps Level from dividing by zero.
  if (!(st.white > st.black)) st.white = st.black + 1;
  return st;
}

}  // namespace

bool SaveBeforeAfterPng(const FitsImage& before, const FitsImage& after, const std::string& path) {
  int w = before.width, h = before.height, gap = 8;
  size_t n = size_t(w) * size_t(h);
  if (w <= 0 || h <= 0 || after.width != w || after.height != h || before.planes != after.planes ||
      before.data.size() != n * size_t(before.planes) || after.data.size() != before.data.size())
    return false;
  // Taken from before only, so both halves share one scale.
  Stretch st = StretchOf(before.data);
  int outW = 2 * w + gap;
  std::vector<uint32_t> pixels(size_t(outW) * size_t(h), 0x808080);
  const FitsImage* sides[2] = {&before, &after};
  for (int side = 0; side < 2; ++side) {
    const FitsImage& img = *sides[side];
    for (int y = 0; y < h; ++y) {
      // Output row 0 reads source row h-1.
      size_t row = size_t(h - 1 - y) * size_t(w);  // row 0 of the image is the bottom
      for (int x = 0; x < w; ++x) {
        size_t i = row + size_t(x);
        uint32_t r, g, b;
        if (img.planes == 3) {
          r = st.Level(img.data[i]);
          // The colour planes lie one after another, n samples each.
          g = st.Level(img.data[n + i]);
          b = st.Level(img.data[2 * n + i]);
        } else {
          r = g = b = st.Level(img.data[i]);
        }
        // The after half starts at w+gap. With w 100, its x 0 lands in column 108.
        pixels[size_t(y) * size_t(outW) + size_t(side * (w + gap) + x)] = r << 16 | g << 8 | b;
      }
    }
  }
  return WritePng(path, outW, h, pixels);
}

}  // namespace host
