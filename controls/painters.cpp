// Button faces, rounded corners, the flat frame and the glyph-and-caption layout.
#include "controls/painters.h"

#include "platform/rounding.h"
#include "controls/drawing.h"
#include "toolkit/messages.h"

namespace tolvane {

namespace {

using tk::RGB;

enum class Look { Win10, Win11, Dark };

// The colours one face is painted with, after the hot/pressed/focused tweaks.
struct FaceColors {
  TColor face, base, border, inner;
  int steps;
};

// Each look starts with its own base (the face lightened or darkened by a grey step), a border
// derived from that base, and a number of shading steps; Win10 also gets an inner line. Hover then
// tints the base, and pressed or focused state tints the border, taking priority over hover.
FaceColors DeriveFace(Look look, TColor face, bool pressed, bool focused, bool enabled, bool hot) {
  FaceColors f{face, 0, 0, 0, 0};
  switch (look) {
    case Look::Win10:
      f.base = enabled ? ColorSubGray(face, 12) : ColorSubGray(face, 2);
      f.border = ColorSubGray(f.base, enabled ? 50 : 40);
      f.inner = ColorSubGray(f.base, 3);
      f.steps = enabled ? 6 : 4;
      break;
    case Look::Win11:
      if (enabled) {
        f.base = ColorAddGray(face, 10);
        if (GreenByte(face) < 0xE8) f.base = ColorAddGray(f.base, 1);
      } else {
        f.base = ColorSubGray(face, 2);
      }
      f.border = ColorSubGray(f.base, enabled ? 64 : 36);
      f.steps = enabled ? 6 : 4;
      break;
    case Look::Dark:
      f.base = ColorAddGray(face, enabled ? 24 : 8);
      f.border = ColorAddGray(f.base, enabled ? 32 : 20);
      f.steps = enabled ? 4 : 2;
      break;
  }
  if (hot && !pressed) {
    if (look == Look::Win10) f.base = ColorAdd(f.base, RGB(4, 12, 18));
    else if (look == Look::Win11) f.base = ColorSub(ColorAdd(f.base, RGB(0, 0, 4)), RGB(24, 6, 0));
    else f.base = ColorAdd(f.base, RGB(8, 16, 28));
  }
  if (pressed || focused) {
    if (look == Look::Dark) {
      f.border = ColorAdd(f.border, RGB(2, 8, 56));
    } else {
      f.border = ColorAdd(ColorSubGray(f.border, 64), RGB(0, 0, 88));
      if (look == Look::Win10) f.inner = ColorAdd(ColorSubGray(f.inner, 16), RGB(0, 0, 24));
    }
  } else if (hot) {
    if (look == Look::Win10) {
      f.border = ColorAdd(ColorSubGray(f.border, 32), RGB(0, 0, 56));
      f.inner = ColorAdd(ColorSubGray(f.inner, 8), RGB(0, 0, 12));
    } else if (look == Look::Win11) {
      f.border = ColorAdd(ColorSubGray(f.border, 34), RGB(0, 0, 60));
    } else {
      f.border = ColorAdd(f.border, RGB(8, 16, 64));
    }
  }
  return f;
}

TColor TweakRow(Look look, TColor row, bool pressed, bool focused, bool hot) {
  // The condition holds when the button is pressed, or when it is focused and not hot. Dark faces
  // are lifted twice as much as Win11 faces.
  if ((pressed || focused) && (pressed || !hot)) {
    if (look == Look::Win11) row = ColorAddGray(row, 3);
    else if (look == Look::Dark) row = ColorAddGray(row, 6);
  }
  // The pressed tint is applied after the focus lift, so a pressed row gets both.
  if (pressed) {
    if (look == Look::Win10) row = ColorAdd(ColorSubGray(row, 24), RGB(0, 30, 40));
    else if (look == Look::Win11) row = ColorAdd(ColorSub(row, RGB(36, 16, 0)), RGB(0, 0, 12));
    else row = ColorAdd(row, RGB(4, 8, 36));
  }
  return row;
}

void HLine(TCanvas* c, int x0, int x1, int y, TColor col) {  // x0..x1 inclusive
  c->Pen.Color = col;
  c->Pen.Width = 1;
  c->MoveTo(x0, y);
  // LineTo leaves out its end point, so x1 + 1 makes x1 itself get painted; VLine does the same
  // for y1.
  c->LineTo(x1 + 1, y);
}

void VLine(TCanvas* c, int x, int y0, int y1, TColor col) {  // y0..y1 inclusive
  c->Pen.Color = col;
  c->Pen.Width = 1;
  c->MoveTo(x, y0);
  c->LineTo(x, y1 + 1);
}

void FillColor(TCanvas* c, const TRect& r, TColor col) {
  c->Brush.Color = col;
  c->Brush.Style = tk::TBrushStyle::bsSolid;
  c->FillRect(r);
}

// The shape all three looks share; only the colours and the corners differ.
void DrawButtonFace(Look look, TCanvas* c, const TRect& r, TColor faceIn, bool pressed, bool focused,
                    bool enabled, bool hot) {
  TColor face = tk::ColorToRGB(faceIn);
  // Below 6 pixels there is no room for border rows, an inner line and corner cells, so the rect
  // is filled flat.
  if (r.Width() < 6 || r.Height() < 6) {
    FillColor(c, r, face);
    return;
  }
  FaceColors f = DeriveFace(look, face, pressed, focused, enabled, hot);
  bool inner = look == Look::Win10;
  for (int y = r.Top; y < r.Bottom; ++y) {
    // Rows from Top+2 to Bottom-3 ramp from 0 to steps, and rows outside that range are clamped to
    // its ends. With 6 steps the top row becomes base + 3 and the bottom row base - 3, because
    // steps / 2 is added back.
    int ramp = RoundInt(RampValue(r.Top + 2, r.Bottom - 3, y, 0, f.steps));
    TColor row = ColorAddGray(ColorSubGray(f.base, ramp), f.steps / 2);
    row = TweakRow(look, row, pressed, focused, hot);
    // The first and last rows are replaced by the border colour, and on Win10 the rows just inside
    // them by the inner colour.
    if (y == r.Top || y == r.Bottom - 1) row = f.border;
    else if (inner && (y == r.Top + 1 || y == r.Bottom - 2)) row = f.inner;
    // Rows skip the outermost columns, which the vertical border lines paint next.
    HLine(c, r.Left + 1, r.Right - 2, y, row);
  }
  VLine(c, r.Left, r.Top, r.Bottom - 1, f.border);
  VLine(c, r.Right - 1, r.Top, r.Bottom - 1, f.border);
  if (inner) {
    VLine(c, r.Left + 1, r.Top + 1, r.Bottom - 2, f.inner);
    VLine(c, r.Right - 2, r.Top + 1, r.Bottom - 2, f.inner);
    return;  // square corners
  }
  // The dx/dy signs mirror the same corner pattern into each of the four corners.
  DrawRoundCorner(c, face, f.base, f.border, r.Left, r.Top, 1, 1);
  DrawRoundCorner(c, face, f.base, f.border, r.Right - 1, r.Top, -1, 1);
  DrawRoundCorner(c, face, f.base, f.border, r.Left, r.Bottom - 1, 1, -1);
  DrawRoundCorner(c, face, f.base, f.border, r.Right - 1, r.Bottom - 1, -1, -1);
}

}  // namespace

void DrawButtonFaceWin10(TCanvas* c, const TRect& r, TColor face, bool pressed, bool focused,
                         bool enabled, bool hot) {
  DrawButtonFace(Look::Win10, c, r, face, pressed, focused, enabled, hot);
}

void DrawButtonFaceWin11(TCanvas* c, const TRect& r, TColor face, bool pressed, bool focused,
                         bool enabled, bool hot) {
  DrawButtonFace(Look::Win11, c, r, face, pressed, focused, enabled, hot);
}

void DrawButtonFaceDark(TCanvas* c, const TRect& r, TColor face, bool pressed, bool focused,
                        bool enabled, bool hot) {
  DrawButtonFace(Look::Dark, c, r, face, pressed, focused, enabled, hot);
}

void DrawRoundCorner(TCanvas* c, TColor face, TColor base, TColor border, int cx, int cy, int dx,
                     int dy) {
  face = tk::ColorToRGB(face);
  auto cell = [&](int i, int j, TColor col) { c->SetPixel(cx + i * dx, cy + j * dy, col); };
  // The outermost pixel goes back to the face colour, which rounds the corner off.
  cell(0, 0, face);
  // The two pixels next to the corner are mostly face (border weight 60 of 256). The diagonal
  // below them is mostly border, blended with the midpoint of face and base, and more so on dark
  // faces.
  TColor near = ColorBlend(border, face, 60);
  cell(1, 0, near);
  cell(0, 1, near);
  TColor mid = ColorBlend(border, ColorBlend(face, base, 128), IsDarkColor(face) ? 220 : 200);
  cell(2, 0, mid);
  cell(1, 1, mid);
  cell(0, 2, mid);
  // The last pair sits against the fill and blends border with base.
  TColor inner = ColorBlend(border, base, 100);
  cell(2, 1, inner);
  cell(1, 2, inner);
}

void DrawFlatExFrame(TCanvas* c, const TRect& r, TColor faceIn) {
  TColor face = tk::ColorToRGB(faceIn);
  // On dark faces the lines are tinted (p1 and p2 get the same colour); on light faces they are
  // darker greys.
  bool dark = RedByte(face) < 104;
  TColor p1 = dark ? ColorAdd(face, RGB(24, 32, 80)) : ColorSubGray(face, 6);
  TColor p2 = dark ? p1 : ColorSubGray(face, 12);
  TColor p3 = dark ? ColorAdd(face, RGB(28, 44, 80)) : ColorSubGray(face, 32);
  VLine(c, r.Right - 2, r.Top + 2, r.Bottom - 3, p1);
  HLine(c, r.Left + 1, r.Right - 2, r.Bottom - 2, p2);
  VLine(c, r.Left, r.Top + 2, r.Bottom - 2, p3);
  VLine(c, r.Right - 1, r.Top + 2, r.Bottom - 2, p3);
  HLine(c, r.Left + 2, r.Right - 3, r.Top, p3);
  HLine(c, r.Left + 1, r.Right - 2, r.Bottom - 1, p3);
  // Shading: bands of m rows from the bottom up, each 2 levels lighter.
  int m = (r.Height() + 8) / 16 + 1;
  TColor band = ColorSub(face, RGB(8, 4, 0));
  // A band whose green byte is dark is tinted toward blue before the shading starts.
  if (GreenByte(band) < 0x68) band = ColorAdd(band, RGB(24, 28, 72));
  for (int bottom = r.Bottom - 2; bottom > r.Top + 1; bottom -= m) {
    // The topmost band is cut off at Top+1 so it never reaches the top border row.
    int top = bottom - m < r.Top + 1 ? r.Top + 1 : bottom - m;
    FillColor(c, {r.Left + 1, top, r.Right - 2, bottom}, band);
    band = ColorAddGray(band, 2);
  }
  // The two top corner pixels take the face colour and the pixels beside them the corner colour,
  // which rounds the top. The bottom corners only get the corner colour.
  c->SetPixel(r.Left, r.Top, face);
  c->SetPixel(r.Right - 1, r.Top, face);
  TColor corner = dark ? ColorAdd(face, RGB(16, 32, 64)) : ColorSubGray(face, 12);
  const int pts[8][2] = {{r.Left, r.Top + 1},      {r.Left + 1, r.Top + 1},     {r.Left + 1, r.Top},
                         {r.Right - 1, r.Top + 1}, {r.Right - 2, r.Top + 1},    {r.Right - 2, r.Top},
                         {r.Left, r.Bottom - 1},   {r.Right - 1, r.Bottom - 1}};
  for (auto& p : pts) c->SetPixel(p[0], p[1], corner);
}

GlyphCaptionLayout LayoutGlyphAndCaption(const TRect& client, tk::TPoint offset, tk::TPoint glyphSize,
                                         tk::TPoint captionSize, TButtonLayout layout, int margin,
                                         int spacing, unsigned biDiFlags) {
  // Right-to-left text swaps the left and right layouts; top and bottom stay as they are.
  if (biDiFlags & tk::DT_RIGHT) {
    if (layout == TButtonLayout::blGlyphLeft) layout = TButtonLayout::blGlyphRight;
    else if (layout == TButtonLayout::blGlyphRight) layout = TButtonLayout::blGlyphLeft;
  }
  const int W = client.Width(), H = client.Height();
  const int gw = glyphSize.X, gh = glyphSize.Y, tw = captionSize.X, th = captionSize.Y;
  bool horizontal = layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
  tk::TPoint g, t;  // positions relative to the client
  if (horizontal) {
    // On the cross axis both parts are centred, and an odd leftover pixel goes to the far side.
    g.Y = (H - gh + 1) / 2;
    t.Y = (H - th + 1) / 2;
  } else {
    g.X = (W - gw + 1) / 2;
    t.X = (W - tw + 1) / 2;
  }
  // With only a glyph or only a caption there is nothing to separate, so the spacing is dropped.
  if (tw == 0 || gw == 0) spacing = 0;
  // Sizes along the layout's axis.
  int size = horizontal ? W : H, gs = horizontal ? gw : gh, ts = horizontal ? tw : th;
  if (margin == -1 && spacing == -1) {
    // Both automatic: the free space is split into equal thirds. Width 100, glyph 16, caption 40
    // gives 14, so the glyph is at 14 and the caption at 14 + 16 + 14 = 44.
    margin = spacing = (size - gs - ts) / 3;
  } else if (margin == -1) {
    // An automatic margin centres the glyph-and-caption block with the given spacing.
    margin = (size - gs - spacing - ts + 1) / 2;
  } else if (spacing == -1) {
    // An automatic spacing takes half of what remains after the margin, glyph and caption.
    spacing = (size - margin - gs - ts) / 2;
  }
  switch (layout) {
    case TButtonLayout::blGlyphLeft:
      g.X = margin;
      t.X = margin + gw + spacing;
      break;
    case TButtonLayout::blGlyphRight:
      // For right or bottom layouts the glyph is measured from the far edge and the caption placed
      // before it.
      g.X = W - margin - gw;
      t.X = g.X - spacing - tw;
      break;
    case TButtonLayout::blGlyphTop:
      g.Y = margin;
      t.Y = margin + gh + spacing;
      break;
    case TButtonLayout::blGlyphBottom:
      g.Y = H - margin - gh;
      t.Y = g.Y - spacing - th;
      break;
  }
  // Positions so far are relative to the client; the client origin and the offset are added only
  // here.
  int dx = client.Left + offset.X, dy = client.Top + offset.Y;
  GlyphCaptionLayout out;
  out.glyphPos = {g.X + dx, g.Y + dy};
  out.captionRect = {t.X + dx, t.Y + dy, t.X + dx + tw, t.Y + dy + th};
  return out;
}

tk::TPoint MeasureCaption(TCanvas* c, const TRect& client, const std::wstring& caption,
                          unsigned biDiFlags) {
  if (caption.empty()) return {0, 0};
  // The height starts at 0 and the width is the client width, so DT_CALCRECT reports the wrapped
  // size of the caption.
  TRect r{0, 0, client.Width(), 0};
  c->DrawText(caption, r, tk::DT_CALCRECT | biDiFlags);
  return {r.Width(), r.Height()};
}

GlyphCaptionLayout DrawGlyphAndCaption(TCanvas* c, const TRect& client, tk::TPoint offset,
                                       const std::wstring& caption, TButtonLayout layout, int margin,
                                       int spacing, TButtonState state, unsigned biDiFlags,
                                       const tk::TBitmap* glyph) {
  tk::TPoint gsize = glyph ? tk::TPoint{glyph->Width(), glyph->Height()} : tk::TPoint{0, 0};
  tk::TPoint tsize = MeasureCaption(c, client, caption, biDiFlags);
  GlyphCaptionLayout l =
      LayoutGlyphAndCaption(client, offset, gsize, tsize, layout, margin, spacing, biDiFlags);
  // A glyph with no area is laid out but not drawn.
  if (glyph && gsize.X > 0 && gsize.Y > 0) c->Draw(l.glyphPos.X, l.glyphPos.Y, *glyph);
  c->Brush.Style = tk::TBrushStyle::bsClear;
  TRect tr = l.captionRect;
  if (state == TButtonState::bsDisabled) {
    // A disabled caption is drawn 1 pixel down and to the right, in grey.
    tr = {tr.Left + 1, tr.Top + 1, tr.Right + 1, tr.Bottom + 1};
    c->Font.Color = RGB(152, 152, 152);
  }
  c->DrawText(caption, tr, biDiFlags | tk::DT_VCENTER | tk::DT_CENTER);
  return l;
}

}  // namespace tolvane
