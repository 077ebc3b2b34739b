// The command line's one-decimal numbers as each Windows build computes them:
// the 32-bit build's x87 arithmetic must give the same digits as the native one.
#include <gtest/gtest.h>

#include <string>

#include "dialog/command_line.h"
#include "tests/fpu_words.h"

using tolvane::FormatOneDecimal;

namespace {

TEST(OneDecimalWin, BothVariantsInThisBuild) {
  struct { double v; const wchar_t* dbl; const wchar_t* ext; } rows[] = {
      {0.25, L"0.3", L"0.3"}, {0.35, L"0.4", L"0.3"}, {0.15, L"0.2", L"0.1"},
      {-0.25, L"-0.3", L"-0.3"}, {0.04, L"0.0", L"0.0"}, {0.85, L"0.9", L"0.8"},
      {0.95, L"1.0", L"0.9"}, {0.45, L"0.5", L"0.5"}, {0.75, L"0.8", L"0.8"},
      {9.96, L"10.0", L"10.0"}, {-0.04, L"0.0", L"0.0"}};
  for (auto& r : rows) {
    EXPECT_EQ(FormatOneDecimal(r.v, false), r.dbl) << r.v;
    EXPECT_EQ(FormatOneDecimal(r.v, true), r.ext) << r.v;
  }
}

TEST(OneDecimalWin, EachBuildUsesItsOwnVariant) {
#if defined(__i386__)
  EXPECT_TRUE(tolvane::kExtendedOneDecimal);
  EXPECT_EQ(FormatOneDecimal(0.35), L"0.3");
#else
  EXPECT_FALSE(tolvane::kExtendedOneDecimal);
  EXPECT_EQ(FormatOneDecimal(0.35), L"0.4");
#endif
}

// Whatever precision and rounding mode the caller left, this build's digits,
// and the caller's words as they were.
TEST(OneDecimalWin, SameDigitsUnderEveryPrecisionAndRoundingMode) {
  struct { double v; const wchar_t* ext; const wchar_t* dbl; } rows[] = {
      {0.35, L"0.3", L"0.4"}, {0.15, L"0.1", L"0.2"}, {0.85, L"0.8", L"0.9"}, {0.95, L"0.9", L"1.0"},
      {0.25, L"0.3", L"0.3"}, {-0.25, L"-0.3", L"-0.3"}};
  for (uint16_t precision : {0, 2, 3})
    for (uint16_t rounding : {0, 1, 2, 3})
      for (auto& r : rows) {
        fpu::Set(fpu::X87(precision, rounding), fpu::Sse(rounding));
        const fpu::Words before = fpu::Get();
        const std::wstring digits = FormatOneDecimal(r.v);
        const fpu::Words after = fpu::Get();
        fpu::SetDefault();
        EXPECT_EQ(digits, tolvane::kExtendedOneDecimal ? r.ext : r.dbl)
            << r.v << " precision " << precision << " rounding " << rounding;
        EXPECT_EQ(after, before);
      }
}

}  // namespace
