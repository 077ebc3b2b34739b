// The canvas's text-drawing seam: what a control paints as text is reported
// with the control, the font and the place, and measuring is not reported.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/graphics.h"
#include "toolkit/messages.h"
#include "toolkit/stdctrls.h"

using namespace tk;

namespace {

class TextDrawingSeam : public ::testing::Test {
 protected:
  // Every report made while the test runs is appended to seen, through one observer set for the
  // whole process.
  void SetUp() override {
    SetTextDrawingObserver([this](const TTextDrawing& d) { seen.push_back(d); });
  }
  // Clearing the observer keeps later tests from reporting into this fixture's vector after it is
  // freed.
  void TearDown() override { SetTextDrawingObserver(nullptr); }
  std::vector<TTextDrawing> seen;
};

TEST_F(TextDrawingSeam, ALabelReportsItsCaptionAsItsOwn) {
  TLabel label(nullptr);
  label.SetBounds(3, 4, 40, 13);
  label.SetCaption(L"Overlap");
  label.Alignment = TAlignment::taRightJustify;
  // Only the reports from PaintNow below are counted.
  seen.clear();
  label.PaintNow();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].painting, &label);
  EXPECT_EQ(seen[0].text, L"Overlap");
  EXPECT_FALSE(seen[0].textOut);
  EXPECT_EQ(seen[0].rect, (TRect{0, 0, 40, 13}));  // the label's own pixels
  EXPECT_TRUE(seen[0].flags & DT_RIGHT);
  EXPECT_EQ(seen[0].font, label.Font());
}

TEST_F(TextDrawingSeam, ScopesNestAndMeasuringIsNotDrawing) {
  TBitmap b(50, 20);
  TCanvas* c = b.Canvas();
  int outer = 0, inner = 0;
  {
    // Reports made while a scope lives carry the pointer it was given; a nested scope replaces it,
    // and the outer one applies again once the inner ends.
    TPaintingScope a(&outer);
    c->TextOut(2, 3, L"a");
    {
      TPaintingScope n(&inner);
      c->TextOut(4, 5, L"b");
    }
    TRect r{0, 0, 50, 20};
    c->DrawText(L"c", r, DT_CALCRECT);  // measures only
    // TextWidth also only measures, so like DT_CALCRECT it is not reported.
    c->TextWidth(L"d");
    c->DrawText(L"e", r, DT_SINGLELINE | DT_CENTER);
  }
  c->TextOut(0, 0, L"f");
  // Four reports, for "a", "b", "e" and "f"; the measured "c" and "d" are absent.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].painting, &outer);
  EXPECT_TRUE(seen[0].textOut);
  EXPECT_EQ(seen[0].rect.Left, 2);
  EXPECT_EQ(seen[0].rect.Top, 3);
  EXPECT_EQ(seen[1].painting, &inner);
  EXPECT_EQ(seen[2].painting, &outer);
  EXPECT_EQ(seen[2].text, L"e");
  EXPECT_EQ(seen[2].flags, DT_SINGLELINE | DT_CENTER);
  // Drawing outside every scope is reported with no painting owner.
  EXPECT_EQ(seen[3].painting, nullptr);
}

}  // namespace
