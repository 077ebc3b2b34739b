// TBiButton, the spin pair of the numeric edit (declared in bispin.h).
#include "controls/bispin.h"
#include "controls/drawing.h"
#include "controls/painters.h"

namespace tolvane {
namespace {

// The first repeat waits kFirstRepeatMs after the press; RepeatTick then switches the timer to
// kRepeatMs for every later tick.
constexpr unsigned kFirstRepeatMs = 500;
constexpr unsigned kRepeatMs = 100;
constexpr int kDragStep = 18;  // pixels of sideways drag per extra step

// Arrow pixels relative to the centre: {dx, dy, shade index}.
struct ArrowPixel {
  // shade indexes the four colours that ArrowShades fills, so it must stay within 0..3.
  int dx, dy, shade;
};
const ArrowPixel kLeftArrow[] = {
    {-2, 0, 3}, {-1, -1, 3}, {0, -2, 3},
    {1, -3, 2}, {1, -2, 2},  {1, -1, 2}, {0, -1, 2}, {0, 0, 2}, {-1, 0, 2}, {-1, 1, 2},
    {1, 0, 1},  {1, 1, 1},   {0, 1, 1},  {0, 2, 1},
    {1, 2, 0},  {1, 3, 0},
};
const ArrowPixel kRightArrow[] = {
    {-2, -3, 3}, {-2, -2, 3}, {-2, -1, 3}, {-2, 0, 3},
    {-2, 1, 2},  {-1, 0, 2},  {0, -1, 2},  {-1, -2, 2}, {-1, -1, 2},
    {-2, 2, 1},  {-1, 1, 1},  {0, 0, 1},
    {-2, 3, 0},  {-1, 2, 0},  {0, 1, 0},   {1, 0, 0},
};

// Both ends are inclusive; when x0 > x1 nothing is drawn.
void HLine(tk::TCanvas* c, int x0, int x1, int y, TColor col) {  // x0..x1 inclusive
  for (int x = x0; x <= x1; ++x) c->SetPixel(x, y, col);
}
void VLine(tk::TCanvas* c, int x, int y0, int y1, TColor col) {  // y0..y1 inclusive
  for (int y = y0; y <= y1; ++y) c->SetPixel(x, y, col);
}

}  // namespace

// No tab stop: a press hands the focus to FocusControl instead.
TBiButton::TBiButton(tk::TComponent* owner) : tk::TCustomControl(owner) {
  SetBounds(0, 0, 24, 16);
  TabStop = false;
}

TBiButton::~TBiButton() {
  delete RepeatTimer;  // owned by this control; deleting early keeps ticks from outliving it
  RepeatTimer = nullptr;
}

void TBiButton::SetDrawGradient(bool v) {
  drawGradient_ = v;
  Repaint();
}

void TBiButton::MouseDown(tk::TMouseButton b, tk::TShiftState s, int x, int y) {
  tk::TCustomControl::MouseDown(b, s, x, y);
  // Recorded for any button, so MouseMove measures the drag from the latest press.
  pressX_ = x;
  StepMultiplier = 1;
  if (b != tk::TMouseButton::mbLeft) return;
  SetMouseCapture(true);  // a held half repeats only while the pair holds the mouse
  // The halves split at Width / 2: at width 24, x 0..11 is the down half and 12..23 the up half.
  if (x < Width() / 2) DownPressed = true;
  else UpPressed = true;
  Repaint();

  // The timer is created once and reused; its handler and first interval are set again at every
  // press.
  if (!RepeatTimer) RepeatTimer = new tk::TTimer(this);
  RepeatTimer->OnTimer = [this](tk::TObject*) { RepeatTick(); };
  RepeatTimer->SetInterval(kFirstRepeatMs);
  RepeatTimer->SetEnabled(true);

  if (FocusControl && FocusControl->TabStop && FocusControl->CanFocus() && !FocusControl->Focused())
    FocusControl->SetFocus();

  // The first step fires at the press itself; the timer only adds the repeats.
  if (OnButtonClick) OnButtonClick(this);
}

void TBiButton::RepeatTick() {
  RepeatTimer->SetInterval(kRepeatMs);
  // Ending the repeat here also covers a capture lost without a MouseUp.
  if ((!DownPressed && !UpPressed) || !MouseCapture()) {
    RepeatTimer->SetEnabled(false);
    return;
  }
  if (!OnButtonClick) return;
  try {
    OnButtonClick(this);
  } catch (...) {
    // Stopping the timer before rethrowing keeps a failing handler from being called again every
    // 100 ms.
    RepeatTimer->SetEnabled(false);
    throw;
  }
}

void TBiButton::MouseMove(tk::TShiftState s, int x, int y) {
  if (UpPressed || DownPressed) {
    // Dragging toward the held half's direction counts as positive: up held, press at x 10, move
    // to 50 gives d 40, 40 / 18 = 2, multiplier 3; move to -30 gives d -40, -2 + 1 = -1.
    int d = UpPressed ? x - pressX_ : pressX_ - x;
    StepMultiplier = d / kDragStep + 1;  // truncates toward zero: 0 and below run backwards
  }
  tk::TCustomControl::MouseMove(s, x, y);
}

void TBiButton::MouseUp(tk::TMouseButton b, tk::TShiftState s, int x, int y) {
  if (b == tk::TMouseButton::mbLeft) SetMouseCapture(false);
  DownPressed = false;
  UpPressed = false;
  Repaint();
  // The timer may not exist yet if no left press has happened.
  if (RepeatTimer) RepeatTimer->SetEnabled(false);
  tk::TCustomControl::MouseUp(b, s, x, y);
}

void TBiButton::ArrowShades(bool pressed, bool dimmed, TColor out[4]) {
  TColor g = SysColor(tk::clBtnFace);
  // The red byte of the window colour decides the dark scheme.
  bool dark = RedByte(SysColor(tk::clWindow)) < 112;
  for (int i = 0; i < 4; ++i) {
    // The offset grows by 4 per channel with each index; a light, undimmed face instead grows by
    // 0x14 per channel.
    TColor step = TColor(i) * 0x040404;
    if (dimmed) {
      out[i] = dark ? ColorSub(ColorAdd(g, 0x3C3C3C), step) : ColorSub(g, 0x3C3C3C + step);
      continue;
    }
    out[i] = dark ? ColorSub(ColorAdd(g, 0x848484), step) : ColorSub(g, 0x686868 + TColor(i) * 0x141414);
    // With TColor as 0x00BBGGRR, this adds 0x40 to blue and 0x10 to green.
    if (pressed) out[i] = ColorAdd(out[i], 0x401000);
  }
}

void TBiButton::PaintFace(int l, int t, int r, int b, TColor f, bool pressed) {
  tk::TCanvas* c = Canvas();
  if (!drawGradient_) {
    bool active = !Dimmed;
    TColor fill = !active ? f : (pressed ? ColorAdd(f, 0x301000) : ColorAdd(f, 0x080808));
    c->Brush.Color = fill;
    c->Brush.Style = tk::TBrushStyle::bsSolid;
    c->FillRect({l, t, r, b});
    TColor line = pressed ? ColorAdd(ColorSub(f, 0x202020), 0x300000) : ColorSub(f, 0x101010);
    HLine(c, l, r, t, line);
    HLine(c, l, r, b, line);
    VLine(c, l, t, b, line);
    VLine(c, r, t, b, line);
    return;
  }
  TColor topLeft, bottomRight;
  if (pressed) {
    c->Brush.Color = ColorAdd(f, 0x243424);
    c->Brush.Style = tk::TBrushStyle::bsSolid;
    c->FillRect({l, t, r + 1, b + 1});
    topLeft = ColorSub(f, 0x202020);
    bottomRight = ColorAdd(f, 0x101010);
  } else {
    // The gradient is stripes of s rows from the bottom up, each 0x010101 more than the one below:
    // h 15 gives s 1, and h 40 gives s 3.
    int h = b - t;
    int s = h / 16 + 1;
    if (s > 3) s = 3;
    TColor band = f;
    for (int bottom = b; bottom >= t; bottom -= s) {
      int top = bottom - s + 1;
      if (top < t) top = t;  // the top stripe is cut
      for (int y = top; y <= bottom; ++y) HLine(c, l, r, y, band);
      band = ColorAdd(band, 0x010101);
    }
    topLeft = ColorAdd(f, 0x101010);
    bottomRight = ColorSub(f, 0x202020);
  }
  VLine(c, l, t, b, topLeft);
  HLine(c, l, r, t, topLeft);
  VLine(c, r, t, b, bottomRight);
  // The bottom line starts at l + 1, so the corner (l, b) keeps the left edge's colour.
  HLine(c, l + 1, r, b, bottomRight);
}

void TBiButton::PaintArrow(int cx, int cy, bool left, bool pressed) {
  TColor shade[4];
  ArrowShades(pressed, Dimmed, shade);
  tk::TCanvas* c = Canvas();
  if (left)
    for (const ArrowPixel& p : kLeftArrow) SetArtPixel(c, cx, cy, p.dx, p.dy, shade[p.shade], PixelsPerInch());
  else
    for (const ArrowPixel& p : kRightArrow) SetArtPixel(c, cx, cy, p.dx, p.dy, shade[p.shade], PixelsPerInch());
}

void TBiButton::Paint() {
  // For a dark face, f is first raised a little. At width 24 the faces span 0..11 and 12..23, and
  // the arrow centres fall at x 6 and 18.
  int w = Width(), h = Height();
  TColor f = SysColor(tk::clBtnFace);
  if (RedByte(f) < 112) f = ColorAdd(f, 0x080808);
  // While one half is held the other keeps its last picture.
  if (!UpPressed) PaintFace(0, 0, w / 2 - 1, h - 1, f, DownPressed);
  if (!DownPressed) PaintFace(w / 2, 0, w - 1, h - 1, f, UpPressed);
  PaintArrow(w / 4, h / 2, true, DownPressed);
  PaintArrow(w / 2 + w / 4, h / 2, false, UpPressed);
}

}  // namespace tolvane
