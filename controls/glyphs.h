// Transforms of small glyph bitmaps: the faded disabled look, inversion for
// dark faces, icon lookup by name and glyphs built from colour tables. A
// glyph's key colour is its top-left pixel; every transform leaves key pixels
// alone and the caller draws the glyph transparently.
#pragma once
#include <array>
#include <string>

#include "toolkit/graphics.h"

namespace tolvane {

using tk::TBitmap;
using tk::TColor;

// Marks b transparent with its top-left pixel as the key colour.
void MarkTransparent(TBitmap& b);

// Writes faded copies of source's non-key pixels into target: per channel
// (p + 3*face) div 4 when strong, else (face + 4*p) div 5. On a dark face the
// face colour is lifted by 16 first so the faded glyph stays visible.
void FadeGlyph(const TBitmap& source, TBitmap& target, bool strong);
// target := source, transparent, strongly faded.
void MakeDisabledGlyph(TBitmap& target, const TBitmap& source);
// Replaces every non-key pixel by an inverted grey of its green byte. Plain
// rule: 305 - g for g >= 50, else 255 (its own inverse on 50..255). Gamma rule:
// ((255 - g) * 255) ^ (1/2.2) toward dark, 255 - g ^ 2.2 / 255 toward light.
void InvertGlyph(TBitmap& glyph, bool toDark, bool gamma);
// Inverts the glyph when the face crossed between light and dark (green byte
// below 104 counts as dark). A null or empty glyph is left alone.
void AdaptGlyph(TColor oldFace, TColor newFace, TBitmap* glyph, bool gamma);

// Library-wide icon strips (one row of square icons, side = strip height);
// not owned, empty (nullptr) until someone sets them. The plug-in never does.
extern TBitmap* IconStripLight;
extern TBitmap* IconStripDark;

// Copies icon NN of the strip for the current theme into glyph for a name
// "NN_...". False, glyph untouched, for an unusable name or missing strips.
bool LoadStockIcon(const std::wstring& name, TBitmap& glyph);

using GlyphTable = std::array<TColor, 256>;  // 16 x 16, row-major, top row first

// Makes glyph 16 x 16 from the table and marks it transparent.
void LoadGlyph16(TBitmap& glyph, const GlyphTable& table);

// Stock glyphs (key colour white): a green disc with a tick, a red disc with a
// cross (both marks in the key colour) and a blue disc with a question mark.
extern const GlyphTable StockGlyphOk;
extern const GlyphTable StockGlyphCancel;
extern const GlyphTable StockGlyphHelp;

}  // namespace tolvane
