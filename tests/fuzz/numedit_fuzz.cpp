// The numeric edit's reading of any text: Value is the number the text reads
// as (point or comma), ErrValue when it reads as none, limited to the range;
// IntValue is Value limited to 32 bits and rounded, halves to even.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls/bispin.h"
#include "fuzz_check.h"

using tolvane::TNumEdit;

namespace {

double TakeDouble(const uint8_t*& data, size_t& size) {
  // Small whole and half numbers mostly, any finite double sometimes.
  if (size < 1) return 0;
  uint8_t kind = *data++;
  --size;
  if ((kind & 0x80) == 0 || size < 8) return (int(kind & 0x7F) - 64) / 2.0;
  double v;
  std::memcpy(&v, data, 8);
  data += 8;
  size -= 8;
  return std::isfinite(v) ? v : 0.0;
}

// The expected reading, written independently of the edit: the text trimmed of
// characters up to code 32, commas taken as points, a leading point read as
// "0.", then the plain decimal form in full. Non-ASCII text is never a number.
bool ExpectedNumber(const std::wstring& text, double& out, bool& outOfRange) {
  outOfRange = false;
  size_t b = 0, e = text.size();
  while (b < e && text[b] <= L' ') ++b;
  while (e > b && text[e - 1] <= L' ') --e;
  std::string s;
  for (size_t i = b; i < e; ++i) {
    if (text[i] > 127) return false;
    s.push_back(text[i] == L',' ? '.' : char(text[i]));
  }
  if (!s.empty() && s[0] == '.') s.insert(s.begin(), '0');
  // [+-]? (digits [. digits?] | . digits) ([eE] [+-]? digits)?
  size_t i = 0, n = s.size();
  auto digits = [&] {
    size_t from = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    return i - from;
  };
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t mantissa = digits();
  if (i < n && s[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  if (i != n) return false;
  errno = 0;
  out = std::strtod(s.c_str(), nullptr);
  outOfRange = errno == ERANGE || !std::isfinite(out);
  return true;
}

double RoundHalfEvenRef(double v) {
  double r = std::nearbyint(v);  // the default rounding mode: halves to even
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double minValue = TakeDouble(data, size);
  double maxValue = TakeDouble(data, size);
  double errValue = TakeDouble(data, size);
  if (minValue > maxValue) std::swap(minValue, maxValue);
  // The rest is the text, one character a byte, or two bytes a character
  // (UTF-16) when the rest starts with 0xFF.
  std::wstring text;
  if (size > 0 && data[0] == 0xFF) {
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(wchar_t(data[i] | data[i + 1] << 8));
  } else {
    for (size_t i = 0; i < size; ++i) text.push_back(wchar_t(data[i]));
  }

  TNumEdit edit(nullptr);
  edit.MinValue = minValue;
  edit.MaxValue = maxValue;
  edit.ErrValue = errValue;
  edit.SetText(text);
  const double v = edit.Value();
  FUZZ_CHECK(!std::isnan(v));
  if (minValue != maxValue) FUZZ_CHECK(v >= minValue && v <= maxValue);

  auto limit = [&](double x) {
    if (minValue == maxValue) return x;
    return x < minValue ? minValue : (x > maxValue ? maxValue : x);
  };
  double expected = 0;
  bool outOfRange = false;
  if (!ExpectedNumber(text, expected, outOfRange)) {
    FUZZ_CHECK(v == limit(errValue));
  } else if (!outOfRange) {
    FUZZ_CHECK(v == limit(expected));
  } else {
    // Overflow or underflow: either reading is sound, nothing else.
    FUZZ_CHECK(v == limit(errValue) || v == limit(expected));
  }

  double clamped = v > 2147483647.0 ? 2147483647.0 : (v < -2147483647.0 ? -2147483647.0 : v);
  FUZZ_CHECK(double(edit.IntValue()) == RoundHalfEvenRef(clamped));
  return 0;
}
