// The spin pair on its own: press, repeat timing (the timer driven by hand),
// drag factors, and the painted faces and arrows in light and dark colours.
#include <gtest/gtest.h>

#include <stdexcept>

#include "controls/bispin.h"
#include "controls/drawing.h"
#include "platform/platform.h"
#include "toolkit/backend_test.h"
#include "toolkit/forms.h"
#include "toolkit/stdctrls.h"

using namespace tolvane;
using tk::RGB;
using tk::TColor;

namespace {

const tk::TMouseButton kLeft = tk::TMouseButton::mbLeft;
TColor Grey(int v) { return RGB(v, v, v); }
constexpr TColor kMarker = RGB(1, 2, 3);

class SpinPair : public testing::Test {
 protected:
  void SetUp() override {
    platform::UseLightColors();
    pair = new TBiButton(&form);
    pair->SetParent(&form);
    pair->SetBounds(0, 0, 24, 16);
    pair->OnButtonClick = [this](tk::TObject*) {
      ++events;
      ups += pair->UpPressed;
      downs += pair->DownPressed;
    };
  }
  void TearDown() override { platform::UseLightColors(); }

  bool Running(unsigned* interval = nullptr) {
    return pair->RepeatTimer && tk::backend::TimerRunning(pair->RepeatTimer, interval);
  }
  TColor At(int x, int y) { return pair->Buffer().Canvas()->GetPixel(x, y); }

  tk::TForm form{nullptr};
  TBiButton* pair = nullptr;
  int events = 0, ups = 0, downs = 0;
};

// A pair used outside a numeric edit: its focus control may go first. A press
// afterwards must not reach the freed control (ASan reports a use after free).
TEST_F(SpinPair, FreedFocusControlIsForgotten) {
  form.Show();
  auto* target = new tk::TEdit(&form);
  target->SetParent(&form);
  auto* other = new tk::TEdit(&form);
  other->SetParent(&form);
  pair->SetFocusControl(target);
  pair->MouseDown(kLeft, tk::ssLeft, 20, 8);
  pair->MouseUp(kLeft, 0, 20, 8);
  EXPECT_TRUE(target->Focused());
  other->SetFocus();
  delete target;
  EXPECT_EQ(pair->FocusControl(), nullptr);
  pair->MouseDown(kLeft, tk::ssLeft, 20, 8);
  pair->MouseUp(kLeft, 0, 20, 8);
  EXPECT_EQ(events, 2);
  EXPECT_TRUE(other->Focused());
  // A pair that goes first leaves nothing behind in the control it pointed at.
  auto* second = new TBiButton(&form);
  second->SetFocusControl(other);
  delete second;
  delete other;  // would notify the freed pair if it had kept the request
}

TEST_F(SpinPair, ShortPressGivesExactlyOneEvent) {
  pair->MouseDown(kLeft, tk::ssLeft, 3, 8);
  EXPECT_TRUE(pair->DownPressed);
  EXPECT_FALSE(pair->UpPressed);
  EXPECT_TRUE(pair->MouseCapture());
  pair->MouseUp(kLeft, 0, 3, 8);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(downs, 1);
  EXPECT_FALSE(pair->DownPressed);
  EXPECT_FALSE(pair->MouseCapture());
  EXPECT_FALSE(Running());
}

TEST_F(SpinPair, HoldingRepeatsAfter500ThenEvery100) {
  pair->MouseDown(kLeft, tk::ssLeft, 20, 8);
  EXPECT_EQ(events, 1);
  unsigned interval = 0;
  ASSERT_TRUE(Running(&interval));
  EXPECT_EQ(interval, 500u);
  pair->RepeatTimer->Tick();  // 500 ms after the press
  EXPECT_EQ(events, 2);
  ASSERT_TRUE(Running(&interval));
  EXPECT_EQ(interval, 100u);
  pair->RepeatTimer->Tick();
  pair->RepeatTimer->Tick();
  EXPECT_EQ(events, 4);
  EXPECT_EQ(ups, 4);
  pair->MouseUp(kLeft, 0, 20, 8);
  EXPECT_FALSE(Running());
  // The next press starts over at 500 ms.
  pair->MouseDown(kLeft, tk::ssLeft, 20, 8);
  ASSERT_TRUE(Running(&interval));
  EXPECT_EQ(interval, 500u);
  pair->MouseUp(kLeft, 0, 20, 8);
}

TEST_F(SpinPair, LosingTheCaptureStopsTheRepeatsButNotThePress) {
  pair->MouseDown(kLeft, tk::ssLeft, 20, 8);
  pair->SetMouseCapture(false);
  pair->RepeatTimer->Tick();
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(Running());
  EXPECT_TRUE(pair->UpPressed);
}

TEST_F(SpinPair, HandlerErrorStopsTheRepeatsAndPasses) {
  pair->MouseDown(kLeft, tk::ssLeft, 20, 8);
  pair->OnButtonClick = [](tk::TObject*) { throw std::runtime_error("step failed"); };
  EXPECT_THROW(pair->RepeatTimer->Tick(), std::runtime_error);
  EXPECT_FALSE(Running());
}

TEST_F(SpinPair, OtherButtonsOnlyResetTheFactor) {
  pair->MouseDown(kLeft, tk::ssLeft, 20, 8);
  pair->MouseMove(tk::ssLeft, 60, 8);
  pair->MouseUp(kLeft, 0, 60, 8);
  EXPECT_EQ(pair->StepMultiplier, 3);
  pair->MouseDown(tk::TMouseButton::mbRight, tk::ssRight, 3, 8);
  EXPECT_EQ(pair->StepMultiplier, 1);
  EXPECT_FALSE(pair->DownPressed || pair->UpPressed);
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(Running());
}

struct DragCase {
  int pressX, moveX, multiplier;
};

class SpinDrag : public SpinPair, public testing::WithParamInterface<DragCase> {};

TEST_P(SpinDrag, FactorFromTheSidewaysDistance) {
  const DragCase& c = GetParam();
  pair->MouseDown(kLeft, tk::ssLeft, c.pressX, 8);
  pair->MouseMove(tk::ssLeft, c.moveX, 8);
  EXPECT_EQ(pair->StepMultiplier, c.multiplier);
  pair->MouseUp(kLeft, 0, c.moveX, 8);
  EXPECT_EQ(pair->StepMultiplier, c.multiplier);  // kept after the release
  pair->MouseMove(0, c.pressX, 8);               // moves without a held half change nothing
  EXPECT_EQ(pair->StepMultiplier, c.multiplier);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpinDrag,
    testing::Values(  // right half: outward is to the right
        DragCase{20, 60, 3}, DragCase{20, 0, 0}, DragCase{20, -20, -1}, DragCase{20, 37, 1},
        DragCase{20, 38, 2}, DragCase{20, 3, 1}, DragCase{20, 2, 0}, DragCase{20, -15, 0},
        DragCase{20, -16, -1},
        // left half: outward is to the left
        DragCase{5, -35, 3}, DragCase{5, 25, 0}, DragCase{5, 45, -1}, DragCase{5, 22, 1}));

TEST_F(SpinPair, PlainFacesInLightColours) {
  // Face 240: fill 248, outline 224 on all four sides of each half.
  pair->Repaint();
  EXPECT_EQ(At(5, 5), Grey(248));
  EXPECT_EQ(At(17, 12), Grey(248));
  for (auto [x, y] : {std::pair{0, 0}, {11, 0}, {11, 15}, {0, 15}, {12, 0}, {23, 15}, {5, 15}})
    EXPECT_EQ(At(x, y), Grey(224)) << x << "," << y;
  // Arrows: left tip at (6 - 2, 8) in S3, right tip at (18 + 1, 8) in S0.
  EXPECT_EQ(At(4, 8), Grey(76));
  EXPECT_EQ(At(7, 11), Grey(136));
  EXPECT_EQ(At(19, 8), Grey(136));
  EXPECT_EQ(At(16, 5), Grey(76));
  EXPECT_EQ(At(17, 9), Grey(116));
  EXPECT_EQ(At(17, 8), Grey(96));
}

TEST_F(SpinPair, HeldHalfIsPressedAndTheOtherKeepsItsPicture) {
  pair->Repaint();
  pair->Buffer().Canvas()->SetPixel(17, 3, kMarker);
  pair->MouseDown(kLeft, tk::ssLeft, 3, 8);
  EXPECT_EQ(At(5, 3), RGB(240, 255, 255));       // face + 0x301000, saturating
  EXPECT_EQ(At(0, 0), RGB(208, 208, 255));       // (face - 0x20) + 0x300000
  EXPECT_EQ(At(4, 8), RGB(76, 92, 140));         // S3 + 0x401000
  EXPECT_EQ(At(17, 3), kMarker);                // right half not repainted
  EXPECT_EQ(At(19, 8), Grey(136));               // its arrow is
  pair->MouseUp(kLeft, 0, 3, 8);
  EXPECT_EQ(At(5, 3), Grey(248));
  EXPECT_EQ(At(17, 3), Grey(248));
}

TEST_F(SpinPair, DimmedLookAndDarkColours) {
  pair->Dimmed = true;
  pair->Repaint();
  EXPECT_EQ(At(5, 5), Grey(240));  // dimmed faces are the plain face colour
  EXPECT_EQ(At(4, 8), Grey(240 - 0x3C - 12));
  EXPECT_EQ(At(19, 8), Grey(240 - 0x3C));
  platform::UseDarkColors();  // face 45 (lifted to 53 for the faces), window 32
  pair->Repaint();
  EXPECT_EQ(At(5, 5), Grey(53));
  EXPECT_EQ(At(0, 0), Grey(37));
  EXPECT_EQ(At(4, 8), Grey(45 + 60 - 12));
  pair->Dimmed = false;
  pair->Repaint();
  EXPECT_EQ(At(5, 5), Grey(61));
  EXPECT_EQ(At(4, 8), Grey(45 + 132 - 12));
  EXPECT_EQ(At(19, 8), Grey(177));
}

TEST_F(SpinPair, GradientFaces) {
  pair->SetBounds(0, 0, 24, 40);  // h = 39: stripes of 3 rows
  pair->SetDrawGradient(true);   // painted at once
  EXPECT_TRUE(pair->DrawGradient());
  EXPECT_EQ(At(5, 38), Grey(240));  // lowest stripe: rows 37..39
  EXPECT_EQ(At(5, 37), Grey(240));
  EXPECT_EQ(At(5, 36), Grey(241));
  EXPECT_EQ(At(5, 34), Grey(241));
  EXPECT_EQ(At(5, 33), Grey(242));
  EXPECT_EQ(At(0, 20), Grey(255));  // raised: light left edge (face + 0x10 saturates)
  EXPECT_EQ(At(5, 0), Grey(255));
  EXPECT_EQ(At(11, 20), Grey(208));  // dark right edge
  EXPECT_EQ(At(5, 39), Grey(208));
  pair->MouseDown(kLeft, tk::ssLeft, 3, 20);
  EXPECT_EQ(At(5, 10), ColorAdd(Grey(240), 0x243424));
  EXPECT_EQ(At(0, 20), Grey(208));  // sunken
  EXPECT_EQ(At(11, 20), Grey(255));
  pair->MouseUp(kLeft, 0, 3, 20);
}

}  // namespace
