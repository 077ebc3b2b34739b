// Limiting and rounding of reals, shared by the image conversions.
// Rounding is always to the nearest integer with halves to the even neighbour,
// done arithmetically so that it does not depend on the FPU's rounding mode
// (a host may change that).
#pragma once
#include <cmath>

namespace tolvane {

// hi when value > hi, else lo when value < lo, else value (tested in that order).
template <typename T>
constexpr T Clamp(T value, T lo, T hi) {
  return value > hi ? hi : (value < lo ? lo : value);
}

// Nearest integer, halves to even: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, -0.5 -> 0, -1.5 -> -2.
// Exact for every finite double (beyond 2^52 every double is already whole).
inline double RoundHalfEven(double value) {
  double whole = std::floor(value);
  double fraction = value - whole;  // exact for doubles
  if (fraction > 0.5) return whole + 1.0;
  if (fraction < 0.5) return whole;
  return std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0;
}

// value limited to at most hi, then to at least lo, then rounded halves to even.
// NaN has no place in the range: it becomes 0 (limited to the range).
inline double ClampRound(double value, double lo, double hi) {
  if (std::isnan(value)) return Clamp(0.0, lo, hi);
  return RoundHalfEven(Clamp(value, lo, hi));
}

}  // namespace tolvane
