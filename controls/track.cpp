/*
 * Implements a slider whose value is kept clamped to [min, max] and maps linearly to the knob
 * centre along the bar; ValueToPos and PosToValue are inverse roundings of that mapping. A press
 * near the knob starts a drag that follows the pointer at a fixed grab offset. A press elsewhere,
 * or an arrow or page key, steps by the increment, and each change calls OnChange through Changed.
 * Paint draws in (along, across) coordinates, swapped for a vertical track: the bar, two groove
 * lines, optional tick marks, then the knob. While a drag moves the knob, dragMoved_ makes Paint
 * redraw only the groove band and skip the ticks.
 */
#include "controls/track.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/rounding.h"
#include "controls/drawing.h"
#include "controls/glyphs.h"
#include "controls/painters.h"

namespace tolvane {

namespace {

// The knob: a shaded grey disc of 9 x 9 pixels, 0 = white (transparent).
constexpr uint8_t kKnob[9][9] = {
    {0, 0, 0x9E, 0x93, 0x93, 0x93, 0x9E, 0, 0},
    {0, 0x9E, 0xC3, 0xEB, 0xE8, 0xE4, 0xB6, 0x9E, 0},
    {0x9E, 0xC0, 0xE8, 0xE5, 0xE1, 0xDE, 0xDA, 0xAE, 0x7E},
    {0x93, 0xE6, 0xE2, 0xDE, 0xDB, 0xD7, 0xD4, 0xD0, 0x73},
    {0x93, 0xE0, 0xDC, 0xD8, 0xD4, 0xD1, 0xCD, 0xC9, 0x73},
    {0x93, 0xD9, 0xD6, 0xD2, 0xCE, 0xCA, 0xC7, 0xC3, 0x73},
    {0x9E, 0xAB, 0xCF, 0xCC, 0xC8, 0xC4, 0xC0, 0x99, 0x7E},
    {0, 0x9E, 0xA3, 0xC5, 0xC1, 0xBE, 0x98, 0x7E, 0},
    {0, 0, 0x9E, 0x73, 0x73, 0x73, 0x7E, 0, 0},
};

// Builds a table with rows of 16 entries that is white everywhere except the 9 x 9 knob in the
// top-left corner; white is the key colour.
GlyphTable KnobTable() {
  GlyphTable t;
  t.fill(tk::clWhite);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x)
      if (kKnob[y][x]) t[size_t(x + 16 * y)] = tk::RGB(kKnob[y][x], kKnob[y][x], kKnob[y][x]);
  return t;
}

}  // namespace

TMXTrack::TMXTrack(tk::TComponent* owner) : tk::TCustomControl(owner) {
  SetBounds(0, 0, 160, 20);
  LoadGlyph16(knob_, KnobTable());
}

void TMXTrack::SetMinValue(int v) {
  if (v == minValue_) return;
  minValue_ = v;
  // Raising the minimum above the maximum carries the maximum along, keeping min <= max; SetValue
  // then clamps the value again.
  if (maxValue_ < v) maxValue_ = v;
  SetValue(value_);
}

void TMXTrack::SetMaxValue(int v) {
  if (v == maxValue_) return;
  maxValue_ = v;
  if (v < minValue_) minValue_ = v;
  SetValue(value_);
}

void TMXTrack::SetValue(int v) {
  // Always repaints, even when the clamped value is unchanged.
  value_ = Clamp(v, minValue_, maxValue_);
  Repaint();
}

// Unlike the other setters this has no equality check, so any call repaints.
void TMXTrack::SetMarks(int v) {
  marks_ = v;
  Invalidate();
}

void TMXTrack::SetVertical(bool v) {
  if (v == vertical_) return;
  vertical_ = v;
  Invalidate();
}

void TMXTrack::SetFlipMarks(bool v) {
  if (v == flipMarks_) return;
  flipMarks_ = v;
  Invalidate();
}

void TMXTrack::SetBarColor(tk::TColor c) {
  if (c == barColor_) return;
  barColor_ = c;
  // A hidden track only stores the colour.
  if (Visible()) Invalidate();
}

// The knob is 9 pixels at 96 DPI and scales with the screen; its centre
// runs from `lead` to Length() - (knob - lead).
int TMXTrack::KnobSize() const { return ArtSize(9, PixelsPerInch()); }

// Centres the knob across the control: Across 20 at 96 ppi gives (20 - 9) / 2 = 5. The result is
// never negative.
int TMXTrack::GrooveOffset() const { return std::max((Across() - KnobSize()) / 2, 0); }

// Products in 64 bits so wide ranges cannot overflow; the quotient in double.
int TMXTrack::ValueToPos(int v) const {
  // Example: Length 160, knob 9, lead 4, range 0..100, v = 50 gives num = 50 * 151 = 7550, 75.5
  // rounds half-even to 76, plus 4 = 80. The clamp to [4, 155] keeps the knob on the bar even for
  // values outside the range.
  const int knob = KnobSize(), lead = knob / 2;
  int64_t num = (int64_t(v) - minValue_) * std::max(Length() - knob, 1);
  int64_t den = std::max<int64_t>(int64_t(maxValue_) - minValue_, 1);
  double p = RoundHalfEven(double(num) / double(den)) + lead;
  p = std::max(p, double(lead));
  return int(std::min(p, double(Length() - (knob - lead))));
}

int TMXTrack::PosToValue(int p) const {
  const int knob = KnobSize(), lead = knob / 2;
  // The inverse of ValueToPos: p = 80 gives 76 * 100 / 151 = 50.3, which rounds to 50. Each
  // max(..., 1) guards against an empty range or a bar no longer than the knob.
  int64_t num = (int64_t(p) - lead) * std::max<int64_t>(int64_t(maxValue_) - minValue_, 1);
  double v = minValue_ + RoundHalfEven(double(num) / double(std::max(Length() - knob, 1)));
  v = std::max(v, double(minValue_));
  return int(std::min(v, double(maxValue_)));
}

void TMXTrack::StepBy(int d) {
  // Computed in 64 bits so that a large step cannot overflow before clamping. It neither notifies
  // nor repaints; callers do both.
  int64_t v = int64_t(value_) + d;
  if (v < minValue_) v = minValue_;
  if (v > maxValue_) v = maxValue_;
  value_ = int(v);
}

void TMXTrack::Changed() {
  if (OnChange) OnChange(this);
}

void TMXTrack::MouseDown(tk::TMouseButton b, tk::TShiftState s, int x, int y) {
  tk::TCustomControl::MouseDown(b, s, x, y);
  if (CanFocus()) SetFocus();
  SetMouseCapture(true);  // a drag goes on when the pointer leaves the control
  // After the swap, x is the along coordinate for a vertical track too.
  if (vertical_) std::swap(x, y);
  int k = ValueToPos(value_);
  // Keeping the pointer's distance from the knob centre stops the knob jumping to the pointer when
  // the drag begins.
  grabOffset_ = x - k;
  // A press within 5 design pixels of the knob centre (at 96 ppi, up to 4 pixels either side)
  // drags. Elsewhere the value steps one increment towards the pointer.
  dragging_ = std::abs(x - k) < ArtSize(5, PixelsPerInch());
  if (dragging_) return;
  StepBy(k < x ? increment_ : -increment_);
  Changed();
  Repaint();
}

void TMXTrack::MouseMove(tk::TShiftState s, int x, int y) {
  tk::TCustomControl::MouseMove(s, x, y);
  if (!dragging_) return;
  if (vertical_) std::swap(x, y);
  // The value follows the knob centre, which is the pointer minus the grab offset.
  int v = PosToValue(x - grabOffset_);
  if (v == value_) return;
  value_ = v;
  Changed();
  // Tells the next Paint that it only needs to redraw the groove band and knob.
  dragMoved_ = true;
  Repaint();
}

void TMXTrack::MouseUp(tk::TMouseButton b, tk::TShiftState s, int x, int y) {
  tk::TCustomControl::MouseUp(b, s, x, y);
  // Any button release ends the drag and the capture.
  dragging_ = false;
  SetMouseCapture(false);
}

void TMXTrack::KeyDown(uint16_t& key, tk::TShiftState shift) {
  tk::TCustomControl::KeyDown(key, shift);
  switch (key) {
    // Left steps down by one increment, and Up or Page Up by two; Right steps up by one, and Down
    // or Page Down by two. Other keys return without notifying.
    case tk::VK_LEFT: StepBy(-increment_); break;
    case tk::VK_PRIOR:
    case tk::VK_UP: StepBy(-2 * increment_); break;
    case tk::VK_RIGHT: StepBy(increment_); break;
    case tk::VK_NEXT:
    case tk::VK_DOWN: StepBy(2 * increment_); break;
    default: return;
  }
  // Also at a limit, where the value stays as it was.
  Changed();
  Repaint();
}

void TMXTrack::DoEnter() {
  tk::TCustomControl::DoEnter();
  // Repaints because the groove lines are darker while the track has focus.
  Invalidate();
}

void TMXTrack::DoExit() {
  tk::TCustomControl::DoExit();
  Invalidate();
}

void TMXTrack::Paint() {
  tk::TCanvas* c = Canvas();
  // Drawing happens in (along, across) coordinates; a vertical bar swaps them.
  auto fill = [&](int a0, int c0, int a1, int c1, tk::TColor col) {
    c->Brush.Style = tk::TBrushStyle::bsSolid;
    c->Brush.Color = col;
    c->FillRect(vertical_ ? tk::TRect{c0, a0, c1, a1} : tk::TRect{a0, c0, a1, c1});
  };
  auto moveTo = [&](int a, int b) { vertical_ ? c->MoveTo(b, a) : c->MoveTo(a, b); };
  auto lineTo = [&](int a, int b) { vertical_ ? c->LineTo(b, a) : c->LineTo(a, b); };
  auto drawKnob = [&]() {
    // The knob's left edge is its centre position minus half the knob size.
    int a = ValueToPos(value_) - KnobSize() / 2, g = GrooveOffset();
    vertical_ ? DrawGlyphScaled(c, g, a, knob_, PixelsPerInch()) : DrawGlyphScaled(c, a, g, knob_, PixelsPerInch());
  };
  const int W = Length(), H = Across(), g = GrooveOffset();
  // Rows of the groove, designed at 96 DPI; its lines stay one pixel thick.
  const int ppi = PixelsPerInch();
  const int r2 = ArtSize(2, ppi), r3 = ArtSize(3, ppi), r5 = ArtSize(5, ppi), r6 = ArtSize(6, ppi);
  const int r7 = ArtSize(7, ppi), r9 = ArtSize(9, ppi);
  const tk::TColor F = SysColor(tk::clBtnFace);
  // While focused, 0x101010 is added to the amount subtracted from the face colour for both groove
  // lines.
  const tk::TColor e = Focused() ? 0x101010 : 0;

  // The bar fills the groove interior between design rows 3 and 6, leaving one pixel at each end
  // for the lines.
  fill(1, g + r3, W - 1, g + r6, barColor_);
  if (dragMoved_) drawKnob();
  c->Pen.Width = 1;
  c->Pen.Color = ColorSub(F, 0x808080 + e);
  moveTo(0, g + r5);
  lineTo(0, g + r2);
  lineTo(W, g + r2);
  c->Pen.Color = ColorSub(F, 0x303030 + e);
  moveTo(0, g + r6);
  lineTo(W - 1, g + r6);
  lineTo(W - 1, g + r2);
  // During a drag only the band around the knob is cleared, so the tick marks above it stay; a
  // full paint clears everything above and below the groove.
  if (dragMoved_) {
    fill(0, g, W, g + r2, F);
    fill(0, g + r7, W, g + r9, F);
  } else {
    fill(0, 0, W, g + r2, F);
    fill(0, g + r7, W, H, F);
  }
  // Ticks are skipped during a drag and when there are fewer than two marks.
  if (!dragMoved_ && marks_ > 1) {
    c->Pen.Color = tk::clBtnShadow;
    int d = ValueToPos(minValue_), m = ValueToPos(maxValue_);
    // Example: d = 4, m = 155, 10 marks gives s = 152 / 10 = 15.2, with ticks at 4, 19.2 and so on
    // (truncated) and a last one at m. A spacing under 2 pixels draws no ticks at all.
    double s = double(m - d + 1) / marks_;
    // Flipped marks sit below the groove; each tick runs from 1 to 4 design pixels above y0.
    int y0 = flipMarks_ ? g + ArtSize(12, ppi) : g;
    auto tick = [&](double x) {
      moveTo(int(std::trunc(x)), y0 - ArtSize(1, ppi));
      lineTo(int(std::trunc(x)), y0 - ArtSize(4, ppi));
    };
    if (s >= 2) {
      for (double x = d; x < m; x += s) tick(x);
      tick(m);
    }
  }
  drawKnob();
  // Clearing the flag makes the first paint after a drag a full one again.
  dragMoved_ = false;
}

}  // namespace tolvane
