/*
 * Implements a window-less speed button whose look is a state (up, down, exclusive or disabled)
 * that the mouse handlers, SetDown and Paint move between. Setters store a value and invalidate
 * only when it changes. Buttons that share a non-zero group index on one parent coordinate through
 * CM_BUTTONPRESSED: the button that latches sends it to every control of the parent, and each
 * sibling in the group releases itself and copies the sender's AllowAllUp. Paint composes the
 * face, bevel, glyph and caption in one off-screen bitmap shared by all instances, then copies it
 * to the control's canvas; CM_DIALOGCHAR clicks the button when its caption's accelerator is
 * typed.
 */
#include "controls/speedbutton.h"

#include <cwctype>

#include "controls/drawing.h"
#include "controls/glyphs.h"
#include "controls/xmbutton.h"

namespace tolvane {
namespace {

// The framework's control messages for grouped buttons and accelerators.
constexpr unsigned CM_DIALOGCHAR = tk::CM_BASE + 6;
constexpr unsigned CM_BUTTONPRESSED = tk::CM_BASE + 24;

// One buffer serves every instance. g_instances counts live buttons, so the first constructor
// creates the buffer and the last destructor deletes it.
tk::TBitmap* g_buffer = nullptr;
int g_instances = 0;

}  // namespace

TSMyButton::TSMyButton(tk::TComponent* owner) : tk::TGraphicControl(owner), FaceKeyColor(kInitialFaceKey) {
  // The buffer starts at 32 x 32; Paint grows it when a button is larger and never shrinks it.
  if (g_instances++ == 0) g_buffer = new tk::TBitmap(32, 32);
  SetBounds(0, 0, 23, 22);
  SetColor(tk::clBtnFace);
  ParentColor = true;
  ParentFont = true;
}

TSMyButton::~TSMyButton() {
  if (--g_instances == 0) {
    delete g_buffer;
    g_buffer = nullptr;
  }
}

tk::TBitmap* TSMyButton::SharedPaintBuffer() { return g_buffer; }

// Equal values return early, so every setter built on Store repaints only on a real change.
void TSMyButton::Store(bool& field, bool v) {
  if (v == field) return;
  field = v;
  Invalidate();
}

void TSMyButton::Store(int& field, int v) {
  if (v == field) return;
  field = v;
  Invalidate();
}

void TSMyButton::SetFlat(bool v) { Store(flat_, v); }
void TSMyButton::SetFlatEx(bool v) { Store(flatEx_, v); }
void TSMyButton::SetGradient(bool v) { Store(gradient_, v); }
void TSMyButton::SetTransparent(bool v) { Store(transparent_, v); }
void TSMyButton::SetSpacing(int v) { Store(spacing_, v); }
// Values below 1 are stored as 1.
void TSMyButton::SetNumGlyphs(int v) { Store(numGlyphs_, v < 1 ? 1 : v); }

void TSMyButton::SetMargin(int v) {
  // -1 is the centring value; anything lower is dropped and the old margin is kept.
  if (v < -1) return;
  Store(margin_, v);
}

void TSMyButton::SetLayout(TButtonLayout v) {
  if (v == layout_) return;
  layout_ = v;
  Invalidate();
}

void TSMyButton::SetGlyph(const tk::TBitmap* b) {
  // A null or empty bitmap clears the glyph to 0 x 0.
  if (b && !b->Empty()) glyph_.Assign(*b);
  else glyph_.SetSize(0, 0);
  MarkTransparent(glyph_);
  readapted_ = true;  // the disabled image follows the new glyph
  Invalidate();
}

void TSMyButton::SetIconName(const std::wstring& name) {
  if (name == iconName_) return;
  iconName_ = name;
  // FaceKeyColor goes back to its construction value before the next Paint passes it to
  // AdaptButtonGlyph with the new name.
  FaceKeyColor = kInitialFaceKey;
  Invalidate();
}

void TSMyButton::SetDown(bool v) {
  // A button outside any group cannot latch, so every request is treated as false.
  if (groupIndex_ == 0) v = false;
  if (v == down_) return;
  // A latched button refuses to release unless AllowAllUp is set.
  if (down_ && !allowAllUp_) return;
  down_ = v;
  if (v) {
    // Only the up look needs repainting; a button already pressed by the mouse (bsDown) already
    // paints as pressed, as bsExclusive does.
    if (state_ == TButtonState::bsUp) Invalidate();
    state_ = TButtonState::bsExclusive;
  } else {
    state_ = TButtonState::bsUp;
    Repaint();
  }
  // The group is notified only after down_ is set, so siblings see sender->Down() as true and
  // release themselves.
  if (v) UpdateExclusive();
}

void TSMyButton::SetGroupIndex(int v) {
  if (v == groupIndex_) return;
  groupIndex_ = v;
  UpdateExclusive();
}

void TSMyButton::SetAllowAllUp(bool v) {
  if (v == allowAllUp_) return;
  allowAllUp_ = v;
  UpdateExclusive();
}

void TSMyButton::UpdateExclusive() {
  // Ungrouped buttons and buttons without a parent send nothing.
  if (groupIndex_ == 0 || !Parent()) return;
  tk::TWinControl* p = Parent();
  for (int i = 0; i < p->ControlCount(); ++i) {
    // WParam carries the group and LParam this button. The message is built afresh for each
    // control so that one handler's Handled and Result do not carry over; this button receives it
    // too and ignores it as the sender.
    tk::TMessage m{CM_BUTTONPRESSED, uintptr_t(groupIndex_), reinterpret_cast<intptr_t>(this), 0, false};
    p->Controls(i)->WndProc(m);
  }
}

bool TSMyButton::IsAccel(wchar_t c, const std::wstring& caption) {
  // The loop stops one short of the end, so a trailing '&' is not an accelerator. Only the first
  // single '&' counts, compared case-insensitively: in "Save && &Quit" the "&&" is skipped and 'q'
  // or 'Q' match.
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != L'&') continue;
    if (caption[i + 1] == L'&') {  // "&&" is a literal ampersand
      ++i;
      continue;
    }
    return std::towupper(wint_t(caption[i + 1])) == std::towupper(wint_t(c));
  }
  return false;
}

void TSMyButton::WndProc(tk::TMessage& m) {
  if (m.Msg == CM_BUTTONPRESSED) {
    auto* sender = reinterpret_cast<TSMyButton*>(m.LParam);
    // Only other members of the same group react; every CM_BUTTONPRESSED is marked handled either
    // way.
    if (int(m.WParam) == groupIndex_ && sender && sender != this) {
      // A latched sibling releases when the sender is down, leaving the sender as the group's
      // latched button.
      if (sender->Down() && down_) {
        down_ = false;
        state_ = TButtonState::bsUp;
        Invalidate();
      }
      // Each member adopts the sender's AllowAllUp, so a change made on one button spreads across
      // the group.
      allowAllUp_ = sender->AllowAllUp();
    }
    m.Handled = true;
    return;
  }
  if (m.Msg == CM_DIALOGCHAR) {
    // Only an enabled, visible button on a showing parent is clicked; Result 1 reports the key as
    // consumed.
    if (IsAccel(wchar_t(m.WParam), Caption()) && Enabled() && Visible() && Parent() &&
        Parent()->Showing()) {
      Click();
      m.Result = 1;
    }
    m.Handled = true;
    return;
  }
  tk::TGraphicControl::WndProc(m);
}

bool TSMyButton::Inside(int x, int y) const {
  // The bottom row test includes y = height, as the framework's button does.
  return x >= 0 && x < ClientWidth() && y >= 0 && y <= ClientHeight();
}

void TSMyButton::MouseDown(tk::TMouseButton b, tk::TShiftState s, int x, int y) {
  tk::TGraphicControl::MouseDown(b, s, x, y);
  // Only the left button of an enabled control starts a press; the capture keeps the move and up
  // events coming while the pointer is outside.
  if (b != tk::TMouseButton::mbLeft || !Enabled()) return;
  SetMouseCapture(true);
  // A latched button keeps its bsExclusive look while pressed.
  if (!down_) {
    state_ = TButtonState::bsDown;
    Invalidate();
  }
  dragging_ = true;
}

void TSMyButton::MouseMove(tk::TShiftState s, int x, int y) {
  tk::TGraphicControl::MouseMove(s, x, y);
  if (dragging_) {
    // During a press a latched button stays exclusive; otherwise the look follows the pointer, so
    // sliding off shows the button up.
    TButtonState now = down_ ? TButtonState::bsExclusive
                             : (Inside(x, y) ? TButtonState::bsDown : TButtonState::bsUp);
    if (now != state_) {
      state_ = now;
      Invalidate();
    }
  } else if (!Hot) {
    UpdateTracking();
  }
}

void TSMyButton::MouseUp(tk::TMouseButton b, tk::TShiftState s, int x, int y) {
  tk::TGraphicControl::MouseUp(b, s, x, y);
  // Capture is released on every left-button release, even one that started no press.
  if (b == tk::TMouseButton::mbLeft) SetMouseCapture(false);
  if (!dragging_ || b != tk::TMouseButton::mbLeft) return;
  dragging_ = false;
  // Releasing outside the button is not a click.
  bool click = Inside(x, y);
  // Ungrouped buttons spring back to up and lose the hot look.
  if (groupIndex_ == 0) {
    state_ = TButtonState::bsUp;
    Hot = false;
    if (click) Invalidate();
  } else if (click) {
    // A grouped click toggles the latch; SetDown refuses the release when AllowAllUp is off.
    SetDown(!down_);
    if (down_) Repaint();
  } else {
    // Dropped outside the button, a latched button takes its exclusive look again.
    if (down_) state_ = TButtonState::bsExclusive;
    Repaint();
  }
  if (click) Click();
  // Hover is rechecked because the pointer may have left during the press.
  UpdateTracking();
}

void TSMyButton::UpdateTracking() {
  // Hover tracking applies only to enabled FlatEx buttons.
  if (!flatEx_ || !Enabled()) return;
  bool over = MouseInControl();
  if (over != Hot) {
    if (over) MouseEnter();
    else MouseLeave();
  }
}

void TSMyButton::MouseEnter() {
  tk::TGraphicControl::MouseEnter();
  // Entering while the mouse is captured does not set Hot.
  if (!Hot && Enabled() && !MouseCapture()) {
    Hot = true;
    Repaint();
  }
}

void TSMyButton::MouseLeave() {
  tk::TGraphicControl::MouseLeave();
  // Leaving during a press keeps Hot until MouseUp clears the press.
  if (Hot && Enabled() && !dragging_) {
    Hot = false;
    Invalidate();
  }
}

void TSMyButton::DblClick() {
  // Double clicks reach the framework only while the button is latched.
  if (down_) tk::TGraphicControl::DblClick();
}

void TSMyButton::EnabledChanged() {
  UpdateTracking();
  Repaint();
}

void TSMyButton::Paint() {
  int w = Width(), h = Height();
  // Because the buffer only grows, it can be larger than this button; everything drawn and copied
  // stays within client.
  if (g_buffer->Width() < w || g_buffer->Height() < h) g_buffer->SetSize(w, h);
  tk::TCanvas* c = g_buffer->Canvas();
  TRect client{0, 0, w, h};

  // A two-image glyph has its width halved (32 x 16 becomes 16 x 16) and NumGlyphs drops to 1, so
  // this runs only once per glyph.
  if (numGlyphs_ == 2 && !glyph_.Empty()) {
    numGlyphs_ = 1;
    glyph_.SetSize(glyph_.Width() / 2, glyph_.Height());
  }
  if (!glyph_.Empty()) {
    MarkTransparent(glyph_);
    // A change reported by AdaptButtonGlyph marks the disabled image for rebuilding.
    if (AdaptButtonGlyph(glyph_, iconName_, FaceKeyColor)) readapted_ = true;
  }

  if (Enabled()) {
    // Re-enabling restores the latched look for a down grouped button and the up look otherwise.
    if (state_ == TButtonState::bsDisabled)
      state_ = down_ && groupIndex_ != 0 ? TButtonState::bsExclusive : TButtonState::bsUp;
  } else {
    state_ = TButtonState::bsDisabled;
    dragging_ = false;
    // The disabled image is rebuilt only when it is missing or the glyph has changed since it was
    // built.
    if (!glyph_.Empty() && (disabled_.Empty() || readapted_)) {
      MakeDisabledGlyph(disabled_, glyph_);
      readapted_ = false;
    }
  }

  TColor col = tk::ColorToRGB(Color());
  bool pressed = state_ == TButtonState::bsDown || state_ == TButtonState::bsExclusive;
  c->Brush.Style = tk::TBrushStyle::bsSolid;
  if (flatEx_) {
    if (pressed || Hot) {
      DrawFlatExFrame(c, client, col);
    } else {
      c->Brush.Color = col;
      c->FillRect(client);
    }
  } else {
    // Hover lightens an up face by 12 grey levels before the bevel colours are derived from it.
    if (state_ == TButtonState::bsUp && Hot) col = ColorAddGray(col, 12);
    TColor topLeft, bottomRight;
    if (pressed) {
      c->Brush.Color = ColorAdd(col, tk::RGB(36, 52, 36));
      c->FillRect(client);
      // Pressed swaps the bevel, with a dark top-left edge and a light bottom-right edge.
      topLeft = ColorSubGray(col, 32);
      bottomRight = ColorAddGray(col, 16);
    } else {
      topLeft = ColorAddGray(col, 16);
      bottomRight = ColorSubGray(col, 32);
      if (gradient_) {
        // The band height is h / 16 + 1, capped at 4: for h = 22 the bands are 2 pixels high,
        // filled from the bottom up, each one grey level lighter, and the last band is clipped at
        // row 0.
        int e = h / 16 + 1;
        if (e > 4) e = 4;
        TColor band = col;
        for (int bottom = h; bottom > 0; bottom -= e) {
          c->Brush.Color = band;
          c->FillRect({0, bottom - e < 0 ? 0 : bottom - e, w, bottom});
          band = ColorAddGray(band, 1);
        }
      } else {
        c->Brush.Color = col;
        c->FillRect(client);
      }
    }
    c->Pen.Color = topLeft;
    c->Pen.Width = 1;
    c->MoveTo(0, h - 1);
    c->LineTo(0, 0);
    c->LineTo(w - 1, 0);
    c->Pen.Color = bottomRight;
    c->LineTo(w - 1, h - 1);
    c->LineTo(0, h - 1);
  }

  c->Font = Font();
  // Pressed content shifts one pixel right and down.
  tk::TPoint offset = pressed ? tk::TPoint{1, 1} : tk::TPoint{0, 0};
  // A disabled button draws its disabled image; an empty image is passed as null, so only the
  // caption is drawn.
  const tk::TBitmap* g = Enabled() ? &glyph_ : &disabled_;
  DrawGlyphAndCaption(c, client, offset, Caption(), layout_, margin_, spacing_, state_,
                      DrawTextBiDiModeFlags(0), g->Empty() ? nullptr : g);
  c->Brush.Style = tk::TBrushStyle::bsSolid;

  // The finished picture reaches the control's canvas in a single copy.
  Canvas()->CopyRect(client, *c, client);
}

}  // namespace tolvane
