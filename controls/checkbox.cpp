#include "controls/checkbox.h"

#include <algorithm>

#include "controls/drawing.h"
#include "controls/painters.h"
#include "platform/platform.h"
#include "toolkit/scaling.h"
#include "toolkit/stdctrls.h"

namespace tolvane {

namespace {
constexpr int SM_CXMENUCHECK = 71;
constexpr int SM_CYMENUCHECK = 72;
}  // namespace

TMyCheckControl::TMyCheckControl(tk::TComponent* owner) : tk::TCustomControl(owner) {
  TabStop = true;
}

TMyCheckControl::Box TMyCheckControl::BoxGeometry() const {
  const int H = Height();
  const int dpi = PixelsPerInch(), least = ScaleValue(15);
  int mx = platform::SystemMetricForDpi(SM_CXMENUCHECK, dpi), my = platform::SystemMetricForDpi(SM_CYMENUCHECK, dpi);
  int b = std::max(my, least), c;
  if (H - 1 < b) b = c = H - 1;
  else c = std::max(mx, least);
  return {(H - b) / 2 + 1, b, c};
}

void TMyCheckControl::ChangeScale(int m, int d) {
  // The layout's width scales, not the widening, so going back to 96 DPI
  // gives back the designed bounds.
  if (laidOutWidth_ > 0) SetWidth(laidOutWidth_);
  laidOutWidth_ = 0;
  tk::TCustomControl::ChangeScale(m, d);
  if (PixelsPerInch() == tk::kDesignPixelsPerInch || Caption().empty() || !Parent()) return;
  tk::TBitmap probe(1, 1);
  probe.Canvas()->Font = Font();
  // The caption starts after the box (see Paint); a scaled font's glyphs may
  // reach a little past the measured width.
  const int need = BoxGeometry().width + 4 + probe.Canvas()->TextWidth(Caption()) + ScaleValue(2);
  // The parent scales after its children: its width to come. Its last column
  // is left free, where a group box draws its frame.
  const tk::TWinControl* p = Parent();
  const int parentWidth = tk::ScaleBounds(p->Left(), p->Top(), p->Width(), p->Height(), m, d).Width();
  const int room = parentWidth - 1 - Left();
  const int w = std::min(need, room);
  if (w <= Width()) return;
  laidOutWidth_ = Width();
  SetWidth(w);
}

void TMyCheckControl::MouseUp(tk::TMouseButton b, tk::TShiftState s, int x, int y) {
  tk::TCustomControl::MouseUp(b, s, x, y);
  // A click is a left release over the control.
  if (b == tk::TMouseButton::mbLeft && Enabled() && ClientRect().Contains(x, y)) Click();
}

void TMyCheckControl::DoEnter() {
  tk::TCustomControl::DoEnter();
  Repaint();
}

void TMyCheckControl::DoExit() {
  tk::TCustomControl::DoExit();
  Repaint();
}

void TMyCheckControl::PaintCaption(bool enabled, int captionX, int focusLeft, int focusPad) {
  tk::TCanvas* cv = Canvas();
  const int H = Height();
  cv->Font = Font();
  cv->Font.Color = EnabledTextColor(enabled);
  cv->Brush.Style = tk::TBrushStyle::bsSolid;
  cv->Brush.Color = Color();
  int th = cv->TextHeight(L"Ddqg");
  std::wstring caption = Caption();
  cv->TextOut(captionX, (H - th) / 2, caption);
  int tw = cv->TextWidth(caption);
  tk::TRect frame{focusLeft, 0, captionX + tw + focusPad, H};
  cv->FrameRect(frame);  // wipes an earlier focus frame
  if (Focused() && !caption.empty()) DrawFocusRect(cv, frame);
}

// ---- check box ----------------------------------------------------------------

void TMyChkBox::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  Repaint();
  if (OnClick) OnClick(this);
}

void TMyChkBox::Click() {
  checked_ = !checked_;
  Repaint();
  if (CanFocus()) SetFocus();
  tk::TCustomControl::Click();
}

void TMyChkBox::KeyPress(wchar_t& key) {
  tk::TCustomControl::KeyPress(key);  // OnKeyPress may change or swallow the key
  if (key != L' ') return;
  checked_ = !checked_;
  Repaint();
  if (OnClick) OnClick(this);
}

void TMyChkBox::Paint() {
  tk::TCanvas* cv = Canvas();
  // Stands in for the background erase the window skips.
  cv->Brush.Color = Color();
  cv->FillRect(ClientRect());
  Box box = BoxGeometry();
  DrawCheckBox(cv, 0, box.top, box.width - 2, box.top + box.height - 2, checked_, Enabled());
  PaintCaption(Enabled(), box.width + 4, box.width + 2, 2);
}

// ---- radio button -------------------------------------------------------------

bool TMyRadButton::DrawnEnabled() const {
  if (!Enabled()) return false;
  auto* group = dynamic_cast<const tk::TGroupBox*>(Parent());
  return !(group && !group->Enabled());
}

void TMyRadButton::UncheckOthers() {
  if (!Parent()) return;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    auto* other = dynamic_cast<TMyRadButton*>(Parent()->Controls(i));
    if (other && other != this) other->SetChecked(false);
  }
}

void TMyRadButton::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  Repaint();
  if (!v) return;
  UncheckOthers();
  if (OnClick) OnClick(this);
}

void TMyRadButton::Click() {
  if (checked_) {
    Repaint();
    // A click on the checked button raises nothing.
    tk::TNotifyEvent keep = std::move(OnClick);
    OnClick = nullptr;
    tk::TCustomControl::Click();
    OnClick = std::move(keep);
    return;
  }
  checked_ = true;
  Repaint();
  UncheckOthers();
  if (CanFocus()) SetFocus();
  tk::TCustomControl::Click();
}

void TMyRadButton::KeyPress(wchar_t& key) {
  tk::TCustomControl::KeyPress(key);
  if (key != L' ') return;
  if (checked_) {
    Repaint();
    return;
  }
  checked_ = true;
  Repaint();
  UncheckOthers();
  if (OnClick) OnClick(this);
}

void TMyRadButton::Paint() {
  tk::TCanvas* cv = Canvas();
  cv->Brush.Color = Color();
  cv->FillRect(ClientRect());
  Box box = BoxGeometry();
  bool enabled = DrawnEnabled();
  DrawRadioCircle(cv, 0, box.top, box.width - 2, checked_, enabled);
  PaintCaption(enabled, box.width + 3, box.width + 1, 2);
}

}  // namespace tolvane
