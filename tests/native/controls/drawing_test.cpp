/*
 * Tests the colour helpers of the drawing module with table-driven and plain gtest cases. They
 * cover saturating per-channel add and subtract, weighted blends, grey shifts, theme-dependent
 * colour choice, ramps, clamps and the cached build queries. The theme tests change process-wide
 * system colours through UseLightColors, UseDarkColors and SetSysColor, and their fixtures put the
 * light set back afterwards. The build tests install FakeQuery with SetWindowsBuildQueryForTesting
 * and reset it to nullptr when done. Each parametrised build case expects its own reported build,
 * so they pass only if installing a query starts both caches afresh.
 */
#include <gtest/gtest.h>

#include "platform/rounding.h"
#include "controls/drawing.h"
#include "platform/platform.h"

using namespace tolvane;
using tk::RGB;

namespace {

// One row of the arithmetic table: op is ColorAdd or ColorSub, called as op(a, b) and compared
// with expected, and name becomes the gtest case name.
struct ArithCase {
  const char* name;
  TColor (*op)(TColor, TColor);
  TColor a, b, expected;
};

// Each channel saturates on its own. Blue 200 + 100 stops at 255 without carrying into green, and
// red 0 - 1 stops at 0 without borrowing from green. The last row shows that a top byte set in a
// does not reach the result.
const ArithCase kArith[] = {
    {"AddSaturates", ColorAdd, RGB(240, 240, 240), RGB(32, 32, 32), RGB(255, 255, 255)},
    {"AddNoCarryBetweenChannels", ColorAdd, RGB(255, 0, 200), RGB(1, 0, 100), RGB(255, 0, 255)},
    {"AddPlain", ColorAdd, RGB(1, 2, 3), RGB(10, 20, 30), RGB(11, 22, 33)},
    {"SubSaturates", ColorSub, RGB(16, 16, 16), RGB(32, 32, 32), 0},
    {"SubNoBorrow", ColorSub, RGB(0, 10, 0), RGB(1, 0, 0), RGB(0, 10, 0)},
    {"SubPerChannel", ColorSub, RGB(100, 50, 20), RGB(10, 60, 5), RGB(90, 0, 15)},
    {"AddIgnoresTopByte", ColorAdd, 0xFF000000 | RGB(1, 1, 1), RGB(1, 1, 1), RGB(2, 2, 2)},
};

class ColorArithmetic : public testing::TestWithParam<ArithCase> {};

TEST_P(ColorArithmetic, PerChannel) {
  const ArithCase& c = GetParam();
  EXPECT_EQ(c.op(c.a, c.b), c.expected);
}

// The name generator uses each row's name, so names must be unique and contain only characters
// gtest allows in test names.
INSTANTIATE_TEST_SUITE_P(Cases, ColorArithmetic, testing::ValuesIn(kArith),
                         [](const testing::TestParamInfo<ArithCase>& i) { return i.param.name; });

// ColorBlend(a, b, w) weights a by w / 256 and b by (256 - w) / 256, dividing as integers. So 255
// * 128 / 256 = 127.5 becomes 127, w = 256 returns a, and w = 0 returns b.
TEST(ColorBlend, WeightsAndRoundsDown) {
  EXPECT_EQ(ColorBlend(RGB(255, 0, 0), 0, 128), RGB(127, 0, 0));
  EXPECT_EQ(ColorBlend(RGB(10, 20, 30), RGB(200, 100, 50), 256), RGB(10, 20, 30));
  EXPECT_EQ(ColorBlend(RGB(10, 20, 30), RGB(200, 100, 50), 0), RGB(200, 100, 50));
  // (255*60 + 0*196) div 256 = 59 per channel, no bleed into neighbours.
  EXPECT_EQ(ColorBlend(RGB(255, 255, 255), 0, 60), RGB(59, 59, 59));
}

// A negative amount is treated as 0 and leaves the colour unchanged. Each channel saturates on its
// own: 10 - 15 gives 0, and 30 + 1000 gives 255.
TEST(ColorGray, ClampsTheAmount) {
  EXPECT_EQ(ColorAddGray(RGB(10, 20, 30), 5), RGB(15, 25, 35));
  EXPECT_EQ(ColorAddGray(RGB(10, 20, 30), -40), RGB(10, 20, 30));
  EXPECT_EQ(ColorAddGray(RGB(10, 20, 30), 1000), RGB(255, 255, 255));
  EXPECT_EQ(ColorSubGray(RGB(10, 20, 30), 15), RGB(0, 5, 15));
  EXPECT_EQ(ColorSubGray(RGB(10, 20, 30), -1), RGB(10, 20, 30));
}

// Restores the light system colours after every test, because the dark cases change state that
// every later test would see.
class ThemeTest : public testing::Test {
 protected:
  void TearDown() override { platform::UseLightColors(); }
};

// In the dark set the second colour is subtracted channel by channel: 128 - 72 = 56, 160 - 72 =
// 88, 232 - 72 = 160. In the light set the first colour comes back unchanged.
TEST_F(ThemeTest, ColorForThemeFollowsTheWindowColour) {
  platform::UseLightColors();
  EXPECT_FALSE(IsDarkWindow());
  EXPECT_EQ(ColorForTheme(RGB(128, 160, 232), RGB(72, 72, 72)), RGB(128, 160, 232));
  platform::UseDarkColors();
  EXPECT_TRUE(IsDarkWindow());
  EXPECT_EQ(ColorForTheme(RGB(128, 160, 232), RGB(72, 72, 72)), RGB(56, 88, 160));
}

// Only green is compared. Green 111 counts as dark even with red and blue at 255, and green 112
// counts as light even with both at 0, so the line for system colour 5 lies between 111 and 112.
TEST_F(ThemeTest, IsDarkWindowThresholdOnGreen) {
  platform::SetSysColor(5, RGB(255, 111, 255));
  EXPECT_TRUE(IsDarkWindow());
  platform::SetSysColor(5, RGB(0, 112, 0));
  EXPECT_FALSE(IsDarkWindow());
}

// IsDarkColor reads red instead, with its line between 103 and 104. A system colour constant is
// first resolved against the active set. SysColor accepts either the constant or the bare index
// held in its low byte.
TEST_F(ThemeTest, IsDarkColorResolvesSystemColoursAndReadsRed) {
  EXPECT_TRUE(IsDarkColor(RGB(103, 255, 255)));
  EXPECT_FALSE(IsDarkColor(RGB(104, 0, 0)));
  platform::UseLightColors();
  EXPECT_FALSE(IsDarkColor(tk::clBtnFace));
  platform::UseDarkColors();
  EXPECT_TRUE(IsDarkColor(tk::clBtnFace));
  EXPECT_EQ(SysColor(tk::clBtnFace), RGB(0x2D, 0x2D, 0x2D));
  EXPECT_EQ(SysColor(0x0F), RGB(0x2D, 0x2D, 0x2D));  // the low byte names it
}

// These return the system colour constants themselves, not resolved values, so the expectations
// hold whichever colour set is active.
TEST(EnabledColors, SystemConstantsUnresolved) {
  EXPECT_EQ(EnabledBackColor(true), tk::clWindow);
  EXPECT_EQ(EnabledBackColor(false), tk::clBtnFace);
  EXPECT_EQ(EnabledTextColor(true), tk::clWindowText);
  EXPECT_EQ(EnabledTextColor(false), tk::clGrayText);
  EXPECT_EQ(IfThenInt(true, 3, 4), 3);
  EXPECT_EQ(IfThenInt(false, 3, 4), 4);
}

// Inputs to RampValue(lo, hi, x, from, to): x is mapped from the span between lo and hi onto
// from..to, and the result stays within that range.
struct RampCase {
  double lo, hi, x, from, to, expected;
};

class Ramp : public testing::TestWithParam<RampCase> {};

TEST_P(Ramp, Value) {
  const RampCase& c = GetParam();
  EXPECT_DOUBLE_EQ(RampValue(c.lo, c.hi, c.x, c.from, c.to), c.expected);
}

// With lo == hi the ramp is a step: x at or below the limit gives from, and x above it gives to.
// For example, lo 2, hi 8 and x 5 is half way, so the range 0..6 gives 3.
INSTANTIATE_TEST_SUITE_P(Cases, Ramp,
                         testing::Values(RampCase{3, 3, 2, 0, 6, 0}, RampCase{3, 3, 3, 0, 6, 0},
                                         RampCase{3, 3, 4, 0, 6, 6}, RampCase{2, 8, 5, 0, 6, 3},
                                         RampCase{8, 2, 5, 0, 6, 3},     // limits in any order
                                         RampCase{2, 8, -10, 1, 7, 1},   // clamped below
                                         RampCase{2, 8, 99, 1, 7, 7},    // clamped above
                                         RampCase{0, 4, 1, 10, 2, 8}));  // falling ramp

// The upper limit is tested before the lower one. With lo 8 above hi 2, the value 5 exceeds hi and
// comes back as 2.
TEST(ClampHelpers, ClampTestsHighFirst) {
  EXPECT_EQ(Clamp(5, 0, 10), 5);
  EXPECT_EQ(Clamp(-1, 0, 10), 0);
  EXPECT_EQ(Clamp(11, 0, 10), 10);
  EXPECT_EQ(Clamp(5, 8, 2), 2);  // lo > hi: value > hi wins
}

// Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Results are kept
// inside the limits, so 12.7 gives 10, and -3.0 against a lower limit of 0.4 gives 0.
TEST(ClampHelpers, ClampRoundHalvesToEven) {
  EXPECT_EQ(ClampRound(2.5, 0, 10), 2);
  EXPECT_EQ(ClampRound(3.5, 0, 10), 4);
  EXPECT_EQ(ClampRound(-2.5, -10, 10), -2);
  EXPECT_EQ(ClampRound(2.6, 0, 10), 3);
  EXPECT_EQ(ClampRound(12.7, 0, 10), 10);
  EXPECT_EQ(ClampRound(-3.0, 0.4, 10), 0);
}

// ---- build queries ----

uint32_t g_fakeBuild = 0;
// Counts the calls to FakeQuery, so the cache test can show how often a build was really asked
// for.
int g_queries = 0;
uint32_t FakeQuery() {
  ++g_queries;
  return g_fakeBuild;
}

// reported is what FakeQuery returns. The other three fields are the expected results of
// StyleWindowsBuild, IsWindows10Style and WindowsBuild.
struct BuildCase {
  uint32_t reported;  // 0: the query failed
  uint32_t style;
  bool windows10;
  uint32_t windowsBuild;
};

// Puts the native query back, so no fake reaches later tests.
class BuildQuery : public testing::TestWithParam<BuildCase> {
 protected:
  void TearDown() override { SetWindowsBuildQueryForTesting(nullptr); }
};

TEST_P(BuildQuery, StyleAndPlainBuild) {
  const BuildCase& c = GetParam();
  g_fakeBuild = c.reported;
  SetWindowsBuildQueryForTesting(FakeQuery);
  EXPECT_EQ(StyleWindowsBuild(), c.style);
  EXPECT_EQ(IsWindows10Style(), c.windows10);
  EXPECT_EQ(WindowsBuild(), c.windowsBuild);
}

// Reports from 10240 to 21999 count as Windows 10 style, and 22000 onwards do not. A report below
// 10240 still passes through to WindowsBuild, but the style build becomes 24000. A failed query
// (0) gives 24000 for the style build and 5000 for WindowsBuild.
INSTANTIATE_TEST_SUITE_P(Builds, BuildQuery,
                         testing::Values(BuildCase{9600, 24000, false, 9600},  // Windows 8.1
                                         BuildCase{10240, 10240, true, 10240},
                                         BuildCase{19045, 19045, true, 19045},
                                         BuildCase{21999, 21999, true, 21999},
                                         BuildCase{22000, 22000, false, 22000},
                                         BuildCase{22631, 22631, false, 22631},
                                         BuildCase{0, 24000, false, 5000}));  // query failed

// Each accessor has its own cache. The style build is read once and keeps 19045 after the fake
// changes. WindowsBuild is first called after the change, so it reads 22631 and then stops asking,
// which makes two queries in all.
TEST(BuildQueryCache, AskedOncePerProcess) {
  g_fakeBuild = 19045;
  g_queries = 0;
  SetWindowsBuildQueryForTesting(FakeQuery);
  EXPECT_EQ(StyleWindowsBuild(), 19045u);
  g_fakeBuild = 22631;  // a later change is not seen
  EXPECT_EQ(StyleWindowsBuild(), 19045u);
  EXPECT_EQ(g_queries, 1);
  EXPECT_EQ(WindowsBuild(), 22631u);  // its own cache, filled on its first call
  EXPECT_EQ(WindowsBuild(), 22631u);
  EXPECT_EQ(g_queries, 2);
  SetWindowsBuildQueryForTesting(nullptr);
}

// With no fake installed, all three accessors fall back to the same values as the failed-query row
// of the table.
TEST(BuildQueryCache, NativeQueryFailsToTheFallbacks) {
  SetWindowsBuildQueryForTesting(nullptr);  // the platform's query answers 0 natively
  EXPECT_EQ(StyleWindowsBuild(), 24000u);
  EXPECT_EQ(WindowsBuild(), 5000u);
  EXPECT_FALSE(IsWindows10Style());
}

}  // namespace
