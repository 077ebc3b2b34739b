// TMyGauge: a horizontal progress bar with rounded corners, a tube-shaded
// filled part, a shaded empty part and the percentage in its middle.
#pragma once
#include <string>

#include "toolkit/controls.h"

namespace tolvane {

class TMyGauge : public tk::TGraphicControl {
 public:
  explicit TMyGauge(tk::TComponent* owner);

  int MinValue() const { return minValue_; }
  int MaxValue() const { return maxValue_; }
  int Progress() const { return progress_; }
  bool ShowText() const { return showText_; }
  tk::TColor ForeColor() const { return foreColor_; }
  tk::TColor ForeIncrColor() const { return foreIncrColor_; }
  tk::TColor BackColor() const { return backColor_; }

  // Every setter that changes something repaints at once: the run updates the
  // gauge from inside its output loop, where no paint message is dispatched.
  void SetMinValue(int v);
  void SetMaxValue(int v);
  void SetProgress(int v);
  void SetShowText(bool v);
  void SetForeColor(tk::TColor c);
  void SetForeIncrColor(tk::TColor c);
  void SetBackColor(tk::TColor c);
  // Written right after the percentage (", 0:05 left"); empty for none.
  const std::wstring& TextSuffix() const { return textSuffix_; }
  void SetTextSuffix(const std::wstring& s);
  // The text painted in the middle: the percentage, "%" and the suffix.
  std::wstring Text() const;

  // Subtracted channel by channel from BackColor for the empty part; writing it
  // does not repaint.
  tk::TColor BackShade = 0;

  // Last column of the filled part (1 = nothing filled), for a width of W.
  int BarEnd() const;
  // round(100 * fraction), 0 when the range is empty.
  int Percent() const;

 protected:
  void Paint() override;

 private:
  float Fraction() const;
  int minValue_ = 0;
  int maxValue_ = 1000;
  int progress_ = 0;
  bool showText_ = true;
  tk::TColor foreColor_ = 0x28D008;
  tk::TColor foreIncrColor_ = 0x701880;
  tk::TColor backColor_ = 0xCCCCCC;
  std::wstring textSuffix_;
};

}  // namespace tolvane
