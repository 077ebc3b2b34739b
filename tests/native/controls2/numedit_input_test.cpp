// The numeric edit as a user drives it: typing through the key handler (then
// the edit's own reaction, as the window would apply it), leaving the field,
// arrow keys, the wheel, the spin pair, paste and cut, and its layout.
#include <gtest/gtest.h>

#include <string>

#include "controls/bispin.h"
#include "platform/clipboard.h"
#include "platform/platform_test.h"
#include "toolkit/forms.h"

using namespace tolvane;

namespace {

// The tests press and release these keys through platform::SetKeyDown: Ctrl turns each step into
// five, and a held left button with the mouse inside counts as a click into the text.
constexpr int VK_CONTROL = 0x11, VK_LBUTTON = 0x01;
const tk::TMouseButton kLeft = tk::TMouseButton::mbLeft;

// The form is shown first so that focus can move at all; the plain edit `other` only receives the
// focus, which is how Leave makes the numeric edit run its focus-out handling.
class NumEditInput : public testing::Test {
 protected:
  void SetUp() override {
    form.Show();
    other = new tk::TEdit(&form);
    other->SetParent(&form);
    edit = new TNumEdit(&form);
    edit->SetParent(&form);
    edit->SetBounds(10, 10, 80, 22);
  }
  // Ctrl is cleared here as well, so a test that stops between pressing and releasing it cannot
  // leave the key held for the next test.
  void TearDown() override { platform::SetKeyDown(VK_CONTROL, false); }

  // What a key gives: the filter, then the edit's default reaction to what got through.
  void Type(const std::wstring& keys) {
    for (wchar_t ch : keys) {
      // KeyPress takes the character by reference and may drop it, as the 'e' of "1e-3" shows;
      // DefaultChar_ then applies whatever survives, backspace included.
      wchar_t k = ch;
      edit->KeyPress(k);
      edit->DefaultChar_(k);
    }
  }
  // Focus in (selecting all), type, focus out.
  void Enter(const std::wstring& keys) {
    // With AutoSelect on, gaining the focus selects the whole text, so the typed keys replace it
    // instead of appending.
    edit->SetFocus();
    Type(keys);
  }
  void Leave() { other->SetFocus(); }
  void Key(uint16_t vk) { edit->KeyDown(vk, 0); }
  void ClickSpin(bool up) {
    TBiButton* s = edit->SpinButton();
    // x = Width - 3 lands in the right (up) half and x = 2 in the left (down) half; a press
    // followed at once by a release gives exactly one step, because repeats come only from the
    // timer, which nothing ticks here.
    int x = up ? s->Width() - 3 : 2;
    s->MouseDown(kLeft, tk::ssLeft, x, 5);
    s->MouseUp(kLeft, 0, x, 5);
  }

  tk::TForm form{nullptr};
  tk::TEdit* other = nullptr;
  TNumEdit* edit = nullptr;
};

struct TypedCase {
  const wchar_t* keys;
  // Min and max both 0 mean no limits, as the "-7" case shows.
  double minValue, maxValue;
  const wchar_t* textTyped;  // what the field shows before leaving
  double value;
  const wchar_t* textAfterLeaving;
};

class NumEditTyping : public NumEditInput, public testing::WithParamInterface<TypedCase> {};

TEST_P(NumEditTyping, ReadsWhatWasTypedAndReformatsOnLeaving) {
  const TypedCase& c = GetParam();
  edit->MinValue = c.minValue;
  edit->MaxValue = c.maxValue;
  // An unreadable text reads as ErrValue, so 42 marks the cases where parsing failed.
  edit->ErrValue = 42;
  Enter(c.keys);
  EXPECT_EQ(edit->GetText(), c.textTyped);
  EXPECT_DOUBLE_EQ(edit->Value(), c.value);
  Leave();
  EXPECT_EQ(edit->GetText(), c.textAfterLeaving);
  EXPECT_FALSE(edit->Typed);
}

// A decimal comma reads like a point; "1-3" does not parse and reads 42; "9" above a maximum of 8
// reads 8 at once but still shows "9" until the field is left.
INSTANTIATE_TEST_SUITE_P(
    Table, NumEditTyping,
    testing::Values(TypedCase{L".5", 0, 0, L".5", 0.5, L"0.5"},
                    TypedCase{L"0,25", 0, 0, L"0,25", 0.25, L"0.25"},
                    TypedCase{L"-.5", 0, 0, L"-.5", -0.5, L"-0.5"},
                    TypedCase{L"-7", 0, 0, L"-7", -7, L"-7"},         // no limits
                    TypedCase{L"9", 0, 8, L"9", 8, L"8"},             // limited on leaving
                    TypedCase{L"0,50", 0, 0, L"0,50", 0.5, L"0.5"},   // same value, still reformatted
                    TypedCase{L"1e-3", 0, 0, L"1-3", 42, L"42"},      // the letter cannot be typed
                    TypedCase{L"12\b", 0, 0, L"1", 1, L"1"},           // backspace edits
                    TypedCase{L"x5y", 0, 0, L"5", 5, L"5"}));

// Leaving reformats only typed text; text set by the program keeps its form even when the value
// read from it is limited.
TEST_F(NumEditInput, LeavingWithoutTypingKeepsTheText) {
  edit->MaxValue = 8;
  edit->SetText(L"0,50");
  edit->SetFocus();
  Leave();
  EXPECT_EQ(edit->GetText(), L"0,50");
  edit->SetText(L"9");
  edit->SetFocus();
  Leave();
  EXPECT_EQ(edit->GetText(), L"9");  // read as 8, shown as typed by the program
  EXPECT_EQ(edit->Value(), 8);
}

// An empty field reads ErrValue silently even with BeepError on, and leaving writes that value
// into the field.
TEST_F(NumEditInput, EmptyTextReadsErrValueWithoutBeep) {
  edit->BeepError = true;
  edit->ErrValue = 3;
  int beeps = platform::BeepCount();
  Enter(L"\b");
  EXPECT_EQ(edit->GetText(), L"");
  EXPECT_EQ(edit->Value(), 3);
  EXPECT_EQ(platform::BeepCount(), beeps);
  Leave();
  EXPECT_EQ(edit->GetText(), L"3");
}

// The point and the comma are each refused with a beep, hence two beeps; paste skips the key
// filter, so "2.5" is kept and read as 2.5.
TEST_F(NumEditInput, AlwaysIntegerSwallowsPointAndCommaButNotPaste) {
  edit->AlwaysInteger = true;
  edit->BeepError = true;
  int beeps = platform::BeepCount();
  Enter(L"2.5,");
  EXPECT_EQ(edit->GetText(), L"25");
  EXPECT_EQ(platform::BeepCount(), beeps + 2);
  edit->SelectAll();
  platform::SetClipboardText(L"2.5");
  edit->Perform(tk::WM_PASTE, 0, 0);
  EXPECT_EQ(edit->GetText(), L"2.5");
  EXPECT_EQ(edit->Value(), 2.5);
}

// Pasting does not set Typed, so leaving keeps "1e-3" as it is instead of reformatting it to the
// value.
TEST_F(NumEditInput, PastedExponentReadsAndDoesNotCountAsTyping) {
  edit->SetFocus();
  platform::SetClipboardText(L"1e-3");
  edit->Perform(tk::WM_PASTE, 0, 0);
  EXPECT_EQ(edit->GetText(), L"1e-3");
  EXPECT_DOUBLE_EQ(edit->Value(), 0.001);
  EXPECT_FALSE(edit->Typed);
  Leave();
  EXPECT_EQ(edit->GetText(), L"1e-3");
}

TEST_F(NumEditInput, CutTakesTheSelectionToTheClipboard) {
  edit->SetText(L"12.75");
  edit->SetSel(2, 3);
  edit->Perform(tk::WM_CUT, 0, 0);
  EXPECT_EQ(edit->GetText(), L"12");
  EXPECT_EQ(platform::ClipboardText(), L".75");
}

// Text changes are refused, but steps still go through: Up gives 5 + 1 = 6, a wheel turn away from
// the user 7, the left half of the spin pair back to 6.
TEST_F(NumEditInput, EditorDisabledRefusesTextChangesButSteps) {
  edit->EditorEnabled = false;
  edit->BeepError = true;
  edit->Increment = 1;
  edit->SetValue(5);
  int beeps = platform::BeepCount();
  Enter(L"7\b");
  EXPECT_EQ(edit->GetText(), L"5");
  platform::SetClipboardText(L"99");
  edit->SelectAll();
  edit->Perform(tk::WM_PASTE, 0, 0);
  edit->Perform(tk::WM_CUT, 0, 0);
  EXPECT_EQ(edit->GetText(), L"5");
  EXPECT_EQ(platform::ClipboardText(), L"99");
  EXPECT_EQ(platform::BeepCount(), beeps + 2);  // the two refused keys; paste and cut stay silent
  Key(tk::VK_UP);
  EXPECT_EQ(edit->GetText(), L"6");
  edit->DoMouseWheel(0, 120, {});
  EXPECT_EQ(edit->GetText(), L"7");
  ClickSpin(false);
  EXPECT_EQ(edit->GetText(), L"6");
}

// A read-only edit beeps once for the key and once for the spin press, hence two beeps; the wheel
// beeps nowhere and still reports the message as handled.
TEST_F(NumEditInput, ReadOnlyRefusesPasteAndStepsOnlyBeep) {
  edit->SetValue(1);
  edit->SetReadOnly(true);
  platform::SetClipboardText(L"4");
  edit->SelectAll();
  edit->Perform(tk::WM_PASTE, 0, 0);
  EXPECT_EQ(edit->GetText(), L"1");
  int beeps = platform::BeepCount();
  Key(tk::VK_UP);
  ClickSpin(true);
  EXPECT_EQ(edit->GetText(), L"1");
  EXPECT_EQ(platform::BeepCount(), beeps + 2);
  EXPECT_TRUE(edit->DoMouseWheel(0, 120, {}));  // dropped, not passed to the parent
  EXPECT_EQ(platform::BeepCount(), beeps + 2);
}

// Ctrl multiplies the 0.01 increment by five: 0.5 becomes 0.55, and Ctrl+Down brings it back to
// 0.5; Left is not a step key and leaves the value alone.
TEST_F(NumEditInput, ArrowKeysStepWithCtrlFiveFold) {
  edit->Increment = 0.01;
  edit->SetValue(0.5);
  Key(tk::VK_UP);
  EXPECT_EQ(edit->GetText(), L"0.51");
  edit->SetValue(0.5);
  platform::SetKeyDown(VK_CONTROL, true);
  Key(tk::VK_UP);
  EXPECT_EQ(edit->GetText(), L"0.55");
  Key(tk::VK_DOWN);
  EXPECT_EQ(edit->GetText(), L"0.5");
  platform::SetKeyDown(VK_CONTROL, false);
  uint16_t other = tk::VK_LEFT;
  edit->KeyDown(other, 0);
  EXPECT_EQ(edit->GetText(), L"0.5");
}

// With the default increment of 0.5, five Down steps from 2.00 would reach -0.5, but each step
// stops at the minimum, so the field ends at 0.00.
TEST_F(NumEditInput, StepsStopAtTheLimitsAndPadDecimals) {
  edit->MinValue = 0;
  edit->MaxValue = 2;
  edit->SetDecimals(2);
  edit->SetValue(1.5);
  EXPECT_EQ(edit->GetText(), L"1.50");
  ClickSpin(true);
  EXPECT_EQ(edit->GetText(), L"2.00");
  ClickSpin(true);
  EXPECT_EQ(edit->GetText(), L"2.00");
  for (int i = 0; i < 5; ++i) Key(tk::VK_DOWN);
  EXPECT_EQ(edit->GetText(), L"0.00");
}

// Only the sign of the delta counts: 360 gives one step up, 0 to 0.5, and -1 already steps down,
// to 0, then -120 gives -0.5.
TEST_F(NumEditInput, WheelStepsOncePerMessageWhateverTheDelta) {
  edit->SetValue(0);
  EXPECT_TRUE(edit->DoMouseWheel(0, 360, {}));
  EXPECT_EQ(edit->GetText(), L"0.5");
  edit->DoMouseWheel(0, -1, {});
  edit->DoMouseWheel(0, -120, {});
  EXPECT_EQ(edit->GetText(), L"-0.5");
  edit->ChangeOnWheel = false;
  EXPECT_TRUE(edit->DoMouseWheel(0, 120, {}));
  EXPECT_EQ(edit->GetText(), L"-0.5");
}

// The carriage return raises OnConfirm once and adds no character to the text.
TEST_F(NumEditInput, EnterConfirmsWithoutTouchingTheText) {
  int confirms = 0;
  edit->OnConfirm = [&](tk::TObject*) { ++confirms; };
  Enter(L"3\r");
  EXPECT_EQ(confirms, 1);
  EXPECT_EQ(edit->GetText(), L"3");
}

// With the mouse inside and the left button held, gaining the focus keeps the caret that SetSel
// placed; with AutoSelect off, nothing is selected whatever the mouse does.
TEST_F(NumEditInput, FocusEnterSelectsAllUnlessClickedIntoTheText) {
  edit->SetText(L"123");
  edit->SetFocus();
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), 3);
  Leave();
  edit->SetSel(1, 0);
  edit->SetMouseInside_(true);
  platform::SetKeyDown(VK_LBUTTON, true);
  edit->SetFocus();
  platform::SetKeyDown(VK_LBUTTON, false);
  EXPECT_EQ(edit->SelLength(), 0);
  Leave();
  edit->AutoSelect = false;
  edit->SetMouseInside_(false);
  edit->SetFocus();
  EXPECT_EQ(edit->SelLength(), 0);
}

TEST_F(NumEditInput, SpinPairStepsAndTakesTheFocus) {
  int changes = 0;
  edit->OnChange = [&](tk::TObject*) { ++changes; };
  other->SetFocus();
  ClickSpin(true);
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(edit->GetText(), L"0.5");
  ClickSpin(false);
  ClickSpin(false);
  EXPECT_EQ(edit->GetText(), L"-0.5");
  // One up press and two down presses: three changes.
  EXPECT_EQ(changes, 3);
  // A press exactly at the middle is the right half.
  TBiButton* s = edit->SpinButton();
  s->MouseDown(kLeft, tk::ssLeft, s->Width() / 2, 5);
  s->MouseUp(kLeft, 0, s->Width() / 2, 5);
  EXPECT_EQ(edit->GetText(), L"0");
}

TEST_F(NumEditInput, IncDecHandlerLearnsTheDirectionFromTheSpinPair) {
  std::vector<bool> seen;
  // StepUpRequested tells the handler which half was pressed: true for the right half, false for
  // the left.
  edit->OnIncDecClick = [&](tk::TObject*) { seen.push_back(edit->StepUpRequested); };
  ClickSpin(true);
  ClickSpin(false);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(edit->GetText(), L"0");
}

TEST_F(NumEditInput, DragFactorStaysForKeyboardStepsUntilTheNextPress) {
  edit->Increment = 1;
  TBiButton* s = edit->SpinButton();
  // The press gives 0 to 1 with an increment of 1; the drag then sets the factor to three, so Up
  // gives 1 + 3 = 4 and the wheel turned toward the user 4 - 3 = 1.
  s->MouseDown(kLeft, tk::ssLeft, 20, 5);  // +1
  s->MouseMove(tk::ssLeft, 60, 5);         // 40 outward: three-fold
  s->MouseUp(kLeft, 0, 60, 5);
  EXPECT_EQ(edit->StepMultiplier(), 3);
  Key(tk::VK_UP);
  EXPECT_EQ(edit->GetText(), L"4");
  edit->DoMouseWheel(0, -120, {});
  EXPECT_EQ(edit->GetText(), L"1");
  s->MouseDown(tk::TMouseButton::mbRight, tk::ssRight, 2, 5);  // any press resets it
  s->MouseUp(tk::TMouseButton::mbRight, 0, 2, 5);
  EXPECT_EQ(edit->StepMultiplier(), 1);
  EXPECT_EQ(edit->GetText(), L"1");
}

TEST_F(NumEditInput, SizeRulesPlaceTheSpinPairAndNarrowTheText) {
  int minH = edit->MinHeight();
  // 13 + 3 + 4 + 2 = 22; a smaller height is raised to this.
  EXPECT_EQ(minH, 13 + 13 / 4 + 4 * 1 + 2);  // stand-in font: 13-pixel lines; border 1
  edit->SetBounds(0, 0, 100, 10);
  EXPECT_EQ(edit->Height(), minH);
  edit->SetBounds(0, 0, 120, 30);
  TBiButton* s = edit->SpinButton();
  EXPECT_EQ(s->Parent(), edit);
  // The pair sits 4 pixels in from the right edge, at left 92, and is 30 - 4 = 26 high; the text
  // rect stops at 116 - 26 = 90, so typing never runs under the arrows.
  EXPECT_EQ(s->Left(), 120 - 24 - 4);
  EXPECT_EQ(s->Top(), 0);
  EXPECT_EQ(s->Width(), 24);
  EXPECT_EQ(s->Height(), 26);
  EXPECT_EQ(edit->TextRect(), tk::Rect(0, 0, 116 - 26, 27));
  EXPECT_EQ(s->FocusControl(), edit);
  EXPECT_FALSE(s->TabStop);
}

TEST_F(NumEditInput, WindowIsMultiLineAndClipsItsChildren) {
  tk::TCreateParams p;
  edit->CreateParams(p);
  // The edit is multi-line, which the code below does not spell out, and clips children so that
  // the text never paints over the spin pair inside it.
  EXPECT_EQ(p.WinClass, L"EDIT");
  EXPECT_TRUE(p.Style & tk::ES_MULTILINE);
  EXPECT_TRUE(p.Style & tk::WS_CLIPCHILDREN);
  EXPECT_TRUE(p.Style & tk::WS_TABSTOP);
  EXPECT_TRUE(p.ExStyle & tk::WS_EX_CLIENTEDGE);
}

TEST_F(NumEditInput, PrecisionAndSignReformat) {
  edit->SetValue(2.0 / 3);
  // Precision 3 gives 2/3 as "0.667"; with AlwaysSign, zero shows "+0" and a step down from it
  // "-0.5".
  edit->SetPrecision(3);
  EXPECT_EQ(edit->GetText(), L"0.667");
  edit->AlwaysSign = true;
  edit->SetValue(0);
  EXPECT_EQ(edit->GetText(), L"+0");
  ClickSpin(false);
  EXPECT_EQ(edit->GetText(), L"-0.5");
  Leave();
  Enter(L"+2");
  Leave();
  EXPECT_EQ(edit->GetText(), L"+2");
}

TEST_F(NumEditInput, ButtonsDimmedReachesTheSpinPairOnly) {
  // Dimming reaches only the pair's Dimmed flag; the edit stays enabled.
  edit->SetButtonsDimmed(true);
  EXPECT_TRUE(edit->SpinButton()->Dimmed);
  EXPECT_TRUE(edit->Enabled());
  edit->SetButtonsDimmed(false);
  EXPECT_FALSE(edit->SpinButton()->Dimmed);
}

}  // namespace
