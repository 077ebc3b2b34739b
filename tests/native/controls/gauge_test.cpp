#include <gtest/gtest.h>

#include "controls/gauge.h"
#include "platform/platform.h"

using namespace tolvane;
using tk::RGB;
using tk::TColor;

namespace {

TColor Grey(int v) { return RGB(v, v, v); }

class GaugeTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::UseLightColors();
    g.SetBounds(0, 0, 201, 26);
    g.SetMaxValue(100);
  }
  void TearDown() override { platform::UseLightColors(); }
  TColor At(int x, int y) { return g.Buffer().Canvas()->GetPixel(x, y); }
  TMyGauge g{nullptr};
};

// H = 26, m = 13. Filled colour per row for ForeColor (8, 208, 40) and
// ForeIncrColor (128, 24, 112); empty colour for BackColor 204 grey.
const TColor kFillMiddle = RGB(8, 208, 40);     // row 13: weight 256
const TColor kFillUpper = RGB(138, 233, 153);   // row 12: weight 236, plus the increment
const TColor kEmptyMiddle = Grey(204);          // row 13
const TColor kEmptyUpper = Grey(220);           // row 12: blend 206, + 14
const TColor kEmptyRow2 = Grey(245);            // row 2: blend 227, + 14, + 4
const TColor kEmptyLast = Grey(235);            // row 24: blend 227, + 8

TEST_F(GaugeTest, ProgressIsLimitedToTheRange) {
  g.SetProgress(150);
  EXPECT_EQ(g.Progress(), 100);
  g.SetProgress(-5);
  EXPECT_EQ(g.Progress(), 0);
}

TEST_F(GaugeTest, LimitsDragProgressAlong) {
  g.SetProgress(80);
  g.SetMaxValue(60);
  EXPECT_EQ(g.Progress(), 60);
  g.SetMinValue(70);
  EXPECT_EQ(g.Progress(), 70);
  EXPECT_EQ(g.MaxValue(), 60);  // the minimum does not move the maximum
}

TEST_F(GaugeTest, FrameHasRoundedCornersDarkerBelow) {
  g.PaintNow();
  EXPECT_EQ(At(0, 0), Grey(220));
  EXPECT_EQ(At(200, 25), Grey(220));
  EXPECT_EQ(At(1, 0), Grey(196));
  EXPECT_EQ(At(0, 24), Grey(196));
  EXPECT_EQ(At(199, 25), Grey(196));
  EXPECT_EQ(At(2, 0), Grey(176));
  EXPECT_EQ(At(198, 0), Grey(176));
  EXPECT_EQ(At(0, 2), Grey(168));
  EXPECT_EQ(At(200, 23), Grey(168));
  EXPECT_EQ(At(100, 25), Grey(160));
}

TEST_F(GaugeTest, EmptyAtZero) {
  g.SetProgress(0);
  g.PaintNow();
  EXPECT_EQ(g.BarEnd(), 1);
  EXPECT_EQ(g.Percent(), 0);
  EXPECT_EQ(At(1, 13), kEmptyMiddle);  // the empty part starts at x = 1
  EXPECT_EQ(At(199, 13), kEmptyMiddle);
  EXPECT_EQ(At(1, 12), kEmptyUpper);
  EXPECT_EQ(At(1, 2), kEmptyRow2);
  EXPECT_EQ(At(1, 24), kEmptyLast);
}

TEST_F(GaugeTest, HalfWayEndsAtColumn100) {
  g.SetShowText(false);
  g.SetProgress(50);  // repaints at once
  EXPECT_EQ(g.BarEnd(), 100);  // round(0.5 * 199 + 0.5)
  EXPECT_EQ(g.Percent(), 50);
  EXPECT_EQ(At(1, 13), kFillMiddle);
  EXPECT_EQ(At(100, 13), kFillMiddle);
  EXPECT_EQ(At(100, 12), kFillUpper);
  EXPECT_EQ(At(101, 13), kEmptyMiddle);
  EXPECT_EQ(At(101, 12), kEmptyUpper);
}

TEST_F(GaugeTest, FullHasNoEmptyPart) {
  g.SetProgress(100);
  EXPECT_EQ(g.BarEnd(), 199);
  EXPECT_EQ(g.Percent(), 100);
  EXPECT_EQ(At(199, 13), kFillMiddle);
  EXPECT_EQ(At(200, 13), Grey(168));  // the frame
}

TEST_F(GaugeTest, EqualLimitsFillNothingAndShowZero) {
  g.SetMinValue(100);
  g.PaintNow();
  EXPECT_EQ(g.BarEnd(), 1);
  EXPECT_EQ(g.Percent(), 0);
  EXPECT_EQ(At(1, 13), kEmptyMiddle);
}

TEST_F(GaugeTest, BackShadeDarkensTheEmptyPartAtTheNextPaint) {
  g.PaintNow();
  g.BackShade = 0x101010;
  EXPECT_EQ(At(150, 13), kEmptyMiddle);  // writing it does not repaint
  g.PaintNow();
  EXPECT_EQ(At(150, 13), Grey(188));
}

TEST_F(GaugeTest, ColourSettersRepaintAtOnce) {
  g.SetProgress(50);
  g.SetForeColor(RGB(0, 0, 100));
  EXPECT_EQ(At(50, 13), RGB(0, 0, 100));
  g.SetForeIncrColor(0);
  EXPECT_EQ(At(50, 12), RGB(2, 1, 101));  // blend of (0, 0, 100) and (34, 22, 120) by 236
  g.SetBackColor(Grey(100));
  EXPECT_EQ(At(150, 13), Grey(100));
}

TEST_F(GaugeTest, PercentTextCentred) {
  // Stand-in font: 6 x 13 per character, each a box inset by 1 (3 at the top).
  g.SetProgress(50);
  int x = (201 - 1 - 18) / 2 + 2, y = (26 - 1 - 13) / 2;  // "50%" at 93, 6
  EXPECT_EQ(At(x + 1, y + 6), tk::clBlack);
  EXPECT_EQ(At(x + 13, y + 6), tk::clBlack);   // third character
  EXPECT_EQ(At(x, y + 6), kFillUpper);         // transparent background
  EXPECT_EQ(At(x + 19, y + 6), kEmptyUpper);   // past the text
  g.SetShowText(false);
  EXPECT_EQ(At(x + 1, y + 6), kFillUpper);
}

}  // namespace
