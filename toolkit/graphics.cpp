/*
 * Rasterises lines, rectangles, polygons, ellipses and bitmaps straight into a TBitmap's 32-bit
 * pixel array, and passes text, measuring and surface allocation to the gfx back end. Colours are
 * resolved by ColorToRGB and swapped to the surface's 0x00RRGGBB order by ToNative before they are
 * stored. Every shape pixel goes through Plot, which clips to the bitmap. MoveTo, LineTo and
 * TextOut share the pen position. Each text call is first reported to an optional observer, tagged
 * with the control named by the innermost TPaintingScope.
 */
#include "toolkit/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/platform.h"
#include "toolkit/messages.h"

namespace tk {

// A top byte of all ones marks a system colour, whose low byte is the index given to
// platform::SysColor; any other colour only loses its top byte.
TColor ColorToRGB(TColor c) {
  if ((c & 0xFF000000u) == 0xFF000000u) return platform::SysColor(int(c & 0xFF)) & 0xFFFFFF;
  return c & 0xFFFFFF;
}

// ---- TCanvas ----------------------------------------------------------------

int TCanvas::Width() const { return owner_->Width(); }
int TCanvas::Height() const { return owner_->Height(); }
void* TCanvas::Handle() const { return owner_->Handle(); }

TColor TCanvas::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return clNone;
  return FromNative(owner_->Pixels()[size_t(y) * size_t(Width()) + size_t(x)]);
}

// Every shape pixel goes through here, so this check is what clips drawing at the surface edges;
// rows are stored top first, Width() words each.
void TCanvas::Plot(int x, int y, uint32_t native) {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  owner_->Pixels()[size_t(y) * size_t(Width()) + size_t(x)] = native;
}

void TCanvas::SetPixel(int x, int y, TColor c) { Plot(x, y, ToNative(ColorToRGB(c))); }

void TCanvas::LineTo(int x1, int y1) {
  // Bresenham from the pen position; the end point itself is not set (as GDI).
  uint32_t c = ToNative(ColorToRGB(Pen.Color));
  // Integer Bresenham with dy kept negative: (0,0) to (3,1) gives dx 3, dy -1 and err 2, and plots
  // (0,0), (1,0) and (2,1), stopping on (3,1) without plotting it.
  int x0 = penX_, y0 = penY_;
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  int w = std::max(1, Pen.Width);
  while (!(x0 == x1 && y0 == y1)) {
    if (w == 1) {
      Plot(x0, y0, c);
    } else {
      // Wider pens stamp a w-by-w square at each step, and for even widths the square leans up and
      // left: w 4 covers offsets -2 to 1.
      for (int j = -(w / 2); j < w - w / 2; ++j)
        for (int i = -(w / 2); i < w - w / 2; ++i) Plot(x0 + i, y0 + j, c);
    }
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
  // The pen ends on the unplotted target, so chained LineTo calls draw each shared vertex once; a
  // LineTo to the pen position itself draws nothing.
  penX_ = x1;
  penY_ = y1;
}

void TCanvas::FillRect(const TRect& r) {
  uint32_t c = ToNative(ColorToRGB(Brush.Color));
  int l = std::max(0, r.Left), t = std::max(0, r.Top);
  int rr = std::min(Width(), r.Right), b = std::min(Height(), r.Bottom);
  for (int y = t; y < b; ++y) {
    uint32_t* row = owner_->Pixels() + size_t(y) * size_t(Width());
    std::fill(row + l, row + std::max(l, rr), c);
  }
}

void TCanvas::FrameRect(const TRect& r) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  FillRect({r.Left, r.Top, r.Right, r.Top + 1});
  FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom});
  FillRect({r.Left, r.Top, r.Left + 1, r.Bottom});
  FillRect({r.Right - 1, r.Top, r.Right, r.Bottom});
}

void TCanvas::Rectangle(int l, int t, int r, int b) {
  // The fill is inset by a pixel because the frame is drawn next; FrameRect paints with Brush, so
  // the brush is set to the solid pen colour and then restored.
  if (Brush.Style == TBrushStyle::bsSolid) FillRect({l + 1, t + 1, r - 1, b - 1});
  TBrush keep = Brush;
  Brush.Color = Pen.Color;
  Brush.Style = TBrushStyle::bsSolid;
  FrameRect({l, t, r, b});
  Brush = keep;
}

void TCanvas::Polyline(const std::vector<TPoint>& pts) {
  if (pts.empty()) return;
  MoveTo(pts[0].X, pts[0].Y);
  for (size_t i = 1; i < pts.size(); ++i) LineTo(pts[i].X, pts[i].Y);
}

void TCanvas::Polygon(const std::vector<TPoint>& pts) {
  if (pts.size() < 2) return;
  if (Brush.Style == TBrushStyle::bsSolid) {
    // Even-odd scan-line fill through pixel centres.
    int minY = pts[0].Y, maxY = pts[0].Y;
    for (auto& p : pts) { minY = std::min(minY, p.Y); maxY = std::max(maxY, p.Y); }
    uint32_t c = ToNative(ColorToRGB(Brush.Color));
    for (int y = minY; y <= maxY; ++y) {
      std::vector<double> xs;
      // Sampling at pixel centres, an edge counts only when one end is at or above yc and the
      // other below it, so a shared vertex counts once and horizontal edges never count; the
      // division therefore never sees b.Y == a.Y.
      double yc = y + 0.5;
      for (size_t i = 0; i < pts.size(); ++i) {
        const TPoint& a = pts[i];
        const TPoint& b = pts[(i + 1) % pts.size()];
        if ((a.Y <= yc && b.Y > yc) || (b.Y <= yc && a.Y > yc))
          xs.push_back(a.X + (yc - a.Y) * double(b.X - a.X) / double(b.Y - a.Y));
      }
      std::sort(xs.begin(), xs.end());
      // Pixel x is filled when its centre x + 0.5 lies in [xs[i], xs[i+1]); for the square
      // (0,0),(4,0),(4,4),(0,4), rows 0 to 3 fill x 0 to 3, and row 4 gets no crossings.
      for (size_t i = 0; i + 1 < xs.size(); i += 2)
        for (int x = int(std::ceil(xs[i] - 0.5)); x < int(std::ceil(xs[i + 1] - 0.5)); ++x) Plot(x, y, c);
    }
  }
  Polyline(pts);
  // Polyline leaves the figure open, so this closes it and leaves the pen on the first point.
  LineTo(pts[0].X, pts[0].Y);
}

void TCanvas::Ellipse(int l, int t, int r, int b) {
  // For even sizes the centre falls between pixels: l 0 and r 4 give cx 1.5 and rx 2.
  double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0;
  double rx = (r - l) / 2.0, ry = (b - t) / 2.0;
  if (rx <= 0 || ry <= 0) return;
  uint32_t fill = ToNative(ColorToRGB(Brush.Color));
  uint32_t pen = ToNative(ColorToRGB(Pen.Color));
  auto inside = [&](double x, double y, double ax, double ay) {
    double u = (x - cx) / ax, v = (y - cy) / ay;
    return u * u + v * v <= 1.0;
  };
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x) {
      if (!inside(x, y, rx, ry)) continue;
      // Pixels inside the ellipse but outside the one shrunk by a pixel on each radius take the
      // pen colour; a radius of 1 or less leaves no interior, and a clear brush leaves the
      // interior untouched.
      bool edge = rx <= 1 || ry <= 1 || !inside(x, y, rx - 1, ry - 1);
      if (edge) Plot(x, y, pen);
      else if (Brush.Style == TBrushStyle::bsSolid) Plot(x, y, fill);
    }
}

void TCanvas::Draw(int x, int y, const TBitmap& bmp) {
  uint32_t key = bmp.Transparent ? ToNative(ColorToRGB(bmp.TransparentColor)) : 0;
  for (int j = 0; j < bmp.Height(); ++j)
    for (int i = 0; i < bmp.Width(); ++i) {
      uint32_t p = bmp.Pixels()[size_t(j) * size_t(bmp.Width()) + size_t(i)] & 0xFFFFFF;
      if (bmp.Transparent && p == key) continue;
      Plot(x + i, y + j, p);
    }
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas& src, const TRect& s) {
  // Copies the common size of both rectangles from their top-left corners and skips pixels outside
  // the source; words are copied with no colour conversion.
  int w = std::min(dest.Width(), s.Width()), h = std::min(dest.Height(), s.Height());
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      int sx = s.Left + i, sy = s.Top + j;
      if (sx < 0 || sy < 0 || sx >= src.Width() || sy >= src.Height()) continue;
      Plot(dest.Left + i, dest.Top + j,
           src.owner_->Pixels()[size_t(sy) * size_t(src.Width()) + size_t(sx)]);
    }
}

namespace {
std::function<void(const TTextDrawing&)>& TextDrawingObserver() {
  static std::function<void(const TTextDrawing&)> observer;
  return observer;
}
const void* g_painting = nullptr;  // painting happens on the user-interface thread only
}  // namespace

void SetTextDrawingObserver(std::function<void(const TTextDrawing&)> observer) {
  TextDrawingObserver() = std::move(observer);
}

// Saving the outer control and restoring it on destruction lets nested paints report the innermost
// control.
TPaintingScope::TPaintingScope(const void* control) : outer_(g_painting) { g_painting = control; }
TPaintingScope::~TPaintingScope() { g_painting = outer_; }

void TCanvas::TextOut(int x, int y, const std::wstring& text) {
  if (auto& observe = TextDrawingObserver()) {
    TTextDrawing d;
    d.painting = g_painting;
    d.text = text;
    d.font = Font;
    d.textOut = true;
    d.rect = {x, y, x, y};
    observe(d);
  }
  gfx::TextOut(*this, x, y, text);
  penX_ = x + TextWidth(text);
  penY_ = y;
}
int TCanvas::TextWidth(const std::wstring& text) const { return gfx::TextExtent(*this, text).X; }
int TCanvas::TextHeight(const std::wstring& text) const { return gfx::TextExtent(*this, text).Y; }
int TCanvas::DrawText(const std::wstring& text, TRect& r, unsigned flags) {
  auto& observe = TextDrawingObserver();
  if (observe && !(flags & DT_CALCRECT)) {
    TTextDrawing d;
    d.painting = g_painting;
    d.text = text;
    d.font = Font;
    d.rect = r;
    d.flags = flags;
    observe(d);
  }
  return gfx::DrawText(*this, text, r, flags);
}

// ---- TBitmap ----------------------------------------------------------------

TBitmap::TBitmap() : canvas_(this) {}
TBitmap::TBitmap(int w, int h) : canvas_(this) { SetSize(w, h); }
TBitmap::~TBitmap() {
  if (surface_) gfx::DestroySurface(surface_);
}

void* TBitmap::Handle() const { return surface_ ? gfx::SurfaceDC(surface_) : nullptr; }

void TBitmap::SetSize(int w, int h) {
  w = std::max(0, w);
  h = std::max(0, h);
  if (w == width_ && h == height_) return;
  uint32_t* px = nullptr;
  Surface* s = (w > 0 && h > 0) ? gfx::CreateSurface(w, h, &px) : nullptr;
  if (s) {
    // New surfaces start white, and then the overlap of old and new rows is copied: 2x2 grown to
    // 3x3 keeps its 2x2 top-left. The copy must come before the old surface is destroyed, because
    // pixels_ still points into it.
    std::fill(px, px + size_t(w) * size_t(h), 0xFFFFFFu);
    for (int y = 0; y < std::min(h, height_); ++y)
      std::memcpy(px + size_t(y) * size_t(w), pixels_ + size_t(y) * size_t(width_),
                  sizeof(uint32_t) * size_t(std::min(w, width_)));
  }
  if (surface_) gfx::DestroySurface(surface_);
  surface_ = s;
  pixels_ = s ? px : nullptr;
  width_ = s ? w : 0;
  height_ = s ? h : 0;
}

void TBitmap::Assign(const TBitmap& other) {
  if (&other == this) return;
  // Going to 0 by 0 first makes the next SetSize allocate afresh, rather than copy old pixels that
  // the memcpy then overwrites.
  SetSize(0, 0);
  SetSize(other.width_, other.height_);
  if (pixels_) std::memcpy(pixels_, other.pixels_, sizeof(uint32_t) * size_t(width_) * size_t(height_));
  Transparent = other.Transparent;
  TransparentColor = other.TransparentColor;
}

bool TBitmap::LoadFromBmp(const uint8_t* d, size_t size) {
  auto u16 = [&](size_t o) { return uint32_t(d[o]) | uint32_t(d[o + 1]) << 8; };
  auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
  // 54 is the 14-byte file header plus the 40-byte info header; offsets 10, 18, 22, 28 and 30 hold
  // the data offset, width, height, bit count and compression.
  if (size < 54 || d[0] != 'B' || d[1] != 'M') return false;
  uint32_t off = u32(10);
  int32_t w = int32_t(u32(18)), h = int32_t(u32(22));
  uint32_t bpp = u16(28), compression = u32(30);
  if (w <= 0 || h == 0 || (bpp != 24 && bpp != 32) || (compression != 0 && compression != 3)) return false;
  bool bottomUp = h > 0;
  int ah = bottomUp ? h : -h;
  // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes and are stored in
  // 12. A positive height means the rows are stored bottom first.
  size_t stride = ((size_t(w) * bpp / 8) + 3) & ~size_t(3);
  if (off + stride * size_t(ah) > size) return false;
  SetSize(0, 0);
  SetSize(w, ah);
  for (int y = 0; y < ah; ++y) {
    const uint8_t* row = d + off + stride * size_t(bottomUp ? ah - 1 - y : y);
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = row + size_t(x) * (bpp / 8);
      // File bytes run blue, green, red, which packs into 0x00RRGGBB; the fourth byte of a 32-bit
      // pixel is dropped.
      pixels_[size_t(y) * size_t(w) + size_t(x)] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
  }
  return true;
}

}  // namespace tk
