/*
 * Pixel tests for the button-face, corner, frame, layout, check box, radio and focus-rect
 * painters. Each test paints into a bitmap filled with kSentinel first, so any pixel a painter
 * must not reach can be compared against that colour. The face looks run through one parametrised
 * test that selects the light or dark system colours per case and restores the light set in
 * TearDown. Expected values are worked out from the light face 240 and the dark face 45. The check
 * box and radio tests share a fixture that brackets each test with the light colours.
 */
#include <gtest/gtest.h>

#include <functional>

#include "controls/drawing.h"
#include "controls/painters.h"
#include "platform/platform.h"
#include "toolkit/messages.h"

using namespace tolvane;
using tk::RGB;

namespace {

// A colour the painters are not expected to produce here, used to spot pixels outside the painted
// area.
const TColor kSentinel = RGB(1, 2, 3);
TColor Grey(int v) { return RGB(v, v, v); }

// Wraps a bitmap pre-filled with kSentinel, with short access to its canvas and pixels.
struct Canvas {
  tk::TBitmap bmp;
  Canvas(int w, int h) : bmp(w, h) {
    bmp.Canvas()->Brush.Color = kSentinel;
    bmp.Canvas()->FillRect({0, 0, w, h});
  }
  tk::TCanvas* c() { return bmp.Canvas(); }
  TColor at(int x, int y) { return bmp.Canvas()->GetPixel(x, y); }
};

using FacePainter = void (*)(tk::TCanvas*, const TRect&, TColor, bool, bool, bool, bool);

struct Px {
  int x, y;
  TColor colour;
};

// One look of a face painter: which painter, which colour set, the four state flags in the
// painter's own argument order, and the pixels to check.
struct FaceCase {
  const char* name;
  FacePainter paint;
  bool dark;  // system colours
  bool pressed, focused, enabled, hot;
  std::vector<Px> pixels;  // on a 20 x 10 face at (0, 0)
};

// Expected values worked out by hand from the light face 240 and the dark face
// 0x2D (45); see each case's comment.
const FaceCase kFaces[] = {
    // base 228, border 178, inner 225, steps 6: rows 231 at the top (ramp 0),
    // 229 at y=4 (ramp 2.4 -> 2), 227 at y=5 (3.6 -> 4), 225 at y=7 (ramp 6).
    {"Win10Plain", DrawButtonFaceWin10, false, false, false, true, false,
     {{0, 0, Grey(178)}, {5, 0, Grey(178)}, {5, 1, Grey(225)}, {5, 2, Grey(231)}, {5, 4, Grey(229)},
      {5, 5, Grey(227)}, {5, 7, Grey(225)}, {5, 8, Grey(225)}, {5, 9, Grey(178)}, {0, 5, Grey(178)},
      {1, 5, Grey(225)}, {18, 5, Grey(225)}, {19, 5, Grey(178)}, {19, 9, Grey(178)}}},
    // hot: base + (4, 12, 18); border (178 - 32) + (0, 0, 56); inner (225 - 8) + (0, 0, 12).
    {"Win10Hot", DrawButtonFaceWin10, false, false, false, true, true,
     {{5, 2, RGB(235, 243, 249)}, {0, 4, RGB(146, 146, 202)}, {5, 1, RGB(217, 217, 229)}}},
    // pressed: border (178 - 64) + (0, 0, 88); rows: 231 - 24 + (0, 30, 40).
    {"Win10Pressed", DrawButtonFaceWin10, false, true, false, true, false,
     {{5, 0, RGB(114, 114, 202)}, {5, 2, RGB(207, 237, 247)}, {5, 1, RGB(209, 209, 233)}}},
    // disabled: base 238, border 198, steps 4: top row 238 + 2.
    {"Win10Disabled", DrawButtonFaceWin10, false, false, false, false, false,
     {{5, 0, Grey(198)}, {5, 2, Grey(240)}, {5, 7, Grey(236)}, {5, 1, Grey(235)}}},
    // base 250, border 186: rows 253 at the top; corners: face, blend 60 -> 227,
    // blend 200 with the face/base mix 245 -> 198, blend 100 with base -> 225.
    {"Win11Plain", DrawButtonFaceWin11, false, false, false, true, false,
     {{5, 0, Grey(186)}, {5, 1, Grey(253)}, {5, 2, Grey(253)}, {5, 7, Grey(247)}, {0, 5, Grey(186)},
      {0, 0, Grey(240)}, {1, 0, Grey(227)}, {0, 1, Grey(227)}, {2, 0, Grey(198)}, {1, 1, Grey(198)},
      {0, 2, Grey(198)}, {2, 1, Grey(225)}, {1, 2, Grey(225)}, {19, 9, Grey(240)}, {18, 9, Grey(227)},
      {17, 8, Grey(225)}, {19, 0, Grey(240)}, {0, 9, Grey(240)}}},
    // focused, not pressed: border (186 - 64) + (0, 0, 88); rows + 3.
    {"Win11Focused", DrawButtonFaceWin11, false, false, true, true, false,
     {{5, 0, RGB(122, 122, 210)}, {5, 2, Grey(255)}, {5, 7, Grey(250)}}},
    // focused and hot: base (226, 244, 254), no +3 row tweak: bottom row 226 - 6 + 3.
    {"Win11FocusedHot", DrawButtonFaceWin11, false, false, true, true, true,
     {{5, 7, RGB(223, 241, 251)}}},
    // dark face 45: base 69, border 101, steps 4: top rows 71, bottom 67.
    {"DarkPlain", DrawButtonFaceDark, true, false, false, true, false,
     {{5, 0, Grey(101)}, {5, 2, Grey(71)}, {5, 7, Grey(67)}, {0, 0, Grey(45)},
      {1, 0, Grey((101 * 60 + 45 * 196) / 256)}, {2, 1, Grey((101 * 100 + 69 * 156) / 256)},
      {2, 0, Grey((101 * 220 + 57 * 36) / 256)}}},
    // pressed: border + (2, 8, 56); rows + 6 then + (4, 8, 36).
    {"DarkPressed", DrawButtonFaceDark, true, true, false, true, false,
     {{5, 0, RGB(103, 109, 157)}, {5, 2, RGB(81, 85, 113)}}},
};

class FacePaint : public testing::TestWithParam<FaceCase> {
 protected:
  void TearDown() override { platform::UseLightColors(); }
};

// A 20 x 10 face is painted into a 22 x 12 canvas, so column 20 and row 10 lie just outside and
// must keep the sentinel.
TEST_P(FacePaint, Pixels) {
  const FaceCase& f = GetParam();
  f.dark ? platform::UseDarkColors() : platform::UseLightColors();
  Canvas cv(22, 12);
  // clBtnFace is passed as a system constant, which is why the expected values change with the
  // selected colour set.
  f.paint(cv.c(), {0, 0, 20, 10}, tk::clBtnFace, f.pressed, f.focused, f.enabled, f.hot);
  for (const Px& p : f.pixels) EXPECT_EQ(cv.at(p.x, p.y), p.colour) << p.x << "," << p.y;
  EXPECT_EQ(cv.at(20, 5), kSentinel);  // nothing outside the rectangle
  EXPECT_EQ(cv.at(5, 10), kSentinel);
}

INSTANTIATE_TEST_SUITE_P(Looks, FacePaint, testing::ValuesIn(kFaces),
                         [](const testing::TestParamInfo<FaceCase>& i) { return i.param.name; });

// A rectangle only 5 pixels high or 5 pixels wide gets one flat fill of the given colour from each
// of the three painters. All four flags are on, so the pressed, focused and hot looks are not
// applied at this size either.
TEST(FacePaintSmall, UnderSixPixelsIsAFlatFill) {
  platform::UseLightColors();
  for (FacePainter paint : {DrawButtonFaceWin10, DrawButtonFaceWin11, DrawButtonFaceDark})
    for (TRect r : {TRect{2, 1, 30, 6}, TRect{2, 1, 7, 20}}) {
      Canvas cv(32, 22);
      paint(cv.c(), r, RGB(200, 100, 50), true, true, true, true);
      for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 32; ++x)
          ASSERT_EQ(cv.at(x, y), r.Contains(x, y) ? RGB(200, 100, 50) : kSentinel) << x << "," << y;
    }
}

// The -1, -1 directions point the corner left and up from (9, 9). The vertex keeps the face
// colour, and its two edge neighbours get 227. The next pixels along each edge and the diagonal
// get 198, and the pair beyond the diagonal gets 225. Nothing further than two pixels in is
// touched.
TEST(RoundCorner, InwardDirections) {
  Canvas cv(10, 10);
  TColor face = Grey(240), base = Grey(250), border = Grey(186);
  DrawRoundCorner(cv.c(), face, base, border, 9, 9, -1, -1);
  EXPECT_EQ(cv.at(9, 9), face);
  EXPECT_EQ(cv.at(8, 9), Grey(227));
  EXPECT_EQ(cv.at(7, 9), Grey(198));
  EXPECT_EQ(cv.at(8, 8), Grey(198));
  EXPECT_EQ(cv.at(7, 8), Grey(225));
  EXPECT_EQ(cv.at(7, 7), kSentinel);
  EXPECT_EQ(cv.at(6, 9), kSentinel);
}

// On a light face the four corner pixels keep 240 and their neighbours get 228. The outline is
// 208, and the inner right and bottom lines are 234 and 228. The fill is tinted toward blue,
// starting at (232, 236, 240) in the bottom band and growing 2 lighter every two rows upward, with
// blue capped at 255.
TEST(FlatExFrame, LightFace) {
  Canvas cv(23, 22);
  DrawFlatExFrame(cv.c(), {0, 0, 23, 22}, Grey(240));
  EXPECT_EQ(cv.at(21, 2), Grey(234));   // p1, right inner line
  EXPECT_EQ(cv.at(21, 19), Grey(234));
  EXPECT_EQ(cv.at(21, 20), Grey(228));  // p2, bottom inner line
  EXPECT_EQ(cv.at(0, 2), Grey(208));    // p3 outline
  EXPECT_EQ(cv.at(22, 20), Grey(208));
  EXPECT_EQ(cv.at(2, 0), Grey(208));
  EXPECT_EQ(cv.at(1, 21), Grey(208));
  // Bands of 2 rows from the bottom up, each 2 lighter, the last cut at row 1.
  EXPECT_EQ(cv.at(1, 19), RGB(232, 236, 240));
  EXPECT_EQ(cv.at(20, 18), RGB(232, 236, 240));
  EXPECT_EQ(cv.at(5, 17), RGB(234, 238, 242));
  EXPECT_EQ(cv.at(5, 2), RGB(248, 252, 255));
  EXPECT_EQ(cv.at(5, 1), RGB(250, 254, 255));
  EXPECT_EQ(cv.at(0, 0), Grey(240));    // corners
  EXPECT_EQ(cv.at(22, 0), Grey(240));
  for (auto p : {std::make_pair(0, 1), {1, 1}, {1, 0}, {22, 1}, {21, 1}, {21, 0}, {0, 21}, {22, 21}})
    EXPECT_EQ(cv.at(p.first, p.second), Grey(228)) << p.first << "," << p.second;
}

// A dark face uses the same layout with bands lifted toward blue, and the outline and inner lines
// come out bluish rather than grey.
TEST(FlatExFrame, DarkFaceRaisesTheBands) {
  Canvas cv(23, 22);
  DrawFlatExFrame(cv.c(), {0, 0, 23, 22}, Grey(45));
  EXPECT_EQ(cv.at(21, 5), RGB(69, 77, 125));
  EXPECT_EQ(cv.at(5, 20), RGB(69, 77, 125));
  EXPECT_EQ(cv.at(0, 5), RGB(73, 89, 125));
  EXPECT_EQ(cv.at(5, 19), RGB(61, 69, 117));  // (37, 41, 45) lifted by (24, 28, 72)
  EXPECT_EQ(cv.at(0, 21), RGB(61, 77, 109));
}

// Inputs in LayoutGlyphAndCaption's argument order, followed by the expected glyph position and
// caption rectangle. A margin of -1 centres the glyph and caption as one block, and -1 for both
// margin and spacing spreads the free space evenly.
struct LayoutCase {
  const char* name;
  TRect client;
  tk::TPoint offset, glyph, caption;
  TButtonLayout layout;
  int margin, spacing;
  unsigned bidi;
  tk::TPoint glyphPos;
  TRect captionRect;
};

const LayoutCase kLayouts[] = {
    {"LeftCentredMargin", {0, 0, 40, 20}, {0, 0}, {16, 16}, {10, 8}, TButtonLayout::blGlyphLeft, -1, 4, 0,
     {5, 2}, {25, 6, 35, 14}},
    {"RightFixed", {0, 0, 40, 20}, {0, 0}, {16, 16}, {10, 8}, TButtonLayout::blGlyphRight, 2, 4, 0,
     {22, 2}, {8, 6, 18, 14}},
    {"LeftSwappedByRtl", {0, 0, 40, 20}, {0, 0}, {16, 16}, {10, 8}, TButtonLayout::blGlyphLeft, 2, 4,
     tk::DT_RIGHT, {22, 2}, {8, 6, 18, 14}},
    {"TopSpreadEvenly", {0, 0, 30, 40}, {0, 0}, {16, 16}, {10, 8}, TButtonLayout::blGlyphTop, -1, -1, 0,
     {7, 5}, {10, 26, 20, 34}},
    {"BottomSpacingSpread", {0, 0, 30, 40}, {0, 0}, {16, 16}, {10, 8}, TButtonLayout::blGlyphBottom, 3,
     -1, 0, {7, 21}, {10, 7, 20, 15}},
    {"NoCaptionDropsSpacing", {0, 0, 40, 20}, {0, 0}, {16, 16}, {0, 0}, TButtonLayout::blGlyphLeft, -1,
     4, 0, {12, 2}, {28, 10, 28, 10}},
    {"ClientOriginAndPressOffset", {5, 7, 45, 27}, {1, 1}, {16, 16}, {10, 8}, TButtonLayout::blGlyphLeft,
     -1, 4, 0, {11, 10}, {31, 14, 41, 22}},
};

class Layout : public testing::TestWithParam<LayoutCase> {};

// In LeftCentredMargin, glyph 16, spacing 4 and caption 10 fill 30 of 40 pixels, so the block
// starts at x 5 and the caption at 5 + 16 + 4 = 25. Vertically, the 16-pixel glyph in 20 gives y
// 2, and the 8-pixel caption spans 6..14.
TEST_P(Layout, Positions) {
  const LayoutCase& c = GetParam();
  GlyphCaptionLayout l = LayoutGlyphAndCaption(c.client, c.offset, c.glyph, c.caption, c.layout,
                                               c.margin, c.spacing, c.bidi);
  EXPECT_EQ(l.glyphPos.X, c.glyphPos.X);
  EXPECT_EQ(l.glyphPos.Y, c.glyphPos.Y);
  EXPECT_EQ(l.captionRect, c.captionRect);
}

INSTANTIATE_TEST_SUITE_P(Cases, Layout, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase>& i) { return i.param.name; });

// A disabled caption is drawn in grey 152, shifted one pixel right and down. The glyph is drawn at
// the returned position in both states.
TEST(GlyphAndCaption, DisabledCaptionMovesAndTurnsGrey) {
  tk::TBitmap glyph(4, 4);
  glyph.Canvas()->Brush.Color = RGB(0, 0, 200);
  glyph.Canvas()->FillRect({0, 0, 4, 4});
  for (bool disabled : {false, true}) {
    Canvas cv(60, 20);
    cv.c()->Font.Color = tk::clBlack;
    auto st = disabled ? TButtonState::bsDisabled : TButtonState::bsUp;
    GlyphCaptionLayout l = DrawGlyphAndCaption(cv.c(), {0, 0, 60, 20}, {0, 0}, L"AB",
                                               TButtonLayout::blGlyphLeft, 2, 4, st, 0, &glyph);
    EXPECT_EQ(cv.at(l.glyphPos.X, l.glyphPos.Y), RGB(0, 0, 200));
    // The stand-in font draws each character as a box inset by one pixel.
    TRect r = l.captionRect;
    // d is the one-pixel shift of the disabled caption, added to both the column and the row being
    // probed.
    int d = disabled ? 1 : 0;
    TColor ink = disabled ? RGB(152, 152, 152) : tk::clBlack;
    int y = r.Top + (r.Height() - cv.c()->TextHeight(L"AB")) / 2 + 4 + d;
    EXPECT_EQ(cv.at(r.Left + 1 + d, y), ink);
    EXPECT_EQ(cv.at(r.Left + d, y), kSentinel);  // clear brush: the background stays
  }
}

// ---- check box and radio button -----------------------------------------------

class CheckPaint : public testing::Test {
 protected:
  void SetUp() override { platform::UseLightColors(); }
  void TearDown() override { platform::UseLightColors(); }
};

// The last two flags are checked and enabled. Two one-pixel frames leave the inner box (2, 4, 11,
// 13), which is filled with the window colour and holds the black mark.
TEST_F(CheckPaint, EnabledCheckedBox) {
  Canvas cv(20, 20);
  DrawCheckBox(cv.c(), 0, 2, 13, 15, true, true);
  EXPECT_EQ(cv.at(0, 2), Grey(170));    // outer frame: face 240 - 70
  EXPECT_EQ(cv.at(12, 14), Grey(170));
  EXPECT_EQ(cv.at(1, 3), Grey(236));    // second frame: face - 4
  EXPECT_EQ(cv.at(2, 4), tk::clWhite);  // window colour inside
  EXPECT_EQ(cv.at(13, 2), kSentinel);   // right and bottom are exclusive
  // Inner box (2, 4, 11, 13): vertex x = round(0.65*2 + 0.35*11) = 5, strokes on rows 11, 10, 9.
  for (auto p : {std::make_pair(5, 11), {3, 9}, {9, 7}, {5, 9}, {9, 5}, {6, 8}})
    EXPECT_EQ(cv.at(p.first, p.second), tk::clBlack) << p.first << "," << p.second;
  EXPECT_EQ(cv.at(2, 11), tk::clWhite);
  EXPECT_EQ(cv.at(5, 12), tk::clWhite);
  EXPECT_EQ(cv.at(10, 6), tk::clWhite);
}

// Disabled, the outer frame is blended toward the face: (170 * 186 + 240 * 70) / 256 = 189. The
// inside takes the face colour, and the mark is drawn in the button shadow colour.
TEST_F(CheckPaint, DisabledBoxIsGreyWithShadowMark) {
  Canvas cv(20, 20);
  DrawCheckBox(cv.c(), 0, 2, 13, 15, true, false);
  EXPECT_EQ(cv.at(0, 2), Grey(189));    // blend(170, 240, 186)
  EXPECT_EQ(cv.at(1, 3), Grey(228));
  EXPECT_EQ(cv.at(2, 4), Grey(240));    // face colour inside
  EXPECT_EQ(cv.at(5, 11), Grey(160));   // button shadow mark
}

// On the dark face 45 the outer frame is lifted by 56 to 101, while the second frame still follows
// the face - 4 rule and gives 41.
TEST_F(CheckPaint, DarkBoxFramesLighter) {
  platform::UseDarkColors();
  Canvas cv(20, 20);
  DrawCheckBox(cv.c(), 0, 2, 13, 15, false, true);
  EXPECT_EQ(cv.at(0, 2), Grey(45 + 56));
  EXPECT_EQ(cv.at(1, 3), Grey(41));
  EXPECT_EQ(cv.at(5, 8), Grey(0x20));   // dark window colour
}

// One stroke is drawn per row, upward from the bottom of the inner box. The wide box gets four
// strokes (rows 15 to 12) and the narrow box three (rows 14 to 12), so row 11 of the narrow box
// stays window white.
TEST_F(CheckPaint, FourthStrokeOnlyWhenWiderThanFourteen) {
  Canvas wide(20, 20), narrow(20, 20);
  DrawCheckBox(wide.c(), 0, 0, 19, 19, true, true);    // inner width 15: vertex x 7, rows 15..12
  DrawCheckBox(narrow.c(), 0, 0, 18, 18, true, true);  // inner width 14: vertex x 7, rows 14..12
  EXPECT_EQ(wide.at(7, 12), tk::clBlack);
  EXPECT_EQ(narrow.at(7, 11), tk::clWhite);
  EXPECT_EQ(narrow.at(7, 12), tk::clBlack);
}

// One V is drawn with the canvas pen. Here its vertex lands at (10, 30), the left arm climbs to
// (1, 21), and the right arm climbs to (28, 12). The pixels just past either end keep the
// sentinel.
TEST_F(CheckPaint, StrokeVertexRoundsHalfToEven) {
  Canvas cv(40, 40);
  cv.c()->Pen.Color = tk::clRed;
  DrawCheckStroke(cv.c(), 0, 30, 30);  // 0.35 * 30 = 10.5 -> 10
  EXPECT_EQ(cv.at(10, 30), tk::clRed);
  EXPECT_EQ(cv.at(11, 30), kSentinel);
  EXPECT_EQ(cv.at(1, 21), tk::clRed);   // left arm: 10 pixels
  EXPECT_EQ(cv.at(0, 20), kSentinel);
  EXPECT_EQ(cv.at(28, 12), tk::clRed);  // right arm: 30 - 10 - 1 = 19 pixels
  EXPECT_EQ(cv.at(29, 11), kSentinel);
}

// The rings are drawn from the outside in, each overwriting the one before. The outer octagon is
// in shadow - 16, with its vertex pixels at shadow + 16. A second ring 56 lighter follows, then a
// third at shadow + 76. The dot's corner pixels are blended toward the white inside.
TEST_F(CheckPaint, RadioCircleRingsAndDot) {
  Canvas cv(16, 18);
  const int t = 2;
  DrawRadioCircle(cv.c(), 0, t, 13, true, true);  // size 13
  EXPECT_EQ(cv.at(5, t), Grey(144));          // outer ring: shadow 160 - 16
  EXPECT_EQ(cv.at(3, t), Grey(176));          // its vertices: shadow + 16
  EXPECT_EQ(cv.at(11, t + 8), Grey(176));
  EXPECT_EQ(cv.at(3, t + 1), Grey(200));      // second ring: 144 + 56
  EXPECT_EQ(cv.at(5, t + 1), Grey(236));      // third ring over it: 160 + 76
  EXPECT_EQ(cv.at(8, t + 3), tk::clWhite);    // inside
  // Dot: q = 13 div 4 = 3 -> (4, t + 4) .. (7, t + 7); black becomes rgb(84, 84, 84).
  EXPECT_EQ(cv.at(5, t + 5), Grey(84));
  EXPECT_EQ(cv.at(4, t + 4), Grey((84 * 50 + 255 * 206) / 256));
  EXPECT_EQ(cv.at(7, t + 7), Grey((84 * 50 + 255 * 206) / 256));
  EXPECT_EQ(cv.at(8, t + 5), tk::clWhite);
  EXPECT_EQ(cv.at(12, t + 5), kSentinel);     // outside the octagon
}

// Disabled rings use shadow + 8, and the inside takes the face colour instead of the window
// colour. Because size 15 is drawn as 14 one row lower, row 0 keeps the sentinel.
TEST_F(CheckPaint, RadioCircleDisabledAndSizes) {
  Canvas cv(20, 20);
  DrawRadioCircle(cv.c(), 0, 0, 15, false, false);  // 15 becomes 14 and moves down a row
  EXPECT_EQ(cv.at(5, 1), Grey(168));                // shadow + 8
  EXPECT_EQ(cv.at(5, 0), kSentinel);
  EXPECT_EQ(cv.at(8, 1), Grey(168));
  EXPECT_EQ(cv.at(9, 1), Grey(176));                // side s - 8 = 6: vertex at x 3 + 6
  EXPECT_EQ(cv.at(8, 6), Grey(240));                // face colour inside
}

// Every second pixel of the one-pixel frame is XORed with white, starting at the top-left corner.
// Drawing the same rectangle a second time therefore restores every pixel of the canvas.
TEST(FocusRect, InvertsEveryOtherFramePixelAndUndoes) {
  Canvas cv(10, 6);
  DrawFocusRect(cv.c(), {1, 1, 9, 5});
  EXPECT_EQ(cv.at(1, 1), kSentinel ^ 0xFFFFFF);
  EXPECT_EQ(cv.at(2, 1), kSentinel);
  EXPECT_EQ(cv.at(3, 1), kSentinel ^ 0xFFFFFF);
  EXPECT_EQ(cv.at(1, 3), kSentinel ^ 0xFFFFFF);
  EXPECT_EQ(cv.at(4, 3), kSentinel);  // inside untouched
  DrawFocusRect(cv.c(), {1, 1, 9, 5});
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(cv.at(x, y), kSentinel);
}

}  // namespace
