// The control library in real windows: a form with a gauge, a track bar, a
// check box and a radio button, painted in light and dark system colours
// (set for real with SetSysColors), captured from the screen and saved as
// artifacts, then spot-checked where only a correct paint gives the colour.
// Input goes through real window messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/checkbox.h"
#include "controls/gauge.h"
#include "controls/track.h"
#include "platform/platform.h"
#include "toolkit/forms.h"

#include "screenshot.h"

using namespace tolvane;

namespace {

constexpr uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }
constexpr uint32_t Grey(int v) { return Rgb(v, v, v); }

struct Theme {
  const char* name;
  uint32_t face, window, windowText, shadow, grayText;
  // What a correct paint gives under these colours.
  uint32_t gaugeCorner;  // face - 0x14
  uint32_t grooveTop;    // face - 0x80, saturating
  uint32_t checkOuter;   // face - 70 (light) or face + 56 (dark)
  uint32_t ring;         // shadow - 16
  uint32_t dot;          // window text, rgb(84, 84, 84) when that is black
};

const Theme kThemes[] = {
    {"light", Grey(240), Grey(255), Grey(0), Grey(160), Grey(109), Grey(220), Grey(112), Grey(170),
     Grey(144), Grey(84)},
    {"dark", Grey(45), Grey(32), Grey(255), Grey(80), Grey(140), Grey(25), Grey(0), Grey(101), Grey(64),
     Grey(255)},
};

const int kColourIndexes[] = {COLOR_BTNFACE, COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNSHADOW,
                              COLOR_GRAYTEXT};

class ControlsForm : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new tk::TForm(nullptr);
    form->SetCaption(L"controls test");
    form->SetClientSize(240, 150);
    form->SetColor(tk::clBtnFace);
    gauge = new TMyGauge(form);
    gauge->SetBounds(10, 10, 201, 26);
    gauge->SetParent(form);
    gauge->SetMaxValue(100);
    gauge->SetProgress(50);
    track = new TMXTrack(form);
    track->SetBounds(10, 50, 160, 20);
    track->SetMarks(10);
    track->SetParent(form);
    box = new TMyChkBox(form);
    box->SetBounds(10, 80, 120, 17);
    box->SetCaption(L"Lunar/ planetary mode");
    box->SetParent(form);
    radio = new TMyRadButton(form);
    radio->SetBounds(10, 105, 120, 17);
    radio->SetCaption(L"Radio");
    radio->SetParent(form);
    form->ShowForm();
    testwin::PumpMessages();
  }
  void TearDown() override {
    delete form;
  }
  void Use(const Theme& t) {
    colours_.Set({t.face, t.window, t.windowText, t.shadow, t.grayText});
    SendMessageW(H(form), WM_SYSCOLORCHANGE, 0, 0);
  }
  HWND H(tk::TControl* c) { return static_cast<HWND>(c->Handle()); }
  uint32_t At(const testwin::Shot& s, tk::TControl* c, int x, int y) {
    return s.At(c->Left() + x, c->Top() + y);
  }

  tk::TForm* form = nullptr;
  TMyGauge* gauge = nullptr;
  TMXTrack* track = nullptr;
  TMyChkBox* box = nullptr;
  TMyRadButton* radio = nullptr;
  testwin::SysColours colours_{kColourIndexes};
};

TEST_F(ControlsForm, PaintsInLightAndDarkSystemColours) {
  box->SetChecked(true);
  radio->SetChecked(true);
  box->SetFocus();
  testwin::PumpMessages();
  for (const Theme& t : kThemes) {
    SCOPED_TRACE(t.name);
    Use(t);
    ASSERT_EQ(platform::SysColor(COLOR_BTNFACE), t.face);  // real system colours
    testwin::Shot s = testwin::CaptureClient(H(form));
    testwin::SavePng(s, testwin::ArtifactPath(std::string("controls-") + t.name + ".png"));
    EXPECT_EQ(s.At(3, 3), t.face);
    // Gauge: rounded frame corner; the tube's middle row in ForeColor, the
    // empty part's middle row in BackColor.
    EXPECT_EQ(At(s, gauge, 0, 0), t.gaugeCorner);
    EXPECT_EQ(At(s, gauge, 40, 13), Rgb(8, 208, 40));
    EXPECT_EQ(At(s, gauge, 160, 13), Grey(204));
    // Track bar: groove top edge, tick marks in the shadow colour, the knob's centre.
    uint32_t focusShift = track->Focused() ? 16 : 0;
    uint32_t top = (t.grooveTop & 0xFF) >= focusShift ? Grey(int(t.grooveTop & 0xFF) - int(focusShift)) : 0;
    EXPECT_EQ(At(s, track, 10, 7), top);
    EXPECT_EQ(At(s, track, 19, 4), t.shadow);
    EXPECT_EQ(At(s, track, 20, 4), t.face);
    EXPECT_EQ(At(s, track, 80, 9), Grey(0xD4));
    // Check box: outer frame, window-coloured inside, the mark's vertex.
    EXPECT_EQ(At(s, box, 0, 2), t.checkOuter);
    EXPECT_EQ(At(s, box, 3, 5), t.window);
    EXPECT_EQ(At(s, box, 5, 11), t.windowText);
    // The focus frame inverts every other pixel of its edge, from (c + 2, 0).
    EXPECT_TRUE(box->Focused());
    EXPECT_EQ(At(s, box, 17, 0), t.face ^ 0xFFFFFF);
    EXPECT_EQ(At(s, box, 18, 0), t.face);
    // Radio button: the outer ring and the dot.
    EXPECT_EQ(At(s, radio, 5, 2), t.ring);
    EXPECT_EQ(At(s, radio, 5, 7), t.dot);
  }
}

TEST_F(ControlsForm, TrackBarTakesArrowKeysAndNeverErases) {
  EXPECT_TRUE(SendMessageW(H(track), WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS);
  EXPECT_EQ(SendMessageW(H(track), WM_ERASEBKGND, 0, 0), 1);
  std::vector<int> changes;
  track->OnChange = [&](tk::TObject*) { changes.push_back(track->Value()); };
  SendMessageW(H(track), WM_KEYDOWN, VK_RIGHT, 0);
  SendMessageW(H(track), WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(track->Value(), 3);
  track->SetValue(10);  // from code: no event
  SendMessageW(H(track), WM_KEYDOWN, VK_RIGHT, 0);  // at the limit: fires anyway
  EXPECT_EQ(changes, (std::vector<int>{7, 3, 10}));
}

TEST_F(ControlsForm, TrackBarDragsWithTheMouse) {
  std::vector<int> changes;
  track->OnChange = [&](tk::TObject*) { changes.push_back(track->Value()); };
  SendMessageW(H(track), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(82, 10));
  EXPECT_TRUE(track->Dragging());
  EXPECT_EQ(GetFocus(), H(track));
  SendMessageW(H(track), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(112, 10));
  SendMessageW(H(track), WM_LBUTTONUP, 0, MAKELPARAM(112, 10));
  EXPECT_FALSE(track->Dragging());
  EXPECT_EQ(changes, std::vector<int>{7});
  testwin::Shot s = testwin::CaptureClient(H(form));
  EXPECT_EQ(At(s, track, 110, 9), Grey(0xD4));  // the knob moved with the value
}

// Another window takes the mouse during a drag: the drag ends (the release
// goes elsewhere), moves no longer change the value, the next press captures.
TEST_F(ControlsForm, TrackBarDragEndsWhenAnotherWindowTakesTheMouse) {
  std::vector<int> changes;
  track->OnChange = [&](tk::TObject*) { changes.push_back(track->Value()); };
  SendMessageW(H(track), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(82, 10));
  ASSERT_TRUE(track->Dragging());
  ASSERT_EQ(GetCapture(), H(track));
  HWND thief = CreateWindowExW(0, L"STATIC", L"thief", WS_POPUP | WS_VISIBLE, 300, 300, 40, 40, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(thief, nullptr);
  SetCapture(thief);
  EXPECT_FALSE(track->Dragging());
  EXPECT_FALSE(track->MouseCapture());
  SendMessageW(H(track), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(112, 10));
  EXPECT_TRUE(changes.empty());
  ReleaseCapture();
  DestroyWindow(thief);
  SendMessageW(H(track), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(82, 10));
  EXPECT_TRUE(track->Dragging());
  EXPECT_EQ(GetCapture(), H(track));
  SendMessageW(H(track), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(112, 10));
  SendMessageW(H(track), WM_LBUTTONUP, 0, MAKELPARAM(112, 10));
  EXPECT_EQ(changes, std::vector<int>{7});
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ControlsForm, CheckBoxClicksAndSpaces) {
  int clicks = 0;
  box->OnClick = [&](tk::TObject*) { ++clicks; };
  SendMessageW(H(box), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(H(box), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(GetFocus(), H(box));
  SendMessageW(H(box), WM_CHAR, L' ', 0);
  EXPECT_FALSE(box->Checked());
  box->OnKeyPress = [](tk::TObject*, wchar_t& k) {
    if (k == L' ') k = 0;
  };
  SendMessageW(H(box), WM_CHAR, L' ', 0);  // swallowed by the handler
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(clicks, 2);
}

TEST_F(ControlsForm, CheckBoxDoubleClickIsTwoClicks) {
  int clicks = 0;
  box->OnClick = [&](tk::TObject*) { ++clicks; };
  const LPARAM at = MAKELPARAM(5, 5);
  SendMessageW(H(box), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(H(box), WM_LBUTTONUP, 0, at);
  SendMessageW(H(box), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageW(H(box), WM_LBUTTONUP, 0, at);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(box->Checked());
}

TEST_F(ControlsForm, RadioClickOnTheCheckedButtonIsSilent) {
  int clicks = 0;
  radio->OnClick = [&](tk::TObject*) { ++clicks; };
  SendMessageW(H(radio), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  SendMessageW(H(radio), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_TRUE(radio->Checked());
  EXPECT_EQ(clicks, 1);
}

}  // namespace
