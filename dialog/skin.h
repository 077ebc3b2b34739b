// The skin: the dialog's standard controls painted in colours derived from the
// current system colours, so they follow a light or dark theme, and the
// enabling function that gives inactive controls their look.
//
// The painters below are pure: they draw into a canvas from the sizes and
// system colours they are given or read, so native tests check their pixels.
// The window glue (which messages they answer, tab rectangles, the window's
// device context) is in skin_win32.cpp; natively there are no windows and
// skin_posix.cpp passes every message on.
//
// Any skinned control with Tag = kKeepStandardLook paints as the toolkit does.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "controls/bispin.h"
#include "controls/drawing.h"
#include "toolkit/graphics.h"
#include "toolkit/stdctrls.h"

namespace tolvane {

constexpr intptr_t kKeepStandardLook = 999;

namespace skin {

// Page control variants chosen by Tag: flat, and flat without the bottom line.
constexpr intptr_t kFlatTabs = 10;
constexpr intptr_t kFlatTabsNoBottom = 15;

// ---- pure painters ----------------------------------------------------------

// Page control and group box dark test: red byte of the button face below 112.
bool IsDarkFace(TColor face);

// Fills the tab's columns Left..Right-1 in horizontal bands from Top (from 0
// when Top < 8) down to Bottom-1: a light-topped gradient for the selected
// tab, a soft relief for the others.
void DrawTabBackground(tk::TCanvas& c, const tk::TRect& tab, TColor face, bool selected, bool dark);

// The whole tab strip and frame of a page control of width x height pixels:
// tabRects[i] is tab i in client coordinates (a Right <= 0 tab is not drawn),
// selected the current tab (-1: none), captions[i] its text, tag the variant.
// The area is first filled with the button face, as the erase would.
void PaintPageControl(tk::TCanvas& c, int width, int height, const std::vector<tk::TRect>& tabRects,
                      int selected, const std::vector<std::wstring>& captions, intptr_t tag,
                      const tk::TFont& font);

// Drawn over a drop-down list's standard picture (client area width x height):
// two frames, the button area (thumb = the system's thumb width) and the arrow.
// Without leftToRight only the frames are drawn.
void PaintComboOverlay(tk::TCanvas& c, int width, int height, int thumb, bool leftToRight = true, int ppi = 96);

// The two 1-pixel frames of an edit-like control's window rectangle.
struct EditFrames {
  TColor outer;  // (0, 0, W, H)
  TColor inner;  // (1, 1, W - 1, H - 1)
};
// face: the resolved button-face colour; dark when IsDarkColor(face).
EditFrames EditFrameColors(TColor face);

// A group box of width x height: background in color, a 1-pixel frame from
// the middle of the text line down, the caption on an opaque background at
// x = 8 (rightToLeft: 8 from the right edge) cutting the frame line.
void PaintGroupBox(tk::TCanvas& c, int width, int height, const std::wstring& caption, TColor color,
                   const tk::TFont& font, bool rightToLeft = false);

// ---- the skinned controls ---------------------------------------------------

// Tag 10 or 15: flat tabs; 15 also leaves out the bottom line.
class TPageControl : public tk::TPageControl {
 public:
  explicit TPageControl(tk::TComponent* owner) : tk::TPageControl(owner) {}
  void WndProc(tk::TMessage& m) override;
};

class TComboBox : public tk::TComboBox {
 public:
  explicit TComboBox(tk::TComponent* owner) : tk::TComboBox(owner) {}
  void WndProc(tk::TMessage& m) override;
};

class TEdit : public tk::TEdit {
 public:
  explicit TEdit(tk::TComponent* owner) : tk::TEdit(owner) {}
  void WndProc(tk::TMessage& m) override;
};

class TMemo : public tk::TMemo {
 public:
  explicit TMemo(tk::TComponent* owner) : tk::TMemo(owner) {}
  void WndProc(tk::TMessage& m) override;
};

// The numeric edit with the edit-like frames.
class TNumEdit : public tolvane::TNumEdit {
 public:
  explicit TNumEdit(tk::TComponent* owner) : tolvane::TNumEdit(owner) {}
  void WndProc(tk::TMessage& m) override;
};

class TGroupBox : public tk::TGroupBox {
 public:
  explicit TGroupBox(tk::TComponent* owner) : tk::TGroupBox(owner) {}

 protected:
  void Paint() override;
};

}  // namespace skin

// Makes a control look (and for some classes be) active or inactive:
//   TLabel                           text colour only
//   skin::TNumEdit                   stays enabled; colours, spin pair dimmed
//   check boxes and radio buttons    Enabled
//   skin::TEdit / TMemo / TComboBox  colours only
//   TXMButton, TSMyButton            Enabled
//   anything else                    nothing
// The first row whose class the control is or derives from applies.
void SetControlEnabled(tk::TControl* control, bool enabled);
void SetControlsEnabled(const std::vector<tk::TControl*>& controls, bool enabled);

}  // namespace tolvane
