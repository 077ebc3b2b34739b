// Layout scaling for the screen's dots per inch. The layout is designed at 96
// DPI; a form on a denser screen multiplies every bound and font height by
// dpi / 96. Portable arithmetic only, so native tests can check it.
#pragma once
#include "toolkit/types.h"

namespace tk {

// The DPI the layout is designed for.
constexpr int kDesignPixelsPerInch = 96;

// v * m / d rounded to the nearest integer, halves away from zero (as Win32
// MulDiv rounds); 64-bit inside. d = 0 gives v unchanged.
int MulDivRound(int v, int m, int d);

// A font height (negative: pixels of the characters, as LOGFONT) scaled by
// m / d to the nearest pixel, halves toward zero. The layout's labels are
// sized tightly to their text: a font half a pixel larger than proportional
// would clip them, half a pixel smaller cannot.
int ScaleFontHeight(int height, int m, int d);

// Bounds (left, top, width, height) scaled by m / d through their edges:
// left and right edge are each rounded, so controls that touch at 96 DPI
// still touch when scaled and a row of controls keeps its total width.
TRect ScaleBounds(int left, int top, int width, int height, int m, int d);

// The top-left position that centres a w x h window in an area (a monitor's
// work area); a window larger than the area starts at its top-left corner.
TPoint CenterInArea(const TRect& area, int w, int h);

}  // namespace tk
