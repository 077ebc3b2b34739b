// TXMButton: a native push button (BUTTON with BS_OWNERDRAW) that the library
// paints on the draw-item notification its parent reflects to it. The platform
// gives the button its clicks, keys, default-button answer and accessibility;
// this class only paints. The face follows the Windows version and the light
// or dark button face, an optional glyph is adapted to the face colour and
// faded when disabled, and every button paints through one off-screen bitmap
// shared by all instances. Without a window (native tests) Paint draws the
// control's own state: enabled, focused, Down.
#pragma once
#include <string>

#include "toolkit/controls.h"

namespace tolvane {

enum class TBitmapKind { bkNone, bkCustom, bkOk, bkCancel, bkHelp };

// The face colour a glyph starts out adapted to: light, so the first paint on
// a dark face inverts an "INV" glyph.
constexpr tk::TColor kInitialFaceKey = tk::RGB(251, 249, 251);

// Adapts glyph to the current button face when it changed since faceKey:
// "INV" / "INVGAMMA" invert (plain / gamma rule), any other name looks the
// icon up. Returns true (and updates faceKey) when the face had changed.
bool AdaptButtonGlyph(tk::TBitmap& glyph, const std::wstring& iconName, tk::TColor& faceKey);

class TXMButton : public tk::TCustomControl {
 public:
  explicit TXMButton(tk::TComponent* owner);
  ~TXMButton() override;

  const tk::TBitmap& Bitmap() const { return bitmap_; }
  // Copies b (nullptr or empty: no glyph); see the source for the kind rules.
  void SetBitmap(const tk::TBitmap* b);
  const std::wstring& IconName() const { return iconName_; }
  void SetIconName(const std::wstring& name);
  bool Down() const { return down_; }
  void SetDown(bool v);
  TBitmapKind BitmapKind() const { return kind_; }
  void SetBitmapKind(TBitmapKind k);
  bool XPMode() const { return xpMode_; }
  void SetXPMode(bool v);
  bool HotTrack() const { return hotTrack_; }
  void SetHotTrack(bool v);  // stored only: hover highlighting is always on
  bool HideFocus() const { return hideFocus_; }
  void SetHideFocus(bool v);
  int OffX() const { return offX_; }
  void SetOffX(int v);  // glyph offset, used only with a caption
  int OffY() const { return offY_; }
  void SetOffY(int v);

  // State that tests and the theme code look at.
  tk::TColor FaceKeyColor = kInitialFaceKey;
  TBitmapKind BuiltKind = TBitmapKind::bkNone;
  bool Hot = false;
  const tk::TBitmap& DisabledImage() const { return disabled_; }
  // The focused look of the last draw.
  bool FocusedLook() const { return focusedLook_; }
  // The last default-button notice of the platform (BM_SETSTYLE).
  bool DefaultFlag() const { return defaultFlag_; }

  // The off-screen bitmap all buttons share; nullptr when none exists.
  static tk::TBitmap* SharedPaintBuffer();

  void CreateParams(tk::TCreateParams& p) override;
  void WndProc(tk::TMessage& m) override;
  // Hover only repaints: the button raises no OnMouseEnter / OnMouseLeave.
  void MouseEnter() override;
  void MouseLeave() override;
  // The native button draws through the draw-item notification, not WM_PAINT.
  bool IsPainted() const override { return !HandleAllocated(); }

 protected:
  void Paint() override;

 private:
  // Draws for the draw-item state flags (ODS_*) into Canvas.
  void DrawItem(unsigned itemState);
  tk::TBitmap bitmap_;
  tk::TBitmap disabled_;
  std::wstring iconName_;
  TBitmapKind kind_ = TBitmapKind::bkNone;
  bool down_ = false, xpMode_ = false, hotTrack_ = false, hideFocus_ = false;
  int offX_ = 0, offY_ = 0;
  bool readapted_ = false;
  bool focusedLook_ = false;
  bool defaultFlag_ = false;
  bool drawing_ = false;     // inside a draw-item notification
  unsigned itemState_ = 0;   // its state flags
};

}  // namespace tolvane
