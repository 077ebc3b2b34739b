// Reading and writing the numeric edit's value: the text is the only state.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "controls/bispin.h"
#include "platform/platform_test.h"

using tolvane::TNumEdit;

namespace {

// minValue and maxValue limit the read value only when they differ. errValue is what Value returns
// for text that is not a number.
struct ReadCase {
  const wchar_t* text;
  double minValue, maxValue, errValue;
  double expected;
};

class NumEditRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(NumEditRead, ParsesLimitsAndFallsBack) {
  const ReadCase& c = GetParam();
  TNumEdit e(nullptr);
  e.MinValue = c.minValue;
  e.MaxValue = c.maxValue;
  e.ErrValue = c.errValue;
  // Only the text is set; Value parses it on each call.
  e.SetText(c.text);
  EXPECT_DOUBLE_EQ(e.Value(), c.expected) << "text '" << std::string(c.text, c.text + wcslen(c.text)) << "'";
}

// In this table a comma counts as the point and blanks around the text are trimmed. A lone "."
// reads as 0. inf, nan, hex, trailing letters, an inner blank and the overflowing 1e999 all fall
// back to the error value. For "abc" with limits 0..8, the error value 4 already lies inside the
// limits and is returned as is.
INSTANTIATE_TEST_SUITE_P(
    Table, NumEditRead,
    ::testing::Values(
        ReadCase{L".5", 0, 0, 9, 0.5}, ReadCase{L"0,25", 0, 0, 9, 0.25},
        ReadCase{L"-.5", 0, 0, 9, -0.5}, ReadCase{L"1e-3", 0, 0, 9, 0.001},
        ReadCase{L"  2.5\t", 0, 0, 9, 2.5}, ReadCase{L",5", 0, 0, 9, 0.5},
        ReadCase{L"+3", 0, 0, 9, 3}, ReadCase{L"5.", 0, 0, 9, 5},
        ReadCase{L"1E+2", 0, 0, 9, 100}, ReadCase{L"-7", 0, 0, 9, -7},
        ReadCase{L"", 0, 0, 9, 9}, ReadCase{L"abc", 0, 8, 4, 4},
        ReadCase{L"1,000.5", 0, 0, 9, 9},  // two points: not a number
        ReadCase{L"1e", 0, 0, 9, 9}, ReadCase{L"e5", 0, 0, 9, 9},
        ReadCase{L"-", 0, 0, 9, 9}, ReadCase{L".", 0, 0, 9, 0},  // "0." is zero
        ReadCase{L"12abc", 0, 0, 9, 9}, ReadCase{L"inf", 0, 0, 9, 9}, ReadCase{L"nan", 0, 0, 9, 9},
        ReadCase{L"0x10", 0, 0, 9, 9}, ReadCase{L"1 2", 0, 0, 9, 9},
        ReadCase{L"1e999", 0, 0, 9, 9},
        // Limits: only when the two differ.
        ReadCase{L"9", 0, 8, 4, 8}, ReadCase{L"-1", 0, 8, 4, 0}, ReadCase{L"1.5", 0, 1, 0.9, 1},
        ReadCase{L"-7.5", 0, 0, 0, -7.5}, ReadCase{L"3", 0, 0, 0, 3},
        // The error value is limited too.
        ReadCase{L"x", 1, 5, 0, 1}));

TEST(NumEdit, UnreadableTextBeepsOnlyWhenAskedAndNotForEmptyText) {
  TNumEdit e(nullptr);
  e.ErrValue = 3;
  e.SetText(L"abc");
  // Beeps are counted by the platform layer, so the test compares against the count taken before
  // it starts.
  int before = platform::BeepCount();
  EXPECT_EQ(e.Value(), 3);
  EXPECT_EQ(platform::BeepCount(), before);  // BeepError off
  e.BeepError = true;
  EXPECT_EQ(e.Value(), 3);
  EXPECT_EQ(platform::BeepCount(), before + 1);
  // Text of blanks only trims to empty and returns the error value without a beep, even with
  // BeepError on.
  e.SetText(L"   ");
  EXPECT_EQ(e.Value(), 3);
  EXPECT_EQ(platform::BeepCount(), before + 1);  // empty after trimming: silent
  e.SetText(L"0.5");
  EXPECT_EQ(e.Value(), 0.5);
  EXPECT_EQ(platform::BeepCount(), before + 1);
}

TEST(NumEdit, IntValueRoundsHalvesToEvenAndLimits) {
  TNumEdit e(nullptr);
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. Values beyond int32
  // are limited to plus or minus 2147483647, so -1e12 gives -2147483647, not the type's minimum.
  struct { const wchar_t* text; int32_t expected; } cases[] = {
      {L"2.5", 2}, {L"3.5", 4}, {L"-2.5", -2}, {L"2.4999", 2}, {L"2.51", 3},
      {L"1e12", 2147483647}, {L"-1e12", -2147483647}, {L"-7", -7}};
  for (auto& c : cases) {
    e.SetText(c.text);
    EXPECT_EQ(e.IntValue(), c.expected) << std::string(c.text, c.text + wcslen(c.text));
  }
}

// decimals is the least number of digits after the point, precision the number of significant
// digits, and alwaysSign puts a "+" before non-negative values.
struct WriteCase {
  double value;
  int decimals;
  bool alwaysSign;
  int precision;
  const wchar_t* shown;
};

class NumEditWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(NumEditWrite, Formats) {
  const WriteCase& c = GetParam();
  TNumEdit e(nullptr);
  e.SetDecimals(c.decimals);
  e.SetPrecision(c.precision);
  e.AlwaysSign = c.alwaysSign;
  e.SetValue(c.value);
  EXPECT_EQ(e.GetText(), c.shown);
}

// At precision 15, 0.1 + 0.2 (0.30000000000000004) shows as 0.3 and 1/3 as fifteen threes. Fifteen
// integer digits stay plain, while 1e15 switches to exponent form with a capital E and no plus
// sign. Values below 0.0001 switch to exponent form as well.
INSTANTIATE_TEST_SUITE_P(
    Table, NumEditWrite,
    ::testing::Values(
        WriteCase{0.5, 0, false, 15, L"0.5"}, WriteCase{4, 0, false, 15, L"4"},
        WriteCase{0.2, 0, false, 15, L"0.2"}, WriteCase{-7.5, 0, false, 15, L"-7.5"},
        WriteCase{0, 0, false, 15, L"0"}, WriteCase{0.1 + 0.2, 0, false, 15, L"0.3"},
        WriteCase{1.0 / 3, 0, false, 15, L"0.333333333333333"},
        WriteCase{123456789012345, 0, false, 15, L"123456789012345"},
        WriteCase{1e15, 0, false, 15, L"1E15"}, WriteCase{1.5e20, 0, false, 15, L"1.5E20"},
        WriteCase{0.0001, 0, false, 15, L"0.0001"}, WriteCase{0.00001, 0, false, 15, L"1E-5"},
        WriteCase{-0.000012, 0, false, 15, L"-1.2E-5"},
        // Decimals: padding only, never rounding.
        WriteCase{1, 2, false, 15, L"1.00"}, WriteCase{0.9, 2, false, 15, L"0.90"},
        WriteCase{0.125, 2, false, 15, L"0.125"}, WriteCase{0, 2, false, 15, L"0.00"},
        WriteCase{0.5, 1, false, 15, L"0.5"},
        // A sign before non-negative values.
        WriteCase{1, 2, true, 15, L"+1.00"}, WriteCase{0, 0, true, 15, L"+0"},
        WriteCase{-1, 0, true, 15, L"-1"},
        // Fewer significant digits.
        WriteCase{3.14159, 0, false, 3, L"3.14"}, WriteCase{1234.5, 0, false, 3, L"1.23E3"},
        WriteCase{0.5, 0, false, 3, L"0.5"},
        // A text in exponent form is not padded: "1E-6.00" would not read back.
        WriteCase{0.000001, 2, false, 15, L"1E-6"}));

TEST(NumEdit, WrittenTextReadsBackAsTheValue) {
  TNumEdit e(nullptr);
  e.SetDecimals(2);
  // With Decimals 2, 0.9 is padded to "0.90" and 0.000001 stays "1E-6"; both must parse back to
  // exactly the value set.
  for (double v : {0.000001, 0.9, 1e20, -3.25, 0.07, 123.456}) {
    e.SetValue(v);
    EXPECT_DOUBLE_EQ(e.Value(), v) << v;
  }
}

// Switches LC_NUMERIC to a locale whose decimal point is ',', making one with
// localedef in a scratch folder when none is installed.
bool UseCommaLocale() {
  // Only LC_NUMERIC changes, the category that sets the decimal point for printf-style formatting.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return true;
  // Shared between test processes, so it is made in a folder of this process's
  // own and moved into place whole; a process that loses the race uses the winner's.
  std::string dir = ::testing::TempDir() + "tolvane-locales";
  // The compiled LC_NUMERIC file shows that the shared folder was completely built.
  bool made = bool(std::ifstream(dir + "/de_DE.UTF-8/LC_NUMERIC"));
  if (!made) {
    // The pid keeps each process's scratch folder apart from the others.
    std::string own = dir + "-" + std::to_string(getpid());
    std::string cmd = "rm -rf '" + own + "' && mkdir -p '" + own + "' && localedef -i de_DE -f UTF-8 '" + own +
                      "/de_DE.UTF-8' >/dev/null 2>&1";
    // localedef's output is discarded. A failed build means no comma locale can be had, and the
    // caller skips the test.
    if (std::system(cmd.c_str()) != 0) return false;
    // Renaming a folder onto an existing non-empty folder fails, so only the first finished
    // process places its folder. The result goes unchecked because the next line looks for the
    // file directly.
    std::rename(own.c_str(), dir.c_str());
    if (std::ifstream(dir + "/de_DE.UTF-8/LC_NUMERIC"))
      std::system(("rm -rf '" + own + "'").c_str());
    else
      dir = own;  // a stale folder stands in the way: keep this process's own
  }
  // LOCPATH points the C library at this folder for locale data, and the second setlocale reports
  // whether that worked.
  setenv("LOCPATH", dir.c_str(), 1);
  return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(NumEdit, FormatsAndReadsWithPointUnderACommaLocale) {
  if (!UseCommaLocale()) GTEST_SKIP() << "no comma locale can be had";
  char probe[16];
  // snprintf follows LC_NUMERIC, so "0,5" confirms the locale is active before the edit is tested
  // under it.
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  EXPECT_STREQ(probe, "0,5");  // the locale is in force
  TNumEdit e(nullptr);
  e.SetDecimals(2);
  e.SetValue(0.25);
  EXPECT_EQ(e.GetText(), L"0.25");
  e.SetValue(1234.5);
  EXPECT_EQ(e.GetText(), L"1234.50");
  e.SetValue(0.00001);
  EXPECT_EQ(e.GetText(), L"1E-5");
  e.SetText(L"1.5");
  EXPECT_EQ(e.Value(), 1.5);
  // Under the comma locale the edit still takes ',' as the point when reading.
  e.SetText(L"2,5e-1");
  EXPECT_EQ(e.Value(), 0.25);
  // Restores the default numeric locale so later tests in the process format with a point.
  std::setlocale(LC_NUMERIC, "C");
}

TEST(NumEdit, SetValueLimitsClearsTypedAndFiresChangeOnlyOnNewText) {
  TNumEdit e(nullptr);
  e.MinValue = 0;
  e.MaxValue = 8;
  int changes = 0;
  e.OnChange = [&](tk::TObject*) { ++changes; };
  e.Typed = true;
  // 9 is above MaxValue 8, so the text becomes "8", Typed is cleared and one change fires.
  e.SetValue(9);
  EXPECT_EQ(e.GetText(), L"8");
  EXPECT_FALSE(e.Typed);
  EXPECT_EQ(changes, 1);
  // 8 already shows as "8"; unchanged text raises no OnChange.
  e.SetValue(8);
  EXPECT_EQ(changes, 1);  // same text: no event
  e.SetValue(-2);
  EXPECT_EQ(e.GetText(), L"0");
  EXPECT_EQ(changes, 2);
}

TEST(NumEdit, DecimalsAndPrecisionReformatOnlyWhenChanged) {
  TNumEdit e(nullptr);
  e.SetText(L"0,5");
  int changes = 0;
  e.OnChange = [&](tk::TObject*) { ++changes; };
  // Setting Decimals to its current value of 0 does not reformat, so the typed comma survives.
  e.SetDecimals(0);  // unchanged: the text stays as typed
  EXPECT_EQ(e.GetText(), L"0,5");
  EXPECT_EQ(changes, 0);
  // A changed Decimals rewrites the text from the parsed value, turning "0,5" into "0.50" and
  // firing OnChange.
  e.SetDecimals(2);
  EXPECT_EQ(e.GetText(), L"0.50");
  EXPECT_EQ(changes, 1);
  e.SetPrecision(1);
  EXPECT_EQ(e.GetText(), L"0.50");
  e.SetValue(0.26);
  // Precision 1 cuts 0.26 to 0.3, and Decimals 2 then pads it to "0.30".
  EXPECT_EQ(e.GetText(), L"0.30");  // one significant digit, then padded
}

TEST(NumEdit, NewEditShowsZeroWithClassDefaults) {
  TNumEdit e(nullptr);
  EXPECT_EQ(e.GetText(), L"0");
  EXPECT_EQ(e.Increment, 0.5);
  EXPECT_EQ(e.Precision(), 15);
  EXPECT_EQ(e.Decimals(), 0);
  EXPECT_TRUE(e.EditorEnabled);
  EXPECT_TRUE(e.ChangeOnWheel);
  EXPECT_FALSE(e.BeepError);
}

TEST(NumEdit, StepsStartFromTheTextAndLimit) {
  TNumEdit e(nullptr);
  e.MinValue = 0;
  e.MaxValue = 0.7;
  e.Increment = 0.01;
  e.SetValue(0.5);
  e.StepUp();
  EXPECT_EQ(e.GetText(), L"0.51");
  // While key 0x11 is held, one step moves five increments: 0.51 becomes 0.56.
  platform::SetKeyDown(0x11, true);
  e.StepUp();
  platform::SetKeyDown(0x11, false);
  EXPECT_EQ(e.GetText(), L"0.56");
  e.SetValue(0.69);
  e.StepUp();
  // 0.69 + 0.01 reaches 0.7, and the next step is held at MaxValue 0.7. With Decimals 0 nothing is
  // padded.
  e.StepUp();
  EXPECT_EQ(e.GetText(), L"0.7");
  e.ErrValue = 0.3;
  e.SetText(L"zz");
  // Unreadable text steps from ErrValue: 0.3 - 0.01 = 0.29.
  e.StepDown();
  EXPECT_EQ(e.GetText(), L"0.29");
  // Without an OnIncDecClick handler the edit steps itself and StepUpRequested stays false.
  EXPECT_FALSE(e.StepUpRequested);
}

TEST(NumEdit, IncDecHandlerReplacesTheStep) {
  TNumEdit e(nullptr);
  int calls = 0;
  e.OnIncDecClick = [&](tk::TObject*) { ++calls; };
  e.SetValue(1);
  // With a handler set, StepUp only calls it and records the direction in StepUpRequested; the
  // text stays "1".
  e.StepUp();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(e.StepUpRequested);
  EXPECT_EQ(e.GetText(), L"1");
}

TEST(NumEdit, TypingFilter) {
  TNumEdit e(nullptr);
  for (wchar_t c : std::wstring(L"+-0123456789.,\b\t")) EXPECT_TRUE(e.AcceptsChar(c)) << int(c);
  // Exponent letters cannot be typed even though Value reads them, so "1e-3" reaches the edit only
  // through SetText.
  for (wchar_t c : std::wstring(L"eEa \r")) EXPECT_FALSE(e.AcceptsChar(c)) << int(c);
  e.AlwaysInteger = true;
  EXPECT_FALSE(e.AcceptsChar(L'.'));
  EXPECT_FALSE(e.AcceptsChar(L','));
  EXPECT_TRUE(e.AcceptsChar(L'7'));
  // With the editor disabled, every key except tab is refused, backspace included.
  e.EditorEnabled = false;
  EXPECT_FALSE(e.AcceptsChar(L'7'));
  EXPECT_FALSE(e.AcceptsChar(L'\b'));
  EXPECT_TRUE(e.AcceptsChar(L'\t'));
}

TEST(NumEdit, EnterConfirmsAndIsSwallowed) {
  TNumEdit e(nullptr);
  int confirms = 0;
  e.OnConfirm = [&](tk::TObject*) { ++confirms; };
  e.BeepError = true;
  int beeps = platform::BeepCount();
  wchar_t key = 13;
  e.KeyPress(key);
  // Setting the key to 0 swallows it. Enter fires OnConfirm and does not beep, even with BeepError
  // on.
  EXPECT_EQ(key, 0);
  EXPECT_EQ(confirms, 1);
  EXPECT_EQ(platform::BeepCount(), beeps);
  key = L'x';
  e.KeyPress(key);
  // A refused character is swallowed with a beep and does not mark the edit as typed.
  EXPECT_EQ(key, 0);
  EXPECT_EQ(platform::BeepCount(), beeps + 1);
  EXPECT_FALSE(e.Typed);
  key = L'5';
  e.KeyPress(key);
  EXPECT_EQ(key, L'5');
  // An accepted key passes through unchanged and sets Typed.
  EXPECT_TRUE(e.Typed);
}

}  // namespace
