/*
 * Implements the standard controls. Label, check box and group box paint themselves on their
 * canvas. Button, edit, combo box and tab control choose a window class in CreateParams, push
 * their held state into the window in CreateWnd, and turn CN_COMMAND or CN_NOTIFY into Click or
 * OnChange. Each native control keeps its own copy of text, selection or index, so it works before
 * a window exists; setters update that copy first and then the window if HandleAllocated. Select_
 * fires OnChange for a user's choice, while SetItemIndex and SetActivePageIndex never do; TMemo
 * mirrors its text into a TStrings, and pulling_ stops the two from echoing.
 */
#include "toolkit/stdctrls.h"
#include "toolkit/scaling.h"

#include <algorithm>

#include "toolkit/backend.h"

namespace tk {

namespace {
// Native control messages and notifications (Windows numbers).
constexpr unsigned EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_SCROLLCARET = 0x00B7,
                   EM_SETREADONLY = 0x00CF, EN_CHANGE = 0x0300;
constexpr unsigned CB_GETCURSEL = 0x0147, CB_SETCURSEL = 0x014E, CBN_SELCHANGE = 1;
constexpr unsigned BN_CLICKED = 0;
constexpr unsigned TCM_GETCURSEL = 0x130B, TCM_SETCURSEL = 0x130C, TCM_ADJUSTRECT = 0x1328;
constexpr int TCN_SELCHANGE = -551;

// Laid out like the platform's NMHDR, so a CN_NOTIFY LParam can be read through it; only code is
// used here.
struct NotifyHeader {  // NMHDR
  void* from;
  uintptr_t id;
  unsigned code;
};

// A command's notification code sits in bits 16 to 31 of WParam: 0x03000005 gives 0x0300,
// EN_CHANGE.
unsigned HiWord(uintptr_t w) { return unsigned((w >> 16) & 0xFFFF); }
}  // namespace

// ---- labels -------------------------------------------------------------------

TLabel::TLabel(TComponent* owner) : TGraphicControl(owner) { SetFontColor(clWindowText); }

// Undoes the previous growth before the base scales the bounds. Then, off 96 DPI, it measures the
// caption in the scaled font and grows the label to fit, recording the pre-growth size so the next
// call can restore it.
void TLabel::ChangeScale(int m, int d) {
  // The layout's width scales, not the widening, so going back to 96 DPI
  // gives back the designed bounds.
  if (laidOutWidth_ > 0) SetWidth(laidOutWidth_);
  laidOutWidth_ = 0;
  if (laidOutHeight_ > 0) SetHeight(laidOutHeight_);
  laidOutHeight_ = 0;
  TGraphicControl::ChangeScale(m, d);
  // At 96 DPI the layout's size is the text's size, so nothing is measured.
  if (!AutoSize || PixelsPerInch() == kDesignPixelsPerInch) return;
  // The 1x1 bitmap's canvas measures text in the label's font without drawing on the label.
  TBitmap probe(1, 1);
  probe.Canvas()->Font = Font();
  // A scaled font's glyphs may reach a little past the measured width.
  int w = probe.Canvas()->TextWidth(Caption()) + ScaleValue(2);
  int h = probe.Canvas()->TextHeight(Caption());
  // Only growth is recorded; a label that is already wide enough keeps its scaled width, and
  // laidOutWidth_ stays 0.
  if (w > Width()) {
    laidOutWidth_ = Width();
    SetWidth(w);
  }
  // The font's cell may outgrow the scaled height: descenders keep their rows.
  if (h > Height()) {
    laidOutHeight_ = Height();
    SetHeight(h);
  }
}

// Fills with the parent's colour, or its own when unparented, then draws the caption on one line
// over a clear brush, aligned by Alignment; DT_NOPREFIX keeps '&' literal.
void TLabel::Paint() {
  TCanvas* c = Canvas();
  TColor back = Parent() ? Parent()->Color() : Color();
  c->Brush.Color = back;
  c->FillRect(ClientRect());
  c->Brush.Style = TBrushStyle::bsClear;
  c->Font = Font();
  TRect r = ClientRect();
  unsigned flags = DT_NOPREFIX | DT_SINGLELINE;
  if (Alignment == TAlignment::taRightJustify) flags |= DT_RIGHT;
  else if (Alignment == TAlignment::taCenter) flags |= DT_CENTER;
  c->DrawText(Caption(), r, DrawTextBiDiModeFlags(flags));
}

// ---- push button --------------------------------------------------------------

TButton::TButton(TComponent* owner) : TWinControl(owner) { TabStop = true; }

void TButton::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.WinClass = L"BUTTON";
  p.Style |= WS_TABSTOP;
}

// BN_CLICKED becomes Click() and is marked handled; every other message goes to the base.
void TButton::WndProc(TMessage& m) {
  if (m.Msg == CN_COMMAND && HiWord(m.WParam) == BN_CLICKED) {
    Click();
    m.Handled = true;
    return;
  }
  TWinControl::WndProc(m);
}

// ---- check box ----------------------------------------------------------------

TCheckBox::TCheckBox(TComponent* owner) : TCustomControl(owner) { TabStop = true; }

// Equal values return early, so OnClick fires only on a real change. The base Click is called
// directly because this class's Click toggles and would recurse back here.
void TCheckBox::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  Invalidate();
  TCustomControl::Click();
}

void TCheckBox::Click() { SetChecked(!checked_); }

// key is passed by reference and is tested only after the base KeyPress has run.
void TCheckBox::KeyPress(wchar_t& key) {
  TCustomControl::KeyPress(key);
  if (key == L' ' && Enabled()) Click();
}

// Toggles only when the left button is released inside the client rect, so releasing off the box
// does nothing; focus is taken first.
void TCheckBox::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  TCustomControl::MouseUp(b, s, x, y);
  if (b == TMouseButton::mbLeft && Enabled() && ClientRect().Contains(x, y)) {
    SetFocus();
    Click();
  }
}

// A 13-unit box, centred vertically at the left, is framed in the shadow colour and gets an inner
// square inset 3 units when checked. The caption starts at 17 units; disabled state switches to
// face and grey-text colours.
void TCheckBox::Paint() {
  TCanvas* c = Canvas();
  c->Brush.Color = Color();
  c->FillRect(ClientRect());
  const int box = ScaleValue(13), inset = ScaleValue(3);
  int top = (Height() - box) / 2;
  c->Brush.Color = Enabled() ? clWindow : clBtnFace;
  c->FillRect({0, top, box, top + box});
  c->Brush.Color = clBtnShadow;
  c->FrameRect({0, top, box, top + box});
  if (checked_) {
    c->Brush.Color = Enabled() ? clWindowText : clGrayText;
    c->FillRect({inset, top + inset, box - inset, top + box - inset});
  }
  TRect r{ScaleValue(17), 0, Width(), Height()};
  c->Brush.Style = TBrushStyle::bsClear;
  c->Font.Color = Enabled() ? clWindowText : clGrayText;
  c->DrawText(Caption(), r, DT_SINGLELINE | DT_VCENTER);
}

// ---- edits --------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  TabStop = true;
  SetColor(clWindow);
  SetFontColor(clWindowText);
}

std::wstring TCustomEdit::GetText() const { return text_; }

// text_ is the master copy. settingText_ makes WndProc ignore the EN_CHANGE caused by the backend
// write, so Change fires exactly once, from here.
void TCustomEdit::SetText(const std::wstring& s) {
  if (s == text_) return;
  text_ = s;
  // The caret is clamped to the new length: selStart_ 8 with a 5-char text becomes 5.
  selStart_ = std::min<int>(selStart_, int(s.size()));
  selLength_ = 0;
  if (HandleAllocated()) {
    settingText_ = true;
    backend::SetText(this);
    settingText_ = false;
  }
  Change();
}

// A window that exists is updated now; a later window gets ES_READONLY from CreateParams.
void TCustomEdit::SetReadOnly(bool v) {
  if (v == readOnly_) return;
  readOnly_ = v;
  if (HandleAllocated()) Perform(EM_SETREADONLY, v ? 1 : 0, 0);
}

// With a window the selection lives in the native control, and EM_GETSEL packs the start in the
// low word and the end in the high word. Without one, the held copy is returned.
int TCustomEdit::SelStart() const {
  if (!HandleAllocated()) return selStart_;
  uintptr_t r = uintptr_t(const_cast<TCustomEdit*>(this)->Perform(EM_GETSEL, 0, 0));
  return int(r & 0xFFFF);
}

int TCustomEdit::SelLength() const {
  if (!HandleAllocated()) return selLength_;
  uintptr_t r = uintptr_t(const_cast<TCustomEdit*>(this)->Perform(EM_GETSEL, 0, 0));
  // Length is end minus start: 0x00070003 gives 7 - 3 = 4.
  return int((r >> 16) & 0xFFFF) - int(r & 0xFFFF);
}

// start is clamped to [0, n], and length to what remains after it: on a 10-char text, SetSel(8, 5)
// gives start 8, length 2. Negative values become 0.
void TCustomEdit::SetSel(int start, int length) {
  int n = int(text_.size());
  selStart_ = std::max(0, std::min(start, n));
  selLength_ = std::max(0, std::min(length, n - selStart_));
  if (HandleAllocated()) Perform(EM_SETSEL, uintptr_t(selStart_), selStart_ + selLength_);
}

void TCustomEdit::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.WinClass = L"EDIT";
  p.Style |= WS_TABSTOP | ES_AUTOHSCROLL;
  if (readOnly_) p.Style |= ES_READONLY;
  p.ExStyle |= WS_EX_CLIENTEDGE;
}

// Writes the held text into the new window; settingText_ swallows the EN_CHANGE this causes. Empty
// text needs no write.
void TCustomEdit::CreateWnd() {
  if (!text_.empty()) {
    settingText_ = true;
    backend::SetText(this);
    settingText_ = false;
  }
}

// EN_CHANGE is always handled here. Writes made by SetText or CreateWnd are skipped. Otherwise the
// window's text is read back, and Change fires only when it differs from text_, so typing keeps
// the held copy current.
void TCustomEdit::WndProc(TMessage& m) {
  if (m.Msg == CN_COMMAND && HiWord(m.WParam) == EN_CHANGE) {
    m.Handled = true;
    if (settingText_) return;
    std::wstring now = backend::GetWindowText(this);
    if (now == text_) return;
    text_ = now;
    Change();
    return;
  }
  TWinControl::WndProc(m);
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

// Splices s into a copy at the held selection and sets it through SetText, which fires Change
// once. The caret then goes after the insertion, overriding SetText's clamp. Example: 'abcdef'
// with start 2 and length 2, given 'X', gives 'abXef' with the caret at 3.
void TCustomEdit::ReplaceSel_(const std::wstring& s) {
  std::wstring t = text_;
  t.replace(size_t(selStart_), size_t(selLength_), s);
  int caret = selStart_ + int(s.size());
  SetText(t);
  selStart_ = caret;
  selLength_ = 0;
}

// Used when there is no window. Backspace deletes the selection, or the character before the caret
// when nothing is selected. Other characters below 32 are dropped, and a printable one replaces
// the selection.
void TCustomEdit::DefaultChar_(wchar_t c) {
  if (readOnly_ || c == 0) return;
  if (c == L'\b') {
    if (selLength_ == 0 && selStart_ > 0) {
      --selStart_;
      selLength_ = 1;
    }
    ReplaceSel_(L"");
    return;
  }
  if (c < 32) return;
  // With MaxLength 5 and 'abcde', an empty selection rejects the character; a one-char selection
  // accepts it, since 5 - 1 = 4.
  if (MaxLength > 0 && int(text_.size()) - selLength_ >= MaxLength) return;
  ReplaceSel_(std::wstring(1, c));
}

// ---- memo ---------------------------------------------------------------------

TMemo::TMemo(TComponent* owner) : TCustomEdit(owner) {
  AutoSelect = false;
  // Any change to lines_ pushes its text into the edit; the lambda captures this.
  lines_.OnChange = [this] { PushLines(); };
}

// The callback is cleared before lines_ is destroyed, so a change during teardown cannot call back
// into this memo.
TMemo::~TMemo() { lines_.OnChange = nullptr; }

// ES_AUTOHSCROLL is removed and then re-added only without WordWrap, because a multi-line edit
// without it wraps its lines.
void TMemo::CreateParams(TCreateParams& p) {
  TCustomEdit::CreateParams(p);
  p.Style &= ~ES_AUTOHSCROLL;
  p.Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
  if (VerticalScrollBar) p.Style |= WS_VSCROLL;
  if (!WordWrap) p.Style |= ES_AUTOHSCROLL;
}

void TMemo::CreateWnd() {
  TCustomEdit::CreateWnd();
  ScrollToLastLine();
}

// Lines to edit. This is skipped while Change is pulling typed text into lines_, which would
// otherwise write the same text back. Change compares against the edit text plus "\r\n", so Text()
// is expected to end with that break.
void TMemo::PushLines() {
  if (pulling_) return;
  std::wstring t = lines_.Text();
  if (t.size() >= 2) t.resize(t.size() - 2);  // no break after the last line
  SetText(t);
  ScrollToLastLine();
}

void TMemo::ScrollToLastLine() {
  if (!HandleAllocated()) return;
  // Caret at the start of the last line: scrolled down, but not sideways.
  int start = lines_.Count() > 0 ? int(GetText().size() - lines_[lines_.Count() - 1].size()) : 0;
  Perform(EM_SETSEL, uintptr_t(start), start);
  Perform(EM_SCROLLCARET, 0, 0);
}

// Edit to lines. pulling_ blocks PushLines from echoing lines_' OnChange back into SetText, and
// lines_ is rewritten only when it differs, so unchanged text leaves it untouched.
void TMemo::Change() {
  // Typing (or a paste) changed the text: the lines follow it.
  pulling_ = true;
  if (lines_.Text() != GetText() + L"\r\n") lines_.SetText(GetText());
  pulling_ = false;
  TCustomEdit::Change();
}

// ---- drop-down list -----------------------------------------------------------

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
  TabStop = true;
  SetColor(clWindow);
  SetFontColor(clWindowText);
}

// Call this after changing Items. An index past the new end falls back to -1; the native list is
// rebuilt only if the window exists, and otherwise CreateWnd fills it.
void TComboBox::ItemsChanged() {
  if (itemIndex_ >= int(Items.size())) itemIndex_ = -1;
  if (HandleAllocated()) backend::SetComboItems(this, Items, itemIndex_);
}

// Anything out of range, including values below -1, becomes -1.
void TComboBox::SetItemIndex(int i) {
  if (i < -1 || i >= int(Items.size())) i = -1;
  if (i == itemIndex_) return;
  itemIndex_ = i;
  if (HandleAllocated()) Perform(CB_SETCURSEL, uintptr_t(intptr_t(i)), 0);
}

std::wstring TComboBox::GetText() const {
  return itemIndex_ >= 0 ? Items[size_t(itemIndex_)] : std::wstring();
}

// Unlike SetItemIndex, an out-of-range index is ignored rather than cleared, the window is set
// even when the index is unchanged, and OnChange fires only on a real change.
void TComboBox::Select_(int i) {
  if (i < -1 || i >= int(Items.size())) return;
  bool changed = i != itemIndex_;
  itemIndex_ = i;
  if (HandleAllocated()) Perform(CB_SETCURSEL, uintptr_t(intptr_t(i)), 0);
  if (changed && OnChange) OnChange(this);
}

void TComboBox::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.WinClass = L"COMBOBOX";
  p.Style |= WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL;
}

void TComboBox::CreateWnd() { backend::SetComboItems(this, Items, itemIndex_); }

// The window's selection is read back, and OnChange fires only when it differs from itemIndex_.
void TComboBox::WndProc(TMessage& m) {
  if (m.Msg == CN_COMMAND && HiWord(m.WParam) == CBN_SELCHANGE) {
    int i = int(intptr_t(backend::Send(this, CB_GETCURSEL, 0, 0)));
    if (i != itemIndex_) {
      itemIndex_ = i;
      if (OnChange) OnChange(this);
    }
    m.Handled = true;
    return;
  }
  TWinControl::WndProc(m);
}

// ---- group box ----------------------------------------------------------------

TGroupBox::TGroupBox(TComponent* owner) : TCustomControl(owner) {}

// Text height h comes from the canvas font. The frame starts half a line down so the caption
// straddles its top edge, and shadow, highlight and trimmed shadow frames give the etched line.
void TGroupBox::Paint() {
  // The plain etched frame; the dialog's skin paints its own.
  TCanvas* c = Canvas();
  c->Brush.Color = Color();
  c->FillRect(ClientRect());
  int h = c->TextHeight(L"0");
  TRect r{0, h / 2 - 1, Width(), Height()};
  c->Brush.Color = clBtnShadow;
  c->FrameRect(r);
  c->Brush.Color = clBtnHighlight;
  c->FrameRect({r.Left + 1, r.Top + 1, r.Right, r.Bottom});
  c->Brush.Color = clBtnShadow;
  c->FrameRect({r.Left, r.Top, r.Right - 1, r.Bottom - 1});
  if (!Caption().empty()) {
    TRect t{8, 0, Width(), h};
    // DT_CALCRECT shrinks t to the caption's extent without drawing; the solid brush in the box
    // colour then blanks the frame behind the caption, 8 pixels in and unscaled.
    c->DrawText(Caption(), t, DT_SINGLELINE | DT_CALCRECT);
    c->Brush.Color = Color();
    c->Brush.Style = TBrushStyle::bsSolid;
    c->DrawText(Caption(), t, DT_SINGLELINE);
  }
}

// ---- page control -------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) { SetVisible(false); }

// The old control removes the sheet before the pointer changes, and the new control's AddPage_
// runs after reparenting. The same pc returns early, so no page is added twice; null detaches the
// sheet.
void TTabSheet::SetPageControl(TPageControl* pc) {
  if (pc == pageControl_) return;
  if (pageControl_) pageControl_->RemovePage_(this);
  pageControl_ = pc;
  SetParent(pc);
  if (pc) pc->AddPage_(this);
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  for (int i = 0; i < pageControl_->PageCount(); ++i)
    if (pageControl_->Pages(i) == this) return i;
  return -1;
}

// The base is not called, so the sheet keeps the bounds its page control gave it.
void TTabSheet::ChangeScale(int m, int d) {
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(m, d);
}

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) { TabStop = true; }

// Sizes the sheet to the display area and rebuilds the tabs if the window exists. The first page
// becomes active without firing OnChange; otherwise ShowActive keeps the new sheet hidden.
void TPageControl::AddPage_(TTabSheet* s) {
  pages_.push_back(s);
  TRect d = DisplayRect();
  s->SetBounds(d.Left, d.Top, d.Width(), d.Height());
  if (HandleAllocated()) CreateWnd();
  if (active_ < 0) SetActivePageIndex(0);
  else ShowActive();
}

void TPageControl::RemovePage_(TTabSheet* s) {
  pages_.erase(std::remove(pages_.begin(), pages_.end(), s), pages_.end());
  // With 3 pages and active_ 2, PageCount drops to 2, so active_ becomes 1; an emptied control
  // gets -1.
  if (active_ >= PageCount()) active_ = PageCount() - 1;
  if (HandleAllocated()) CreateWnd();
  ShowActive();
}

void TPageControl::SetActivePageIndex(int i) {
  if (i < 0 || i >= PageCount() || i == active_) return;
  active_ = i;
  if (HandleAllocated()) Perform(TCM_SETCURSEL, uintptr_t(i), 0);
  ShowActive();
}

void TPageControl::Select_(int i) {
  if (i < 0 || i >= PageCount()) return;
  bool changed = i != active_;
  active_ = i;
  if (HandleAllocated()) Perform(TCM_SETCURSEL, uintptr_t(i), 0);
  ShowActive();
  if (changed && OnChange) OnChange(this);
}

// Only the active sheet is visible; at -1 all sheets are hidden.
void TPageControl::ShowActive() {
  for (int i = 0; i < PageCount(); ++i) pages_[size_t(i)]->SetVisible(i == active_);
}

void TPageControl::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.WinClass = L"SysTabControl32";
  p.Style |= WS_TABSTOP | WS_CLIPCHILDREN;
}

// Rebuilds the tabs from the sheet captions, then re-places the sheets, since the display area
// depends on the tab strip.
void TPageControl::CreateWnd() {
  std::vector<std::wstring> captions;
  for (auto* s : pages_) captions.push_back(s->Caption());
  backend::SetTabs(this, captions, active_);
  Resized();
}

// With a window, TCM_ADJUSTRECT with WParam 0 turns the client rect into the display area in
// place. Without one the area is an estimate: at 200x150, with ScaleValue leaving 4 and 24
// unchanged, it is {4, 24, 196, 146}.
TRect TPageControl::DisplayRect() {
  TRect r{0, 0, Width(), Height()};
  if (HandleAllocated()) {
    Perform(TCM_ADJUSTRECT, 0, reinterpret_cast<intptr_t>(&r));
    return r;
  }
  int edge = ScaleValue(4);
  return {edge, ScaleValue(24), Width() - edge, Height() - edge};
}

void TPageControl::Resized() {
  TRect d = DisplayRect();
  for (auto* s : pages_) s->SetBounds(d.Left, d.Top, d.Width(), d.Height());
}

void TPageControl::ChangeScale(int m, int d) {
  TWinControl::ChangeScale(m, d);
  Resized();  // the tab strip's height follows the new font
}

void TPageControl::WndProc(TMessage& m) {
  if (m.Msg == CN_NOTIFY) {
    auto* h = reinterpret_cast<NotifyHeader*>(m.LParam);
    // The code is compared as int because TCN_SELCHANGE is negative. The index is read back and
    // applied only if it is in range and different.
    if (h && int(h->code) == TCN_SELCHANGE) {
      int i = int(intptr_t(backend::Send(this, TCM_GETCURSEL, 0, 0)));
      if (i != active_ && i >= 0 && i < PageCount()) {
        active_ = i;
        ShowActive();
        if (OnChange) OnChange(this);
      }
      m.Handled = true;
      return;
    }
  }
  TWinControl::WndProc(m);
}

}  // namespace tk
