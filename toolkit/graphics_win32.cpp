// Surfaces are DIB sections selected into a memory DC, so GDI text lands in
// the same pixels the portable rasteriser writes.

#include "toolkit/graphics.h"

#include "platform/win32.h"

namespace tk {

struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // This is the bitmap originally selected into the memory DC. It is put back before the DIB is
  // deleted, because GDI does not delete an object that is still selected into a DC.
  HGDIOBJ old = nullptr;
};

namespace gfx {
namespace {

// Selects a GDI font matching TFont for the lifetime of the object.
class ScopedFont {
 public:
  ScopedFont(HDC dc, const TFont& f) : dc_(dc) {
    LOGFONTW lf{};
    lf.lfHeight = f.Height;
    lf.lfWeight = (f.Style & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (f.Style & fsItalic) ? TRUE : FALSE;
    lf.lfUnderline = (f.Style & fsUnderline) ? TRUE : FALSE;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    // lstrcpynW always terminates the face name, so longer names are truncated to fit LF_FACESIZE.
    lstrcpynW(lf.lfFaceName, f.Name.c_str(), LF_FACESIZE);
    font_ = CreateFontIndirectW(&lf);
    old_ = SelectObject(dc_, font_);
  }
  ~ScopedFont() {
    // The previous font goes back into the DC before this one is deleted, as GDI requires.
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

void PrepareText(HDC dc, const TCanvas& c) {
  // TColor's 0x00BBGGRR layout is that of COLORREF, so resolved colours go to GDI directly; a
  // solid brush paints the text background, and bsClear leaves the background as it is.
  SetTextColor(dc, ColorToRGB(c.Font.Color));
  if (c.Brush.Style == TBrushStyle::bsSolid) {
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, ColorToRGB(c.Brush.Color));
  } else {
    SetBkMode(dc, TRANSPARENT);
  }
}

}  // namespace

Surface* CreateSurface(int w, int h, uint32_t** pixels) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;  // top-down rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  // A failed allocation returns null, which leaves the TBitmap empty; on success the pixel memory
  // belongs to the DIB and is freed with it in DestroySurface.
  HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bmp) return nullptr;
  auto* s = new Surface;
  s->dc = CreateCompatibleDC(nullptr);
  s->bitmap = bmp;
  s->old = SelectObject(s->dc, bmp);
  *pixels = static_cast<uint32_t*>(bits);
  return s;
}

void DestroySurface(Surface* s) {
  if (!s) return;
  SelectObject(s->dc, s->old);
  DeleteObject(s->bitmap);
  DeleteDC(s->dc);
  delete s;
}

void* SurfaceDC(Surface* s) { return s->dc; }

TPoint TextExtent(const TCanvas& c, const std::wstring& text) {
  HDC dc = static_cast<HDC>(c.Handle());
  HDC screen = nullptr;
  // An empty bitmap has no DC, so measuring falls back to the screen's DC, which is released only
  // after the font scope has ended.
  if (!dc) dc = screen = GetDC(nullptr);
  SIZE sz{0, 0};
  {
    ScopedFont f(dc, c.Font);
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &sz);
    // Empty text has no extent, so the font's height from its metrics is reported instead.
    if (text.empty()) {
      TEXTMETRICW tm;
      GetTextMetricsW(dc, &tm);
      sz.cy = tm.tmHeight;
    }
  }
  if (screen) ReleaseDC(nullptr, screen);
  return {int(sz.cx), int(sz.cy)};
}

void TextOut(TCanvas& c, int x, int y, const std::wstring& text) {
  HDC dc = static_cast<HDC>(c.Handle());
  // Without a surface there is nothing to draw on, so the text is dropped.
  if (!dc) return;
  ScopedFont f(dc, c.Font);
  PrepareText(dc, c);
  ::TextOutW(dc, x, y, text.c_str(), int(text.size()));
  // GDI may batch drawing; flushing puts the text into the DIB pixels before the portable code
  // reads or writes them.
  GdiFlush();
}

int DrawText(TCanvas& c, const std::wstring& text, TRect& r, unsigned flags) {
  HDC dc = static_cast<HDC>(c.Handle());
  HDC screen = nullptr;
  if (!dc) dc = screen = GetDC(nullptr);
  RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  int h;
  {
    ScopedFont f(dc, c.Font);
    PrepareText(dc, c);
    h = ::DrawTextW(dc, text.c_str(), int(text.size()), &rc, flags);
  }
  if (screen) ReleaseDC(nullptr, screen);
  GdiFlush();
  // Only a measuring call writes the computed rectangle back to r.
  if (flags & 0x0400 /*DT_CALCRECT*/) r = {int(rc.left), int(rc.top), int(rc.right), int(rc.bottom)};
  return h;
}

}  // namespace gfx
}  // namespace tk
