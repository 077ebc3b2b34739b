// The skin's window glue: which window messages the skinned controls answer
// and how their pictures reach the screen. The pictures themselves come from
// the painters in skin.cpp.
//
// - Page control: WM_PAINT is answered with the skin's picture of the whole
//   strip and frame (the sheets, child windows, paint their own pages).
// - Drop-down list: the standard WM_PAINT runs first; the overlay is then
//   painted over the picture it left.
// - Edit-like controls: the standard WM_NCPAINT runs first; the two frames
//   are then drawn through the window's device context and 0 answered.
#include <vector>

#include "dialog/skin.h"
#include "platform/platform.h"
#include "toolkit/graphics.h"

#include "platform/win32.h"

namespace tolvane {
namespace skin {
namespace {

HWND H(const tk::TControl* c) { return static_cast<HWND>(c->Handle()); }

bool Skinned(const tk::TControl& c) { return c.Tag != kKeepStandardLook && c.HandleAllocated(); }

// After the standard frame: the two 1-pixel frames over the window rectangle.
void PaintEditFrames(tk::TControl& c, tk::TMessage& m) {
  c.DefaultHandler(m);
  HWND h = H(&c);
  if (HDC dc = GetWindowDC(h)) {
    RECT wr;
    GetWindowRect(h, &wr);
    const int w = wr.right - wr.left, ht = wr.bottom - wr.top;
    const EditFrames f = EditFrameColors(SysColor(tk::clBtnFace));
    auto brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
    RECT outer{0, 0, w, ht}, inner{1, 1, w - 1, ht - 1};
    SetDCBrushColor(dc, f.outer);
    FrameRect(dc, &outer, brush);
    SetDCBrushColor(dc, f.inner);
    FrameRect(dc, &inner, brush);
    ReleaseDC(h, dc);
  }
  m.Result = 0;
  m.Handled = true;
}

// The edit-like classes: the frames on WM_NCPAINT (true: answered). A system
// colour change repaints every window, frames included.
bool AnswerNcPaint(tk::TControl& c, tk::TMessage& m) {
  if (m.Msg != WM_NCPAINT || !Skinned(c)) return false;
  PaintEditFrames(c, m);
  return true;
}

void PaintOverCombo(tk::TControl& c) {
  HWND h = H(&c);
  RECT cr;
  GetClientRect(h, &cr);
  const int w = cr.right, ht = cr.bottom;
  if (w <= 0 || ht <= 0) return;
  HDC dc = GetDC(h);
  if (!dc) return;
  // Start from the standard picture, so only the overlay's pixels change.
  tk::TBitmap buffer(w, ht);
  HDC mem = static_cast<HDC>(buffer.Handle());
  BitBlt(mem, 0, 0, w, ht, dc, 0, 0, SRCCOPY);
  GdiFlush();
  // The toolkit lays every control out left to right: the button is on the right.
  const int ppi = c.PixelsPerInch();
  PaintComboOverlay(*buffer.Canvas(), w, ht, platform::SystemMetricForDpi(SM_CXHTHUMB, ppi), true, ppi);
  BitBlt(dc, 0, 0, w, ht, mem, 0, 0, SRCCOPY);
  ReleaseDC(h, dc);
}

void PaintTabs(TPageControl& pc, HDC dc) {
  HWND h = H(&pc);
  RECT cr;
  GetClientRect(h, &cr);
  const int w = cr.right, ht = cr.bottom;
  if (w <= 0 || ht <= 0) return;
  std::vector<tk::TRect> tabs;
  std::vector<std::wstring> captions;
  const int count = int(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    RECT r{0, 0, 0, 0};
    if (!SendMessageW(h, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r))) r = RECT{0, 0, 0, 0};
    tabs.push_back({int(r.left), int(r.top), int(r.right), int(r.bottom)});
    captions.push_back(i < pc.PageCount() ? pc.Pages(i)->Caption() : std::wstring());
  }
  const int selected = int(SendMessageW(h, TCM_GETCURSEL, 0, 0));
  tk::TBitmap buffer(w, ht);
  tk::TPaintingScope painting(&pc);
  PaintPageControl(*buffer.Canvas(), w, ht, tabs, selected, captions, pc.Tag, pc.Font());
  BitBlt(dc, 0, 0, w, ht, static_cast<HDC>(buffer.Handle()), 0, 0, SRCCOPY);
}

}  // namespace

void TPageControl::WndProc(tk::TMessage& m) {
  if (Skinned(*this)) {
    if (m.Msg == WM_ERASEBKGND) {  // the paint covers every pixel
      m.Result = 1;
      m.Handled = true;
      return;
    }
    if (m.Msg == WM_PAINT) {
      HWND h = H(this);
      PAINTSTRUCT ps;
      HDC dc = m.WParam ? reinterpret_cast<HDC>(m.WParam) : BeginPaint(h, &ps);
      if (dc) {
        PaintTabs(*this, dc);
        if (!m.WParam) EndPaint(h, &ps);
        m.Result = 0;
        m.Handled = true;
        return;
      }
    }
  }
  tk::TPageControl::WndProc(m);
}

void TComboBox::WndProc(tk::TMessage& m) {
  if (m.Msg == WM_PAINT && m.WParam == 0 && Skinned(*this)) {
    DefaultHandler(m);
    PaintOverCombo(*this);
    m.Handled = true;
    return;
  }
  tk::TComboBox::WndProc(m);
}

void TEdit::WndProc(tk::TMessage& m) {
  if (AnswerNcPaint(*this, m)) return;
  tk::TEdit::WndProc(m);
}

void TMemo::WndProc(tk::TMessage& m) {
  if (AnswerNcPaint(*this, m)) return;
  tk::TMemo::WndProc(m);
}

void TNumEdit::WndProc(tk::TMessage& m) {
  if (AnswerNcPaint(*this, m)) return;
  tolvane::TNumEdit::WndProc(m);
}

}  // namespace skin
}  // namespace tolvane
