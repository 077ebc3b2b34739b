// The numeric edit, its spin pair and the library's push and speed buttons in
// real windows: typing, keys, wheel, paste and the spin pair through window
// messages; the buttons captured from the screen in light and dark system
// colours (set for real, restored afterwards) and saved as artifacts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/bispin.h"
#include "controls/drawing.h"
#include "controls/glyphs.h"
#include "controls/painters.h"
#include "controls/speedbutton.h"
#include "controls/xmbutton.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "toolkit/forms.h"
#include "toolkit/stdctrls.h"

#include "screenshot.h"
#include "windows_build.h"

using namespace tolvane;

namespace {

constexpr uint32_t Grey(int v) { return uint32_t(v) * 0x010101u; }

const int kColourIndexes[] = {COLOR_BTNFACE, COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNSHADOW,
                              COLOR_GRAYTEXT, COLOR_BTNTEXT};
struct Theme {
  const char* name;
  uint32_t values[6];
};
const Theme kThemes[] = {
    {"light", {Grey(240), Grey(255), Grey(0), Grey(160), Grey(109), Grey(0)}},
    {"dark", {Grey(45), Grey(32), Grey(255), Grey(80), Grey(140), Grey(255)}},
};

HWND H(const tk::TControl* c) { return static_cast<HWND>(c->Handle()); }

// Runs the message loop until done() or the time is up.
template <typename F>
bool PumpUntil(F done, DWORD ms) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    testwin::PumpMessages();
    Sleep(5);
  }
  return true;
}

class Controls2Form : public ::testing::Test {
 protected:
  void SetUp() override {
    SetCursorPos(0, 0);  // keep the pointer off the buttons: no hover look
    form = new tk::TForm(nullptr);
    form->SetCaption(L"controls2 test");
    form->SetClientSize(260, 150);
    form->SetColor(tk::clBtnFace);
    edit = new TNumEdit(form);
    edit->SetBounds(10, 10, 100, 22);
    edit->SetParent(form);
    other = new tk::TEdit(form);
    other->SetBounds(130, 10, 60, 22);
    other->SetParent(form);
    start = new TXMButton(form);
    start->SetBounds(10, 45, 75, 25);
    start->SetCaption(L"Start");
    start->SetParent(form);
    help = new TXMButton(form);
    help->SetBounds(95, 45, 24, 24);
    help->SetBitmapKind(TBitmapKind::bkHelp);
    help->SetParent(form);
    off = new TXMButton(form);
    off->SetBounds(130, 45, 75, 25);
    off->SetCaption(L"Off");
    off->SetBitmapKind(TBitmapKind::bkOk);
    off->SetEnabled(false);
    off->SetParent(form);
    for (int i = 0; i < 3; ++i) {
      speed[i] = new TSMyButton(form);
      speed[i]->SetBounds(10 + 30 * i, 85, 23, 22);
      speed[i]->SetCaption(std::wstring(1, wchar_t(L'A' + i)));
      speed[i]->SetParent(form);
    }
    speed[0]->SetGroupIndex(1);
    speed[1]->SetGroupIndex(1);
    speed[0]->SetDown(true);
    speed[2]->SetFlatEx(true);
    form->ShowForm();
    testwin::PumpMessages();
    ::SetFocus(H(other));
    testwin::PumpMessages();
  }
  void TearDown() override {
    delete form;
  }
  void Use(const Theme& t) {
    colours_.Set(std::vector<uint32_t>(t.values, t.values + 6));
    SendMessageW(H(form), WM_SYSCOLORCHANGE, 0, 0);
    testwin::PumpMessages();
  }
  void Char(wchar_t c) { SendMessageW(H(edit), WM_CHAR, c, 0); }
  void Type(const std::wstring& s) {
    for (wchar_t c : s) Char(c);
  }
  void SpinPress(int x) { SendMessageW(H(edit->SpinButton()), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 5)); }
  void SpinRelease(int x) { SendMessageW(H(edit->SpinButton()), WM_LBUTTONUP, 0, MAKELPARAM(x, 5)); }
  uint32_t At(const testwin::Shot& s, tk::TControl* c, int x, int y) { return s.At(c->Left() + x, c->Top() + y); }

  tk::TForm* form = nullptr;
  TNumEdit* edit = nullptr;
  tk::TEdit* other = nullptr;
  TXMButton *start = nullptr, *help = nullptr, *off = nullptr;
  TSMyButton* speed[3] = {};
  testwin::SysColours colours_{kColourIndexes};
};

TEST_F(Controls2Form, NumericEditWindowKeepsTextClearOfTheSpinPair) {
  LONG style = LONG(GetWindowLongPtrW(H(edit), GWL_STYLE));
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_TRUE(style & WS_CLIPCHILDREN);
  ASSERT_TRUE(edit->SpinButton()->HandleAllocated());
  EXPECT_EQ(GetParent(H(edit->SpinButton())), H(edit));
  RECT client;
  GetClientRect(H(edit), &client);
  EXPECT_EQ(client.right, edit->ClientWidth());  // the 3-D border the layout assumes
  EXPECT_EQ(client.bottom, edit->ClientHeight());
  RECT pair;
  GetWindowRect(H(edit->SpinButton()), &pair);
  MapWindowPoints(nullptr, H(edit), reinterpret_cast<POINT*>(&pair), 2);
  EXPECT_EQ(pair.left, client.right - 24);
  EXPECT_EQ(pair.right, client.right);
  RECT text;
  SendMessageW(H(edit), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  EXPECT_LE(text.right, client.right - 26);  // the edit may take its margins off
  EXPECT_GT(text.right, client.right - 40);
}

TEST_F(Controls2Form, TypingKeysAndLeaving) {
  int confirms = 0;
  edit->OnConfirm = [&](tk::TObject*) { ++confirms; };
  edit->MaxValue = 8;
  ::SetFocus(H(edit));  // selects all
  testwin::PumpMessages();
  Type(L"0,5e");
  EXPECT_EQ(edit->GetText(), L"0,5");
  EXPECT_DOUBLE_EQ(edit->Value(), 0.5);
  Char(L'\r');
  EXPECT_EQ(confirms, 1);
  EXPECT_EQ(edit->GetText(), L"0,5");  // Enter never reaches the multi-line edit
  SendMessageW(H(edit), WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(edit->GetText(), L"1");
  SendMessageW(H(edit), EM_SETSEL, 0, -1);
  Type(L"9");
  ::SetFocus(H(other));  // leaving after typing limits and reformats
  testwin::PumpMessages();
  EXPECT_EQ(edit->GetText(), L"8");
  EXPECT_FALSE(edit->Typed);
}

TEST_F(Controls2Form, WheelAndPaste) {
  ::SetFocus(H(edit));
  POINT p{20, 10};
  ClientToScreen(H(edit), &p);
  SendMessageW(H(edit), WM_MOUSEWHEEL, MAKEWPARAM(0, 3 * WHEEL_DELTA), MAKELPARAM(p.x, p.y));
  EXPECT_EQ(edit->GetText(), L"0.5");
  SendMessageW(H(edit), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(p.x, p.y));
  SendMessageW(H(edit), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(p.x, p.y));
  EXPECT_EQ(edit->GetText(), L"-0.5");
  ASSERT_TRUE(platform::SetClipboardText(L"1e-3"));
  SendMessageW(H(edit), EM_SETSEL, 0, -1);
  SendMessageW(H(edit), WM_PASTE, 0, 0);
  EXPECT_EQ(edit->GetText(), L"1e-3");
  EXPECT_DOUBLE_EQ(edit->Value(), 0.001);
  edit->EditorEnabled = false;
  ASSERT_TRUE(platform::SetClipboardText(L"7"));
  SendMessageW(H(edit), EM_SETSEL, 0, -1);
  SendMessageW(H(edit), WM_PASTE, 0, 0);
  SendMessageW(H(edit), WM_CUT, 0, 0);
  Char(L'5');
  EXPECT_EQ(edit->GetText(), L"1e-3");
  EXPECT_EQ(platform::ClipboardText(), L"7");
}

TEST_F(Controls2Form, SpinPairStepsTakesTheFocusAndRepeats) {
  SpinPress(20);
  SpinRelease(20);
  EXPECT_EQ(edit->GetText(), L"0.5");
  EXPECT_EQ(GetFocus(), H(edit));
  SpinPress(2);
  SpinRelease(2);
  EXPECT_EQ(edit->GetText(), L"0");
  // Held: repeats come from the message timer while the pair holds the capture.
  edit->Increment = 1;
  SpinPress(20);
  EXPECT_EQ(GetCapture(), H(edit->SpinButton()));
  EXPECT_TRUE(PumpUntil([&] { return edit->Value() >= 4; }, 30000)) << "value " << edit->Value();
  SpinRelease(20);
  EXPECT_EQ(GetCapture(), nullptr);
  double held = edit->Value();
  Sleep(300);
  testwin::PumpMessages();
  EXPECT_EQ(edit->Value(), held);  // no repeats after the release
  // A drag 40 pixels outward makes the next steps three-fold.
  SpinPress(20);
  SendMessageW(H(edit->SpinButton()), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 5));
  SpinRelease(60);
  double before = edit->Value();
  SendMessageW(H(edit), WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(edit->Value(), before - 3);
}

// Alt+Tab, a popup or another window's SetCapture take the mouse while a half
// is held: the release goes elsewhere, so the repeats must stop here, and the
// next press must capture again. Both ways Windows tells a window of it.
TEST_F(Controls2Form, SpinPairStopsRepeatingWhenAnotherWindowTakesTheMouse) {
  for (bool cancelMode : {false, true}) {
    tk::TControl* pair = edit->SpinButton();
    edit->SetText(L"0");
    edit->Increment = 1;
    SpinPress(20);
    ASSERT_EQ(GetCapture(), H(pair));
    ASSERT_TRUE(PumpUntil([&] { return edit->Value() >= 2; }, 30000)) << "value " << edit->Value();
    HWND thief = CreateWindowExW(0, L"STATIC", L"thief", WS_POPUP | WS_VISIBLE, 300, 300, 40, 40, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(thief, nullptr);
    if (cancelMode) SendMessageW(H(pair), WM_CANCELMODE, 0, 0);
    else SetCapture(thief);
    const double stopped = edit->Value();
    PumpUntil([] { return false; }, 1000);
    EXPECT_EQ(edit->Value(), stopped) << (cancelMode ? "WM_CANCELMODE" : "SetCapture");
    EXPECT_FALSE(pair->MouseCapture());
    ReleaseCapture();
    DestroyWindow(thief);
    testwin::PumpMessages();
    // The next press steps once and holds the mouse again.
    SpinPress(20);
    EXPECT_EQ(GetCapture(), H(pair));
    EXPECT_EQ(edit->Value(), stopped + 1);
    SpinRelease(20);
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

TEST_F(Controls2Form, PushButtonIsTheNativeOwnerDrawnButton) {
  wchar_t cls[16] = {};
  GetClassNameW(H(start), cls, 16);
  EXPECT_EQ(lstrcmpiW(cls, L"Button"), 0);
  LONG_PTR style = GetWindowLongPtrW(H(start), GWL_STYLE);
  EXPECT_EQ(style & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_TRUE(style & WS_TABSTOP);
  EXPECT_EQ(SendMessageW(H(start), WM_GETDLGCODE, 0, 0), 0);
  EXPECT_EQ(SendMessageW(H(start), WM_ERASEBKGND, 0, 0), 1);
  // The default-button notice changes the look only: the button stays owner-drawn.
  SendMessageW(H(start), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EXPECT_TRUE(start->DefaultFlag());
  EXPECT_EQ(GetWindowLongPtrW(H(start), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  SendMessageW(H(start), BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  EXPECT_FALSE(start->DefaultFlag());
}

// Clicks and keys come from the platform's push button; the control adds none.
TEST_F(Controls2Form, PushButtonClicksAndKeysComeFromThePlatform) {
  int clicks = 0, enters = 0, leaves = 0;
  start->OnClick = [&](tk::TObject*) { ++clicks; };
  start->OnMouseEnter = [&](tk::TObject*) { ++enters; };
  start->OnMouseLeave = [&](tk::TObject*) { ++leaves; };
  SendMessageW(H(start), BM_CLICK, 0, 0);
  EXPECT_EQ(clicks, 1);
  SendMessageW(H(off), BM_CLICK, 0, 0);  // disabled: nothing
  SendMessageW(H(start), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  EXPECT_EQ(GetFocus(), H(start));
  EXPECT_EQ(GetCapture(), H(start));
  SendMessageW(H(start), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  SendMessageW(H(start), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));  // a second press
  SendMessageW(H(start), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(clicks, 3);
  SendMessageW(H(start), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageW(H(start), WM_LBUTTONUP, 0, MAKELPARAM(200, 10));  // released outside
  EXPECT_EQ(clicks, 3);
  SendMessageW(H(start), WM_KEYDOWN, VK_SPACE, 0);
  SendMessageW(H(start), WM_KEYUP, VK_SPACE, 0);
  EXPECT_EQ(clicks, 4);
  EXPECT_EQ(GetCapture(), nullptr);
  // Enter reaches the button only through the dialog manager, which asks the
  // form for its default button: the focused push button.
  SendMessageW(H(start), WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(H(start), WM_CHAR, L'\r', 0);
  EXPECT_EQ(clicks, 4);
  EXPECT_EQ(SendMessageW(H(form), DM_GETDEFID, 0, 0), MAKELRESULT(GetDlgCtrlID(H(start)), DC_HASDEFID));
  MSG enter{H(start), WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(IsDialogMessageW(H(form), &enter));
  EXPECT_EQ(clicks, 5);
  MSG space{H(start), WM_KEYDOWN, VK_SPACE, 0, 0, {}};
  IsDialogMessageW(H(form), &space);
  MSG spaceUp{H(start), WM_KEYUP, VK_SPACE, 0, 0, {}};
  IsDialogMessageW(H(form), &spaceUp);
  EXPECT_EQ(clicks, 6);
  ::SetFocus(H(other));  // no push button holds the focus: no default button
  testwin::PumpMessages();
  EXPECT_EQ(SendMessageW(H(form), DM_GETDEFID, 0, 0), 0);
  // Hover repaints the hot look but raises no events.
  SendMessageW(H(start), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
  EXPECT_TRUE(start->Hot);
  SendMessageW(H(start), WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(start->Hot);
  EXPECT_EQ(enters + leaves, 0);
}

TEST_F(Controls2Form, ButtonsInLightAndDarkColours) {
  for (const Theme& t : kThemes) {
    SCOPED_TRACE(t.name);
    Use(t);
    ASSERT_EQ(platform::SysColor(COLOR_BTNFACE), t.values[0]);
    testwin::Shot s = testwin::CaptureClient(H(form));
    ASSERT_TRUE(testwin::SavePng(s, testwin::ArtifactPath(std::string("controls2-") + t.name + ".png")));
    uint32_t face = t.values[0];

    // Push button faces: what the look's painter gives, away from the caption.
    tk::TBitmap expected(75, 25);
    // The look for the build the registry states, not the code's own answer.
    uint32_t build = testwin::RegistryBuild();
    ASSERT_NE(build, 0u);
    auto painter = IsDarkColor(tk::clBtnFace) ? DrawButtonFaceDark : testwin::LightPainterForBuild(build);
    painter(expected.Canvas(), {0, 0, 75, 25}, face, false, false, true, false);
    for (auto [x, y] : {std::pair{1, 12}, {3, 3}, {70, 20}, {0, 12}, {37, 0}, {37, 24}})
      EXPECT_EQ(At(s, start, x, y), expected.Canvas()->GetPixel(x, y)) << x << "," << y;

    // The help button's stock glyph, centred; lookups by its icon name find no strips.
    int i = 0;
    while (StockGlyphHelp[size_t(i)] == 0xFFFFFF) ++i;
    EXPECT_EQ(At(s, help, 4 + i % 16, 4 + i / 16), StockGlyphHelp[size_t(i)]);
    EXPECT_EQ(help->IconName(), L"01_Help");

    // The disabled button's faded tick glyph, in the square at its left edge.
    tk::TBitmap ok, faded;
    LoadGlyph16(ok, StockGlyphOk);
    MakeDisabledGlyph(faded, ok);
    int j = 0;
    while (StockGlyphOk[size_t(j)] == 0xFFFFFF) ++j;
    EXPECT_EQ(At(s, off, (25 - 16) / 2 + 1 + j % 16, (25 - 16) / 2 + j / 16),
              faded.Canvas()->GetPixel(j % 16, j / 16));

    // Speed buttons: latched (sunken), raised with a gradient, FlatEx at rest.
    EXPECT_EQ(At(s, speed[0], 3, 3), ColorAdd(face, 36u | 52u << 8 | 36u << 16));
    EXPECT_EQ(At(s, speed[0], 0, 10), ColorSubGray(face, 32));
    EXPECT_EQ(At(s, speed[1], 3, 20), face);
    EXPECT_EQ(At(s, speed[1], 0, 10), ColorAddGray(face, 16));
    EXPECT_EQ(At(s, speed[1], 22, 10), ColorSubGray(face, 32));
    EXPECT_EQ(At(s, speed[2], 0, 0), face);

    // The spin pair inside the edit: faces and the left arrow's tip.
    tk::TControl* pair = edit->SpinButton();
    int px = edit->Left() + 2 + pair->Left(), py = edit->Top() + 2;
    uint32_t f = (face & 0xFF) < 112 ? ColorAdd(face, 0x080808) : face;
    EXPECT_EQ(s.At(px + 3, py + 2), ColorAdd(f, 0x080808));
    EXPECT_EQ(s.At(px, py + 2), ColorSub(f, 0x101010));
    TColor shades[4];
    TBiButton::ArrowShades(false, false, shades);
    EXPECT_EQ(s.At(px + 24 / 4 - 2, py + pair->Height() / 2), shades[3]);
  }
}

TEST_F(Controls2Form, DimmedSpinPairAfterRepaint) {
  edit->SetButtonsDimmed(true);
  edit->SpinButton()->Invalidate();
  testwin::Shot s = testwin::CaptureClient(H(form));
  tk::TControl* pair = edit->SpinButton();
  int px = edit->Left() + 2 + pair->Left(), py = edit->Top() + 2;
  uint32_t face = platform::SysColor(COLOR_BTNFACE) & 0xFFFFFF;
  uint32_t f = (face & 0xFF) < 112 ? ColorAdd(face, 0x080808) : face;
  EXPECT_EQ(s.At(px + 3, py + 2), f);  // dimmed faces are the plain face colour
}

}  // namespace
