// TNumEdit: a one-line edit for a real number. The number lives only in the
// text: every reading parses it (point or comma, ErrValue when unreadable,
// limited to MinValue..MaxValue unless the two are equal) and every writing
// formats it. Numbers are always written and read with '.' whatever the locale.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/classes.h"
#include "toolkit/stdctrls.h"

namespace tolvane {

// TBiButton: the two-part spin button inside a numeric edit. The left half
// steps down, the right half up; a held half repeats (500 ms, then every
// 100 ms) and a sideways drag while held scales the steps. It never changes a
// value itself: OnButtonClick tells the edit, which reads UpPressed/DownPressed.
class TBiButton : public tk::TCustomControl {
 public:
  explicit TBiButton(tk::TComponent* owner);
  ~TBiButton() override;

  tk::TNotifyEvent OnButtonClick;
  // Receives the focus when a half is pressed (the numeric edit); not owned.
  // Cleared when that control is freed, so the pair never points at a freed one.
  tk::TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(tk::TWinControl* c);

  bool DrawGradient() const { return drawGradient_; }
  void SetDrawGradient(bool v);  // stores and repaints at once, always

  bool DownPressed = false;  // the left (decrement) half is held
  bool UpPressed = false;    // the right (increment) half is held
  // Factor the edit applies to every step; a drag changes it, a press resets it.
  int StepMultiplier = 1;
  // Inactive look; takes effect at the next paint.
  bool Dimmed = false;
  // Created at the first press.
  tk::TTimer* RepeatTimer = nullptr;

  void MouseDown(tk::TMouseButton b, tk::TShiftState s, int x, int y) override;
  void MouseMove(tk::TShiftState s, int x, int y) override;
  void MouseUp(tk::TMouseButton b, tk::TShiftState s, int x, int y) override;
  void CaptureLost() override;

  // The four arrow shades for the current system colours.
  static void ArrowShades(bool pressed, bool dimmed, tk::TColor out[4]);

 protected:
  void Paint() override;
  void Notification(tk::TComponent* c, TOperation op) override;

 private:
  void RepeatTick();
  void PaintFace(int l, int t, int r, int b, tk::TColor face, bool pressed);
  void PaintArrow(int cx, int cy, bool left, bool pressed);
  int pressX_ = 0;
  bool drawGradient_ = false;
  tk::TWinControl* focusControl_ = nullptr;
};

// General format with up to `digits` significant digits and no trailing
// zeros: fixed notation, or exponent notation ("1E-6", "1.5E20") below
// 0.00001 or with more integer digits than `digits`.
std::wstring FormatGeneral(double x, int digits);

// The plain decimal reading: optional sign, digits with an optional '.' and
// fraction, optional exponent; nothing else. False for anything else.
bool ParseDecimal(const std::wstring& text, double& out);

class TNumEdit : public tk::TCustomEdit {
 public:
  explicit TNumEdit(tk::TComponent* owner);
  ~TNumEdit() override;

  // Parsed from the text at every call; may beep (BeepError) on unreadable text.
  double GetValue() const;
  double Value() const { return GetValue(); }
  void SetValue(double x);
  // Value limited to +-2147483647 and rounded, halves to even.
  int32_t IntValue() const;

  // Plain stored values; changing them leaves the text alone.
  double MinValue = 0;
  double MaxValue = 0;  // equal to MinValue: no limit
  double ErrValue = 0;
  double Increment = 0.5;

  int Precision() const { return precision_; }
  void SetPrecision(int n);  // reformats the text when n changes
  int Decimals() const { return decimals_; }
  void SetDecimals(int n);   // reformats the text when n changes

  bool AlwaysInteger = false;  // only "+", "-" and digits can be typed
  bool AlwaysSign = false;     // "+" before non-negative values
  bool EditorEnabled = true;   // false: no typing, paste or cut; stepping still works
  bool ChangeOnWheel = true;
  bool BeepError = false;

  tk::TNotifyEvent OnConfirm;      // Enter pressed
  tk::TNotifyEvent OnIncDecClick;  // when set, replaces the value change of a step

  // A character was accepted from the keyboard since the text was last set from a value.
  bool Typed = false;
  // Direction of the last step request (true = up), for OnIncDecClick handlers.
  bool StepUpRequested = false;

  double Limit(double x) const;

  // The typing filter.
  virtual bool AcceptsChar(wchar_t c) const;
  void KeyPress(wchar_t& key) override;
  void KeyDown(uint16_t& key, tk::TShiftState shift) override;
  void StepUp() { Step(true); }
  void StepDown() { Step(false); }
  // Steps are this many increments; the spin pair's drag changes it.
  int StepMultiplier() const { return spin_ ? spin_->StepMultiplier : 1; }

  // The spin pair's handler: steps in the direction of the held half.
  virtual void SpinClick(tk::TObject* sender);
  TBiButton* SpinButton() const { return spin_; }
  // Dims the spin pair's look (next paint); the edit itself stays enabled.
  void SetButtonsDimmed(bool dimmed);

  // Lowest height that shows a line of text with the border.
  int MinHeight() const;
  // Keeps the text clear of the spin pair (EM_SETRECTNP).
  void UpdateTextRect();
  // The text rectangle last set, in client coordinates.
  tk::TRect TextRect() const { return textRect_; }
  // The area inside the 3-D border.
  tk::TRect ClientRect() const override;

  void CreateParams(tk::TCreateParams& p) override;
  void CreateWnd() override;
  void Resized() override;
  void WndProc(tk::TMessage& m) override;
  bool DoMouseWheel(tk::TShiftState shift, int delta, tk::TPoint pos) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  void Step(bool up);
  bool EditingAllowed() const { return EditorEnabled && !ReadOnly(); }
  TBiButton* spin_ = nullptr;
  tk::TRect textRect_;
  int precision_ = 15;
  int decimals_ = 0;
};

}  // namespace tolvane
