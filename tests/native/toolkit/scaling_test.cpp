// Layout scaling for denser screens: the arithmetic, worked out by hand for
// rows of the dialog's layout at 120, 144 and 192 DPI.
#include <gtest/gtest.h>

#include "toolkit/scaling.h"

using namespace tk;

namespace {

TEST(MulDivRound, RoundsHalvesAwayFromZero) {
  struct Case { int v, m, d, want; };
  const Case cases[] = {
      {347, 144, 96, 521},  // 520.5
      {383, 144, 96, 575},  // 574.5
      {347, 120, 96, 434},  // 433.75
      {383, 120, 96, 479},  // 478.75
      {347, 192, 96, 694},
      {-11, 144, 96, -17},  // -16.5
      {5, 1, 2, 3},
      {-5, 1, 2, -3},
      {7, 1, -2, -4},
      {0, 144, 96, 0},
      {9, 96, 0, 9},        // no divisor: unchanged
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MulDivRound(c.v, c.m, c.d), c.want) << c.v << " * " << c.m << " / " << c.d;
  }
  // The product overflows 32 bits; the quotient does not.
  EXPECT_EQ(MulDivRound(1000000000, 192, 96), 2000000000);
}

// Font heights: nearest, but a half stays toward zero (smaller text).
TEST(ScaleFontHeight, NearestWithHalvesTowardZero) {
  struct Case { int h, dpi, want; };
  const Case cases[] = {
      {-11, 96, -11}, {-11, 120, -14},  // -13.75
      {-11, 144, -16},                  // -16.5: not -17
      {-11, 168, -19},                  // -19.25
      {-11, 192, -22}, {-11, 240, -27}, // -27.5
      {13, 144, 19},                    // 19.5: positive heights alike
      {-11, 72, -8},                    // -8.25, a smaller screen
  };
  for (const Case& c : cases) EXPECT_EQ(ScaleFontHeight(c.h, c.dpi, 96), c.want) << c.h << " at " << c.dpi;
}

struct Row {
  const char* name;
  int l, t, w, h;
};
// Bounds at 96 DPI as designed, and as they must be at 120, 144 and 192 DPI.
struct ScaledRow {
  Row design;
  Row at120, at144, at192;
};

const ScaledRow kRows[] = {
    {{"ButStart", 260, 351, 81, 28}, {"", 325, 439, 101, 35}, {"", 390, 527, 122, 42}, {"", 520, 702, 162, 56}},
    {{"MemoLog", 8, 272, 333, 73}, {"", 10, 340, 416, 91}, {"", 12, 408, 500, 110}, {"", 16, 544, 666, 146}},
    {{"CBLunar", 10, 12, 136, 20}, {"", 13, 15, 170, 25}, {"", 15, 18, 204, 30}, {"", 20, 24, 272, 40}},
    {{"PCMain", 2, 2, 344, 269}, {"", 3, 3, 430, 336}, {"", 3, 3, 516, 404}, {"", 4, 4, 688, 538}},
    {{"GauLog", 8, 351, 201, 26}, {"", 10, 439, 251, 32}, {"", 12, 527, 302, 39}, {"", 16, 702, 402, 52}},
};

void ExpectRow(const Row& design, int dpi, const Row& want) {
  TRect r = ScaleBounds(design.l, design.t, design.w, design.h, dpi, 96);
  EXPECT_EQ(r.Left, want.l) << design.name << " at " << dpi;
  EXPECT_EQ(r.Top, want.t) << design.name << " at " << dpi;
  EXPECT_EQ(r.Width(), want.w) << design.name << " at " << dpi;
  EXPECT_EQ(r.Height(), want.h) << design.name << " at " << dpi;
}

TEST(ScaleBounds, LayoutRowsAtCommonDpis) {
  for (const ScaledRow& row : kRows) {
    ExpectRow(row.design, 96, row.design);
    ExpectRow(row.design, 120, row.at120);
    ExpectRow(row.design, 144, row.at144);
    ExpectRow(row.design, 192, row.at192);
  }
}

// Scaling each edge, not each size, keeps touching controls touching and a
// row's total width: a size rounded on its own drifts by up to a pixel each.
TEST(ScaleBounds, NeighboursStillTouch) {
  for (int dpi : {120, 144, 168, 192}) {
    for (int x = 0; x < 120; ++x) {
      for (int w = 1; w < 40; w += 3) {
        TRect a = ScaleBounds(x, 0, w, 10, dpi, 96), b = ScaleBounds(x + w, 0, 17, 10, dpi, 96);
        ASSERT_EQ(a.Right, b.Left) << "x " << x << " w " << w << " at " << dpi;
      }
    }
  }
}

// Going to another DPI and back restores the designed layout exactly, so a
// window moved between screens does not creep.
TEST(ScaleBounds, RoundTripIsExact) {
  for (int dpi : {120, 144, 192}) {
    for (int v = -50; v < 800; ++v) ASSERT_EQ(MulDivRound(MulDivRound(v, dpi, 96), 96, dpi), v) << v << " at " << dpi;
  }
}

TEST(CenterInArea, CentresOnTheGivenMonitor) {
  // The primary screen, a second screen to its right, and one above-left of it.
  EXPECT_EQ(CenterInArea({0, 0, 1280, 1024}, 353, 412).X, 463);
  EXPECT_EQ(CenterInArea({0, 0, 1280, 1024}, 353, 412).Y, 306);
  EXPECT_EQ(CenterInArea({1280, 0, 3200, 1040}, 527, 606).X, 1280 + 696);
  EXPECT_EQ(CenterInArea({1280, 0, 3200, 1040}, 527, 606).Y, 217);
  EXPECT_EQ(CenterInArea({-1920, -1080, 0, 0}, 700, 800).X, -1920 + 610);
  EXPECT_EQ(CenterInArea({-1920, -1080, 0, 0}, 700, 800).Y, -1080 + 140);
  // Larger than the area: its top-left corner stays visible.
  EXPECT_EQ(CenterInArea({100, 50, 600, 450}, 700, 800).X, 100);
  EXPECT_EQ(CenterInArea({100, 50, 600, 450}, 700, 800).Y, 50);
}

}  // namespace
