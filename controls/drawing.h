// Colour arithmetic, light/dark tests and the Windows build queries that the
// owner-drawn controls and the theme code share. Colours are 0x00BBGGRR; the
// arithmetic expects resolved colours and ignores bits 24-31.
#pragma once
#include <cstdint>

#include "toolkit/types.h"

namespace tolvane {

using tk::TColor;

// Per channel min(a + b, 255); no carry between channels.
TColor ColorAdd(TColor a, TColor b);
// Per channel max(a - b, 0).
TColor ColorSub(TColor a, TColor b);
// Per channel (a*w + b*(256 - w)) div 256; w is the weight of a, 0..256.
TColor ColorBlend(TColor a, TColor b, int w);
// v clamped to 0..255, then added to / subtracted from every channel.
TColor ColorAddGray(TColor c, int v);
TColor ColorSubGray(TColor c, int v);
// The system colour named by the low byte of c.
TColor SysColor(TColor c);
// Red byte below 104 (system colours resolved first).
bool IsDarkColor(TColor c);
// Green byte of the system window colour below 112.
bool IsDarkWindow();
// a darkened by b under a dark window colour, else a.
TColor ColorForTheme(TColor a, TColor b);
// clWindow / clBtnFace and clWindowText / clGrayText, unresolved.
TColor EnabledBackColor(bool enabled);
TColor EnabledTextColor(bool enabled);
// Linear ramp from `from` at lo to `to` at hi, x clamped into the range; with
// lo = hi a step: from when x <= lo, else to.
double RampValue(double lo, double hi, double x, double from, double to);

inline int IfThenInt(bool flag, int a, int b) { return flag ? a : b; }

inline int RedByte(TColor c) { return int(c & 0xFF); }
inline int GreenByte(TColor c) { return int((c >> 8) & 0xFF); }
inline int BlueByte(TColor c) { return int((c >> 16) & 0xFF); }

// Build number for the button look: 24000 when the query fails or reports a
// build before Windows 10 (10240), so old systems get the Windows 11 look.
// Cached on first use for the life of the process.
uint32_t StyleWindowsBuild();
// 10240 <= StyleWindowsBuild() <= 21999.
bool IsWindows10Style();
// Build number as reported (title-bar decisions); 5000 when the query fails.
uint32_t WindowsBuild();

// Tests: replaces the build query (nullptr restores the real one) and clears
// both caches. The query answers 0 when it fails.
void SetWindowsBuildQueryForTesting(uint32_t (*query)());

}  // namespace tolvane
