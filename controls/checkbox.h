// TMyChkBox and TMyRadButton: check box and radio button that paint their box
// or circle and caption in colours derived from the current system colours,
// so they look right on light and dark themes. Radio buttons sharing a parent
// form one group.
#pragma once
#include "toolkit/controls.h"

namespace tolvane {

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// What the two controls share: stored properties, geometry, caption painting.
class TMyCheckControl : public tk::TCustomControl {
 public:
  explicit TMyCheckControl(tk::TComponent* owner);

  bool Checked() const { return checked_; }
  virtual void SetChecked(bool v) = 0;

  // Stored only: the box is always at the left, there is no grayed state.
  tk::TAlignment Alignment = tk::TAlignment::taRightJustify;
  bool AllowGrayed = false;
  TCheckBoxState State = TCheckBoxState::cbUnchecked;

  // The box: its top row, its height b and width c (see BoxGeometry).
  struct Box {
    int top, height, width;
  };
  Box BoxGeometry() const;

  void MouseUp(tk::TMouseButton b, tk::TShiftState s, int x, int y) override;
  void DoEnter() override;
  void DoExit() override;
  // Scaled, the caption need not scale with the layout: a box it would
  // overrun widens to the right, as far as its parent has room.
  void ChangeScale(int m, int d) override;

 protected:
  // The background, the caption from captionX and the focus frame
  // (focusLeft .. tw + focusPad), shared by both controls.
  void PaintCaption(bool enabled, int captionX, int focusLeft, int focusPad);
  bool checked_ = false;

 private:
  int laidOutWidth_ = 0;  // the width before widening to the caption; 0 when not widened
};

class TMyChkBox : public TMyCheckControl {
 public:
  explicit TMyChkBox(tk::TComponent* owner) : TMyCheckControl(owner) {}
  // When different: store, paint, raise OnClick (also when the program sets it).
  void SetChecked(bool v) override;
  void Click() override;
  void KeyPress(wchar_t& key) override;

 protected:
  void Paint() override;
};

class TMyRadButton : public TMyCheckControl {
 public:
  explicit TMyRadButton(tk::TComponent* owner) : TMyCheckControl(owner) {}
  // When different: store, paint; becoming checked unchecks the group and then
  // raises OnClick. Unchecking raises nothing.
  void SetChecked(bool v) override;
  void Click() override;
  void KeyPress(wchar_t& key) override;
  // Disabled itself, or inside a disabled group box.
  bool DrawnEnabled() const;

 protected:
  void Paint() override;

 private:
  void UncheckOthers();
};

}  // namespace tolvane
