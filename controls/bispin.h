// TNumEdit: a one-line edit for a real number. The number lives only in the
// text: every reading parses it (point or comma, ErrValue when unreadable,
// limited to MinValue..MaxValue unless the two are equal) and every writing
// formats it. Numbers are always written and read with '.' whatever the locale.
#pragma once
#include <cstdint>
#include <string>

#include "toolkit/stdctrls.h"

namespace tolvane {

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

 protected:
  // Steps are this many increments; the spin pair's drag changes it.
  virtual double StepMultiplier() const { return 1; }

 private:
  void Step(bool up);
  int precision_ = 15;
  int decimals_ = 0;
};

}  // namespace tolvane
