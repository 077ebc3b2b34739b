#include "controls/bispin.h"
#include "toolkit/scaling.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/clipboard.h"
#include "platform/platform.h"
#include "platform/rounding.h"

namespace tolvane {
namespace {

// The plug-in forces '.' as the decimal separator of its number format.
constexpr wchar_t kDecimalSeparator = L'.';
constexpr unsigned MB_OK = 0;
constexpr uint16_t VK_UP = 0x26, VK_DOWN = 0x28;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_LBUTTON = 0x01;
constexpr unsigned EM_SETRECTNP = 0x00B4;
constexpr int SM_CYBORDER = 6;
constexpr int kSpinWidth = 24;
constexpr int kBorder3D = 2;  // WS_EX_CLIENTEDGE on each side

std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

}  // namespace

std::wstring FormatGeneral(double x, int digits) {
  if (std::isnan(x)) return L"NAN";
  if (std::isinf(x)) return x < 0 ? L"-INF" : L"INF";
  if (digits < 1) digits = 1;
  if (digits > 17) digits = 17;
  if (x == 0) return L"0";

  // "%e" rounds to the digits correctly; only its digits and exponent are
  // used, so the C locale's decimal point never reaches the text.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, std::fabs(x));
  const char* e = std::strchr(buf, 'e');
  if (!e) return L"0";
  std::string mant;
  for (const char* p = buf; p < e; ++p)
    if (*p >= '0' && *p <= '9') mant.push_back(*p);
  int exp10 = std::atoi(e + 1);
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();

  std::string out = x < 0 ? "-" : "";
  // Exponent form below 0.0001 (the standard conversion's real threshold:
  // 0.00001 gives 1E-5) or with more integer digits than `digits`.
  if (exp10 < -4 || exp10 >= digits) {
    out += mant[0];
    if (mant.size() > 1) out += "." + mant.substr(1);
    out += "E" + std::to_string(exp10);
  } else if (exp10 < 0) {
    out += "0." + std::string(size_t(-exp10 - 1), '0') + mant;
  } else if (mant.size() <= size_t(exp10) + 1) {
    out += mant + std::string(size_t(exp10) + 1 - mant.size(), '0');
  } else {
    out += mant.substr(0, size_t(exp10) + 1) + "." + mant.substr(size_t(exp10) + 1);
  }
  return Widen(out);
}

bool ParseDecimal(const std::wstring& text, double& out) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] == L' ') ++i;
  std::string ascii;
  if (i < n && (text[i] == L'+' || text[i] == L'-')) {
    if (text[i] == L'-') ascii.push_back('-');
    ++i;
  }
  size_t mantissaDigits = 0;
  while (i < n && IsDigit(text[i])) { ascii.push_back(char(text[i++])); ++mantissaDigits; }
  if (i < n && text[i] == L'.') {
    ascii.push_back('.');
    ++i;
    while (i < n && IsDigit(text[i])) { ascii.push_back(char(text[i++])); ++mantissaDigits; }
  }
  if (mantissaDigits == 0) return false;
  if (i < n && (text[i] == L'e' || text[i] == L'E')) {
    ascii.push_back('e');
    ++i;
    if (i < n && (text[i] == L'+' || text[i] == L'-')) ascii.push_back(char(text[i++]));
    size_t expDigits = 0;
    while (i < n && IsDigit(text[i])) { ascii.push_back(char(text[i++])); ++expDigits; }
    if (expDigits == 0) return false;
  }
  if (i != n) return false;  // anything left over
  double v = 0;
  auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
  if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size()) return false;
  out = v;
  return true;
}

TNumEdit::TNumEdit(tk::TComponent* owner) : tk::TCustomEdit(owner) {
  SetText(L"0");
  spin_ = new TBiButton(this);
  spin_->SetBounds(0, 0, kSpinWidth, 16);
  spin_->FocusControl = this;
  spin_->OnButtonClick = [this](tk::TObject* sender) { SpinClick(sender); };
  spin_->SetParent(this);
}

// The pair is an owned child and goes with the edit; only the reference is dropped.
TNumEdit::~TNumEdit() {
  if (spin_) spin_->OnButtonClick = nullptr;
  spin_ = nullptr;
}

double TNumEdit::Limit(double x) const {
  if (MinValue == MaxValue) return x;
  if (x < MinValue) return MinValue;
  if (x > MaxValue) return MaxValue;
  return x;
}

double TNumEdit::GetValue() const {
  std::wstring s = GetText();
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= L' ') ++b;
  while (e > b && s[e - 1] <= L' ') --e;
  s = s.substr(b, e - b);
  bool firstReplaced = !s.empty() && (s[0] == L',' || s[0] == kDecimalSeparator);
  for (wchar_t& c : s)
    if (c == L',' || c == kDecimalSeparator) c = L'.';
  if (firstReplaced) s.insert(s.begin(), L'0');
  double x;
  if (!ParseDecimal(s, x)) {
    x = ErrValue;
    if (!s.empty() && BeepError) platform::Beep(MB_OK);
  }
  return Limit(x);
}

int32_t TNumEdit::IntValue() const {
  double v = GetValue();
  if (std::isnan(v)) return 0;
  if (v > 2147483647.0) v = 2147483647.0;
  if (v < -2147483647.0) v = -2147483647.0;
  return int32_t(RoundHalfEven(v));  // whatever rounding mode the host left
}

void TNumEdit::SetValue(double x) {
  Typed = false;
  x = Limit(x);
  std::wstring s = FormatGeneral(x, precision_ < 15 ? precision_ : 15);
  if (AlwaysSign && x >= 0) s.insert(s.begin(), L'+');
  // Padding only; a text in exponent form stays as it is, since "1E-6.00"
  // would no longer read as a number.
  bool exponentForm = s.find(L'E') != std::wstring::npos;
  if (decimals_ > 0 && !exponentForm) {
    size_t sep = s.find(kDecimalSeparator);
    if (sep == std::wstring::npos && s.find(L'.') == std::wstring::npos &&
        s.find(L',') == std::wstring::npos) {
      s.push_back(kDecimalSeparator);
      sep = s.size() - 1;
    }
    if (sep != std::wstring::npos)
      while (int(s.size() - sep - 1) < decimals_) s.push_back(L'0');
  }
  SetText(s);  // fires OnChange only when the text differs
}

void TNumEdit::SetPrecision(int n) {
  if (n == precision_) return;
  precision_ = n;
  SetValue(GetValue());
}

void TNumEdit::SetDecimals(int n) {
  if (n == decimals_) return;
  decimals_ = n;
  SetValue(GetValue());
}

bool TNumEdit::AcceptsChar(wchar_t c) const {
  bool ok = c == L'+' || c == L'-' || IsDigit(c) ||
            (!AlwaysInteger && (c == L'.' || c == L',' || c == kDecimalSeparator)) ||
            (c < 32 && c != 13);
  if (!EditorEnabled && (c >= 32 || c == 8)) ok = false;
  return ok;
}

void TNumEdit::KeyPress(wchar_t& key) {
  if (AcceptsChar(key)) {
    Typed = true;
    tk::TCustomEdit::KeyPress(key);
    return;
  }
  if (key == 13 && OnConfirm) OnConfirm(this);
  if (BeepError && key != 13) platform::Beep(MB_OK);
  key = 0;
}

void TNumEdit::KeyDown(uint16_t& key, tk::TShiftState shift) {
  if (key == VK_UP) StepUp();
  else if (key == VK_DOWN) StepDown();
  tk::TCustomEdit::KeyDown(key, shift);
}

void TNumEdit::SpinClick(tk::TObject* sender) {
  auto* pair = dynamic_cast<TBiButton*>(sender);
  if (!pair) return;
  if (pair->UpPressed) StepUp();
  else if (pair->DownPressed) StepDown();
}

void TNumEdit::SetButtonsDimmed(bool dimmed) {
  if (spin_) spin_->Dimmed = dimmed;
}

tk::TRect TNumEdit::ClientRect() const {
  int w = Width() - 2 * kBorder3D, h = Height() - 2 * kBorder3D;
  return {0, 0, w > 0 ? w : 0, h > 0 ? h : 0};
}

int TNumEdit::MinHeight() const {
  tk::TBitmap probe(1, 1);
  tk::TCanvas* c = probe.Canvas();
  c->Font = Font();
  int h = c->TextHeight(L"0");
  c->Font = tk::TFont{};  // the screen's default font, at this screen's DPI
  c->Font.Height = tk::ScaleFontHeight(c->Font.Height, PixelsPerInch(), tk::kDesignPixelsPerInch);
  int hs = c->TextHeight(L"0");
  return h + (h < hs ? h : hs) / 4 + 4 * platform::SystemMetric(SM_CYBORDER) + 2;
}

void TNumEdit::CreateParams(tk::TCreateParams& p) {
  tk::TCustomEdit::CreateParams(p);
  // Multi-line, so that the text rectangle can be narrowed; the spin pair is
  // a child the text must not paint over.
  p.Style |= tk::ES_MULTILINE | tk::WS_CLIPCHILDREN;
}

void TNumEdit::CreateWnd() {
  tk::TCustomEdit::CreateWnd();
  UpdateTextRect();
}

void TNumEdit::Resized() {
  tk::TCustomEdit::Resized();
  int minH = MinHeight();
  if (Height() < minH) {
    SetHeight(minH);  // comes back here with the new height
    return;
  }
  // The edit always has the 3-D client edge (see TCustomEdit::CreateParams).
  // The client edge keeps its 2 pixels at every DPI, as Windows draws it.
  const int spinWidth = ScaleValue(kSpinWidth);
  if (spin_) spin_->SetBounds(Width() - spinWidth - 2 * kBorder3D, 0, spinWidth, Height() - 2 * kBorder3D);
  UpdateTextRect();
}

void TNumEdit::UpdateTextRect() {
  // Laid out as the Win32 RECT: four 32-bit integers.
  static_assert(sizeof(tk::TRect) == 4 * sizeof(int32_t), "TRect must match RECT");
  textRect_ = tk::TRect{0, 0, ClientWidth() - ScaleValue(26), ClientHeight() + 1};
  Perform(EM_SETRECTNP, 0, reinterpret_cast<intptr_t>(&textRect_));
}

void TNumEdit::WndProc(tk::TMessage& m) {
  if (m.Msg == tk::WM_PASTE || m.Msg == tk::WM_CUT) {
    if (!EditingAllowed()) {  // refused silently
      m.Handled = true;
      return;
    }
    if (!HandleAllocated()) {  // no native edit to do it
      if (m.Msg == tk::WM_CUT) {
        int start = SelStart(), len = SelLength();
        if (len == 0) {
          m.Handled = true;
          return;
        }
        platform::SetClipboardText(GetText().substr(size_t(start), size_t(len)));
        ReplaceSel_(L"");
      } else {
        ReplaceSel_(platform::ClipboardText());
      }
      m.Handled = true;
      return;
    }
  }
  tk::TCustomEdit::WndProc(m);
}

bool TNumEdit::DoMouseWheel(tk::TShiftState shift, int delta, tk::TPoint pos) {
  if (ReadOnly() || !ChangeOnWheel) return true;  // dropped, not passed on
  if (delta > 0) StepUp();
  else if (delta < 0) StepDown();
  tk::TCustomEdit::DoMouseWheel(shift, delta, pos);
  return true;
}

void TNumEdit::DoEnter() {
  // A click into the text places the caret; selecting all would fight it.
  bool clickedIntoText = platform::KeyDown(VK_LBUTTON) && MouseInControl();
  if (AutoSelect && !clickedIntoText) SelectAll();
  tk::TCustomEdit::DoEnter();
}

void TNumEdit::DoExit() {
  tk::TCustomEdit::DoExit();
  if (Typed) SetValue(GetValue());
}

void TNumEdit::Step(bool up) {
  if (ReadOnly()) {
    platform::Beep(MB_OK);
    return;
  }
  StepUpRequested = up;
  bool ctrl = platform::KeyDown(VK_CONTROL);
  if (OnIncDecClick) {
    OnIncDecClick(this);
    return;
  }
  double k = ctrl ? 5 : 1;
  double d = StepMultiplier() * Increment * k;
  SetValue(GetValue() + (up ? d : -d));
}

}  // namespace tolvane
