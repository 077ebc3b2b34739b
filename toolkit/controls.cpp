/*
 * Implements ownership, parenting, state propagation and painting for the toolkit's controls. A
 * component registers with its owner and deletes its owned components last created first; paired
 * free-notification lists let linked components learn of each other's destruction. A control keeps
 * its geometry, visibility, colour, font and text in fields, passes a change to the back end only
 * while it has a window handle, then calls a virtual change hook. Windowed controls keep a child
 * list and a tab-order list, build the focus order by walking them recursively, and create child
 * windows through HandleNeeded. Painted controls draw into a bitmap sized to the control.
 */
#include "toolkit/controls.h"

#include <algorithm>

#include "toolkit/backend.h"
#include "toolkit/forms.h"
#include "toolkit/scaling.h"

namespace tk {

// ---- TComponent ---------------------------------------------------------------

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  // Those that asked learn of the end first; each side forgets the other.
  while (!freeNotifies_.empty()) {
    // Each link is taken off both lists before Notification runs, so the notified component finds
    // no link back to this object.
    TComponent* c = freeNotifies_.back();
    freeNotifies_.pop_back();
    auto& v = c->freeNotifies_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    c->Notification(this, TOperation::opRemove);
  }
  // The loop ends only because each deleted component's destructor erases it from this list.
  while (!components_.empty()) {
    TComponent* c = components_.back();
    delete c;  // its destructor removes it from components_
  }
  if (owner_) {
    // Unlinking from the owner keeps its destructor loop and FindComponent away from this freed
    // object.
    auto& v = owner_->components_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

TComponent* TComponent::FindComponent(const std::wstring& name) const {
  // Only directly owned components are searched; the first one with the name wins, and nullptr
  // means none.
  for (TComponent* c : components_)
    if (c->Name == name) return c;
  return nullptr;
}

void TComponent::FreeNotification(TComponent* c) {
  // Null, self and an existing link are ignored; otherwise both sides record the other, so
  // whichever is destroyed first notifies the other.
  if (!c || c == this) return;
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), c) == freeNotifies_.end()) {
    freeNotifies_.push_back(c);
    c->freeNotifies_.push_back(this);
  }
}

void TComponent::RemoveFreeNotification(TComponent* c) {
  if (!c) return;
  freeNotifies_.erase(std::remove(freeNotifies_.begin(), freeNotifies_.end(), c), freeNotifies_.end());
  c->freeNotifies_.erase(std::remove(c->freeNotifies_.begin(), c->freeNotifies_.end(), this),
                         c->freeNotifies_.end());
}

// ---- TControl -----------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  if (handle_) backend::DestroyWindowFor(this);
  if (parent_) parent_->RemoveControl_(this);
}

void TControl::SetBounds(int l, int t, int w, int h) {
  // An unchanged rectangle makes no back-end call, and a pure move skips Resized and Invalidate.
  if (l == left_ && t == top_ && w == width_ && h == height_) return;
  bool sized = w != width_ || h != height_;
  left_ = l; top_ = t; width_ = w; height_ = h;
  if (handle_) backend::SetBounds(this);
  if (sized) {
    Resized();
    Invalidate();
  }
}

void TControl::UpdateBounds_(int l, int t, int w, int h) {
  // Back-end path: the window already has these bounds, so nothing is pushed back and nothing is
  // invalidated.
  bool sized = w != width_ || h != height_;
  left_ = l; top_ = t; width_ = w; height_ = h;
  if (sized) Resized();
}

void TControl::ChangeScale(int m, int d) {
  // Font first: a control that sizes itself to its text (a numeric edit's
  // minimum height) must see the new font when its bounds change.
  if (!ParentFont) {  // a parent's font is scaled with the parent
    TFont f = font_;
    f.Height = ScaleFontHeight(f.Height, m, d);
    SetFont(f);
  }
  TRect r = ScaleBounds(left_, top_, width_, height_, m, d);
  SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

int TControl::PixelsPerInch() const {
  const TForm* f = ParentForm();
  // Without a form the design DPI applies, so ScaleValue returns its input unchanged.
  return f ? f->PixelsPerInch() : kDesignPixelsPerInch;
}

// At 144 DPI a designed 10 becomes 10 * 144 / 96 = 15.
int TControl::ScaleValue(int v) const { return MulDivRound(v, PixelsPerInch(), kDesignPixelsPerInch); }

TPoint TControl::ClientToScreen(TPoint p) const {
  if (handle_) return backend::ClientToScreen(this, p);
  // Without a window the offsets of this control and every parent are added, e.g. (1,1) in a
  // control at (5,5) whose parent is at (100,50) gives (106,56).
  for (const TControl* c = this; c; c = c->parent_) {
    p.X += c->left_;
    p.Y += c->top_;
  }
  return p;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // The old window is destroyed before the control leaves its old parent; a new window is made
  // only when the new parent already has one, and for a windowed control HandleNeeded also makes
  // its children's windows.
  if (handle_) backend::DestroyWindowFor(this);
  if (parent_) parent_->RemoveControl_(this);
  parent_ = parent;
  if (parent_) {
    parent_->InsertControl_(this);
    if (parent_->HandleAllocated()) {
      if (auto* w = dynamic_cast<TWinControl*>(this)) w->HandleNeeded();
      else backend::CreateWindowFor(this);
    }
  }
}

TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  // nullptr when the topmost parent is not a form.
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  if (handle_) backend::SetVisible(this);
  // VisibleChanged runs even without a window.
  VisibleChanged();
}

bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void TControl::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  if (handle_) backend::SetEnabled(this);
  EnabledChanged();
}

namespace {
// Children that take their colour or font from c see it change with c's.
void ParentColorChanged(TControl* c) {
  // Recursion goes only through children that inherit, because a child with its own colour ends
  // inheritance for its subtree.
  if (auto* w = dynamic_cast<TWinControl*>(c))
    for (int i = 0; i < w->ControlCount(); ++i)
      if (TControl* child = w->Controls(i); child->ParentColor) {
        child->ColorChanged();
        ParentColorChanged(child);
      }
}
void ParentFontChanged(TControl* c) {
  if (auto* w = dynamic_cast<TWinControl*>(c))
    for (int i = 0; i < w->ControlCount(); ++i)
      if (TControl* child = w->Controls(i); child->ParentFont) {
        // An inheriting child's window font changes along with the parent's, so it is pushed to
        // the back end here too.
        if (child->HandleAllocated()) backend::SetFont(child);
        child->FontChanged();
        ParentFontChanged(child);
      }
}
}  // namespace

TColor TControl::Color() const { return ParentColor && parent_ ? parent_->Color() : color_; }
const TFont& TControl::Font() const { return ParentFont && parent_ ? parent_->Font() : font_; }

void TControl::SetColor(TColor c) {
  // Comparing against the effective colour means a child inheriting clRed that is set to clRed
  // stops inheriting but fires no hooks.
  TColor before = Color();
  ParentColor = false;
  color_ = c;
  if (c == before) return;
  ColorChanged();
  ParentColorChanged(this);
}

void TControl::SetFont(const TFont& f) {
  TFont before = Font();
  ParentFont = false;
  font_ = f;
  if (f == before) return;
  // Only height, name and style reach the window; a colour-only change is shown through
  // FontChanged, whose default invalidates.
  if (handle_ && (f.Height != before.Height || f.Name != before.Name || f.Style != before.Style))
    backend::SetFont(this);
  FontChanged();
  ParentFontChanged(this);
}

void TControl::SetFontColor(TColor c) {
  // The effective font is copied, so a control that inherits its font keeps the parent's other
  // attributes once it stops inheriting.
  TFont f = Font();
  f.Color = c;
  SetFont(f);
}

void TControl::SetText(const std::wstring& s) {
  if (s == text_) return;
  text_ = s;
  if (handle_) backend::SetText(this);
  TextChanged();
}

void TControl::Invalidate() {
  if (handle_) backend::Invalidate(this);
}

void TControl::Repaint() {
  if (handle_) {
    // Invalidates and then paints at once, rather than waiting for the back end's next paint.
    backend::Invalidate(this);
    backend::UpdateNow(this);
  }
}

intptr_t TControl::Perform(unsigned msg, uintptr_t w, intptr_t l) {
  // Without a window the message goes straight to WndProc with Result 0, so an unanswered message
  // returns 0.
  if (handle_) return backend::Send(this, msg, w, l);
  TMessage m{msg, w, l, 0, false};
  WndProc(m);
  return m.Result;
}

void TControl::SetMouseCapture(bool on) {
  if (on == capture_) return;
  capture_ = on;
  if (handle_) backend::SetCapture(this, on);
}

void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, b, s, x, y);
}
void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, b, s, x, y);
}
void TControl::MouseMove(TShiftState s, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, s, x, y);
}
void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}
void TControl::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TControl::WndProc(TMessage& m) {
  if (m.Msg == CM_SYSCOLORCHANGE) {
    SysColorChanged();
    m.Handled = true;
  }
}

void TControl::DefaultHandler(TMessage& m) {
  m.Result = handle_ ? backend::DefaultProc(this, m.Msg, m.WParam, m.LParam) : 0;
}

void TControl::CreateParams(TCreateParams& p) {
  // Styles are reset rather than added to, so earlier flags do not carry over; WS_VISIBLE follows
  // the control's own flag.
  p.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (visible_) p.Style |= WS_VISIBLE;
}

// ---- TWinControl --------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Windows first, while the children are whole: a focused child's window
  // hands the focus to its parent as it goes, which must not be a control
  // already half destroyed.
  DestroyHandle();
  // The form forgets this control as its active control before any child is deleted.
  if (TForm* f = ParentForm()) f->ControlDestroying_(this);
  // Children go with their parent, as the framework does.
  while (!controls_.empty()) delete controls_.back();
}

void TWinControl::InsertControl_(TControl* c) {
  controls_.push_back(c);
  // A new child is last in tab order until SetTabOrder moves it.
  tabOrder_.push_back(c);
}

void TWinControl::RemoveControl_(TControl* c) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), c), controls_.end());
  tabOrder_.erase(std::remove(tabOrder_.begin(), tabOrder_.end(), c), tabOrder_.end());
  // If the removed child was the form's active control, the form stops pointing at it.
  if (TForm* f = ParentForm())
    if (auto* w = dynamic_cast<TWinControl*>(c)) f->ControlDestroying_(w);
}

int TWinControl::TabOrder() const {
  if (!parent_) return -1;
  auto& v = parent_->tabOrder_;
  auto it = std::find(v.begin(), v.end(), this);
  // -1 when there is no parent or the control is not in the parent's tab list.
  return it == v.end() ? -1 : int(it - v.begin());
}

void TWinControl::SetTabOrder(int order) {
  if (!parent_) return;
  auto& v = parent_->tabOrder_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // The position is clamped after this control is taken out: among three siblings, order 10
  // becomes 2 (last), and a negative order becomes 0.
  order = std::max(0, std::min(order, int(v.size())));
  v.insert(v.begin() + order, this);
}

std::vector<TWinControl*> TWinControl::TabList() const {
  std::vector<TWinControl*> out;
  for (TControl* c : tabOrder_) {
    auto* w = dynamic_cast<TWinControl*>(c);
    // A hidden or disabled windowed child is skipped with its whole subtree, and non-windowed
    // children never appear; a container without TabStop still adds its children.
    if (!w || !w->Showing() || !w->Enabled()) continue;
    if (w->TabStop) out.push_back(w);
    auto inner = w->TabList();
    out.insert(out.end(), inner.begin(), inner.end());
  }
  return out;
}

bool TWinControl::Focused() const {
  TForm* f = ParentForm();
  return f && f->ActiveControl() == this;
}

bool TWinControl::CanFocus() const { return Showing() && Enabled(); }

void TWinControl::SetFocus() {
  TForm* f = ParentForm();
  if (!f) return;
  // Without a window the form's bookkeeping moves focus itself, calling DoExit on the old control
  // and DoEnter on the new one.
  if (HandleAllocated()) backend::SetFocus(this);
  else f->FocusControl_(this);
}

void TWinControl::KeyDown(uint16_t& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(uint16_t& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(wchar_t& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}
// The default leaves the wheel unhandled so the parent gets it.
bool TWinControl::DoMouseWheel(TShiftState, int, TPoint) { return false; }
void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::HandleNeeded() {
  // Without back-end windows, as in native tests, nothing is created.
  if (!backend::HasWindows()) return;
  if (!HandleAllocated()) backend::CreateWindowFor(this);
  // Children are visited even when this control already has a window, so children added later get
  // theirs.
  for (TControl* c : controls_) {
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->HandleNeeded();
    else if (!c->HandleAllocated()) backend::CreateWindowFor(c);
  }
}

void TWinControl::ChangeScale(int m, int d) {
  // Children first: a control that places its own parts when resized (a
  // numeric edit's spin pair, a page control's sheets) then has the last word.
  for (TControl* c : controls_) c->ChangeScale(m, d);
  TControl::ChangeScale(m, d);
}

void TWinControl::DestroyHandle() {
  if (HandleAllocated()) backend::DestroyWindowFor(this);
}

// ---- painted controls ---------------------------------------------------------

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner) {}

void TCustomControl::PaintNow() {
  // The buffer follows the control's size, and a zero-sized control leaves it empty, so Paint is
  // not called.
  if (buffer_.Width() != Width() || buffer_.Height() != Height()) {
    buffer_.SetSize(0, 0);
    buffer_.SetSize(Width(), Height());
  }
  if (buffer_.Empty()) return;
  TCanvas* c = buffer_.Canvas();
  // Font, brush and pen are reset before every Paint, so drawing state from the last paint does
  // not carry over.
  c->Font = Font();
  c->Brush = TBrush{Color(), TBrushStyle::bsSolid};
  c->Pen = TPen{};
  TPaintingScope painting(this);
  Paint();
}

void TCustomControl::PaintWindow() { PaintNow(); }

void TCustomControl::Repaint() {
  // Without a window the buffer is painted at once.
  if (HandleAllocated()) TControl::Repaint();
  else PaintNow();
}

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {}

void TGraphicControl::PaintNow() {
  // Same buffer sizing as TCustomControl::PaintNow, for a control with no focus handling.
  if (buffer_.Width() != Width() || buffer_.Height() != Height()) {
    buffer_.SetSize(0, 0);
    buffer_.SetSize(Width(), Height());
  }
  if (buffer_.Empty()) return;
  TCanvas* c = buffer_.Canvas();
  c->Font = Font();
  c->Brush = TBrush{Color(), TBrushStyle::bsSolid};
  c->Pen = TPen{};
  TPaintingScope painting(this);
  Paint();
}

void TGraphicControl::PaintWindow() { PaintNow(); }

void TGraphicControl::Repaint() {
  // With no window, the picture is redrawn into the buffer straight away.
  if (HandleAllocated()) TControl::Repaint();
  else PaintNow();
}

}  // namespace tk
