// The library's controls on denser screens: pixel art grows in whole-pixel
// blocks, and the check box, track bar and spin pair take their sizes from
// the form's DPI. At 96 DPI everything is as the other tests of this folder say.
#include <gtest/gtest.h>

#include "controls/bispin.h"
#include "controls/checkbox.h"
#include "controls/painters.h"
#include "controls/track.h"
#include "platform/platform.h"
#include "toolkit/forms.h"

using namespace tolvane;
using tk::RGB;
using tk::TColor;

namespace {

TColor Grey(int v) { return RGB(v, v, v); }

// A 3 x 2 glyph with a transparent corner.
void MakeGlyph(tk::TBitmap& g) {
  g.SetSize(3, 2);
  const TColor px[2][3] = {{RGB(255, 255, 255), RGB(10, 20, 30), RGB(40, 50, 60)},
                           {RGB(70, 80, 90), RGB(100, 110, 120), RGB(130, 140, 150)}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) g.Canvas()->SetPixel(x, y, px[y][x]);
  g.Transparent = true;
  g.TransparentColor = RGB(255, 255, 255);
}

TEST(PixelArt, DoubleDensityIsTwoByTwoBlocks) {
  tk::TBitmap glyph;
  MakeGlyph(glyph);
  tk::TBitmap out(10, 8);
  out.Canvas()->Brush.Color = tk::clBlack;
  out.Canvas()->FillRect({0, 0, 10, 8});
  DrawGlyphScaled(out.Canvas(), 1, 1, glyph, 192);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      TColor src = glyph.Canvas()->GetPixel(x / 2, y / 2);
      TColor want = src == RGB(255, 255, 255) ? tk::clBlack : src;  // transparent: untouched
      EXPECT_EQ(out.Canvas()->GetPixel(1 + x, 1 + y), want) << x << "," << y;
    }
  EXPECT_EQ(out.Canvas()->GetPixel(7, 1), tk::clBlack);  // nothing beyond 6 x 4
  EXPECT_EQ(out.Canvas()->GetPixel(1, 5), tk::clBlack);
}

TEST(PixelArt, OneAndAHalfTilesWithoutGaps) {
  // Art columns 0, 1, 2 cover [0, 2), [2, 3), [3, 5): edges 0, 1.5, 3, 4.5 rounded.
  tk::TBitmap out(8, 3);
  out.Canvas()->Brush.Color = tk::clBlack;
  out.Canvas()->FillRect({0, 0, 8, 3});
  const TColor col[3] = {tk::clRed, tk::clLime, tk::clBlue};
  for (int dx = 0; dx < 3; ++dx) SetArtPixel(out.Canvas(), 0, 0, dx, 0, col[dx], 144);
  const TColor want[6] = {tk::clRed, tk::clRed, tk::clLime, tk::clBlue, tk::clBlue, tk::clBlack};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(out.Canvas()->GetPixel(x, 0), want[x]) << x;
  EXPECT_EQ(out.Canvas()->GetPixel(0, 1), tk::clRed);   // rows alike: [0, 2)
  EXPECT_EQ(out.Canvas()->GetPixel(0, 2), tk::clBlack);
  EXPECT_EQ(ArtSize(9, 144), 14);
  EXPECT_EQ(ArtSize(16, 120), 20);
  EXPECT_EQ(ArtSize(16, 96), 16);
}

class DenseForm : public testing::Test {
 protected:
  void SetUp() override {
    platform::UseLightColors();
    form.Show();
    form.ScaleForPixelsPerInch(144);
  }
  tk::TForm form{nullptr};
};

TEST_F(DenseForm, TrackKnobAndGrooveScale) {
  auto* track = new TMXTrack(&form);
  track->SetParent(&form);
  track->SetBounds(0, 0, 255, 30);  // 170 x 20 at 96 DPI
  track->SetMinValue(0);
  track->SetMaxValue(10);
  track->SetValue(0);
  EXPECT_EQ(track->KnobSize(), 14);
  EXPECT_EQ(track->ValueToPos(0), 7);
  EXPECT_EQ(track->ValueToPos(10), 255 - 7);
  for (int v = 0; v <= 10; ++v) EXPECT_EQ(track->PosToValue(track->ValueToPos(v)), v);
  track->PaintNow();
  auto at = [&](int x, int y) { return track->Buffer().Canvas()->GetPixel(x, y); };
  const int g = (30 - 14) / 2;
  // Knob art pixel (4, 4), its centre 0xD4, covers [6, 8) both ways; (2, 0) 0x9E covers [3, 5) x [0, 2).
  EXPECT_EQ(at(6, g + 6), Grey(0xD4));
  EXPECT_EQ(at(7, g + 7), Grey(0xD4));
  EXPECT_EQ(at(3, g), Grey(0x9E));
  EXPECT_EQ(at(4, g + 1), Grey(0x9E));
  EXPECT_EQ(at(0, g), Grey(240));  // the knob's transparent corner
  // The groove: top line at g + 3 (2 scaled), the bar inside, lines one pixel thick.
  EXPECT_EQ(at(100, g + 3), Grey(112));
  EXPECT_EQ(at(100, g + 2), Grey(240));
  EXPECT_EQ(at(100, g + 6), tk::clWhite);
  // A press 6 pixels from the knob grabs it here (the reach is 8), where 96 DPI would step.
  track->MouseDown(tk::TMouseButton::mbLeft, 0, track->ValueToPos(0) + 6, 15);
  track->MouseUp(tk::TMouseButton::mbLeft, 0, track->ValueToPos(0) + 6, 15);
  EXPECT_EQ(track->Value(), 0);
}

TEST_F(DenseForm, CheckBoxSquareScales) {
  auto* box = new TMyChkBox(&form);
  box->SetParent(&form);
  box->SetBounds(0, 0, 204, 30);  // 136 x 20 at 96 DPI
  auto g = box->BoxGeometry();
  EXPECT_EQ(g.height, 23);  // 15 at 96 DPI
  EXPECT_EQ(g.width, 23);
  EXPECT_EQ(g.top, 4);
  box->SetChecked(true);
  box->PaintNow();
  // Square 21 x 21 (two frames, field 17 wide): the mark is four strokes deep,
  // one pixel of each where a column crosses it.
  int marked = 0;
  for (int y = g.top; y < g.top + 21; ++y)
    if (box->Buffer().Canvas()->GetPixel(11, y) == tk::ColorToRGB(tk::clWindowText)) ++marked;
  EXPECT_EQ(marked, 4);
}

TEST_F(DenseForm, SpinPairKeepsItsShareOfTheEdit) {
  auto* ed = new TNumEdit(&form);
  ed->SetParent(&form);
  ed->SetBounds(0, 0, 96, 33);  // 64 x 22 at 96 DPI
  EXPECT_EQ(ed->SpinButton()->Width(), 36);  // 24 at 96 DPI
  EXPECT_EQ(ed->SpinButton()->Left(), 96 - 36 - 4);
  EXPECT_EQ(ed->SpinButton()->Height(), 33 - 4);  // the client edge stays 2 pixels
}

}  // namespace
