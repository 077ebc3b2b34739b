/*
 * Integer arithmetic for DPI scaling in 64 bits: MulDivRound and ScaleFontHeight compute v * m / d
 * but round exact halves in opposite directions, ScaleBounds scales edges rather than sizes, and
 * CenterInArea clamps to the area's corner.
 */
#include "toolkit/scaling.h"

#include <cstdint>

namespace tk {

int MulDivRound(int v, int m, int d) {
  if (d == 0) return v;
  int64_t num = int64_t(v) * m;
  int64_t den = d;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  // Adding half the divisor before truncating rounds halves away from zero.
  return int((num >= 0 ? num + den / 2 : num - den / 2) / den);
}

int ScaleFontHeight(int height, int m, int d) {
  if (d == 0) return height;
  int64_t num = int64_t(height) * m, den = d;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  int64_t mag = num < 0 ? -num : num;
  int64_t q = mag / den, rest = mag % den;
  // Example: -11 at 144/96 gives mag 1584, q 16, rest 48; 2 * 48 equals 96, so -16 results, where
  // MulDivRound gives -17.
  if (2 * rest > den) ++q;  // a remainder of exactly half stays below
  return int(num < 0 ? -q : q);
}

TRect ScaleBounds(int left, int top, int width, int height, int m, int d) {
  int l = MulDivRound(left, m, d), t = MulDivRound(top, m, d);
  int r = MulDivRound(left + width, m, d), b = MulDivRound(top + height, m, d);
  return {l, t, r, b};
}

TPoint CenterInArea(const TRect& area, int w, int h) {
  int x = area.Left + (area.Width() - w) / 2;
  int y = area.Top + (area.Height() - h) / 2;
  if (x < area.Left) x = area.Left;
  if (y < area.Top) y = area.Top;
  return {x, y};
}

}  // namespace tk
