/*
 * Implements a progress bar that is painted pixel by pixel. The setters store a value, repaint at
 * once and return early when nothing changes. Fraction turns the progress into 0..1 in single
 * precision, and BarEnd and Percent both derive from it, so the painted bar end and the painted
 * percentage always agree. Paint draws four layers in order: the rounded frame, the filled rows up
 * to BarEnd, the empty rows after it, and the text on top.
 */
#include "controls/gauge.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/rounding.h"
#include "controls/drawing.h"

namespace tolvane {

TMyGauge::TMyGauge(tk::TComponent* owner) : tk::TGraphicControl(owner) { SetBounds(0, 0, 200, 20); }

void TMyGauge::SetMinValue(int v) {
  if (v == minValue_) return;
  minValue_ = v;
  // Only the progress is pulled up to the new minimum; the maximum is not checked here.
  if (progress_ < v) progress_ = v;
  Repaint();
}

void TMyGauge::SetMaxValue(int v) {
  if (v == maxValue_) return;
  maxValue_ = v;
  if (v < progress_) progress_ = v;
  Repaint();
}

void TMyGauge::SetProgress(int v) {
  // The minimum is tested first, then the maximum.
  if (v < minValue_) v = minValue_;
  else if (v > maxValue_) v = maxValue_;
  if (v == progress_) return;
  progress_ = v;
  Repaint();
}

void TMyGauge::SetShowText(bool v) {
  if (v == showText_) return;
  showText_ = v;
  Repaint();
}

void TMyGauge::SetForeColor(tk::TColor c) {
  if (c == foreColor_) return;
  foreColor_ = c;
  Repaint();
}

void TMyGauge::SetForeIncrColor(tk::TColor c) {
  if (c == foreIncrColor_) return;
  foreIncrColor_ = c;
  Repaint();
}

void TMyGauge::SetBackColor(tk::TColor c) {
  if (c == backColor_) return;
  backColor_ = c;
  Repaint();
}

void TMyGauge::SetTextSuffix(const std::wstring& s) {
  if (s == textSuffix_) return;
  textSuffix_ = s;
  Repaint();
}

std::wstring TMyGauge::Text() const { return std::to_wstring(Percent()) + L"%" + textSuffix_; }

// Single precision: the bar end rounds as the float computation does.
float TMyGauge::Fraction() const {
  if (minValue_ >= maxValue_) return 0.0f;
  int p = Clamp(progress_, minValue_, maxValue_);
  // The difference is computed in 64 bits so that extreme ranges such as INT_MIN..INT_MAX do not
  // overflow before the conversion to float.
  float range = float(std::llabs(int64_t(maxValue_) - minValue_));
  float t = float(int64_t(p) - minValue_) / range;
  return t < 1.0f ? t : 1.0f;
}

int TMyGauge::BarEnd() const {
  // An empty or inverted range reports column 1, the value that means nothing is filled.
  if (minValue_ >= maxValue_) return 1;
  float t = Fraction();
  // Interpolates between column 1 at t = 0 and column W-2 at t = 1. With W = 200 and progress 500
  // of 0..1000, t = 0.5 gives 99 + 0.5 = 99.5, which rounds half-even to 100.
  float e = t * float(Width() - 2) + (1.0f - t) * 1.0f;
  return RoundInt(double(e));
}

// A fraction of 0.5 gives 50, so Text shows "50%" followed by the suffix.
int TMyGauge::Percent() const { return RoundInt(100.0 * double(Fraction())); }

void TMyGauge::Paint() {
  tk::TCanvas* c = Canvas();
  const int W = Width(), H = Height();
  const tk::TColor F = SysColor(tk::clBtnFace);
  auto hline = [&](int x0, int x1, int y, tk::TColor col) {  // inclusive
    for (int x = x0; x <= x1; ++x) c->SetPixel(x, y, col);
  };
  // Frame with rounded corners: darker toward the bottom.
  tk::TColor corner = ColorSub(F, 0x141414), nearCorner = ColorSub(F, 0x2C2C2C);
  c->SetPixel(0, 0, corner);
  c->SetPixel(0, H - 1, corner);
  c->SetPixel(W - 1, 0, corner);
  c->SetPixel(W - 1, H - 1, corner);
  const int nearPts[8][2] = {{1, 0},     {0, 1},     {1, H - 1},     {0, H - 2},
                             {W - 1, 1}, {W - 2, 0}, {W - 2, H - 1}, {W - 1, H - 2}};
  for (auto& p : nearPts) c->SetPixel(p[0], p[1], nearCorner);
  // Each edge has a larger value subtracted from the face than the one above it (0x40 top, 0x48
  // sides, 0x50 bottom), so the frame darkens from top to bottom.
  hline(2, W - 3, 0, ColorSub(F, 0x404040));
  for (int y = 2; y <= H - 3; ++y) {
    c->SetPixel(0, y, ColorSub(F, 0x484848));
    c->SetPixel(W - 1, y, ColorSub(F, 0x484848));
  }
  hline(2, W - 3, H - 1, ColorSub(F, 0x505050));

  int e = BarEnd();
  const int m = H / 2;
  // Tube shading: full weight on the middle row, fading toward the edges.
  auto weight = [&](int y) {
    // With H = 20 the middle row is m = 10: row 10 gets weight 256 and row 1 gets 0.1 * 256, which
    // rounds to 26.
    double w = 1.0 - std::abs(y - m) / double(m);
    return Clamp(RoundInt(w * 256.0), 0, 256);
  };
  tk::TColor G = tk::ColorToRGB(foreColor_), incr = tk::ColorToRGB(foreIncrColor_);
  for (int y = 1; y <= H - 2; ++y) {
    tk::TColor col = ColorBlend(G, ColorAdd(G, 0x141622), weight(y));
    // Rows above the middle also get ForeIncrColor added, which gives the tube its lighter upper
    // half.
    if (y < m) col = ColorAdd(col, incr);
    hline(1, e, y, col);
  }
  tk::TColor K = ColorSub(tk::ColorToRGB(backColor_), tk::ColorToRGB(BackShade));
  // The fill loop always paints column 1, even when BarEnd reports 1. Setting e to 0 makes the
  // empty part start at column 1 and cover that column.
  if (e == 1) e = 0;
  // When the bar reaches column W-2 there is no empty part left to paint.
  if (e < W - 2) {
    for (int y = 1; y <= H - 2; ++y) {
      tk::TColor col = ColorBlend(K, ColorAdd(K, 0x1C1C1C), weight(y));
      if (y < m) col = ColorAdd(col, 0x0E0E0E);
      if (y == 2) col = ColorAdd(col, 0x040404);
      if (y == H - 2) col = ColorAdd(col, 0x080808);
      hline(e + 1, W - 2, y, col);
    }
  }
  if (showText_) {
    std::wstring text = Text();
    c->Font = Font();
    c->Brush.Style = tk::TBrushStyle::bsClear;
    int tw = c->TextWidth(text), th = c->TextHeight(text);
    // The text is centred on W-1 and H-1 and then moved 2 pixels to the right.
    c->TextOut((W - 1 - tw) / 2 + 2, (H - 1 - th) / 2, text);
  }
}

}  // namespace tolvane
