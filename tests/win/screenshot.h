// Screenshots of real windows for the test artifacts: the screen's pixels
// under a window, saved as a PNG in TOLVANE_ARTIFACTS (or the current folder).
#pragma once
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tools/host/png.h"

#include "platform/win32.h"

namespace testwin {

struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top first
  // As TColor (0x00BBGGRR), so tests compare with the code's colour values.
  uint32_t At(int x, int y) const {
    uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  }
};

// The screen's pixels under the window's client area, as they are now.
inline Shot ReadClientFromScreen(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  POINT org{0, 0};
  ClientToScreen(h, &org);
  Shot s;
  s.width = rc.right;
  s.height = rc.bottom;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = s.width;
  bi.bmiHeader.biHeight = -s.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, s.width, s.height, screen, org.x, org.y, SRCCOPY);
  GdiFlush();
  auto* p = static_cast<uint32_t*>(bits);
  s.pixels.assign(p, p + size_t(s.width) * size_t(s.height));
  for (auto& v : s.pixels) v &= 0xFFFFFF;
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return s;
}

inline Shot CaptureClient(HWND h) {
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  GdiFlush();
  Sleep(50);  // let the X server catch up with the last paint
  return ReadClientFromScreen(h);
}

// The window once it is painted through: the whole window repainted now, the
// GDI batch flushed and the queue emptied (Wine hands the windows' pixels to
// the X server when the thread finds nothing waiting), then the screen read
// until two reads agree. No waiting on the clock.
inline Shot CaptureClientSettled(HWND h) {
  RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  GdiFlush();
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  Shot last = ReadClientFromScreen(h);
  for (int reads = 0; reads < 100; ++reads) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Shot now = ReadClientFromScreen(h);
    if (now.pixels == last.pixels) break;
    last = std::move(now);
  }
  return last;
}

inline std::string ArtifactPath(const std::string& name) {
  const char* dir = std::getenv("TOLVANE_ARTIFACTS");
  std::string d = dir && *dir ? dir : ".";
  CreateDirectoryA(d.c_str(), nullptr);
  return d + "\\" + name;
}

inline bool SavePng(const Shot& s, const std::string& path) {
  return host::WritePng(path, s.width, s.height, s.pixels);
}

// Real system colours for a test: Set changes them (one broadcast of
// WM_SYSCOLORCHANGE), and the destructor puts back what was there before.
class SysColours {
 public:
  template <size_t N>
  explicit SysColours(const int (&indexes)[N]) : indexes_(indexes, indexes + N) {
    for (int i : indexes_) saved_.push_back(GetSysColor(i));
  }
  ~SysColours() { SetSysColors(int(indexes_.size()), indexes_.data(), saved_.data()); }
  // Colours for the first values.size() indexes, 0x00BBGGRR.
  void Set(const std::vector<uint32_t>& values) {
    std::vector<COLORREF> v(values.begin(), values.end());
    SetSysColors(int(std::min(v.size(), indexes_.size())), indexes_.data(), v.data());
  }
  COLORREF Saved(size_t i) const { return saved_[i]; }

 private:
  std::vector<int> indexes_;
  std::vector<COLORREF> saved_;
};

inline void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace testwin
