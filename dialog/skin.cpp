// The skin's painters and the enabling function. Every paint reads the
// current system colours; nothing is stored between paints.
#include "dialog/skin.h"

#include <algorithm>

#include "controls/checkbox.h"
#include "controls/speedbutton.h"
#include "controls/xmbutton.h"
#include "toolkit/scaling.h"

namespace tolvane {
namespace skin {

namespace {

using tk::RGB;

void Line(tk::TCanvas& c, int x1, int y1, int x2, int y2) {
  c.MoveTo(x1, y1);
  c.LineTo(x2, y2);
}

// Fills rows y1..y2 (inclusive) of columns left..right-1, clipped to rows lo..hi.
void Band(tk::TCanvas& c, const tk::TRect& tab, int lo, int hi, int y1, int y2, TColor col) {
  y1 = std::max(y1, lo);
  y2 = std::min(y2, hi);
  if (y1 > y2) return;
  c.Brush.Color = col;
  c.FillRect({tab.Left, y1, tab.Right, y2 + 1});
}

}  // namespace

bool IsDarkFace(TColor face) { return RedByte(tk::ColorToRGB(face)) < 112; }

void DrawTabBackground(tk::TCanvas& c, const tk::TRect& tab, TColor face, bool selected, bool dark) {
  // Tabs close to the top edge fill up to it, so nothing of the strip's
  // background stays above them.
  const int t = tab.Top < 8 ? 0 : tab.Top;
  const int b = tab.Bottom - 1;
  c.Brush.Style = tk::TBrushStyle::bsSolid;
  if (selected) {
    auto shade = [&](int i) { return ColorAdd(face, dark ? RGB(4 * i, 4 * i, 8 * i) : RGB(4 * i, 4 * i, 4 * i)); };
    Band(c, tab, t, b, t, b, shade(0));
    Band(c, tab, t, b, t, t + 2, shade(3));
    Band(c, tab, t, b, t + 3, t + 4, shade(2));
    Band(c, tab, t, b, t + 5, t + 6, shade(1));
    return;
  }
  auto shade = [&](int i) {
    int v = 3 * i + 1;
    return ColorAdd(ColorSub(face, RGB(v, v, v)), RGB(2, 2, 2));
  };
  Band(c, tab, t, b, t, t + 1, shade(0));
  Band(c, tab, t, b, t + 2, t + 4, shade(3));
  Band(c, tab, t, b, t + 5, t + 6, shade(2));
  Band(c, tab, t, b, t + 7, b - 6, shade(1));
  Band(c, tab, t, b, b - 5, b - 3, ColorSubGray(face, 1));
  Band(c, tab, t, b, b - 2, b, ColorAddGray(face, 1));
}

void PaintPageControl(tk::TCanvas& c, int width, int height, const std::vector<tk::TRect>& tabRects,
                      int selected, const std::vector<std::wstring>& captions, intptr_t tag,
                      const tk::TFont& font) {
  const TColor face = SysColor(tk::clBtnFace);
  const bool dark = IsDarkFace(face);
  const TColor g = dark ? RGB(176, 176, 176) : face;
  const bool flat = tag == kFlatTabs || tag == kFlatTabsNoBottom;
  const TColor outline = ColorSubGray(g, 58);
  const TColor tabLine = ColorSubGray(g, flat ? 44 : 48);
  const TColor shadow = ColorSubGray(g, 12);
  const int y0 = tabRects.empty() ? 0 : tabRects[0].Bottom;

  c.Brush.Style = tk::TBrushStyle::bsSolid;
  c.Brush.Color = face;
  c.FillRect({0, 0, width, height});

  c.Pen.Color = outline;
  if (!flat) {
    Line(c, 0, y0, 0, height - 1);
    Line(c, width - 1, y0, width - 1, height - 1);
  } else if (dark) {
    c.Pen.Color = ColorAddGray(face, 16);
  }
  if (tag != kFlatTabsNoBottom) Line(c, 0, height - 1, width, height - 1);
  if (!flat) {
    c.Pen.Color = shadow;
    c.MoveTo(1, height - 2);
    c.LineTo(width - 2, height - 2);
    c.LineTo(width - 2, y0);
  }

  c.Font = font;
  int lastRight = -1;
  for (size_t i = 0; i < tabRects.size(); ++i) {
    const tk::TRect& r = tabRects[i];
    if (r.Right <= 0) continue;
    const bool sel = int(i) == selected;
    const int e = sel ? 2 : 0;
    DrawTabBackground(c, r, face, sel, dark);
    c.Pen.Color = tabLine;
    // The background just overwrote the raised tab's right edge.
    if (selected >= 0 && int(i) == selected + 1) Line(c, r.Left, r.Bottom, r.Left, r.Top - 2);
    c.MoveTo(r.Left, r.Bottom);
    c.LineTo(r.Left, r.Top - e);
    c.LineTo(r.Right, r.Top - e);
    c.LineTo(r.Right, r.Bottom);
    // The selected tab opens into its page.
    c.Pen.Color = sel ? face : tabLine;
    Line(c, r.Left + 1, r.Bottom, r.Right, r.Bottom);
    if (i < captions.size()) {
      c.Brush.Style = tk::TBrushStyle::bsClear;
      c.TextOut(r.Left + 7, r.Top - e + 2, captions[i]);
      c.Brush.Style = tk::TBrushStyle::bsSolid;
    }
    lastRight = r.Right;
  }

  c.Pen.Color = tabLine;
  Line(c, lastRight < 0 ? width - 1 : lastRight, y0, width, y0);
  Line(c, 0, y0, 3, y0);
}

void PaintComboOverlay(tk::TCanvas& c, int width, int height, int thumb, bool leftToRight, int ppi) {
  const TColor face = SysColor(tk::clBtnFace);
  c.Brush.Style = tk::TBrushStyle::bsSolid;
  c.Brush.Color = SysColor(tk::clBtnShadow);
  c.FrameRect({0, 0, width, height});
  c.Brush.Color = ColorAddGray(face, 8);
  c.FrameRect({1, 1, width - 1, height - 1});
  if (!leftToRight) return;
  c.Brush.Color = face;
  c.FillRect({width - thumb - 2, 1, width - 2, height - 2});
  // A small down arrow, filled by the strokes of its own outline.
  c.Pen.Color = ColorSubGray(face, 144);
  const int cx = (2 * width - thumb - 3) / 2;
  const int arm = tk::MulDivRound(3, ppi, tk::kDesignPixelsPerInch);
  const int cy = height / 2 + arm / 2 + 1;
  if (arm == 3) {
    c.Polyline({{cx, cy}, {cx + 3, cy - 3}, {cx - 3, cy - 3}, {cx, cy}, {cx - 2, cy - 2}, {cx + 2, cy - 2},
                {cx - 1, cy}});
    return;
  }
  // On denser screens the same triangle, row by row, point down.
  for (int k = 0; k <= arm; ++k) {
    c.MoveTo(cx - k, cy - k);
    c.LineTo(cx + k + 1, cy - k);
  }
}

EditFrames EditFrameColors(TColor face) {
  face = tk::ColorToRGB(face);
  if (IsDarkColor(face)) return {ColorAddGray(face, 40), ColorSubGray(face, 20)};
  return {ColorSubGray(face, 64), ColorAddGray(face, 4)};
}

void PaintGroupBox(tk::TCanvas& c, int width, int height, const std::wstring& caption, TColor color,
                   const tk::TFont& font, bool rightToLeft) {
  c.Brush.Style = tk::TBrushStyle::bsSolid;
  c.Brush.Color = color;
  c.FillRect({0, 0, width, height});
  c.Font = font;
  const int h = c.TextHeight(L"0");
  const TColor a = SysColor(tk::clBtnFace);
  c.Brush.Color = IsDarkFace(a) ? ColorAddGray(a, 34) : ColorSubGray(a, 56);
  c.FrameRect({0, h / 2 - 1, width, height});
  if (caption.empty()) return;
  const unsigned flags = tk::DT_SINGLELINE | (rightToLeft ? tk::DT_RTLREADING : 0u);
  // The caption's cell starts its internal leading above the box, where these
  // captions have no ink: the glyphs then end that much higher, clear of a
  // child placed just under the caption (the options' first check box).
  const int leading = font.Height < 0 ? std::max(0, h + font.Height) : 0;
  tk::TRect r{8, -leading, 8, h - leading};
  c.DrawText(caption, r, flags | tk::DT_CALCRECT);
  if (rightToLeft) {
    const int w = r.Width();
    r.Left = width - w - 8;
    r.Right = r.Left + w;
  }
  // The opaque background cuts the frame line behind the caption. Not cut at
  // the measured width: a glyph may reach a pixel or two past it.
  c.Brush.Color = color;
  c.DrawText(caption, r, flags | tk::DT_NOCLIP);
}

void TGroupBox::Paint() {
  if (Tag == kKeepStandardLook) {
    tk::TGroupBox::Paint();
    return;
  }
  PaintGroupBox(*Canvas(), Width(), Height(), Caption(), Color(), Font(),
                DrawTextBiDiModeFlagsReadingOnly() != 0);
}

}  // namespace skin

namespace {

void SetColours(tk::TControl* c, bool enabled) {
  c->SetColor(EnabledBackColor(enabled));
  c->SetFontColor(EnabledTextColor(enabled));
}

template <typename T>
bool Is(tk::TControl* c) {
  return dynamic_cast<T*>(c) != nullptr;
}

}  // namespace

void SetControlEnabled(tk::TControl* control, bool enabled) {
  if (!control) return;
  if (Is<tk::TLabel>(control)) {
    control->SetFontColor(EnabledTextColor(enabled));
  } else if (auto* num = dynamic_cast<skin::TNumEdit*>(control)) {
    // An inactive edit can still be typed into and stepped: only its look
    // changes. The pair's flag paints nothing itself, so it goes first and the
    // repaint that the new colours cause shows it.
    num->SetButtonsDimmed(!enabled);
    SetColours(num, enabled);
  } else if (Is<tk::TCheckBox>(control) || Is<TMyChkBox>(control) || Is<TMyRadButton>(control)) {
    control->SetEnabled(enabled);
  } else if (Is<skin::TEdit>(control) || Is<skin::TMemo>(control) || Is<skin::TComboBox>(control)) {
    SetColours(control, enabled);
  } else if (Is<TXMButton>(control) || Is<TSMyButton>(control)) {
    control->SetEnabled(enabled);
  }
}

void SetControlsEnabled(const std::vector<tk::TControl*>& controls, bool enabled) {
  for (tk::TControl* c : controls) SetControlEnabled(c, enabled);
}

}  // namespace tolvane
