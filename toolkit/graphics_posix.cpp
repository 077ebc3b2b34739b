// Native surfaces and a deterministic text stand-in: every character is a
// box of fixed size, so pixel tests of everything but glyph shapes are exact.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "toolkit/graphics.h"
#include "toolkit/messages.h"

namespace tk {

struct Surface {
  std::vector<uint32_t> pixels;
};

namespace gfx {
namespace {

// A character is half the font's pixel height rounded up, at least 2, and a line is that height
// plus 2: Height -11 gives 6 by 13.
int CharWidth(const TFont& f) { return std::max(2, (std::abs(f.Height) + 1) / 2); }
int LineHeight(const TFont& f) { return std::abs(f.Height) + 2; }

// Ampersands are always dropped. Unless single is set, CR, LF and CR LF each start a new line; in
// single mode they stay in as characters. The result always holds at least one line.
std::vector<std::wstring> SplitLines(const std::wstring& text, bool single) {
  std::vector<std::wstring> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (!single && (c == L'\r' || c == L'\n')) {
      if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      lines.emplace_back();
    } else if (c != L'&') {
      lines.back().push_back(c);
    }
  }
  return lines;
}

void DrawLine(TCanvas& c, int x, int y, const std::wstring& s) {
  int cw = CharWidth(c.Font), h = LineHeight(c.Font);
  TBrush keep = c.Brush;
  // Paints the background when the brush is solid, then one font-coloured box for each non-space
  // character, inset one pixel at the sides, three at the top and two at the bottom; the caller's
  // brush is restored afterwards.
  if (c.Brush.Style == TBrushStyle::bsSolid) c.FillRect({x, y, x + cw * int(s.size()), y + h});
  c.Brush.Color = c.Font.Color;
  c.Brush.Style = TBrushStyle::bsSolid;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L' ') continue;
    int l = x + int(i) * cw;
    c.FillRect({l + 1, y + 3, l + cw - 1, y + h - 2});
  }
  c.Brush = keep;
}

}  // namespace

Surface* CreateSurface(int w, int h, uint32_t** pixels) {
  auto* s = new Surface;
  // The vector is never resized, so the pointer handed out stays valid until DestroySurface.
  s->pixels.assign(size_t(w) * size_t(h), 0);
  *pixels = s->pixels.data();
  return s;
}
void DestroySurface(Surface* s) { delete s; }
void* SurfaceDC(Surface*) { return nullptr; }

TPoint TextExtent(const TCanvas& c, const std::wstring& text) {
  auto lines = SplitLines(text, true);
  return {CharWidth(c.Font) * int(lines[0].size()), LineHeight(c.Font)};
}

void TextOut(TCanvas& c, int x, int y, const std::wstring& text) {
  DrawLine(c, x, y, SplitLines(text, true)[0]);
}

int DrawText(TCanvas& c, const std::wstring& text, TRect& r, unsigned flags) {
  bool single = flags & DT_SINGLELINE;
  auto lines = SplitLines(text, single);
  int cw = CharWidth(c.Font), h = LineHeight(c.Font);
  int maxw = 0;
  for (auto& l : lines) maxw = std::max(maxw, cw * int(l.size()));
  int total = h * int(lines.size());
  // Empty text measures as one line but draws nothing.
  if (text.empty()) total = (flags & DT_CALCRECT) ? h : 0;
  if (flags & DT_CALCRECT) {
    r.Right = r.Left + maxw;
    r.Bottom = r.Top + total;
    return total;
  }
  int y = r.Top;
  // Vertical alignment applies only to single-line text: a rectangle 20 pixels high with 13-pixel
  // lines puts the text 3 pixels down.
  if (single && (flags & DT_VCENTER)) y = r.Top + (r.Height() - h) / 2;
  else if (single && (flags & DT_BOTTOM)) y = r.Bottom - h;
  for (auto& l : lines) {
    int w = cw * int(l.size());
    int x = r.Left;
    if (flags & DT_CENTER) x = r.Left + (r.Width() - w) / 2;
    else if (flags & DT_RIGHT) x = r.Right - w;
    DrawLine(c, x, y, l);
    y += h;
  }
  return total;
}

}  // namespace gfx
}  // namespace tk
