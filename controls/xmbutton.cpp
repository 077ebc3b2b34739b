/*
 * Paints push buttons and turns mouse and keyboard input into a pressed look and Click calls. All
 * instances share one off-screen bitmap: it is created by the first constructor, deleted by the
 * last destructor, and grown by each Paint before use. Setters store a field and then either
 * Invalidate or Repaint. Paint draws the face, an optional glyph and the caption into the shared
 * bitmap, then copies it to the control's canvas. The glyph is matched to the button face colour,
 * and a faded copy is used when the button is disabled.
 */
#include "controls/xmbutton.h"

#include "controls/drawing.h"
#include "controls/glyphs.h"
#include "controls/painters.h"

namespace tolvane {
namespace {

// One off-screen bitmap for all push buttons, alive while any button is.
tk::TBitmap* g_buffer = nullptr;
// Number of live buttons; the shared bitmap exists only while this is above zero.
int g_instances = 0;

// Resizes to exactly w x h when either side is too small, so a 32 x 32 buffer and a 75 x 25 button
// give 75 x 25.
void GrowBuffer(tk::TBitmap& b, int w, int h) {
  if (b.Width() < w || b.Height() < h) b.SetSize(w, h);
}

}  // namespace

bool AdaptButtonGlyph(tk::TBitmap& glyph, const std::wstring& iconName, TColor& faceKey) {
  TColor face = SysColor(tk::clBtnFace);
  // The glyph is adapted only when the face colour has changed since the last adaptation, not on
  // every paint.
  if (face == faceKey) return false;
  if (iconName == L"INV") AdaptGlyph(faceKey, face, &glyph, false);
  else if (iconName == L"INVGAMMA") AdaptGlyph(faceKey, face, &glyph, true);
  else LoadStockIcon(iconName, glyph);  // a failed lookup keeps the glyph
  // The key is updated even when the stock-icon lookup fails, so a failed lookup is not retried
  // until the face changes again.
  faceKey = face;
  return true;
}

TXMButton::TXMButton(tk::TComponent* owner) : tk::TCustomControl(owner) {
  // Post-increment: only the button that finds the count at zero creates the bitmap.
  if (g_instances++ == 0) g_buffer = new tk::TBitmap(32, 32);
  TabStop = true;
  SetBounds(0, 0, 75, 25);
}

TXMButton::~TXMButton() {
  if (--g_instances == 0) {
    delete g_buffer;
    g_buffer = nullptr;
  }
}

tk::TBitmap* TXMButton::SharedPaintBuffer() { return g_buffer; }

void TXMButton::SetBitmap(const tk::TBitmap* b) {
  bool given = b && !b->Empty();
  if (given) bitmap_.Assign(*b);
  else bitmap_.SetSize(0, 0);
  MarkTransparent(bitmap_);
  // The faded image is rebuilt only if one already exists; otherwise Paint makes it the first time
  // it draws disabled.
  if (!disabled_.Empty()) MakeDisabledGlyph(disabled_, bitmap_);
  // BuiltKind moves together with kind_, so Paint does not load a stock glyph over a custom
  // bitmap.
  if (kind_ == TBitmapKind::bkNone && given) kind_ = BuiltKind = TBitmapKind::bkCustom;
  else if (kind_ == TBitmapKind::bkCustom && !given) kind_ = BuiltKind = TBitmapKind::bkNone;
  Invalidate();
}

void TXMButton::SetIconName(const std::wstring& name) {
  if (name == iconName_) return;
  iconName_ = name;
  // After this reset the key differs from the current face (unless the face is that light colour),
  // so the next Paint adapts the glyph.
  FaceKeyColor = kInitialFaceKey;  // adapt again at the next paint
  Invalidate();
}

void TXMButton::SetDown(bool v) {
  if (v == down_) return;
  down_ = v;
  Repaint();
}

void TXMButton::SetBitmapKind(TBitmapKind k) {
  if (k == kind_) return;
  kind_ = k;
  Repaint();
}

// Each setter returns early when the value is unchanged and otherwise invalidates; Down,
// BitmapKind and the pressed state repaint at once instead.
#define TOLVANE_SETTER(Name, field)   \
  void TXMButton::Set##Name(decltype(field) v) { \
    if (v == field) return;           \
    field = v;                        \
    Invalidate();                     \
  }
TOLVANE_SETTER(XPMode, xpMode_)
TOLVANE_SETTER(HotTrack, hotTrack_)
TOLVANE_SETTER(HideFocus, hideFocus_)
TOLVANE_SETTER(OffX, offX_)
TOLVANE_SETTER(OffY, offY_)
#undef TOLVANE_SETTER

void TXMButton::SetPressed(bool v) {
  if (v == pressed_) return;
  pressed_ = v;
  Repaint();
}

void TXMButton::MouseDown(tk::TMouseButton b, tk::TShiftState s, int x, int y) {
  // A double click arrives as a press with ssDouble: it is a second press.
  if (b == tk::TMouseButton::mbLeft && Enabled()) {
    if (CanFocus() && !Focused()) SetFocus();
    // Capture keeps MouseMove and MouseUp coming after the pointer leaves, so the pressed look can
    // follow it.
    SetMouseCapture(true);
    mouseHeld_ = true;
    SetPressed(true);
  }
  tk::TCustomControl::MouseDown(b, s, x, y);
}

void TXMButton::MouseMove(tk::TShiftState s, int x, int y) {
  if (mouseHeld_) SetPressed(ClientRect().Contains(x, y));
  tk::TCustomControl::MouseMove(s, x, y);
}

void TXMButton::MouseUp(tk::TMouseButton b, tk::TShiftState s, int x, int y) {
  bool click = false;
  if (b == tk::TMouseButton::mbLeft && mouseHeld_) {
    mouseHeld_ = false;
    SetMouseCapture(false);
    // A release counts as a click only inside the client area; releasing outside just undoes the
    // press.
    click = ClientRect().Contains(x, y);
    SetPressed(false);
  }
  tk::TCustomControl::MouseUp(b, s, x, y);
  // Click comes after the base MouseUp, so mouse-up handlers run before the click.
  if (click && Enabled()) Click();
}

void TXMButton::MouseEnter() {
  tk::TCustomControl::MouseEnter();
  if (!Hot && Enabled()) {
    Hot = true;
    Repaint();
  }
}

void TXMButton::MouseLeave() {
  tk::TCustomControl::MouseLeave();
  if (Hot && Enabled()) {
    Hot = false;
    Invalidate();
  }
}

void TXMButton::KeyDown(uint16_t& key, tk::TShiftState shift) {
  tk::TCustomControl::KeyDown(key, shift);
  if (key == tk::VK_SPACE && Enabled()) {
    spaceHeld_ = true;
    SetPressed(true);
  }
}

void TXMButton::KeyUp(uint16_t& key, tk::TShiftState shift) {
  tk::TCustomControl::KeyUp(key, shift);
  // Only a Space press that this button saw completes a click.
  if (key == tk::VK_SPACE && spaceHeld_) {
    spaceHeld_ = false;
    SetPressed(false);
    if (Enabled()) Click();
  }
}

void TXMButton::KeyPress(wchar_t& key) {
  tk::TCustomControl::KeyPress(key);
  if (key == L'\r' && Enabled()) {
    // Zeroing the key consumes Enter so it is not handled further.
    key = 0;
    Click();
  }
}

void TXMButton::DoEnter() {
  Invalidate();
  tk::TCustomControl::DoEnter();
}

void TXMButton::DoExit() {
  // Dropping a held Space here means a KeyUp after the focus has moved clicks nothing.
  spaceHeld_ = false;
  SetPressed(false);
  Invalidate();
  tk::TCustomControl::DoExit();
}

void TXMButton::Paint() {
  int w = Width(), h = Height();
  bool enabled = Enabled();
  bool pressed = down_ || pressed_;
  bool focused = Focused() && !hideFocus_;
  if (!enabled) Hot = false;

  GrowBuffer(*g_buffer, w, h);
  tk::TCanvas* c = g_buffer->Canvas();
  TRect client{0, 0, w, h};

  TColor faceColor = tk::ColorToRGB(Color());
  if (IsDarkColor(tk::clBtnFace)) DrawButtonFaceDark(c, client, faceColor, pressed, focused, enabled, Hot);
  else if (IsWindows10Style()) DrawButtonFaceWin10(c, client, faceColor, pressed, focused, enabled, Hot);
  else DrawButtonFaceWin11(c, client, faceColor, pressed, focused, enabled, Hot);

  // Stock glyphs are built lazily, replacing whatever bitmap is held then.
  if (kind_ != BuiltKind) {
    // bkNone and bkCustom load nothing, so bitmap_ keeps whatever it holds.
    BuiltKind = kind_;
    if (kind_ == TBitmapKind::bkOk) LoadGlyph16(bitmap_, StockGlyphOk);
    else if (kind_ == TBitmapKind::bkCancel) LoadGlyph16(bitmap_, StockGlyphCancel);
    else if (kind_ == TBitmapKind::bkHelp) LoadGlyph16(bitmap_, StockGlyphHelp);
    MarkTransparent(bitmap_);
    if (kind_ == TBitmapKind::bkHelp) iconName_ = L"01_Help";
  }

  TRect textRect = client;
  if (kind_ != TBitmapKind::bkNone && !bitmap_.Empty()) {
    // A re-adapted glyph makes the faded copy stale; the flag forces it to be rebuilt below.
    if (AdaptButtonGlyph(bitmap_, iconName_, FaceKeyColor)) readapted_ = true;
    const int ppi = PixelsPerInch();
    int gw = ArtSize(bitmap_.Width(), ppi), gh = ArtSize(bitmap_.Height(), ppi);
    int x, y;
    if (!Caption().empty()) {  // the glyph sits in a square at the left edge
      // With a caption, the glyph is centred in an h x h square: h=25 and gw=16 give x=5+offX,
      // y=4+offY.
      x = (h - gw) / 2 + offX_ + 1;
      y = (h - gh) / 2 + offY_;
    } else {
      // Centred; the +1 rounds an odd gap up: w=75, gw=16 give x=30.
      x = (w - gw + 1) / 2;
      y = (h - gh + 1) / 2 + offY_;
    }
    if (pressed) {
      ++x;
      ++y;
    }
    if (enabled) {
      DrawGlyphScaled(c, x, y, bitmap_, ppi);
    } else {
      if (disabled_.Empty() || readapted_) {
        MakeDisabledGlyph(disabled_, bitmap_);
        readapted_ = false;
      }
      DrawGlyphScaled(c, x, y, disabled_, ppi);
    }
    textRect.Left += gw + 2;
  }

  // The text box is inset by 3 pixels; a pressed button shifts it one pixel right and down, as it
  // does the glyph.
  textRect = {textRect.Left + 3, textRect.Top + 3, textRect.Right - 3, textRect.Bottom - 3};
  if (pressed) textRect = {textRect.Left + 1, textRect.Top + 1, textRect.Right + 1, textRect.Bottom + 1};
  c->Font = Font();
  if (!enabled) {
    TColor grey = tk::ColorToRGB(tk::clGrayText);
    c->Font.Color = IsDarkWindow() ? ColorSubGray(grey, 16) : ColorAddGray(grey, 40);
  }
  c->Brush.Style = tk::TBrushStyle::bsClear;
  c->DrawText(Caption(), textRect, tk::DT_SINGLELINE | tk::DT_VCENTER | tk::DT_CENTER);
  c->Brush.Style = tk::TBrushStyle::bsSolid;

  // Only the w x h corner of the shared bitmap is copied, since the bitmap may be larger.
  Canvas()->CopyRect(client, *c, client);
}

}  // namespace tolvane
