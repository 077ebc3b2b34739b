/*
 * Colour arithmetic, theme tests and cached Windows build numbers for the owner-drawn controls.
 * Every channel operation goes through PerChannel, which clamps each result to 0..255, so sums
 * saturate and differences stop at zero. The two build queries share one replaceable query
 * function and keep separate caches that use 0 to mean "not asked yet".
 * SetWindowsBuildQueryForTesting swaps the function and clears both caches, so the next call asks
 * again.
 */
#include "controls/drawing.h"

#include "platform/rounding.h"
#include "platform/platform.h"

namespace tolvane {

namespace {

template <typename Op>
TColor PerChannel(TColor a, TColor b, Op op) {
  TColor out = 0;
  // Only shifts 0, 8 and 16 are visited, so bits 24-31 of the result are always zero. For example,
  // ColorAdd(0x00F01010, 0x00201010) gives 0x00FF2020.
  for (int shift = 0; shift < 24; shift += 8) {
    int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
    out |= TColor(Clamp(op(ca, cb), 0, 255)) << shift;
  }
  return out;
}

uint32_t (*g_buildQuery)() = platform::QueryWindowsBuild;
uint32_t g_styleBuild = 0;  // 0 until first asked
uint32_t g_windowsBuild = 0;

}  // namespace

TColor ColorAdd(TColor a, TColor b) {
  return PerChannel(a, b, [](int x, int y) { return x + y; });
}

TColor ColorSub(TColor a, TColor b) {
  return PerChannel(a, b, [](int x, int y) { return x - y; });
}

TColor ColorBlend(TColor a, TColor b, int w) {
  // w = 256 gives a and w = 0 gives b. With x = 200, y = 100 and w = 128: (25600 + 12800) / 256 =
  // 150.
  return PerChannel(a, b, [w](int x, int y) { return (x * w + y * (256 - w)) / 256; });
}

TColor ColorAddGray(TColor c, int v) {
  v = Clamp(v, 0, 255);
  return ColorAdd(c, tk::RGB(v, v, v));
}

TColor ColorSubGray(TColor c, int v) {
  v = Clamp(v, 0, 255);
  return ColorSub(c, tk::RGB(v, v, v));
}

// The mask drops whatever the platform puts above the three colour bytes.
TColor SysColor(TColor c) { return platform::SysColor(int(c & 0xFF)) & 0xFFFFFF; }

bool IsDarkColor(TColor c) { return RedByte(tk::ColorToRGB(c)) < 104; }

bool IsDarkWindow() { return GreenByte(SysColor(tk::clWindow)) < 0x70; }

TColor ColorForTheme(TColor a, TColor b) { return IsDarkWindow() ? ColorSub(a, b) : a; }

TColor EnabledBackColor(bool enabled) { return enabled ? tk::clWindow : tk::clBtnFace; }

TColor EnabledTextColor(bool enabled) { return enabled ? tk::clWindowText : tk::clGrayText; }

double RampValue(double lo, double hi, double x, double from, double to) {
  if (lo == hi) return x <= lo ? from : to;
  // After the swap, `from` belongs to the smaller bound. Example: lo 2, hi 10, x 6, from 0, to 6
  // gives f 0.5 and the result 3.
  if (lo > hi) {
    double t = lo;
    lo = hi;
    hi = t;
  }
  x = Clamp(x, lo, hi);
  double f = (x - lo) / (hi - lo);
  return f * to + (1 - f) * from;
}

uint32_t StyleWindowsBuild() {
  if (g_styleBuild == 0) {
    // The default is stored before the query runs, so a failing query (0) still leaves a nonzero
    // cache and is not asked again.
    g_styleBuild = 24000;
    uint32_t b = g_buildQuery ? g_buildQuery() : 0;
    // A reported build of 9600 gives 24000; 22000 stays 22000.
    if (b != 0) g_styleBuild = b < 10240 ? 24000 : b;
  }
  return g_styleBuild;
}

bool IsWindows10Style() {
  uint32_t b = StyleWindowsBuild();
  // A build of 19045 counts as Windows 10 style; 22631 does not.
  return b >= 10240 && b <= 21999;
}

uint32_t WindowsBuild() {
  if (g_windowsBuild == 0) {
    g_windowsBuild = 5000;
    uint32_t b = g_buildQuery ? g_buildQuery() : 0;
    if (b != 0) g_windowsBuild = b;
  }
  return g_windowsBuild;
}

void SetWindowsBuildQueryForTesting(uint32_t (*query)()) {
  g_buildQuery = query ? query : platform::QueryWindowsBuild;
  g_styleBuild = 0;
  g_windowsBuild = 0;
}

}  // namespace tolvane
