// Limiting and rounding helpers shared by the controls and the dialog.
#pragma once
#include <cmath>

namespace tolvane {

// hi when value > hi, else lo when value < lo, else value (tested in that order,
// so lo wins nothing when lo > hi).
template <typename T>
constexpr T Clamp(T value, T lo, T hi) {
  return value > hi ? hi : (value < lo ? lo : value);
}

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4), whatever
// rounding mode the host left the FPU in.
inline double RoundHalfEven(double v) {
  double f = std::floor(v);
  double d = v - f;
  if (d > 0.5) return f + 1.0;
  if (d < 0.5) return f;
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

inline int RoundInt(double v) { return int(RoundHalfEven(v)); }

// A real limited to at most hi, then to at least lo, then rounded half-even.
inline int ClampRound(double value, double lo, double hi) {
  if (value > hi) value = hi;
  if (value < lo) value = lo;
  return RoundInt(value);
}

}  // namespace tolvane
