/*
 * Glyph helpers that treat each bitmap's top-left pixel as its key colour. FadeGlyph and
 * InvertGlyph recolour every pixel except key pixels. MakeDisabledGlyph copies, marks and fades a
 * glyph; AdaptGlyph calls InvertGlyph only when the face switches between light and dark.
 * LoadStockIcon cuts a square out of one of two shared strips chosen by the window theme, and
 * LoadGlyph16 paints a 16 x 16 table. Both end with MarkTransparent, so the key comes from the
 * pixel just written.
 */
#include "controls/glyphs.h"

#include <cmath>

#include "platform/rounding.h"
#include "controls/drawing.h"

namespace tolvane {

TBitmap* IconStripLight = nullptr;
TBitmap* IconStripDark = nullptr;

void MarkTransparent(TBitmap& b) {
  b.Transparent = true;
  // An empty bitmap has no pixel to read, so it gets white as its key.
  b.TransparentColor = b.Empty() ? tk::clWhite : b.Canvas()->GetPixel(0, 0);
}

void FadeGlyph(const TBitmap& source, TBitmap& target, bool strong) {
  if (source.Empty() || target.Empty()) return;
  TColor f = SysColor(tk::clBtnFace);
  if (RedByte(f) < 104) f = ColorAddGray(f, 16);
  const tk::TCanvas* src = source.Canvas();
  tk::TCanvas* dst = target.Canvas();
  TColor k = src->GetPixel(0, 0);
  // Copying the source key makes target's top-left pixel, and so its key, match the source.
  dst->SetPixel(0, 0, k);
  for (int y = 0; y < target.Height(); ++y)
    for (int x = 0; x < target.Width(); ++x) {
      TColor p = src->GetPixel(x, y);
      if (p == k || p == tk::clNone) continue;  // key, or outside a smaller source
      TColor out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        int pc = int((p >> shift) & 0xFF), fc = int((f >> shift) & 0xFF);
        // With glyph channel 0 and face channel 240, the strong fade gives (0 + 720) / 4 = 180 and
        // the weak fade gives (240 + 0) / 5 = 48.
        int v = strong ? (pc + 3 * fc) / 4 : (fc + 4 * pc) / 5;
        out |= TColor(v) << shift;
      }
      dst->SetPixel(x, y, out);
    }
}

void MakeDisabledGlyph(TBitmap& target, const TBitmap& source) {
  target.Assign(source);
  MarkTransparent(target);
  FadeGlyph(source, target, true);
}

namespace {
int InvertedGrey(int g, bool toDark, bool gamma) {
  int v;
  // Plain rule: g = 100 gives 205 and g = 255 gives 50; every g below 50 gives 255.
  if (!gamma) v = g >= 50 ? 305 - g : 255;
  else if (toDark) v = RoundInt(std::pow((255 - g) * 255.0, 0.45454545454545453));
  else v = 255 - RoundInt(std::pow(double(g), 2.2) / 255.0);
  return Clamp(v, 0, 255);
}
}  // namespace

void InvertGlyph(TBitmap& glyph, bool toDark, bool gamma) {
  if (glyph.Empty()) return;
  tk::TCanvas* c = glyph.Canvas();
  TColor k = c->GetPixel(0, 0);
  for (int y = 0; y < glyph.Height(); ++y)
    for (int x = 0; x < glyph.Width(); ++x) {
      TColor p = c->GetPixel(x, y);
      if (p == k) continue;
      int v = InvertedGrey(GreenByte(p), toDark, gamma);
      c->SetPixel(x, y, tk::RGB(v, v, v));
    }
}

void AdaptGlyph(TColor oldFace, TColor newFace, TBitmap* glyph, bool gamma) {
  if (!glyph || glyph->Empty()) return;
  // Only the green byte decides, with the same threshold of 104 for both faces.
  bool oldDark = GreenByte(tk::ColorToRGB(oldFace)) < 0x68;
  bool newDark = GreenByte(tk::ColorToRGB(newFace)) < 0x68;
  if (oldDark != newDark) InvertGlyph(*glyph, newDark, gamma);
}

bool LoadStockIcon(const std::wstring& name, TBitmap& glyph) {
  if (glyph.Empty() || name.empty()) return false;
  if (!IconStripLight || !IconStripDark || IconStripLight->Empty() || IconStripDark->Empty())
    return false;
  if (name.size() < 5 || name[2] != L'_' || name[1] > L'9') return false;
  // Both characters are read as decimal digits: "07_save" gives icon 7.
  int n = (int(name[0]) - 48) * 10 + (int(name[1]) - 48);
  TBitmap& strip = IsDarkWindow() ? *IconStripDark : *IconStripLight;
  int s = strip.Height();
  // The strip holds Width / Height icons, so a 160 x 16 strip accepts indices 0..9.
  if (n < 0 || n >= strip.Width() / s) return false;
  if (glyph.Height() != s) {
    glyph.SetSize(0, 0);
    glyph.SetSize(s, s);
  }
  // The strip's own transparent colour, or its key pixel when it has none.
  TColor key = strip.Transparent && strip.TransparentColor != tk::clNone
                   ? tk::ColorToRGB(strip.TransparentColor)
                   : strip.Canvas()->GetPixel(0, 0);
  tk::TCanvas* c = glyph.Canvas();
  // Filling with the strip's key first makes any pixel the copy leaves unwritten read as
  // transparent.
  c->Brush.Color = key;
  c->Brush.Style = tk::TBrushStyle::bsSolid;
  c->FillRect({0, 0, glyph.Width(), glyph.Height()});
  c->CopyRect({0, 0, s, s}, *strip.Canvas(), {n * s, 0, n * s + s, s});
  MarkTransparent(glyph);
  return true;
}

void LoadGlyph16(TBitmap& glyph, const GlyphTable& table) {
  if (glyph.Width() != 16 || glyph.Height() != 16) {
    glyph.SetSize(0, 0);
    glyph.SetSize(16, 16);
  }
  tk::TCanvas* c = glyph.Canvas();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) c->SetPixel(x, y, table[size_t(x + 16 * y)]);
  MarkTransparent(glyph);
}

}  // namespace tolvane
