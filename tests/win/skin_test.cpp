// The skinned standard controls in real windows: a form with a flat page
// control (Tag 15), a drop-down list, a memo, a numeric edit and a group box,
// painted in light and dark system colours (set for real with SetSysColors
// and restored afterwards), captured from the screen and saved as artifacts,
// then spot-checked at pixels only the skin paints. An edit with Tag 999
// keeps the standard frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/skin.h"
#include "platform/platform.h"
#include "toolkit/forms.h"

#include "screenshot.h"

using namespace tolvane;

namespace {

constexpr uint32_t Grey(int v) { return uint32_t(v) * 0x010101u; }

struct Theme {
  const char* name;
  uint32_t face, window, windowText, shadow, grayText, highlight, dkShadow, light;
  // What the skin paints under these colours.
  uint32_t editOuter, editInner;  // face - 64, face + 4 / face + 40, face - 20
  uint32_t comboInner;            // face + 8
  uint32_t arrow;                 // face - 144, saturating
  uint32_t tabLine;               // flat tab line: face - 44 / 176 - 44
  uint32_t groupFrame;            // face - 56 / face + 34
};

const Theme kThemes[] = {
    {"light", Grey(240), Grey(255), Grey(0), Grey(160), Grey(109), Grey(255), Grey(105), Grey(227),  //
     Grey(176), Grey(244), Grey(248), Grey(96), Grey(196), Grey(184)},
    {"dark", Grey(45), Grey(32), Grey(255), Grey(80), Grey(140), Grey(96), Grey(20), Grey(70),  //
     Grey(85), Grey(25), Grey(53), Grey(0), Grey(132), Grey(79)},
};

const int kColourIndexes[] = {COLOR_BTNFACE,   COLOR_WINDOW,      COLOR_WINDOWTEXT, COLOR_BTNSHADOW,
                              COLOR_GRAYTEXT,  COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT};

class SkinForm : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new tk::TForm(nullptr);
    form->SetCaption(L"skin test");
    form->SetClientSize(360, 300);
    form->SetColor(tk::clBtnFace);
    pages = new skin::TPageControl(form);
    pages->Tag = skin::kFlatTabsNoBottom;
    pages->SetBounds(2, 2, 350, 150);
    pages->SetParent(form);
    for (const wchar_t* cap : {L"BlurXterm", L"NoiseXterm"}) {
      auto* s = new tk::TTabSheet(form);
      s->SetCaption(cap);
      s->SetPageControl(pages);
    }
    group = new skin::TGroupBox(form);
    group->SetBounds(2, 0, 330, 100);
    group->SetCaption(L"Options");
    group->SetParent(pages->Pages(0));
    combo = new skin::TComboBox(form);
    combo->Items = {L"Latest", L"4.0"};
    combo->SetItemIndex(0);
    combo->SetBounds(44, 39, 72, 21);
    combo->SetParent(group);
    number = new skin::TNumEdit(form);
    number->SetBounds(181, 39, 62, 22);
    number->SetText(L"0.5");
    number->SetParent(group);
    memo = new skin::TMemo(form);
    memo->SetBounds(8, 160, 333, 73);
    memo->Lines()->Add(L"Plugin for RC-Astro CLI tools, version 1.01.");
    memo->SetReadOnly(true);
    memo->SetParent(form);
    standard = new skin::TEdit(form);
    standard->Tag = kKeepStandardLook;
    standard->SetBounds(8, 245, 100, 22);
    standard->SetText(L"standard");
    standard->SetParent(form);
    form->ShowForm();
    testwin::PumpMessages();
  }
  void TearDown() override {
    delete form;
  }
  void Use(const Theme& t) {
    colours_.Set({t.face, t.window, t.windowText, t.shadow, t.grayText, t.highlight, t.dkShadow, t.light});
    SendMessageW(H(form), WM_SYSCOLORCHANGE, 0, 0);
  }
  static HWND H(tk::TControl* c) { return static_cast<HWND>(c->Handle()); }
  // The control's window rectangle in the form's client coordinates.
  RECT Place(tk::TControl* c) {
    RECT r;
    GetWindowRect(H(c), &r);
    MapWindowPoints(nullptr, H(form), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  uint32_t At(const testwin::Shot& s, tk::TControl* c, int x, int y) {
    RECT r = Place(c);
    return s.At(r.left + x, r.top + y);
  }

  tk::TForm* form = nullptr;
  skin::TPageControl* pages = nullptr;
  skin::TGroupBox* group = nullptr;
  skin::TComboBox* combo = nullptr;
  skin::TNumEdit* number = nullptr;
  skin::TMemo* memo = nullptr;
  skin::TEdit* standard = nullptr;
  testwin::SysColours colours_{kColourIndexes};
};

TEST_F(SkinForm, PaintsInLightAndDarkSystemColours) {
  for (const Theme& t : kThemes) {
    SCOPED_TRACE(t.name);
    Use(t);
    ASSERT_EQ(platform::SysColor(COLOR_BTNFACE), t.face);  // real system colours
    testwin::Shot s = testwin::CaptureClient(H(form));
    testwin::SavePng(s, testwin::ArtifactPath(std::string("skin-") + t.name + ".png"));

    // Edit-like controls: both frames over the window rectangle, all round.
    for (tk::TControl* c : std::vector<tk::TControl*>{memo, number}) {
      RECT r = Place(c);
      const int w = r.right - r.left, h = r.bottom - r.top;
      EXPECT_EQ(At(s, c, 0, h / 2), t.editOuter);
      EXPECT_EQ(At(s, c, w - 1, h / 2), t.editOuter);
      EXPECT_EQ(At(s, c, w / 2, h - 1), t.editOuter);
      EXPECT_EQ(At(s, c, 1, h / 2), t.editInner);
      EXPECT_EQ(At(s, c, w / 2, 1), t.editInner);
    }
    // Tag 999: the standard sunken edge, not the skin's frame.
    EXPECT_EQ(At(s, standard, 0, 10), t.shadow);
    EXPECT_NE(At(s, standard, 0, 10), t.editOuter);

    // Drop-down list: shadow frame, the lighter inner frame, the arrow's top row.
    RECT cr;
    GetClientRect(H(combo), &cr);
    const int thumb = GetSystemMetrics(SM_CXHTHUMB);
    const int cx = (2 * cr.right - thumb - 3) / 2, cy = cr.bottom / 2 + 2;
    EXPECT_EQ(At(s, combo, 0, 5), t.shadow);
    EXPECT_EQ(At(s, combo, 1, 5), t.comboInner);
    EXPECT_EQ(At(s, combo, cx - 3, cy - 3), t.arrow);
    EXPECT_EQ(At(s, combo, cx + 3, cy - 3), t.arrow);
    EXPECT_EQ(At(s, combo, cx, cy), t.arrow);
    EXPECT_EQ(At(s, combo, cx, cy + 1), t.face);

    // Group box: a single frame line; the caption's background cuts its top.
    EXPECT_EQ(At(s, group, 0, 30), t.groupFrame);
    EXPECT_EQ(At(s, group, 1, 30), t.face);
    EXPECT_EQ(At(s, group, 100, group->Height() - 1), t.groupFrame);

    // Page control, Tag 15: no side or bottom frame, a tab-line baseline.
    RECT tab0;
    SendMessageW(H(pages), TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab0));
    EXPECT_EQ(At(s, pages, 0, pages->Height() - 10), t.face);
    EXPECT_EQ(At(s, pages, pages->Width() - 1, pages->Height() - 10), t.face);
    EXPECT_EQ(At(s, pages, pages->Width() / 2, pages->Height() - 1), t.face);
    EXPECT_EQ(At(s, pages, pages->Width() - 3, tab0.bottom), t.tabLine);
    EXPECT_EQ(At(s, pages, 1, tab0.bottom), t.tabLine);
    // The selected first tab is raised by two and open at the bottom.
    EXPECT_EQ(At(s, pages, tab0.left + 3, tab0.top - 2), t.tabLine);
    EXPECT_EQ(At(s, pages, tab0.left + 3, tab0.bottom), t.face);
  }
}

TEST_F(SkinForm, SelectingAnotherTabMovesTheRaisedTab) {
  pages->Select_(1);
  testwin::Shot s = testwin::CaptureClient(H(form));
  RECT tab0, tab1;
  SendMessageW(H(pages), TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab0));
  SendMessageW(H(pages), TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab1));
  const uint32_t face = platform::SysColor(COLOR_BTNFACE);
  EXPECT_EQ(At(s, pages, tab1.left + 3, tab1.bottom), face);
  EXPECT_NE(At(s, pages, tab0.left + 3, tab0.bottom), face);
}

TEST_F(SkinForm, ComboKeepsItsOverlayWhenFocusedAndOpened) {
  const Theme& t = kThemes[0];
  Use(t);
  combo->SetFocus();
  SendMessageW(H(combo), CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageW(H(combo), CB_SHOWDROPDOWN, FALSE, 0);
  testwin::PumpMessages();
  EXPECT_EQ(GetFocus(), H(combo));
  testwin::Shot s = testwin::CaptureClient(H(form));
  EXPECT_EQ(At(s, combo, 0, 5), t.shadow);
  EXPECT_EQ(At(s, combo, 1, 5), t.comboInner);
}

// Regression: the focus of a control nested in a tab sheet used to move to its
// dying parents while the form was destroyed, entering half-destroyed controls.
TEST_F(SkinForm, DestroyingTheFormWithANestedControlFocusedEntersNothing) {
  int enters = 0;
  for (tk::TWinControl* c : std::vector<tk::TWinControl*>{group, pages->Pages(0), pages})
    c->OnEnter = [&](tk::TObject*) { ++enters; };
  number->SetFocus();
  testwin::PumpMessages();
  ASSERT_EQ(GetFocus(), H(number));
  delete form;
  form = nullptr;
  EXPECT_EQ(enters, 0);
}

TEST_F(SkinForm, InactiveComboAndEditChangeOnlyColour) {
  SetControlsEnabled({combo, number, memo}, false);
  testwin::PumpMessages();
  EXPECT_TRUE(IsWindowEnabled(H(combo)));
  EXPECT_TRUE(IsWindowEnabled(H(number)));
  testwin::Shot s = testwin::CaptureClient(H(form));
  testwin::SavePng(s, testwin::ArtifactPath("skin-inactive.png"));
  // The edit's text area, between the text and the spin pair, now shows the
  // button face instead of the window colour.
  const int x = number->SpinButton()->Left() - 2, y = number->Height() / 2;
  EXPECT_EQ(At(s, number, x, y), platform::SysColor(COLOR_BTNFACE));
  SetControlsEnabled({combo, number, memo}, true);
  s = testwin::CaptureClient(H(form));
  EXPECT_EQ(At(s, number, x, y), platform::SysColor(COLOR_WINDOW));
}

}  // namespace
