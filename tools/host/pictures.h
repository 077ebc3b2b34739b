// Pictures the demo leaves for a person to look at: the dialog window as the
// screen shows it, and an image before and after a run side by side.
#pragma once
#include <string>

#include "fits.h"
#include "platform/win32.h"

namespace host {

// The screen's pixels under the whole window (frame included) as a PNG.
bool SaveWindowPng(HWND window, const std::string& path);

// before | after, each row 0 at the bottom as the host holds it, shown top row
// first with one display stretch taken from before: 10 % of its samples black,
// 0.1 % white, a square-root curve between. Both images have the same size.
bool SaveBeforeAfterPng(const FitsImage& before, const FitsImage& after, const std::string& path);

}  // namespace host
