// Limiting and rounding of reals, shared by the image conversions, the controls and the dialog.
// Rounding is always to the nearest integer with halves to the even neighbour,
// done arithmetically so that it does not depend on the FPU's rounding mode
// (a host may change that).
#pragma once
#include <cmath>
#include <cstdint>

namespace tolvane {

// hi when value > hi, else lo when value < lo, else value (tested in that order).
template <typename T>
constexpr T Clamp(T value, T lo, T hi) {
  return value > hi ? hi : (value < lo ? lo : value);
}

// Nearest integer, halves to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -0.5 -> 0, -1.5 -> -2.
// Truncation is the one conversion that ignores the rounding mode; from 2^52 on
// every double is whole already (and NaN stays NaN).
inline double RoundHalfEven(double value) {
  if (!(std::fabs(value) < 4503599627370496.0)) return value;
  // Toward zero. A 32-bit build has no quick 64-bit truncation, so values that
  // fit take the 32-bit one.
  int64_t whole = std::fabs(value) < 2147483648.0 ? int64_t(int32_t(value)) : int64_t(value);
  double fraction = value - double(whole);    // exact
  if (fraction < 0) {                         // step down to the floor
    whole -= 1;
    fraction += 1.0;
  }
  if (fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0)) whole += 1;
  return double(whole);
}

inline int RoundInt(double value) { return int(RoundHalfEven(value)); }

// value limited to at most hi, then to at least lo, then rounded halves to even.
// NaN has no place in the range: it becomes 0 (limited to the range).
inline double ClampRound(double value, double lo, double hi) {
  if (std::isnan(value)) return Clamp(0.0, lo, hi);
  return RoundHalfEven(Clamp(value, lo, hi));
}

}  // namespace tolvane
