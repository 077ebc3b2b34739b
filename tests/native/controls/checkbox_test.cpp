#include <gtest/gtest.h>

#include "controls/checkbox.h"
#include "platform/platform.h"
#include "toolkit/forms.h"
#include "toolkit/stdctrls.h"

using namespace tolvane;
using tk::RGB;
using tk::TColor;

namespace {

TColor Grey(int v) { return RGB(v, v, v); }
const tk::TMouseButton kLeft = tk::TMouseButton::mbLeft;

class CheckTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::UseLightColors();
    form.Show();
    box = Add<TMyChkBox>(&form, L"Lunar");
  }
  void TearDown() override { platform::UseLightColors(); }

  template <typename T>
  T* Add(tk::TWinControl* parent, const std::wstring& caption) {
    T* c = new T(&form);
    c->SetParent(parent);
    c->SetBounds(0, 0, 120, 17);
    c->SetCaption(caption);
    c->OnClick = [this, c](tk::TObject* s) { clicks.push_back(static_cast<tk::TControl*>(s)); };
    return c;
  }
  TColor At(tk::TCustomControl* c, int x, int y) { return c->Buffer().Canvas()->GetPixel(x, y); }

  tk::TForm form{nullptr};
  TMyChkBox* box = nullptr;
  std::vector<tk::TControl*> clicks;
};

TEST_F(CheckTest, Defaults) {
  EXPECT_FALSE(box->Checked());
  EXPECT_TRUE(box->TabStop);
  EXPECT_EQ(box->Alignment, tk::TAlignment::taRightJustify);
  EXPECT_FALSE(box->AllowGrayed);
  EXPECT_EQ(box->State, TCheckBoxState::cbUnchecked);
}

TEST_F(CheckTest, SetterFiresOnlyOnChange) {
  box->SetChecked(false);
  EXPECT_TRUE(clicks.empty());
  box->SetChecked(true);  // also when the program sets it: restoring settings relies on it
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(clicks.size(), 1u);
  box->SetChecked(true);
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_EQ(At(box, 5, 11), tk::clBlack);  // painted at once: the mark is there
}

TEST_F(CheckTest, ClickTogglesTakesFocusAndFires) {
  box->MouseDown(kLeft, 0, 5, 5);
  box->MouseUp(kLeft, 0, 5, 5);
  EXPECT_TRUE(box->Checked());
  EXPECT_TRUE(box->Focused());
  EXPECT_EQ(clicks.size(), 1u);
  box->MouseUp(kLeft, 0, 500, 5);  // released outside: no click
  EXPECT_TRUE(box->Checked());
  box->MouseUp(kLeft, 0, 5, 5);
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(CheckTest, SpaceTogglesAfterOnKeyPress) {
  wchar_t key = L' ';
  box->KeyPress(key);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(clicks.size(), 1u);
  key = L'a';
  box->KeyPress(key);
  EXPECT_TRUE(box->Checked());
  // A handler that replaces the space stops the toggle; one that makes a space starts it.
  box->OnKeyPress = [](tk::TObject*, wchar_t& k) { k = k == L' ' ? L'x' : (k == L'y' ? L' ' : k); };
  key = L' ';
  box->KeyPress(key);
  EXPECT_TRUE(box->Checked());
  key = L'y';
  box->KeyPress(key);
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(clicks.size(), 2u);
}

// H = 17: box width and height 15, top 2; square (0, 2, 13, 15); caption at
// x = 19, y = 2; focus frame (17, 0, 19 + tw + 2, 17).
TEST_F(CheckTest, PaintsBoxCaptionAndFocusFrame) {
  box->PaintNow();
  EXPECT_EQ(At(box, 0, 2), Grey(170));
  EXPECT_EQ(At(box, 12, 14), Grey(170));
  EXPECT_EQ(At(box, 5, 8), tk::clWhite);
  EXPECT_EQ(At(box, 20, 2 + 6), tk::clBlack);  // first caption character
  EXPECT_EQ(At(box, 17, 0), Grey(240));        // no focus yet
  box->SetFocus();  // repaints with the focus frame
  EXPECT_EQ(At(box, 17, 0), Grey(240 ^ 0xFF));
  EXPECT_EQ(At(box, 18, 0), Grey(240));
  // "Lunar" is 30 pixels wide in the stand-in font: the frame's last column is 50.
  EXPECT_EQ(At(box, 50, 15), Grey(15));
  EXPECT_EQ(At(box, 51, 15), Grey(240));
  form.FocusControl_(nullptr);  // focus lost: the frame is wiped
  EXPECT_EQ(At(box, 17, 0), Grey(240));
}

TEST_F(CheckTest, EmptyCaptionNeverShowsAFocusFrame) {
  box->SetCaption(L"");
  box->SetFocus();
  ASSERT_TRUE(box->Focused());
  box->PaintNow();
  for (int x = 15; x < 30; ++x) EXPECT_EQ(At(box, x, 0), Grey(240)) << x;
}

TEST_F(CheckTest, DisabledLook) {
  box->SetChecked(true);
  box->SetEnabled(false);
  box->PaintNow();
  EXPECT_EQ(At(box, 0, 2), Grey(189));
  EXPECT_EQ(At(box, 3, 5), Grey(240));       // face-coloured fill
  EXPECT_EQ(At(box, 5, 11), Grey(160));      // button-shadow mark
  EXPECT_EQ(At(box, 20, 8), Grey(0x6D));     // caption in the grey text colour
}

TEST_F(CheckTest, DarkTheme) {
  platform::UseDarkColors();
  box->SetChecked(true);
  box->PaintNow();
  EXPECT_EQ(At(box, 0, 2), Grey(45 + 56));
  EXPECT_EQ(At(box, 3, 5), Grey(0x20));      // dark window colour inside
  EXPECT_EQ(At(box, 5, 11), tk::clWhite);    // light mark
  EXPECT_EQ(At(box, 20, 8), tk::clWhite);    // light caption
  EXPECT_EQ(At(box, 60, 1), Grey(0x2D));     // background in the control's colour
}

TEST_F(CheckTest, LowControlShrinksTheBox) {
  box->SetBounds(0, 0, 120, 12);  // H - 1 < 15: box 11, square 9 x 9 from row 1
  auto g = box->BoxGeometry();
  EXPECT_EQ(g.height, 11);
  EXPECT_EQ(g.width, 11);
  EXPECT_EQ(g.top, 1);
  box->PaintNow();
  EXPECT_EQ(At(box, 8, 9), Grey(170));
  EXPECT_EQ(At(box, 9, 9), Grey(240));
}

// ---- radio buttons ------------------------------------------------------------

class RadioTest : public CheckTest {
 protected:
  void SetUp() override {
    CheckTest::SetUp();
    a = Add<TMyRadButton>(&form, L"A");
    b = Add<TMyRadButton>(&form, L"B");
    group = new tk::TGroupBox(&form);
    group->SetParent(&form);
    c = Add<TMyRadButton>(group, L"C");
  }
  TMyRadButton *a = nullptr, *b = nullptr, *c = nullptr;
  tk::TGroupBox* group = nullptr;
};

TEST_F(RadioTest, ClickChecksAndUnchecksTheSiblings) {
  c->SetChecked(true);  // another parent: another group
  clicks.clear();
  a->MouseUp(kLeft, 0, 3, 3);
  EXPECT_TRUE(a->Checked());
  EXPECT_TRUE(a->Focused());
  EXPECT_EQ(clicks, std::vector<tk::TControl*>{a});
  b->MouseUp(kLeft, 0, 3, 3);
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(c->Checked());
  EXPECT_EQ(clicks, (std::vector<tk::TControl*>{a, b}));  // unchecking raises nothing
}

TEST_F(RadioTest, ClickOnTheCheckedButtonRaisesNothing) {
  a->SetChecked(true);
  clicks.clear();
  a->MouseUp(kLeft, 0, 3, 3);
  EXPECT_TRUE(a->Checked());
  EXPECT_TRUE(clicks.empty());
  ASSERT_TRUE(a->OnClick);  // the handler is back for the next click
  b->SetChecked(true);
  EXPECT_EQ(clicks, std::vector<tk::TControl*>{b});
}

TEST_F(RadioTest, SetterUnchecksOthersAndFiresOnlyWhenChecking) {
  a->SetChecked(true);
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  b->SetChecked(false);
  EXPECT_EQ(clicks, (std::vector<tk::TControl*>{a, b}));
}

TEST_F(RadioTest, SpaceChecksOnlyAnUncheckedButton) {
  wchar_t key = L' ';
  a->KeyPress(key);
  EXPECT_TRUE(a->Checked());
  key = L' ';
  a->KeyPress(key);
  EXPECT_TRUE(a->Checked());
  EXPECT_EQ(clicks, std::vector<tk::TControl*>{a});
}

TEST_F(RadioTest, PaintsRingDotAndCaption) {
  a->SetChecked(true);
  // Circle from l = 0 to r = 13, t = 2: ring top at row 2, dot (4, 6) .. (7, 9).
  EXPECT_EQ(At(a, 5, 2), Grey(144));
  EXPECT_EQ(At(a, 5, 7), Grey(84));
  EXPECT_EQ(At(a, 19, 8), tk::clBlack);  // caption from x = 18
  EXPECT_EQ(At(a, 18, 8), Grey(240));
  a->SetFocus();
  EXPECT_EQ(At(a, 16, 0), Grey(15));    // focus frame from x = c + 1
}

TEST_F(RadioTest, DisabledGroupBoxDrawsItsButtonsDisabled) {
  c->PaintNow();
  EXPECT_EQ(At(c, 5, 2), Grey(144));
  group->SetEnabled(false);
  EXPECT_TRUE(c->Enabled());
  c->PaintNow();
  EXPECT_EQ(At(c, 5, 2), Grey(168));
  EXPECT_EQ(At(c, 19, 8), Grey(0x6D));
  EXPECT_EQ(At(c, 8, 5), Grey(240));
}

}  // namespace
