// The check-box square, the radio-button octagon and the focus rectangle.
#include <algorithm>
#include <cstdlib>

#include "platform/rounding.h"
#include "controls/drawing.h"
#include "controls/painters.h"

namespace tolvane {

namespace {
// FrameRect draws with the brush, so the brush is set to solid col first.
void FrameColor(TCanvas* c, const TRect& r, TColor col) {
  c->Brush.Style = tk::TBrushStyle::bsSolid;
  c->Brush.Color = col;
  c->FrameRect(r);
}
}  // namespace

// Three nested layers are drawn, each 1 pixel inside the last: the outer frame, the inner frame,
// then the fill. The mark is drawn only when checked.
void DrawCheckBox(TCanvas* c, int l, int t, int r, int b, bool checked, bool enabled) {
  TColor face = SysColor(tk::clBtnFace);
  TColor outer = IsDarkColor(face) ? ColorAddGray(face, 56) : ColorSubGray(face, 70);
  if (!enabled) outer = ColorBlend(outer, face, 186);
  TRect box{l, t, r, b};
  FrameColor(c, box, outer);
  box = {box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1};
  FrameColor(c, box, ColorSubGray(face, enabled ? 4 : 12));
  box = {box.Left + 1, box.Top + 1, box.Right - 1, box.Bottom - 1};
  c->Brush.Color = EnabledBackColor(enabled);
  c->FillRect(box);
  if (!checked) return;
  c->Pen.Color = enabled ? tk::clWindowText : tk::clBtnShadow;
  c->Pen.Width = 1;
  // Three strokes on the rows Bottom-2 to Bottom-4 stack into a mark 3 pixels thick.
  for (int k = 2; k <= 4; ++k) DrawCheckStroke(c, box.Left, box.Right, box.Bottom - k);
  // Boxes of denser screens get a mark as much thicker as they are larger.
  int extra = box.Width() > 14 ? 1 + std::max(0, (box.Width() - 15) / 4) : 0;
  for (int k = 5; k < 5 + extra; ++k) DrawCheckStroke(c, box.Left, box.Right, box.Bottom - k);
}

void DrawCheckStroke(TCanvas* c, int l, int r, int y) {
  // The vertex sits 35% of the way across: l 0, r 20 gives x 7, so the left arm is 7 pixels long
  // and the right arm 12.
  int x = RoundInt(0.65 * l + 0.35 * r);
  int left = std::abs(x - l);
  int right = r > x ? r - x - 1 : x - r + 1;
  // 45-degree arms up-left and up-right, both starting at the vertex.
  for (int i = 0; i < left; ++i) c->SetPixel(x - i, y - i, c->Pen.Color);
  for (int i = 0; i < right; ++i) c->SetPixel(x + i, y - i, c->Pen.Color);
}

// The size is clamped to at least 13, and 15 and 17 are lowered to 14 and 16; any size above 13
// also moves the figure down 1 pixel. The rings are drawn from the outside in, then filled, then
// the dot is added.
void DrawRadioCircle(TCanvas* c, int l, int t, int r, bool checked, bool enabled) {
  int s = r - l;
  if (s < 13) s = 13;
  if (s == 15) s = 14;
  if (s == 17) s = 16;
  if (s > 13) t += 1;
  TColor g = SysColor(tk::clBtnShadow);
  TColor h = enabled ? ColorSubGray(g, 16) : ColorAddGray(g, 8);
  TColor back = tk::ColorToRGB(EnabledBackColor(enabled));
  c->Pen.Width = 1;
  c->Pen.Color = h;
  DrawOctagon(c, l + 3, t, s - 8, 3);
  c->Pen.Color = ColorAddGray(h, 56);
  DrawOctagon(c, l + 3, t + 1, s - 8, 2);
  c->Pen.Color = ColorAddGray(g, 76);
  DrawOctagon(c, l + 4, t + 1, s - 10, 3);
  c->Pen.Color = back;
  DrawOctagon(c, l + 4, t + 2, s - 10, 2);
  c->Brush.Style = tk::TBrushStyle::bsSolid;
  c->Brush.Color = back;
  c->FillRect({l + 3, t + 3, l + s - 4, t + s - 4});
  if (checked) {
    TColor d = SysColor(enabled ? tk::clWindowText : tk::clBtnShadow);
    // A pure black text colour is softened to a dark grey for the dot.
    if (d == 0) d = tk::RGB(84, 84, 84);
    // q comes from r - l, not from the clamped s: r - l = 12 gives s 13, q 3, and the dot l+4..l+8
    // (4 x 4 pixels).
    int q = std::abs(r - l) / 4;
    TRect dot{l + q + 1, t + q + 1, l + s - q - 2, t + s - q - 2};
    c->Brush.Color = d;
    c->FillRect(dot);
    TColor soft = ColorBlend(d, back, 50);
    c->SetPixel(dot.Left, dot.Top, soft);
    c->SetPixel(dot.Right - 1, dot.Top, soft);
    c->SetPixel(dot.Left, dot.Bottom - 1, soft);
    c->SetPixel(dot.Right - 1, dot.Bottom - 1, soft);
  }
  // Drawn last, so the outer ring's corner pixels take this colour over the ring's own.
  DrawOctagonVertices(c, l + 3, t, s - 8, 3, ColorAddGray(g, 16));
}

namespace {
// The points go clockwise from the top-left end of the top edge; the figure is side + 2 * cut
// across and high. With side 5 and cut 3 it spans x - 3..x + 8 and y..y + 11.
void OctagonPoints(int x, int y, int side, int cut, tk::TPoint (&p)[8]) {
  p[0] = {x, y};
  p[1] = {x + side, y};
  p[2] = {x + side + cut, y + cut};
  p[3] = {x + side + cut, y + cut + side};
  p[4] = {x + side, y + side + 2 * cut};
  p[5] = {x, y + side + 2 * cut};
  p[6] = {x - cut, y + cut + side};
  p[7] = {x - cut, y + cut};
}
}  // namespace

void DrawOctagon(TCanvas* c, int x, int y, int side, int cut) {
  tk::TPoint p[8];
  OctagonPoints(x, y, side, cut, p);
  c->MoveTo(p[0].X, p[0].Y);
  // i = 8 wraps back to p[0] and closes the outline.
  for (int i = 1; i <= 8; ++i) c->LineTo(p[i % 8].X, p[i % 8].Y);
}

void DrawOctagonVertices(TCanvas* c, int x, int y, int side, int cut, TColor colour) {
  tk::TPoint p[8];
  OctagonPoints(x, y, side, cut, p);
  for (auto& v : p) c->SetPixel(v.X, v.Y, colour);
}

// Inverts every other border pixel in a checkerboard anchored at the top-left corner, so drawing
// the same rectangle twice restores it. The checks on Bottom and Right keep a one-row or
// one-column rectangle from flipping its pixels twice, and the side loop skips the corners the top
// and bottom rows already did.
void DrawFocusRect(TCanvas* c, const TRect& r) {
  if (r.Width() <= 0 || r.Height() <= 0) return;
  auto flip = [&](int x, int y) {
    if (((x - r.Left) + (y - r.Top)) % 2 != 0) return;
    TColor p = c->GetPixel(x, y);
    if (p != tk::clNone) c->SetPixel(x, y, p ^ 0xFFFFFF);
  };
  for (int x = r.Left; x < r.Right; ++x) {
    flip(x, r.Top);
    if (r.Bottom - 1 > r.Top) flip(x, r.Bottom - 1);
  }
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
    flip(r.Left, y);
    if (r.Right - 1 > r.Left) flip(r.Right - 1, y);
  }
}

}  // namespace tolvane
