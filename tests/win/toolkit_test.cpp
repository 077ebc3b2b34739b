// The Win32 back end: real windows route their messages to the toolkit's
// handlers, and the toolkit's state follows what the native controls do.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "toolkit/classes.h"
#include "toolkit/forms.h"
#include "toolkit/stdctrls.h"

#include "screenshot.h"

using namespace tk;

namespace {

// A custom control that counts its paints and system colour changes and records where each
// mouse-down lands. Its paint fills the client area with one fixed colour so that a screenshot of
// the form can find it.
class Painted : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  int paints = 0, colourChanges = 0;
  // Client coordinates of each mouse-down, recorded before the base handler runs.
  std::vector<std::pair<int, int>> downs;
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    downs.push_back({x, y});
    TCustomControl::MouseDown(b, s, x, y);
  }
  void SysColorChanged() override { ++colourChanges; }

 protected:
  // Fills the whole client rectangle with RGB(200, 40, 10). The pixel at form client (130, 20)
  // lies inside this control's bounds (120..160 by 10..40), which is where the paint test samples
  // it.
  void Paint() override {
    ++paints;
    Canvas()->Brush.Color = RGB(200, 40, 10);
    Canvas()->FillRect(ClientRect());
  }
};

// Every child gets the form as its owner and its parent, so TearDown deletes only the form.
struct Fixture : ::testing::Test {
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetCaption(L"toolkit test");
    form->SetClientSize(300, 200);
    form->SetColor(clBtnFace);
    edit = new TEdit(form);
    edit->SetBounds(10, 10, 100, 22);
    edit->SetParent(form);
    painted = new Painted(form);
    // Without TabStop, Tab from the edit would not land on this control in
    // TabMovesToTheNextTabStop.
    painted->TabStop = true;
    painted->SetBounds(120, 10, 40, 30);
    painted->SetParent(form);
    combo = new TComboBox(form);
    combo->Items = {L"Latest", L"4.0"};
    combo->SetItemIndex(0);
    combo->SetBounds(10, 40, 80, 21);
    combo->SetParent(form);
    pages = new TPageControl(form);
    pages->SetBounds(10, 70, 200, 120);
    pages->SetParent(form);
    for (const wchar_t* cap : {L"One", L"Two"}) {
      auto* s = new TTabSheet(form);
      s->SetCaption(cap);
      s->SetPageControl(pages);
    }
    form->ShowForm();
    // Dispatches the messages queued by showing the form before any test sends its own.
    testwin::PumpMessages();
  }
  void TearDown() override { delete form; }
  HWND H(TControl* c) { return static_cast<HWND>(c->Handle()); }

  TForm* form;
  TEdit* edit;
  Painted* painted;
  TComboBox* combo;
  TPageControl* pages;
};

// With "axc" sent as WM_CHAR, OnKeyPress turns 'a' into 'b' and zeroes 'x', so only "bc" arrives
// and OnChange fires twice. A SetText from code counts once more (3), and a second SetText with
// equal text fires nothing.
TEST_F(Fixture, TypingGoesThroughKeyPressAndUpdatesTheText) {
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  edit->OnKeyPress = [](TObject*, wchar_t& k) {
    if (k == L'x') k = 0;  // swallowed
    if (k == L'a') k = L'b';  // replaced
  };
  SetFocus(H(edit));
  for (wchar_t c : std::wstring(L"axc")) SendMessageW(H(edit), WM_CHAR, c, 1);
  EXPECT_EQ(edit->GetText(), L"bc");
  EXPECT_EQ(changes, 2);
  edit->SetText(L"from code");
  EXPECT_EQ(changes, 3);
  wchar_t buf[32];
  GetWindowTextW(H(edit), buf, 32);
  EXPECT_STREQ(buf, L"from code");
  edit->SetText(L"from code");  // equal text: nothing fires
  EXPECT_EQ(changes, 3);
}

// Moving focus from the edit to painted fires the edit's exit before painted's enter.
TEST_F(Fixture, FocusChangesFireEnterAndExit) {
  std::vector<std::string> events;
  edit->OnEnter = [&](TObject*) { events.push_back("edit enter"); };
  edit->OnExit = [&](TObject*) { events.push_back("edit exit"); };
  painted->OnEnter = [&](TObject*) { events.push_back("painted enter"); };
  edit->SetFocus();
  painted->SetFocus();
  EXPECT_TRUE(painted->Focused());
  EXPECT_EQ(GetFocus(), H(painted));
  EXPECT_EQ(events, (std::vector<std::string>{"edit enter", "edit exit", "painted enter"}));
}

TEST_F(Fixture, TabMovesToTheNextTabStop) {
  edit->SetFocus();
  SendMessageW(H(edit), WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(form->ActiveControl(), painted);
}

// CB_SETCURSEL alone sends no notification, so the test also sends the form the CBN_SELCHANGE
// command the combo would send. Only then does the toolkit read index 1 and fire OnChange.
// SetItemIndex from code then moves the native selection without an event.
TEST_F(Fixture, ComboSelectionByTheUserFiresChange) {
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  SendMessageW(H(combo), CB_SETCURSEL, 1, 0);
  SendMessageW(H(form), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(H(combo)), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(H(combo)));
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(changes, 1);
  combo->SetItemIndex(0);  // from code: no event, window follows
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(SendMessageW(H(combo), CB_GETCURSEL, 0, 0), 0);
}

// As with the combo, TCM_SETCURSEL sends nothing, so TCN_SELCHANGE is delivered to the form by
// hand. The toolkit must then show sheet 1 and hide sheet 0.
TEST_F(Fixture, TabSelectionShowsItsSheet) {
  int changes = 0;
  pages->OnChange = [&](TObject*) { ++changes; };
  HWND tab = H(pages);
  SendMessageW(tab, TCM_SETCURSEL, 1, 0);
  NMHDR hdr{tab, UINT_PTR(GetDlgCtrlID(tab)), UINT(TCN_SELCHANGE)};
  SendMessageW(H(form), WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(IsWindowVisible(H(pages->Pages(0))));
  EXPECT_TRUE(IsWindowVisible(H(pages->Pages(1))));
}

// The mouse coordinates (5, 7) must reach MouseDown unchanged. Point (5, 5) lies outside every
// child (the nearest starts at 10, 10), so it shows the form's clBtnFace colour.
TEST_F(Fixture, MouseAndPaintReachThePaintedControl) {
  SendMessageW(H(painted), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
  ASSERT_EQ(painted->downs.size(), 1u);
  EXPECT_EQ(painted->downs[0], std::make_pair(5, 7));
  auto shot = testwin::CaptureClient(H(form));
  EXPECT_GT(painted->paints, 0);
  EXPECT_EQ(shot.At(130, 20), RGB(200, 40, 10));
  EXPECT_EQ(shot.At(5, 5), ColorToRGB(clBtnFace));
  testwin::SavePng(shot, testwin::ArtifactPath("toolkit-form.png"));
}

TEST_F(Fixture, SystemColourChangeReachesEveryChild) {
  // Sent to the form only, so the single count on painted shows that the form passes the message
  // on to its children.
  SendMessageW(H(form), WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(painted->colourChanges, 1);
}

// No control of ours takes the wheel over the log: the standard control's own
// handling scrolls it.
TEST(Wheel, ScrollsAMemoThatNoControlHandles) {
  TForm form(nullptr);
  form.SetClientSize(200, 120);
  auto* memo = new TMemo(&form);
  memo->SetBounds(10, 10, 150, 60);
  memo->SetParent(&form);
  for (int i = 0; i < 40; ++i) memo->Lines()->Add(L"line " + std::to_wstring(i));
  form.ShowForm();
  testwin::PumpMessages();
  HWND h = static_cast<HWND>(memo->Handle());
  // A scroll of -100 lines puts the view at the top whatever its position was.
  SendMessageW(h, EM_LINESCROLL, 0, -100);  // from the top
  ASSERT_EQ(SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  POINT p{20, 20};
  // WM_MOUSEWHEEL carries screen coordinates, so the client point (20, 20) is converted first.
  ClientToScreen(h, &p);
  SendMessageW(h, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(p.x, p.y));
  const LRESULT down = SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(down, 0);
  SendMessageW(h, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(p.x, p.y));
  EXPECT_LT(SendMessageW(h, EM_GETFIRSTVISIBLELINE, 0, 0), down);
}

// Waits up to 30 s for two ticks while pumping messages. After disabling, 50 ms at a 10 ms
// interval would otherwise bring new ticks.
TEST(Timer, TicksThroughTheMessageLoop) {
  TTimer t(nullptr);
  int ticks = 0;
  t.OnTimer = [&](TObject*) { ++ticks; };
  t.SetInterval(10);
  DWORD start = GetTickCount();
  while (ticks < 2 && GetTickCount() - start < 30000) {
    Application().ProcessMessages();
    Sleep(5);
  }
  EXPECT_GE(ticks, 2);
  t.SetEnabled(false);
  int seen = ticks;
  Sleep(50);
  Application().ProcessMessages();
  EXPECT_EQ(ticks, seen);
}

// Release only posts the destruction. The form survives until the next ProcessMessages, which
// deletes it and destroys its window.
TEST(Release, DestroysTheFormWhenTheLoopReachesIt) {
  struct Watched : TForm {
    bool* gone;
    Watched(bool* g) : TForm(nullptr), gone(g) {}
    ~Watched() override { *gone = true; }
  };
  bool gone = false;
  auto* f = new Watched(&gone);
  f->SetClientSize(50, 50);
  f->ShowForm();
  HWND h = static_cast<HWND>(f->Handle());
  f->Release();
  EXPECT_FALSE(gone);
  Application().ProcessMessages();
  EXPECT_TRUE(gone);
  EXPECT_FALSE(IsWindow(h));
}

}  // namespace
