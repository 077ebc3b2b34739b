// Painting: TCanvas draws into a 32-bit pixel surface owned by a TBitmap.
// Lines, rectangles and pixels are rasterised here, identically on every
// platform; text goes through the back end (GDI into the same pixels on
// Windows, a deterministic stand-in natively).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/types.h"

namespace tk {

enum class TBrushStyle { bsSolid, bsClear };
enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4 };

struct TFont {
  std::wstring Name = L"Tahoma";
  int Height = -11;  // negative: character height in pixels, as LOGFONT
  TColor Color = clWindowText;
  unsigned Style = 0;
  bool operator==(const TFont& o) const {
    return Name == o.Name && Height == o.Height && Color == o.Color && Style == o.Style;
  }
  bool operator!=(const TFont& o) const { return !(*this == o); }
};

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

class TBitmap;

// Pixel surface: rows top first, each pixel a 32-bit 0x00RRGGBB word (the DIB
// layout), so GDI can write into it on Windows. Back-end allocated.
struct Surface;

class TCanvas {
 public:
  explicit TCanvas(TBitmap* owner) : owner_(owner) {}

  TPen Pen;
  TBrush Brush;
  TFont Font;

  int Width() const;
  int Height() const;

  // Colours are 0x00BBGGRR; system colours are resolved when drawn.
  TColor GetPixel(int x, int y) const;  // clNone outside the surface
  void SetPixel(int x, int y, TColor c);

  void MoveTo(int x, int y) { penX_ = x; penY_ = y; }
  TPoint PenPos() const { return {penX_, penY_}; }
  // Draws from the pen position up to, not including, (x, y) with Pen.
  void LineTo(int x, int y);
  void FillRect(const TRect& r);                 // Brush colour
  void FrameRect(const TRect& r);                // 1-pixel frame in Brush colour
  void Rectangle(int l, int t, int r, int b);    // Pen outline, Brush inside
  void Polyline(const std::vector<TPoint>& pts);
  void Polygon(const std::vector<TPoint>& pts);  // Brush fill, Pen outline
  void Ellipse(int l, int t, int r, int b);

  // Copies a bitmap; a transparent bitmap skips its transparent colour.
  void Draw(int x, int y, const TBitmap& bmp);
  void CopyRect(const TRect& dest, const TCanvas& src, const TRect& srcRect);

  // Text with Font; the background is Brush unless Brush.Style is bsClear.
  void TextOut(int x, int y, const std::wstring& text);
  int TextWidth(const std::wstring& text) const;
  int TextHeight(const std::wstring& text) const;
  // As the Win32 DrawText: DT_CALCRECT measures into r; returns the text height.
  int DrawText(const std::wstring& text, TRect& r, unsigned flags);

  // Back-end drawing context (HDC on Windows), or nullptr.
  void* Handle() const;
  TBitmap* Bitmap() const { return owner_; }

 private:
  void Plot(int x, int y, uint32_t native);
  TBitmap* owner_;
  int penX_ = 0, penY_ = 0;
};

class TBitmap {
 public:
  TBitmap();
  TBitmap(int w, int h);
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  // New pixels are white; existing content is kept where it fits.
  void SetSize(int w, int h);
  void Assign(const TBitmap& other);
  TCanvas* Canvas() { return &canvas_; }
  const TCanvas* Canvas() const { return &canvas_; }

  bool Transparent = false;
  TColor TransparentColor = clNone;

  // Raw surface access: rows top first, 0x00RRGGBB.
  uint32_t* Pixels() { return pixels_; }
  const uint32_t* Pixels() const { return pixels_; }
  void* Handle() const;  // HDC with the DIB selected on Windows

  // Reads an uncompressed Windows BMP (24 or 32 bits) from memory.
  bool LoadFromBmp(const uint8_t* data, size_t size);

 private:
  int width_ = 0, height_ = 0;
  uint32_t* pixels_ = nullptr;
  Surface* surface_ = nullptr;
  TCanvas canvas_;
};

// Between the colour layouts of TColor (0x00BBGGRR) and surfaces (0x00RRGGBB).
inline uint32_t ToNative(TColor c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline TColor FromNative(uint32_t p) {
  return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
}

// A text a canvas was asked to draw, as seen by a text-drawing observer. The
// painters draw on canvases laid over their control from its top-left corner,
// so the coordinates are the painting control's client pixels.
struct TTextDrawing {
  const void* painting = nullptr;  // the control being painted (TPaintingScope), or nullptr
  std::wstring text;
  TFont font;
  bool textOut = false;  // TextOut: rect's Left and Top are the origin
  TRect rect;            // DrawText: the formatting rectangle
  unsigned flags = 0;    // DrawText's flags; 0 for TextOut
};

// Test seam: called for every TextOut and every DrawText that draws (not for
// measuring ones), on the painting thread. An empty function removes it.
void SetTextDrawingObserver(std::function<void(const TTextDrawing&)> observer);

// Names the control whose painting runs while the object lives; scopes nest.
class TPaintingScope {
 public:
  explicit TPaintingScope(const void* control);
  ~TPaintingScope();
  TPaintingScope(const TPaintingScope&) = delete;
  TPaintingScope& operator=(const TPaintingScope&) = delete;

 private:
  const void* outer_;
};

// Back-end services for graphics (graphics_win32.cpp / graphics_posix.cpp).
namespace gfx {
Surface* CreateSurface(int w, int h, uint32_t** pixels);
void DestroySurface(Surface* s);
void* SurfaceDC(Surface* s);
void TextOut(TCanvas& c, int x, int y, const std::wstring& text);
int DrawText(TCanvas& c, const std::wstring& text, TRect& r, unsigned flags);
TPoint TextExtent(const TCanvas& c, const std::wstring& text);
}  // namespace gfx

}  // namespace tk
