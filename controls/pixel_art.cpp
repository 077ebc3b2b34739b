// Pixel art (arrows, the track's knob, button glyphs) on denser screens.
#include "controls/painters.h"
#include "toolkit/scaling.h"

namespace tolvane {

// Scales a design length by ppi over the design density, with rounding; for example 9 art pixels
// at 192 ppi give 18.
int ArtSize(int n, int ppi) { return tk::MulDivRound(n, ppi, tk::kDesignPixelsPerInch); }

void SetArtPixel(TCanvas* c, int ox, int oy, int dx, int dy, TColor colour, int ppi) {
  if (ppi == tk::kDesignPixelsPerInch) {
    c->SetPixel(ox + dx, oy + dy, colour);
    return;
  }
  // At any other density the art pixel's unit square is scaled to a block of screen pixels, which
  // is filled pixel by pixel, so neighbouring art pixels share their scaled edges.
  tk::TRect b = tk::ScaleBounds(dx, dy, 1, 1, ppi, tk::kDesignPixelsPerInch);
  for (int y = b.Top; y < b.Bottom; ++y)
    for (int x = b.Left; x < b.Right; ++x) c->SetPixel(ox + x, oy + y, colour);
}

void DrawGlyphScaled(TCanvas* c, int x, int y, const tk::TBitmap& glyph, int ppi) {
  if (ppi == tk::kDesignPixelsPerInch) {
    c->Draw(x, y, glyph);
    return;
  }
  // The key is converted to RGB so that it compares with the pixels read back; a glyph without
  // transparency never skips a pixel.
  const TColor key = glyph.Transparent ? tk::ColorToRGB(glyph.TransparentColor) : tk::clNone;
  for (int j = 0; j < glyph.Height(); ++j)
    for (int i = 0; i < glyph.Width(); ++i) {
      TColor p = glyph.Canvas()->GetPixel(i, j);
      if (glyph.Transparent && p == key) continue;
      SetArtPixel(c, x, y, i, j, p, ppi);
    }
}

}  // namespace tolvane
