// Pixels of the skin's painters in the light and dark system-colour tables
// (light: button face 240, shadow 160; dark: face 45, shadow 80).
#include <gtest/gtest.h>

#include "dialog/skin.h"
#include "platform/platform.h"
#include "toolkit/forms.h"

using namespace tolvane;
using tk::RGB;
using tk::TColor;

namespace {

TColor Grey(int v) { return RGB(v, v, v); }
constexpr TColor kMarker = 0xFF00FF;  // "not painted"

class SkinPaint : public testing::Test {
 protected:
  void SetUp() override { platform::UseLightColors(); }
  void TearDown() override { platform::UseLightColors(); }
  void Fresh(int w, int h) {
    bmp.SetSize(w, h);
    c().Brush.Color = kMarker;
    c().Brush.Style = tk::TBrushStyle::bsSolid;
    c().FillRect({0, 0, w, h});
  }
  tk::TCanvas& c() { return *bmp.Canvas(); }
  TColor At(int x, int y) { return c().GetPixel(x, y); }
  // Colour of column x over rows y1..y2, or kMarker when they differ.
  TColor Column(int x, int y1, int y2) {
    TColor first = At(x, y1);
    for (int y = y1 + 1; y <= y2; ++y)
      if (At(x, y) != first) return kMarker;
    return first;
  }
  tk::TBitmap bmp;
};

// ---- tab backgrounds ----------------------------------------------------------

TEST_F(SkinPaint, UnselectedTabBandsFromItsTop) {
  Fresh(30, 40);
  skin::DrawTabBackground(c(), {5, 10, 25, 36}, Grey(240), false, false);
  EXPECT_EQ(At(10, 9), kMarker);  // a tab 8 or more below the top starts at its top
  EXPECT_EQ(At(4, 20), kMarker);
  EXPECT_EQ(At(25, 20), kMarker);  // right edge exclusive
  EXPECT_EQ(At(10, 36), kMarker);
  EXPECT_EQ(Column(24, 10, 11), Grey(241));
  EXPECT_EQ(Column(24, 12, 14), Grey(232));
  EXPECT_EQ(Column(5, 15, 16), Grey(235));
  EXPECT_EQ(Column(5, 17, 29), Grey(238));
  EXPECT_EQ(Column(5, 30, 32), Grey(239));
  EXPECT_EQ(Column(5, 33, 35), Grey(241));
}

TEST_F(SkinPaint, TabsNearTheTopFillUpToIt) {
  Fresh(30, 40);
  skin::DrawTabBackground(c(), {5, 4, 25, 30}, Grey(240), false, false);
  EXPECT_EQ(Column(5, 0, 1), Grey(241));  // bands counted from row 0
  EXPECT_EQ(Column(5, 2, 4), Grey(232));
  EXPECT_EQ(At(5, 30), kMarker);
}

TEST_F(SkinPaint, SelectedTabBrightensTowardsItsTop) {
  struct Case {
    bool dark;
    TColor face, s3, s2, s1;
  };
  const Case cases[] = {
      {false, Grey(240), Grey(252), Grey(248), Grey(244)},
      {true, Grey(45), RGB(57, 57, 69), RGB(53, 53, 61), RGB(49, 49, 53)},  // bluer steps when dark
      {false, Grey(250), Grey(255), Grey(255), Grey(254)},                   // saturates
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dark);
    Fresh(30, 40);
    skin::DrawTabBackground(c(), {5, 10, 25, 30}, k.face, true, k.dark);
    EXPECT_EQ(Column(7, 10, 12), k.s3);
    EXPECT_EQ(Column(7, 13, 14), k.s2);
    EXPECT_EQ(Column(7, 15, 16), k.s1);
    EXPECT_EQ(Column(7, 17, 29), k.face);
    EXPECT_EQ(At(7, 30), kMarker);
  }
}

// ---- page control -------------------------------------------------------------

const std::vector<tk::TRect> kTabs = {{2, 2, 60, 20}, {60, 2, 120, 20}, {120, 2, 180, 20}};
const std::vector<std::wstring> kCaptions = {L"BXT", L"NXT", L"SXT"};

struct FrameCase {
  const char* name;
  bool dark;
  intptr_t tag;
  TColor left, right, bottom, innerShadow, tabLine;
};

class PageFrame : public SkinPaint, public testing::WithParamInterface<FrameCase> {};

TEST_P(PageFrame, FrameLinesFollowTheVariant) {
  const FrameCase& k = GetParam();
  if (k.dark) platform::UseDarkColors();
  Fresh(200, 100);
  skin::PaintPageControl(c(), 200, 100, kTabs, 1, kCaptions, k.tag, tk::TFont{});
  EXPECT_EQ(Column(0, 30, 97), k.left);
  EXPECT_EQ(Column(199, 30, 97), k.right);
  EXPECT_EQ(At(100, 99), k.bottom);
  EXPECT_EQ(At(100, 98), k.innerShadow);
  // Baseline: tab lines under the tabs, completed to both edges.
  EXPECT_EQ(At(0, 20), k.tabLine);
  EXPECT_EQ(At(30, 20), k.tabLine);
  EXPECT_EQ(At(185, 20), k.tabLine);
  EXPECT_EQ(At(199, 20), k.tabLine);
}

// Light face 240: outline 182, tab line 196 flat / 192 framed, shadow 228.
// Dark face 45 works from grey 176: outline 118, tab line 132 / 128, shadow 164,
// and a flat bottom line of face + 16.
INSTANTIATE_TEST_SUITE_P(
    Variants, PageFrame,
    testing::Values(FrameCase{"flat_no_bottom_light", false, 15, Grey(240), Grey(240), Grey(240), Grey(240), Grey(196)},
                    FrameCase{"flat_no_bottom_dark", true, 15, Grey(45), Grey(45), Grey(45), Grey(45), Grey(132)},
                    FrameCase{"flat_light", false, 10, Grey(240), Grey(240), Grey(182), Grey(240), Grey(196)},
                    FrameCase{"flat_dark", true, 10, Grey(45), Grey(45), Grey(61), Grey(45), Grey(132)},
                    FrameCase{"framed_light", false, 0, Grey(182), Grey(182), Grey(182), Grey(228), Grey(192)},
                    FrameCase{"framed_dark", true, 0, Grey(118), Grey(118), Grey(118), Grey(164), Grey(128)}),
    [](const testing::TestParamInfo<FrameCase>& i) { return std::string(i.param.name); });

TEST_F(SkinPaint, SelectedTabIsRaisedAndOpensIntoItsPage) {
  Fresh(200, 100);
  skin::PaintPageControl(c(), 200, 100, kTabs, 1, kCaptions, 15, tk::TFont{});
  const TColor line = Grey(196);
  // Selected tab 60..120: outline two rows higher, no bottom edge.
  EXPECT_EQ(At(90, 0), line);
  EXPECT_EQ(Column(60, 0, 20), line);
  EXPECT_EQ(Column(120, 1, 19), line);  // redrawn by the next tab after its background
  EXPECT_EQ(At(90, 20), Grey(240));
  EXPECT_EQ(At(90, 1), Grey(252));
  // Unselected tab 2..60: outline at its top, the relief above it.
  EXPECT_EQ(At(30, 2), line);
  EXPECT_EQ(At(30, 1), Grey(241));
  EXPECT_EQ(At(30, 3), Grey(232));
  EXPECT_EQ(Column(31, 21, 99), Grey(240));  // the page area is left to the sheets
}

TEST_F(SkinPaint, CaptionsSitSevenRightOfTheTabAndRiseWithIt) {
  Fresh(200, 100);
  tk::TFont font;
  font.Color = RGB(10, 20, 30);
  skin::PaintPageControl(c(), 200, 100, kTabs, 1, kCaptions, 15, font);
  // The stand-in text draws each character as a box inset 1 across, 3 down.
  EXPECT_EQ(At(2 + 7 + 1, 2 + 2 + 3), font.Color);
  EXPECT_EQ(At(2 + 7, 2 + 2 + 3), Grey(238));  // transparent background
  EXPECT_EQ(At(60 + 7 + 1, 2 + 3), font.Color);
  EXPECT_EQ(At(60 + 7 + 1, 2 + 2 + 3 + 7), Grey(240));  // not drawn at the unraised place
}

TEST_F(SkinPaint, WithoutTabsOnlyTheBaselineEndsAreDrawn) {
  Fresh(50, 40);
  skin::PaintPageControl(c(), 50, 40, {}, -1, {}, 15, tk::TFont{});
  EXPECT_EQ(At(0, 0), Grey(196));
  EXPECT_EQ(At(2, 0), Grey(196));
  EXPECT_EQ(At(3, 0), Grey(240));
  EXPECT_EQ(At(49, 0), Grey(196));
  EXPECT_EQ(At(48, 0), Grey(240));
}

TEST_F(SkinPaint, TabsOutOfViewAreSkipped) {
  Fresh(200, 100);
  std::vector<tk::TRect> tabs = {{-60, 2, 0, 20}, {0, 2, 70, 20}};
  skin::PaintPageControl(c(), 200, 100, tabs, 1, {L"A", L"B"}, 15, tk::TFont{});
  EXPECT_EQ(At(30, 20), Grey(240));  // tab 1 is selected and open
  EXPECT_EQ(At(100, 20), Grey(196));  // baseline from tab 1's right edge
}

// ---- drop-down list -----------------------------------------------------------

TEST_F(SkinPaint, ComboOverlayFramesButtonAndArrow) {
  struct Case {
    bool dark;
    TColor shadow, inner, face, arrow;
  };
  const Case cases[] = {{false, Grey(160), Grey(248), Grey(240), Grey(96)},
                        {true, Grey(80), Grey(53), Grey(45), Grey(0)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dark);
    if (k.dark) platform::UseDarkColors();
    Fresh(80, 21);
    skin::PaintComboOverlay(c(), 80, 21, 17);
    EXPECT_EQ(At(0, 0), k.shadow);
    EXPECT_EQ(At(79, 20), k.shadow);
    EXPECT_EQ(At(1, 10), k.inner);
    EXPECT_EQ(At(78, 19), k.inner);
    EXPECT_EQ(At(30, 10), kMarker);  // the text area keeps the standard picture
    // Button area x 61..77, y 1..18; the arrow centred at x = (160 - 20) / 2 = 70, tip at y 12.
    EXPECT_EQ(At(60, 5), kMarker);
    EXPECT_EQ(At(61, 5), k.face);
    EXPECT_EQ(At(77, 18), k.face);
    for (int x = 67; x <= 73; ++x) EXPECT_EQ(At(x, 9), k.arrow) << x;
    for (int x = 68; x <= 72; ++x) EXPECT_EQ(At(x, 10), k.arrow) << x;
    for (int x = 69; x <= 71; ++x) EXPECT_EQ(At(x, 11), k.arrow) << x;
    EXPECT_EQ(At(70, 12), k.arrow);
    EXPECT_EQ(At(66, 9), k.face);
    EXPECT_EQ(At(74, 9), k.face);
    EXPECT_EQ(At(69, 12), k.face);
    EXPECT_EQ(At(71, 12), k.face);
    EXPECT_EQ(At(70, 8), k.face);
    EXPECT_EQ(At(70, 13), k.face);
  }
}

TEST_F(SkinPaint, RightToLeftComboGetsOnlyTheFrames) {
  Fresh(80, 21);
  skin::PaintComboOverlay(c(), 80, 21, 17, false);
  EXPECT_EQ(At(0, 0), Grey(160));
  EXPECT_EQ(At(70, 9), kMarker);
  EXPECT_EQ(At(65, 5), kMarker);
}

// ---- edit frames --------------------------------------------------------------

TEST(EditFrames, ColoursFollowTheFace) {
  struct Case {
    TColor face, outer, inner;
  };
  const Case cases[] = {
      {Grey(240), Grey(176), Grey(244)},
      {Grey(45), Grey(85), Grey(25)},
      {RGB(104, 0, 0), RGB(40, 0, 0), RGB(108, 4, 4)},              // red byte 104: light
      {RGB(103, 200, 200), RGB(143, 240, 240), RGB(83, 180, 180)},  // red byte 103: dark
      {Grey(20), Grey(60), Grey(0)},
  };
  for (const Case& k : cases) {
    skin::EditFrames f = skin::EditFrameColors(k.face);
    EXPECT_EQ(f.outer, k.outer) << std::hex << k.face;
    EXPECT_EQ(f.inner, k.inner) << std::hex << k.face;
  }
}

TEST(EditFrames, SystemColourIsResolved) {
  platform::UseDarkColors();
  EXPECT_EQ(skin::EditFrameColors(tk::clBtnFace).outer, Grey(85));
  platform::UseLightColors();
  EXPECT_EQ(skin::EditFrameColors(tk::clBtnFace).outer, Grey(176));
}

// ---- group box ----------------------------------------------------------------

TEST_F(SkinPaint, GroupBoxFrameAndCaptionGap) {
  struct Case {
    bool dark;
    TColor back, frame;
  };
  // Frame: face - 56 when light, face + 34 when dark; background: the box's own colour.
  const Case cases[] = {{false, Grey(240), Grey(184)}, {true, Grey(45), Grey(79)},
                        {false, RGB(200, 220, 255), Grey(184)}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dark);
    if (k.dark) platform::UseDarkColors();
    Fresh(100, 60);
    skin::PaintGroupBox(c(), 100, 60, L"Options", k.back, tk::TFont{});
    // Text height of "0" is 13: the frame's top line at 13 div 2 - 1 = 5.
    EXPECT_EQ(At(50, 4), k.back);
    EXPECT_EQ(Column(0, 5, 59), k.frame);
    EXPECT_EQ(Column(99, 5, 59), k.frame);
    EXPECT_EQ(At(60, 59), k.frame);
    EXPECT_EQ(At(4, 5), k.frame);
    EXPECT_EQ(At(7, 5), k.frame);
    // "Options" covers x 8..49 on an opaque background that cuts the line.
    EXPECT_EQ(At(8, 5), k.back);
    EXPECT_EQ(At(20, 5), k.back);
    EXPECT_EQ(At(49, 5), k.back);
    EXPECT_EQ(At(50, 5), k.frame);
    EXPECT_EQ(At(50, 30), k.back);
    platform::UseLightColors();
  }
}

// The caption's cell starts its internal leading (2 of its 13 rows) above the
// box, so its glyphs end two rows higher, clear of a child just under them.
// The stand-in font's glyphs fill rows 3 .. 10 of their cell.
TEST_F(SkinPaint, GroupBoxCaptionStartsItsLeadingAboveTheBox) {
  Fresh(100, 60);
  skin::PaintGroupBox(c(), 100, 60, L"Options", Grey(240), tk::TFont{});
  const TColor ink = tk::ColorToRGB(tk::clWindowText);
  EXPECT_EQ(At(9, 0), Grey(240));
  EXPECT_EQ(At(9, 1), ink);
  EXPECT_EQ(At(9, 8), ink);
  for (int x = 8; x < 50; ++x)
    for (int y = 9; y < 60; ++y) ASSERT_NE(At(x, y), ink) << x << "," << y;
}

TEST_F(SkinPaint, GroupBoxWithoutCaptionKeepsItsLine) {
  Fresh(100, 60);
  skin::PaintGroupBox(c(), 100, 60, L"", Grey(240), tk::TFont{});
  EXPECT_EQ(Column(0, 5, 59), Grey(184));
  for (int x = 0; x < 100; ++x) ASSERT_EQ(At(x, 5), Grey(184)) << x;
}

TEST_F(SkinPaint, RightToLeftGroupBoxCaptionEndsEightFromTheRight) {
  Fresh(100, 60);
  skin::PaintGroupBox(c(), 100, 60, L"Abc", Grey(240), tk::TFont{}, true);
  EXPECT_EQ(At(73, 5), Grey(184));
  EXPECT_EQ(At(74, 5), Grey(240));  // 3 characters of 6 pixels: 74..91
  EXPECT_EQ(At(91, 5), Grey(240));
  EXPECT_EQ(At(92, 5), Grey(184));
  EXPECT_EQ(At(20, 5), Grey(184));
}

TEST_F(SkinPaint, GroupBoxControlPaintsTheSkinUnlessTag999) {
  tk::TForm form(nullptr);
  auto* skinned = new skin::TGroupBox(&form);
  skinned->SetParent(&form);
  skinned->SetBounds(0, 0, 100, 60);
  skinned->SetCaption(L"Options");
  auto* standard = new skin::TGroupBox(&form);
  standard->SetParent(&form);
  standard->SetBounds(0, 70, 100, 60);
  standard->SetCaption(L"Options");
  standard->Tag = 999;
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark);
    if (dark) platform::UseDarkColors();
    else platform::UseLightColors();
    skinned->Repaint();
    standard->Repaint();
    TColor face = platform::SysColor(15);
    auto px = [](skin::TGroupBox* g, int x, int y) { return g->Buffer().Canvas()->GetPixel(x, y); };
    EXPECT_EQ(px(skinned, 0, 30), dark ? Grey(79) : Grey(184));
    EXPECT_EQ(px(skinned, 1, 30), face);  // one line only
    // The standard look: shadow frame with a highlight line inside it.
    EXPECT_EQ(px(standard, 0, 30), platform::SysColor(16));
    EXPECT_EQ(px(standard, 1, 30), platform::SysColor(20));
  }
}

}  // namespace
