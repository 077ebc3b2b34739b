#include "controls/xmbutton.h"

#include "controls/drawing.h"
#include "controls/glyphs.h"
#include "controls/painters.h"

namespace tolvane {
namespace {

// Windows numbers of the native button this control is.
constexpr uint32_t kBsOwnerDraw = 0x0B;
constexpr unsigned kBsDefPushButton = 0x01;
constexpr unsigned kBmSetStyle = 0x00F4, kBnClicked = 0;
constexpr unsigned kWmLButtonDblClk = 0x0203;
constexpr unsigned kOdsSelected = 0x0001, kOdsDisabled = 0x0004, kOdsFocus = 0x0010;

// DRAWITEMSTRUCT, as the draw-item notification carries it.
struct DrawItemInfo {
  unsigned ctlType, ctlId, itemId, itemAction, itemState;
  void* window;
  void* dc;
  int32_t left, top, right, bottom;
  uintptr_t itemData;
};

// One off-screen bitmap for all push buttons, alive while any button is.
tk::TBitmap* g_buffer = nullptr;
int g_instances = 0;

void GrowBuffer(tk::TBitmap& b, int w, int h) {
  if (b.Width() < w || b.Height() < h) b.SetSize(w, h);
}

}  // namespace

bool AdaptButtonGlyph(tk::TBitmap& glyph, const std::wstring& iconName, TColor& faceKey) {
  TColor face = SysColor(tk::clBtnFace);
  if (face == faceKey) return false;
  if (iconName == L"INV") AdaptGlyph(faceKey, face, &glyph, false);
  else if (iconName == L"INVGAMMA") AdaptGlyph(faceKey, face, &glyph, true);
  else LoadStockIcon(iconName, glyph);  // a failed lookup keeps the glyph
  faceKey = face;
  return true;
}

TXMButton::TXMButton(tk::TComponent* owner) : tk::TCustomControl(owner) {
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
  if (!disabled_.Empty()) MakeDisabledGlyph(disabled_, bitmap_);
  if (kind_ == TBitmapKind::bkNone && given) kind_ = BuiltKind = TBitmapKind::bkCustom;
  else if (kind_ == TBitmapKind::bkCustom && !given) kind_ = BuiltKind = TBitmapKind::bkNone;
  Invalidate();
}

void TXMButton::SetIconName(const std::wstring& name) {
  if (name == iconName_) return;
  iconName_ = name;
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

void TXMButton::CreateParams(tk::TCreateParams& p) {
  tk::TCustomControl::CreateParams(p);
  p.WinClass = L"BUTTON";
  p.Style |= tk::WS_TABSTOP | kBsOwnerDraw;
}

void TXMButton::WndProc(tk::TMessage& m) {
  switch (m.Msg) {
    case tk::CN_DRAWITEM: {
      // The back end copies the picture into the item's drawing context.
      itemState_ = reinterpret_cast<const DrawItemInfo*>(m.LParam)->itemState;
      drawing_ = true;
      PaintNow();
      drawing_ = false;
      m.Result = 1;
      m.Handled = true;
      return;
    }
    case tk::CN_COMMAND:
      if ((m.WParam >> 16) == kBnClicked) {
        if (Enabled()) Click();
        m.Handled = true;
        return;
      }
      break;
    case kBmSetStyle:
      // Becoming or ceasing to be the default button: only the look follows;
      // the style stays owner-drawn.
      defaultFlag_ = (m.WParam & 0x0F) == kBsDefPushButton;
      Repaint();
      m.Handled = true;
      return;
    case kWmLButtonDblClk:
      // A quick second click is a second press, not a double-click notice.
      m.Msg = tk::WM_LBUTTONDOWN;
      DefaultHandler(m);
      m.Handled = true;
      return;
    case tk::WM_GETDLGCODE:
      m.Result = 0;
      m.Handled = true;
      return;
  }
  tk::TCustomControl::WndProc(m);
}

void TXMButton::MouseEnter() {
  if (!Hot && Enabled()) {
    Hot = true;
    Repaint();
  }
}

void TXMButton::MouseLeave() {
  if (Hot && Enabled()) {
    Hot = false;
    Invalidate();
  }
}

void TXMButton::Paint() {
  // Without a window nothing reports a state: draw the control's own.
  DrawItem(drawing_ ? itemState_ : (Enabled() ? 0u : kOdsDisabled) | (Focused() ? kOdsFocus : 0u));
}

void TXMButton::DrawItem(unsigned itemState) {
  int w = Width(), h = Height();
  bool enabled = Enabled() && !(itemState & kOdsDisabled);
  bool pressed = down_ || (itemState & kOdsSelected);
  bool focused = (itemState & kOdsFocus) && !hideFocus_;
  focusedLook_ = focused;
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
    BuiltKind = kind_;
    if (kind_ == TBitmapKind::bkOk) LoadGlyph16(bitmap_, StockGlyphOk);
    else if (kind_ == TBitmapKind::bkCancel) LoadGlyph16(bitmap_, StockGlyphCancel);
    else if (kind_ == TBitmapKind::bkHelp) LoadGlyph16(bitmap_, StockGlyphHelp);
    MarkTransparent(bitmap_);
    if (kind_ == TBitmapKind::bkHelp) iconName_ = L"01_Help";
  }

  TRect textRect = client;
  if (kind_ != TBitmapKind::bkNone && !bitmap_.Empty()) {
    if (AdaptButtonGlyph(bitmap_, iconName_, FaceKeyColor)) readapted_ = true;
    const int ppi = PixelsPerInch();
    int gw = ArtSize(bitmap_.Width(), ppi), gh = ArtSize(bitmap_.Height(), ppi);
    int x, y;
    if (!Caption().empty()) {  // the glyph sits in a square at the left edge
      x = (h - gw) / 2 + offX_ + 1;
      y = (h - gh) / 2 + offY_;
    } else {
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

  Canvas()->CopyRect(client, *c, client);
}

}  // namespace tolvane
