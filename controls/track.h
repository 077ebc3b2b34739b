// TMXTrack: the slider. An integer between two limits shown as a round knob on
// a thin groove; changed by dragging the knob, by clicking beside it (one step
// toward the click) and by six keys. Only user input fires OnChange; setting
// Value in code never does, so a track bar and an edit can mirror each other.
#pragma once
#include "toolkit/controls.h"

namespace tolvane {

class TMXTrack : public tk::TCustomControl {
 public:
  explicit TMXTrack(tk::TComponent* owner);

  int MinValue() const { return minValue_; }
  int MaxValue() const { return maxValue_; }
  int Value() const { return value_; }
  int Increment() const { return increment_; }
  int Marks() const { return marks_; }
  bool Vertical() const { return vertical_; }
  bool FlipMarks() const { return flipMarks_; }
  tk::TColor BarColor() const { return barColor_; }

  void SetMinValue(int v);
  void SetMaxValue(int v);
  void SetValue(int v);  // limited to the range, repainted, no OnChange
  void SetIncrement(int v) { increment_ = v; }
  void SetMarks(int v);
  void SetVertical(bool v);
  void SetFlipMarks(bool v);
  void SetBarColor(tk::TColor c);

  tk::TNotifyEvent OnChange;

  // Geometry along the bar (x for a horizontal bar, y for a vertical one).
  int GrooveOffset() const;
  // The knob's side in pixels: 9 at 96 DPI.
  int KnobSize() const;
  int ValueToPos(int v) const;
  int PosToValue(int p) const;
  void StepBy(int d);

  bool Dragging() const { return dragging_; }
  const tk::TBitmap& KnobBitmap() const { return knob_; }

  void MouseDown(tk::TMouseButton b, tk::TShiftState s, int x, int y) override;
  void MouseMove(tk::TShiftState s, int x, int y) override;
  void MouseUp(tk::TMouseButton b, tk::TShiftState s, int x, int y) override;
  void KeyDown(uint16_t& key, tk::TShiftState shift) override;
  void DoEnter() override;
  void DoExit() override;
  // Never erased: the paint covers everything, so an erase would only flicker.
  bool SkipErase() const override { return true; }
  intptr_t DialogCode() const override { return tk::DLGC_WANTARROWS; }

 protected:
  void Paint() override;

 private:
  int Length() const { return vertical_ ? Height() : Width(); }
  int Across() const { return vertical_ ? Width() : Height(); }
  void Changed();

  int minValue_ = 0;
  int maxValue_ = 10;
  int value_ = 5;
  int increment_ = 2;
  int marks_ = 0;
  bool vertical_ = false;
  bool flipMarks_ = false;
  tk::TColor barColor_ = tk::clWindow;

  int grabOffset_ = 0;     // pointer minus knob position when a drag began
  bool dragging_ = false;  // the knob is being dragged
  bool dragMoved_ = false; // value changed in a drag: repaint only the knob's band
  tk::TBitmap knob_;       // 16 x 16, the disc in the top-left 9 x 9, white transparent
};

}  // namespace tolvane
