// TSMyButton: a window-less speed button with glyph, caption and layout.
// Buttons with the same GroupIndex on one parent latch down one at a time;
// the face is raised (optionally with a gradient) or, with FlatEx, shows its
// frame only when down or under the mouse. All instances paint through one
// shared off-screen bitmap.
#pragma once
#include <string>

#include "controls/painters.h"
#include "toolkit/controls.h"

namespace tolvane {

class TSMyButton : public tk::TGraphicControl {
 public:
  explicit TSMyButton(tk::TComponent* owner);
  ~TSMyButton() override;

  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v);
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int v);
  bool Down() const { return down_; }
  // Ignored with GroupIndex 0; a latched button stays down unless AllowAllUp.
  void SetDown(bool v);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);  // stored only
  bool FlatEx() const { return flatEx_; }
  void SetFlatEx(bool v);
  bool Gradient() const { return gradient_; }
  void SetGradient(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);  // stored only
  const tk::TBitmap& Glyph() const { return glyph_; }
  void SetGlyph(const tk::TBitmap* b);  // copies, marked transparent
  const std::wstring& IconName() const { return iconName_; }
  void SetIconName(const std::wstring& name);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout v);
  int Margin() const { return margin_; }
  void SetMargin(int v);  // -1 centres; below -1 ignored
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int v);  // 2: the glyph holds two images, the left one is used
  int Spacing() const { return spacing_; }
  void SetSpacing(int v);  // -1 spreads evenly

  TButtonState State() const { return state_; }
  bool Hot = false;
  tk::TColor FaceKeyColor;
  const tk::TBitmap& DisabledImage() const { return disabled_; }

  static tk::TBitmap* SharedPaintBuffer();
  // The caption's accelerator: the character after a single '&'.
  static bool IsAccel(wchar_t c, const std::wstring& caption);

  void MouseDown(tk::TMouseButton b, tk::TShiftState s, int x, int y) override;
  void MouseMove(tk::TShiftState s, int x, int y) override;
  void MouseUp(tk::TMouseButton b, tk::TShiftState s, int x, int y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void DblClick() override;
  void EnabledChanged() override;
  void WndProc(tk::TMessage& m) override;

 protected:
  void Paint() override;

 private:
  void UpdateExclusive();
  void UpdateTracking();
  bool Inside(int x, int y) const;
  void Store(bool& field, bool v);
  void Store(int& field, int v);
  bool allowAllUp_ = false, down_ = false, flat_ = false, flatEx_ = false, gradient_ = true,
       transparent_ = true;
  int groupIndex_ = 0, margin_ = -1, numGlyphs_ = 1, spacing_ = 4;
  TButtonLayout layout_ = TButtonLayout::blGlyphLeft;
  tk::TBitmap glyph_, disabled_;
  std::wstring iconName_;
  TButtonState state_ = TButtonState::bsUp;
  bool dragging_ = false;
  bool readapted_ = false;
};

}  // namespace tolvane
