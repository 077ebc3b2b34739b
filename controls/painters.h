// Painters of the library's buttons, check boxes and radio buttons. Every
// colour is derived from the current button-face colour; nothing is stored.
// Rectangles are left, top, right, bottom with right and bottom exclusive.
#pragma once
#include <string>

#include "toolkit/graphics.h"

namespace tolvane {

using tk::TCanvas;
using tk::TColor;
using tk::TRect;

// Push-button faces in the Windows 10, Windows 11 and dark looks. A rectangle
// narrower or lower than 6 pixels is a flat fill of the face colour.
void DrawButtonFaceWin10(TCanvas* c, const TRect& r, TColor face, bool pressed, bool focused,
                         bool enabled, bool hot);
void DrawButtonFaceWin11(TCanvas* c, const TRect& r, TColor face, bool pressed, bool focused,
                         bool enabled, bool hot);
void DrawButtonFaceDark(TCanvas* c, const TRect& r, TColor face, bool pressed, bool focused,
                        bool enabled, bool hot);

// Rounds one corner: (cx, cy) is the corner pixel, (dx, dy) the inward
// directions (+1 or -1). face, base and border as the face painter computed them.
void DrawRoundCorner(TCanvas* c, TColor face, TColor base, TColor border, int cx, int cy, int dx,
                     int dy);

// The raised flat frame of a speed button that is down or under the mouse.
void DrawFlatExFrame(TCanvas* c, const TRect& r, TColor face);

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

struct GlyphCaptionLayout {
  tk::TPoint glyphPos;  // top-left of the glyph, canvas coordinates
  TRect captionRect;    // where the caption text goes
};

// Where glyph and caption go inside client. Sizes are measured beforehand
// (0 x 0 for no glyph or an empty caption); margin and spacing -1 centre.
GlyphCaptionLayout LayoutGlyphAndCaption(const TRect& client, tk::TPoint offset, tk::TPoint glyphSize,
                                         tk::TPoint captionSize, TButtonLayout layout, int margin,
                                         int spacing, unsigned biDiFlags);
// Measures the caption as DrawText does (DT_CALCRECT in a client-wide rectangle).
tk::TPoint MeasureCaption(TCanvas* c, const TRect& client, const std::wstring& caption,
                          unsigned biDiFlags);
// Layout, then the glyph (when it has a size) and the caption; a disabled
// caption is moved by (1, 1) and drawn in rgb(152, 152, 152).
GlyphCaptionLayout DrawGlyphAndCaption(TCanvas* c, const TRect& client, tk::TPoint offset,
                                       const std::wstring& caption, TButtonLayout layout, int margin,
                                       int spacing, TButtonState state, unsigned biDiFlags,
                                       const tk::TBitmap* glyph);

// Check-box square (l, t, r, b) with its frames and mark.
void DrawCheckBox(TCanvas* c, int l, int t, int r, int b, bool checked, bool enabled);
// One V stroke of the check mark with its vertex on row y, in the pen colour.
void DrawCheckStroke(TCanvas* c, int l, int r, int y);
// Radio-button octagon from x = l to r with its dot.
void DrawRadioCircle(TCanvas* c, int l, int t, int r, bool checked, bool enabled);
// Octagon outline in the pen colour / its eight vertex pixels in colour.
void DrawOctagon(TCanvas* c, int x, int y, int side, int cut);
void DrawOctagonVertices(TCanvas* c, int x, int y, int side, int cut, TColor colour);

// The dotted focus rectangle, drawn by inverting every other frame pixel
// (drawing it twice removes it).
void DrawFocusRect(TCanvas* c, const TRect& r);

// Pixel art designed at 96 DPI, drawn for a screen of ppi dots per inch: the
// art pixel (dx, dy) from the origin (ox, oy) fills the block between its
// scaled edges, so the art keeps its shape and stays crisp. One pixel at 96.
void SetArtPixel(TCanvas* c, int ox, int oy, int dx, int dy, TColor colour, int ppi);
// A glyph bitmap drawn the same way, skipping its transparent colour.
void DrawGlyphScaled(TCanvas* c, int x, int y, const tk::TBitmap& glyph, int ppi);
// Size of a glyph of n pixels at ppi.
int ArtSize(int n, int ppi);

}  // namespace tolvane
