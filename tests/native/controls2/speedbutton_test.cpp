// The speed button: its four states under the mouse, groups that latch one
// button at a time, the raised, gradient and FlatEx faces, glyph layout and
// the two-image glyph, the accelerator and the shared paint buffer.
#include <gtest/gtest.h>

#include <memory>

#include "controls/drawing.h"
#include "controls/painters.h"
#include "controls/speedbutton.h"
#include "platform/platform.h"
#include "toolkit/forms.h"

using namespace tolvane;
using tk::RGB;
using tk::TColor;
using State = TButtonState;

namespace {

// The left button is the only one that presses the speed button; a right-button press leaves it at
// bsUp, as StatesFollowTheHeldMouse shows.
const tk::TMouseButton kLeft = tk::TMouseButton::mbLeft;
constexpr TColor kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
// The message sent through Perform to ask a button whether a typed character is its accelerator;
// it answers 1 when it is, and 0 otherwise.
constexpr unsigned CM_DIALOGCHAR = tk::CM_BASE + 6;
// Equal red, green and blue, so each face shade in the tests reads as one level such as Grey(100).
TColor Grey(int v) { return RGB(v, v, v); }

// Each test starts with light colours, a shown form and two buttons a and b on it, and every click
// handler appends its own button to clicked so tests can count and order clicks.
class SpeedButton : public testing::Test {
 protected:
  void SetUp() override {
    // Light colours come first so clBtnFace and every expected face colour, such as the flat 240,
    // come from the light scheme.
    platform::UseLightColors();
    form.Show();
    a = Add();
    b = Add();
  }
  // A test may switch to dark colours; the setting is global, so it is put back before the next
  // test runs.
  void TearDown() override { platform::UseLightColors(); }
  // Each button has the form as both owner and parent, so it follows the form's colour and font;
  // the lambda captures s so each handler records its own button.
  TSMyButton* Add() {
    auto* s = new TSMyButton(&form);
    s->SetParent(&form);
    s->OnClick = [this, s](tk::TObject*) { clicked.push_back(s); };
    return s;
  }
  // A full left click at (5, 5): press inside, then release at the same inside point, which is
  // what raises OnClick.
  static void Click(TSMyButton* s) {
    s->MouseDown(kLeft, tk::ssLeft, 5, 5);
    s->MouseUp(kLeft, 0, 5, 5);
  }
  // Reads from the button's own paint buffer, so colours can be checked right after a Repaint
  // without looking at the screen.
  static TColor At(TSMyButton* s, int x, int y) { return s->Buffer().Canvas()->GetPixel(x, y); }

  tk::TForm form{nullptr};
  TSMyButton *a = nullptr, *b = nullptr;
  std::vector<TSMyButton*> clicked;
};

TEST_F(SpeedButton, Defaults) {
  EXPECT_EQ(a->Width(), 23);
  EXPECT_EQ(a->Height(), 22);
  EXPECT_EQ(a->Color(), tk::clBtnFace);
  EXPECT_TRUE(a->ParentColor);
  EXPECT_TRUE(a->ParentFont);
  EXPECT_TRUE(a->Gradient());
  EXPECT_TRUE(a->Transparent());
  EXPECT_EQ(a->Margin(), -1);
  EXPECT_EQ(a->Spacing(), 4);
  EXPECT_EQ(a->NumGlyphs(), 1);
  EXPECT_EQ(a->Layout(), TButtonLayout::blGlyphLeft);
}

// Without a group index a button cannot latch: SetDown(true) is dropped and a click ends at bsUp,
// but OnClick still fires once.
TEST_F(SpeedButton, UngroupedNeverStaysDown) {
  a->SetDown(true);
  EXPECT_FALSE(a->Down());
  Click(a);
  EXPECT_FALSE(a->Down());
  EXPECT_EQ(a->State(), State::bsUp);
  EXPECT_EQ(clicked.size(), 1u);
}

// While the left button is held, the state tracks whether the pointer is over the button.
// Releasing at y = -1, outside, raises no click.
TEST_F(SpeedButton, StatesFollowTheHeldMouse) {
  a->MouseDown(kLeft, tk::ssLeft, 5, 5);
  EXPECT_EQ(a->State(), State::bsDown);
  a->MouseMove(tk::ssLeft, 23, 5);  // x = width is outside
  EXPECT_EQ(a->State(), State::bsUp);
  a->MouseMove(tk::ssLeft, 5, 22);  // y = height still counts as inside
  EXPECT_EQ(a->State(), State::bsDown);
  a->MouseMove(tk::ssLeft, 5, -1);
  a->MouseUp(kLeft, 0, 5, -1);
  EXPECT_TRUE(clicked.empty());
  a->MouseDown(tk::TMouseButton::mbRight, tk::ssRight, 5, 5);
  EXPECT_EQ(a->State(), State::bsUp);
}

// Within one group a click latches the button as bsExclusive. Clicking another member, or setting
// it down from code, releases the previous one. The three clicks (a, a, b) are counted, and the
// SetDown calls add none.
TEST_F(SpeedButton, GroupLatchesOneAtATime) {
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  Click(a);
  EXPECT_TRUE(a->Down());
  EXPECT_EQ(a->State(), State::bsExclusive);
  Click(a);  // AllowAllUp off: stays down
  EXPECT_TRUE(a->Down());
  Click(b);
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  EXPECT_EQ(a->State(), State::bsUp);
  b->SetDown(true);
  a->SetDown(true);  // from code too
  EXPECT_FALSE(b->Down());
  EXPECT_EQ(clicked.size(), 3u);
  // Another group on the same parent is left alone.
  TSMyButton* c = Add();
  c->SetGroupIndex(2);
  c->SetDown(true);
  EXPECT_TRUE(a->Down());
}

// AllowAllUp set on a is copied to b in the same group, so a second click on b lifts it, and
// SetDown(false) may release a latched a.
TEST_F(SpeedButton, AllowAllUpSpreadsThroughTheGroupAndReleases) {
  a->SetGroupIndex(1);
  b->SetGroupIndex(1);
  a->SetAllowAllUp(true);
  EXPECT_TRUE(b->AllowAllUp());
  Click(b);
  Click(b);
  EXPECT_FALSE(b->Down());
  EXPECT_EQ(b->State(), State::bsUp);
  Click(a);
  a->SetDown(false);
  EXPECT_FALSE(a->Down());
}

// -2 is dropped and 3 is kept; -1 itself is accepted.
TEST_F(SpeedButton, MarginBelowMinusOneIsIgnored) {
  a->SetMargin(3);
  a->SetMargin(-2);
  EXPECT_EQ(a->Margin(), 3);
  a->SetMargin(-1);
  EXPECT_EQ(a->Margin(), -1);
}

// While ParentColor and ParentFont hold, the button takes the form's colour and font, and its
// caption is drawn in that font's colour.
TEST_F(SpeedButton, FollowsTheParentsColourAndFontUntilGivenItsOwn) {
  form.SetColor(Grey(100));
  a->Repaint();
  EXPECT_EQ(a->Color(), Grey(100));
  EXPECT_EQ(At(a, 5, 20), Grey(100));  // the lowest gradient band is the face colour
  tk::TFont big = form.Font();
  big.Height = -20;
  big.Color = kRed;
  form.SetFont(big);
  EXPECT_EQ(a->Font(), big);
  a->SetBounds(0, 0, 60, 30);
  a->SetCaption(L"MM");
  a->Repaint();
  // The whole 60 by 30 buffer is scanned because only the caption's colour is checked, not where
  // the caption sits.
  bool red = false;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) red |= At(a, x, y) == kRed;
  EXPECT_TRUE(red);  // the caption is drawn in the parent's font
  // Scaling for another DPI scales the parent's font once; the button keeps following it.
  form.ScaleForPixelsPerInch(144);
  EXPECT_TRUE(a->ParentFont);
  EXPECT_EQ(a->Font(), form.Font());
  EXPECT_EQ(form.Font().Height, -30);
  // Own values end the following.
  a->SetColor(Grey(200));
  EXPECT_FALSE(a->ParentColor);
  form.SetColor(Grey(50));
  EXPECT_EQ(a->Color(), Grey(200));
  EXPECT_EQ(b->Color(), Grey(50));
  tk::TFont own = big;
  own.Height = -9;
  a->SetFont(own);
  EXPECT_FALSE(a->ParentFont);
  form.SetFont(tk::TFont{});
  EXPECT_EQ(a->Font(), own);
  EXPECT_EQ(b->Font(), tk::TFont{});
}

// With face Grey(100) on a 22-high button, the level rises by one every two rows going up. Row 20
// is 100, rows 19 and 18 are 101, and row 17 is 102.
TEST_F(SpeedButton, RaisedGradientAndPressedFaces) {
  a->SetColor(Grey(100));
  a->Repaint();  // 22 high: bands of 2 rows from the bottom
  EXPECT_EQ(At(a, 5, 20), Grey(100));
  EXPECT_EQ(At(a, 5, 19), Grey(101));
  EXPECT_EQ(At(a, 5, 18), Grey(101));
  EXPECT_EQ(At(a, 5, 17), Grey(102));
  // The top and left lines are face + 16 (116) and the bottom and right lines face - 32 (68); (0,
  // 21) takes the lighter colour, so the left line runs down to the last row.
  EXPECT_EQ(At(a, 0, 10), Grey(116));  // top-left edge
  EXPECT_EQ(At(a, 10, 0), Grey(116));
  EXPECT_EQ(At(a, 0, 21), Grey(116));
  EXPECT_EQ(At(a, 22, 0), Grey(68));  // bottom-right edge
  EXPECT_EQ(At(a, 10, 21), Grey(68));
  // Hot lifts the lowest band from 100 to 112.
  a->MouseEnter();  // hot and up: lighter by 12
  EXPECT_TRUE(a->Hot);
  EXPECT_EQ(At(a, 5, 20), Grey(112));
  a->MouseLeave();
  // Pressing swaps the edge colours, so the left is 68 and the right 116, and it tints the lowest
  // band.
  a->MouseDown(kLeft, tk::ssLeft, 5, 5);
  a->Repaint();
  EXPECT_EQ(At(a, 5, 20), RGB(136, 152, 136));
  EXPECT_EQ(At(a, 0, 10), Grey(68));
  EXPECT_EQ(At(a, 22, 10), Grey(116));
  a->MouseUp(kLeft, 0, 5, 5);
  // Without the gradient every row is the plain face, 100 at row 5 and at row 20 alike.
  a->SetGradient(false);
  a->Repaint();
  EXPECT_EQ(At(a, 5, 5), Grey(100));
  EXPECT_EQ(At(a, 5, 20), Grey(100));
}

// Until the button is hot, FlatEx paints only the 240 fill across the top row. Once hot, the
// buffer must match DrawFlatExFrame over a 240 fill, pixel for pixel.
TEST_F(SpeedButton, FlatExShowsItsFrameOnlyWhenHotOrDown) {
  a->SetFlatEx(true);
  a->Repaint();
  for (int x : {0, 5, 22}) EXPECT_EQ(At(a, x, 0), Grey(240)) << x;  // flat fill
  a->MouseEnter();
  ASSERT_TRUE(a->Hot);
  tk::TBitmap expected(23, 22);
  expected.Canvas()->Brush.Color = Grey(240);
  expected.Canvas()->FillRect({0, 0, 23, 22});
  DrawFlatExFrame(expected.Canvas(), {0, 0, 23, 22}, Grey(240));
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 23; ++x) ASSERT_EQ(At(a, x, y), expected.Canvas()->GetPixel(x, y)) << x << "," << y;
  // Tracking follows the mouse flag when a drag ends.
  a->MouseDown(kLeft, tk::ssLeft, 5, 5);
  a->SetMouseInside_(false);
  a->MouseUp(kLeft, 0, 30, 5);
  EXPECT_FALSE(a->Hot);
}

TEST_F(SpeedButton, GlyphLayoutAndPressedOffset) {
  tk::TBitmap g(16, 16);
  g.Canvas()->Brush.Color = kRed;
  g.Canvas()->FillRect({0, 0, 16, 16});
  g.Canvas()->SetPixel(0, 0, tk::clWhite);
  a->SetGlyph(&g);
  // Assigning the glyph marks it transparent, so its white top-left pixel acts as the key and the
  // face shows through.
  EXPECT_TRUE(a->Glyph().Transparent);
  a->Repaint();
  // No caption: centred (margin (23 - 16 + 1) div 2 = 4, row (22 - 16 + 1) div 2 = 3).
  EXPECT_EQ(At(a, 4 + 1, 3), kRed);
  EXPECT_NE(At(a, 4, 3), kRed);  // the key pixel shows the face
  EXPECT_NE(At(a, 3, 8), kRed);
  EXPECT_EQ(At(a, 4 + 15, 3 + 15), kRed);
  // Pressed, the glyph shifts one pixel right and down: (20, 19) turns red and (5, 3) loses its
  // red.
  a->MouseDown(kLeft, tk::ssLeft, 5, 5);
  a->Repaint();
  EXPECT_EQ(At(a, 4 + 16, 3 + 16), kRed);
  EXPECT_NE(At(a, 4 + 1, 3), kRed);
  a->MouseUp(kLeft, 0, 5, 5);
  // With the glyph on the right and margin 1, the 16 columns are 6 to 21, one column short of the
  // last column, 22.
  a->SetLayout(TButtonLayout::blGlyphRight);
  a->SetMargin(1);
  a->Repaint();
  EXPECT_EQ(At(a, 23 - 1 - 16, 8), kRed);
  EXPECT_NE(At(a, 23 - 1 - 17, 8), kRed);
}

// Two images side by side, red then blue. The glyph stays 32 wide until the first paint, which
// keeps only the left 16 columns and sets NumGlyphs back to 1.
TEST_F(SpeedButton, TwoImageGlyphIsCutAtTheFirstPaint) {
  tk::TBitmap g(32, 16);
  g.Canvas()->Brush.Color = kRed;
  g.Canvas()->FillRect({0, 0, 16, 16});
  g.Canvas()->Brush.Color = kBlue;
  g.Canvas()->FillRect({16, 0, 32, 16});
  g.Canvas()->SetPixel(0, 0, tk::clWhite);
  a->SetGlyph(&g);
  a->SetNumGlyphs(2);
  EXPECT_EQ(a->Glyph().Width(), 32);
  a->Repaint();
  EXPECT_EQ(a->NumGlyphs(), 1);
  EXPECT_EQ(a->Glyph().Width(), 16);
  EXPECT_EQ(a->Glyph().Canvas()->GetPixel(15, 5), kRed);
}

// Disabling a latched, pressed button gives bsDisabled and a faded glyph, each channel being
// (glyph + 3 × face) / 4. Red 255 over face 240 gives 975 / 4 = 243, and 0 gives 180.
TEST_F(SpeedButton, DisabledStateAndFadedGlyph) {
  tk::TBitmap g(16, 16);
  g.Canvas()->Brush.Color = kRed;
  g.Canvas()->FillRect({0, 0, 16, 16});
  g.Canvas()->SetPixel(0, 0, tk::clWhite);
  a->SetGlyph(&g);
  a->SetGroupIndex(1);
  a->SetDown(true);
  a->MouseDown(kLeft, tk::ssLeft, 5, 5);
  a->SetEnabled(false);  // repaints
  EXPECT_EQ(a->State(), State::bsDisabled);
  EXPECT_EQ(a->DisabledImage().Canvas()->GetPixel(5, 5), RGB((255 + 720) / 4, 180, 180));
  EXPECT_EQ(At(a, 4 + 5, 3 + 5), RGB((255 + 720) / 4, 180, 180));
  a->MouseUp(kLeft, 0, 5, 5);  // the drag ended with the disable
  EXPECT_TRUE(clicked.empty());
  // Down survived the disable, so re-enabling brings back bsExclusive.
  a->SetEnabled(true);
  EXPECT_EQ(a->State(), State::bsExclusive);  // latched buttons come back down
}

// A glyph assigned while disabled rebuilds the disabled image from the new bitmap, so (5, 5) reads
// as faded blue.
TEST_F(SpeedButton, NewGlyphReplacesTheDisabledImage) {
  tk::TBitmap g(16, 16);
  g.Canvas()->Brush.Color = kRed;
  g.Canvas()->FillRect({0, 0, 16, 16});
  g.Canvas()->SetPixel(0, 0, tk::clWhite);
  a->SetGlyph(&g);
  a->SetEnabled(false);
  g.Canvas()->Brush.Color = kBlue;
  g.Canvas()->FillRect({1, 1, 16, 16});
  a->SetGlyph(&g);
  a->Repaint();
  // Not the faded red of the old glyph.
  EXPECT_EQ(a->DisabledImage().Canvas()->GetPixel(5, 5), RGB(180, 180, (255 + 720) / 4));
}

// Only the character after a single & is the accelerator, g for "&Go"; o, or any character on a
// disabled button, returns 0 and clicks nothing.
TEST_F(SpeedButton, AcceleratorClicks) {
  a->SetCaption(L"&Go");
  EXPECT_EQ(a->Perform(CM_DIALOGCHAR, L'g', 0), 1);
  EXPECT_EQ(clicked.size(), 1u);
  EXPECT_EQ(a->Perform(CM_DIALOGCHAR, L'o', 0), 0);
  a->SetEnabled(false);
  EXPECT_EQ(a->Perform(CM_DIALOGCHAR, L'g', 0), 0);
  EXPECT_EQ(clicked.size(), 1u);
  // && is a literal ampersand, so "A&&&b" marks b, and the match ignores case; "A&&b" marks
  // nothing.
  EXPECT_TRUE(TSMyButton::IsAccel(L'B', L"A&&&b"));
  EXPECT_FALSE(TSMyButton::IsAccel(L'&', L"A&&b"));
}

// OnDblClick is raised only while the button is down, and Down sticks only with a group index.
TEST_F(SpeedButton, DoubleClickReportedOnlyWhenDown) {
  int doubles = 0;
  a->OnDblClick = [&](tk::TObject*) { ++doubles; };
  a->DblClick();
  EXPECT_EQ(doubles, 0);
  a->SetGroupIndex(3);
  a->SetDown(true);
  a->DblClick();
  EXPECT_EQ(doubles, 1);
}

// The paint buffer is static: absent with no buttons, created with the first, sized 60 by 40 by
// painting a button of that size, and gone once the last button is destroyed.
TEST(SpeedButtonBuffer, SharedByAllAndCountedByInstance) {
  EXPECT_EQ(TSMyButton::SharedPaintBuffer(), nullptr);
  {
    TSMyButton one(nullptr), two(nullptr);
    ASSERT_NE(TSMyButton::SharedPaintBuffer(), nullptr);
    one.SetBounds(0, 0, 60, 40);
    one.Repaint();
    EXPECT_EQ(TSMyButton::SharedPaintBuffer()->Width(), 60);
    EXPECT_EQ(TSMyButton::SharedPaintBuffer()->Height(), 40);
  }
  EXPECT_EQ(TSMyButton::SharedPaintBuffer(), nullptr);
}

}  // namespace
