#include <gtest/gtest.h>

#include <vector>

#include "controls/track.h"
#include "platform/platform.h"
#include "toolkit/forms.h"

using namespace tolvane;
using tk::RGB;
using tk::TColor;

namespace {

TColor Grey(int v) { return RGB(v, v, v); }
const tk::TMouseButton kLeft = tk::TMouseButton::mbLeft;

class TrackTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::UseLightColors();
    form.Show();  // a hidden form's controls cannot take the focus
    track = new TMXTrack(&form);
    track->SetParent(&form);
    track->SetBounds(0, 0, 160, 20);
    track->OnChange = [this](tk::TObject*) { changes.push_back(track->Value()); };
  }
  void TearDown() override { platform::UseLightColors(); }
  TColor At(int x, int y) { return track->Buffer().Canvas()->GetPixel(x, y); }

  tk::TForm form{nullptr};
  TMXTrack* track = nullptr;
  std::vector<int> changes;  // Value at each OnChange
};

TEST_F(TrackTest, Defaults) {
  TMXTrack t(nullptr);
  EXPECT_EQ(t.Width(), 160);
  EXPECT_EQ(t.Height(), 20);
  EXPECT_EQ(t.MinValue(), 0);
  EXPECT_EQ(t.MaxValue(), 10);
  EXPECT_EQ(t.Value(), 5);
  EXPECT_EQ(t.Increment(), 2);
  EXPECT_FALSE(t.TabStop);
  EXPECT_EQ(t.DialogCode(), tk::DLGC_WANTARROWS);
}

TEST_F(TrackTest, Geometry) {
  EXPECT_EQ(track->GrooveOffset(), 5);
  EXPECT_EQ(track->ValueToPos(0), 4);
  EXPECT_EQ(track->ValueToPos(10), 155);
  EXPECT_EQ(track->ValueToPos(5), 80);  // round(75.5) = 76, halves to even
  EXPECT_EQ(track->PosToValue(80), 5);
  EXPECT_EQ(track->PosToValue(-50), 0);
  EXPECT_EQ(track->PosToValue(500), 10);
  for (int v = 0; v <= 10; ++v) EXPECT_EQ(track->PosToValue(track->ValueToPos(v)), v);
  track->SetBounds(0, 0, 160, 5);
  EXPECT_EQ(track->GrooveOffset(), 0);  // never negative
}

TEST_F(TrackTest, CodeSettersFireNothing) {
  track->SetValue(20);
  EXPECT_EQ(track->Value(), 10);
  track->SetValue(-3);
  EXPECT_EQ(track->Value(), 0);
  track->SetMinValue(15);  // above the maximum: both follow
  EXPECT_EQ(track->MaxValue(), 15);
  EXPECT_EQ(track->Value(), 15);
  track->SetMaxValue(-2);
  EXPECT_EQ(track->MinValue(), -2);
  EXPECT_EQ(track->Value(), -2);
  EXPECT_TRUE(changes.empty());
}

TEST_F(TrackTest, EqualLimitsMapEverythingToThatValue) {
  track->SetMinValue(7);
  track->SetMaxValue(7);
  EXPECT_EQ(track->ValueToPos(7), 4);
  EXPECT_EQ(track->PosToValue(100), 7);
  track->MouseDown(kLeft, 0, 100, 10);  // beside the knob: a step the limits undo
  EXPECT_EQ(track->Value(), 7);
  EXPECT_EQ(changes, std::vector<int>{7});
}

struct PressCase {
  int x;
  bool drags;
  int value;
};

class TrackPress : public TrackTest, public testing::WithParamInterface<PressCase> {};

// The knob of value 5 sits at 80; within 4 pixels a press grabs it, from 5
// pixels away it steps by Increment toward the pointer.
TEST_P(TrackPress, GrabsOrSteps) {
  const PressCase& c = GetParam();
  track->MouseDown(kLeft, 0, c.x, 10);
  EXPECT_EQ(track->Dragging(), c.drags);
  EXPECT_EQ(track->Value(), c.value);
  EXPECT_EQ(changes.size(), c.drags ? 0u : 1u);
  EXPECT_TRUE(track->Focused());
}

INSTANTIATE_TEST_SUITE_P(Distances, TrackPress,
                         testing::Values(PressCase{84, true, 5}, PressCase{76, true, 5},
                                         PressCase{80, true, 5}, PressCase{85, false, 7},
                                         PressCase{75, false, 3}, PressCase{150, false, 7}));

TEST_F(TrackTest, DragFollowsThePointerWithItsGrabOffset) {
  track->MouseDown(kLeft, 0, 82, 10);  // grabbed 2 pixels right of the centre
  ASSERT_TRUE(track->Dragging());
  track->MouseMove(0, 97, 10);  // knob to 95: round(91 * 10 / 151) = 6
  EXPECT_EQ(track->Value(), 6);
  track->MouseMove(0, 98, 10);  // still 6: no event
  track->MouseMove(0, 500, 10);
  EXPECT_EQ(track->Value(), 10);
  EXPECT_EQ(changes, (std::vector<int>{6, 10}));
  track->MouseUp(kLeft, 0, 500, 10);
  EXPECT_FALSE(track->Dragging());
  track->MouseMove(0, 10, 10);  // no drag any more
  EXPECT_EQ(track->Value(), 10);
}

TEST_F(TrackTest, VerticalBarUsesY) {
  track->SetBounds(0, 0, 20, 160);
  track->SetVertical(true);
  track->MouseDown(kLeft, 0, 10, 85);
  EXPECT_EQ(track->Value(), 7);
  track->MouseDown(kLeft, 0, 85, 10);  // x is across the bar: position 10, step down
  EXPECT_EQ(track->Value(), 5);
}

struct KeyCase {
  uint16_t key;
  int value;  // from 5 with Increment 2
};

class TrackKeys : public TrackTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(TrackKeys, StepAndFire) {
  uint16_t key = GetParam().key;
  track->KeyDown(key, 0);
  EXPECT_EQ(track->Value(), GetParam().value);
  EXPECT_EQ(changes.size(), GetParam().value == 5 ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Keys, TrackKeys,
                         testing::Values(KeyCase{tk::VK_LEFT, 3}, KeyCase{tk::VK_RIGHT, 7},
                                         KeyCase{tk::VK_UP, 1}, KeyCase{tk::VK_PRIOR, 1},
                                         KeyCase{tk::VK_DOWN, 9}, KeyCase{tk::VK_NEXT, 9},
                                         KeyCase{tk::VK_HOME, 5}, KeyCase{tk::VK_SPACE, 5}));

TEST_F(TrackTest, KeyAtTheLimitStillFires) {
  track->SetValue(10);
  uint16_t key = tk::VK_RIGHT;
  track->KeyDown(key, 0);
  EXPECT_EQ(track->Value(), 10);
  EXPECT_EQ(changes, std::vector<int>{10});
}

TEST_F(TrackTest, KeyChangedByOnKeyDownIsTheOneHandled) {
  track->OnKeyDown = [](tk::TObject*, uint16_t& key, tk::TShiftState) {
    if (key == tk::VK_RIGHT) key = 0;
  };
  uint16_t key = tk::VK_RIGHT;
  track->KeyDown(key, 0);
  EXPECT_EQ(track->Value(), 5);
  EXPECT_TRUE(changes.empty());
}

// ---- painting -----------------------------------------------------------------

TEST_F(TrackTest, GrooveKnobAndBackground) {
  track->PaintNow();
  const int g = 5;
  EXPECT_EQ(At(0, g + 2), Grey(112));   // top edge: face - 0x80
  EXPECT_EQ(At(159, g + 2), Grey(112));
  EXPECT_EQ(At(0, g + 4), Grey(112));   // left edge
  EXPECT_EQ(At(10, g + 6), Grey(192));  // bottom edge: face - 0x30
  EXPECT_EQ(At(159, g + 4), Grey(192)); // right edge
  EXPECT_EQ(At(10, g + 4), tk::clWhite);  // BarColor clWindow inside
  EXPECT_EQ(At(10, 0), Grey(240));
  EXPECT_EQ(At(10, 19), Grey(240));
  // The knob of value 5: top-left at (76, 5); its centre grey D4, its white corner transparent.
  EXPECT_EQ(At(80, g + 4), Grey(0xD4));
  EXPECT_EQ(At(78, g), Grey(0x9E));
  EXPECT_EQ(At(76, g), Grey(240));
  EXPECT_EQ(At(76, g + 4), Grey(0x93));
}

TEST_F(TrackTest, FocusDarkensTheEdges) {
  track->SetFocus();
  ASSERT_TRUE(track->Focused());
  track->PaintNow();
  EXPECT_EQ(At(10, 7), Grey(96));
  EXPECT_EQ(At(10, 11), Grey(176));
}

TEST_F(TrackTest, BarColourAndDarkFace) {
  platform::UseDarkColors();
  track->SetBarColor(RGB(10, 200, 30));
  track->PaintNow();
  EXPECT_EQ(At(10, 9), RGB(10, 200, 30));
  EXPECT_EQ(At(10, 7), Grey(0));        // 0x2D - 0x80 saturates
  EXPECT_EQ(At(10, 11), Grey(0));       // 0x2D - 0x30 saturates too
  EXPECT_EQ(At(10, 0), Grey(0x2D));
}

std::vector<int> TickColumns(TMXTrack* t, int row) {
  std::vector<int> xs;
  for (int x = 0; x < t->Width(); ++x)
    if (t->Buffer().Canvas()->GetPixel(x, row) == Grey(160)) xs.push_back(x);
  return xs;
}

TEST_F(TrackTest, TickMarks) {
  track->SetMarks(10);
  track->PaintNow();
  const std::vector<int> expected{4, 19, 34, 49, 64, 80, 95, 110, 125, 140, 155};
  for (int row : {2, 3, 4}) EXPECT_EQ(TickColumns(track, row), expected) << row;
  EXPECT_TRUE(TickColumns(track, 1).empty());
  track->SetFlipMarks(true);
  track->PaintNow();
  for (int row : {14, 15, 16}) EXPECT_EQ(TickColumns(track, row), expected) << row;
  EXPECT_TRUE(TickColumns(track, 4).empty());
}

TEST_F(TrackTest, NoTicksWhenTooDense) {
  track->SetMarks(100);  // 1.52 pixels apart
  track->PaintNow();
  EXPECT_TRUE(TickColumns(track, 4).empty());
}

TEST_F(TrackTest, DragRepaintsOnlyTheKnobBand) {
  track->SetMarks(10);
  track->PaintNow();
  tk::TCanvas* c = track->Buffer().Canvas();
  c->SetPixel(30, 19, RGB(1, 2, 3));  // below the band: must survive a drag paint
  c->SetPixel(30, 1, RGB(1, 2, 3));
  track->MouseDown(kLeft, 0, 80, 10);
  track->MouseMove(0, 110, 10);  // knob to 110: value 7
  ASSERT_EQ(track->Value(), 7);
  EXPECT_EQ(At(30, 19), RGB(1, 2, 3));
  EXPECT_EQ(At(30, 1), RGB(1, 2, 3));
  EXPECT_EQ(At(19, 4), Grey(160));      // ticks stay from the last full paint
  EXPECT_EQ(At(80, 9), tk::clWhite);    // the old knob is gone from the groove
  EXPECT_EQ(At(110, 9), Grey(0xD4));    // the new one: ValueToPos(7) = 110
  track->PaintNow();                    // the next paint is a full one again
  EXPECT_EQ(At(30, 19), Grey(240));
}

}  // namespace
