// Window message and style numbers the portable code speaks. They are the
// Windows values, so the Win32 back end passes them through unchanged and the
// native back end can route the same numbers to the same handlers.
#pragma once
#ifdef _WINDOWS_
#error "Include project headers before <windows.h>: its macros reuse these names."
#endif
#include <cstdint>

namespace tk {

// A message as given to WndProc: its number and two parameters, the answer the handler leaves in
// Result, and the Handled flag.
struct TMessage {
  unsigned Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
  bool Handled = false;  // set by a handler that answered the message itself
};

constexpr unsigned WM_SETFOCUS = 0x0007;
constexpr unsigned WM_KILLFOCUS = 0x0008;
constexpr unsigned WM_SETTEXT = 0x000C;
constexpr unsigned WM_GETTEXT = 0x000D;
constexpr unsigned WM_GETTEXTLENGTH = 0x000E;
constexpr unsigned WM_PAINT = 0x000F;
constexpr unsigned WM_ERASEBKGND = 0x0014;
constexpr unsigned WM_SYSCOLORCHANGE = 0x0015;
constexpr unsigned WM_NCPAINT = 0x0085;
constexpr unsigned WM_GETDLGCODE = 0x0087;
constexpr unsigned WM_KEYDOWN = 0x0100;
constexpr unsigned WM_KEYUP = 0x0101;
constexpr unsigned WM_CHAR = 0x0102;
constexpr unsigned WM_TIMER = 0x0113;
constexpr unsigned WM_MOUSEMOVE = 0x0200;
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_MOUSEWHEEL = 0x020A;
constexpr unsigned WM_CUT = 0x0300;
constexpr unsigned WM_PASTE = 0x0302;
// Numbers from here up are free for a window class's private messages.
constexpr unsigned WM_USER = 0x0400;

// The framework's own control messages.
constexpr unsigned CM_BASE = 0xB000;
// CM_ numbers sit in a private range above WM_USER, clear of the system's own messages.
constexpr unsigned CM_SYSCOLORCHANGE = CM_BASE + 36;  // 45092
constexpr unsigned CM_MOUSEENTER = CM_BASE + 19;
constexpr unsigned CM_MOUSELEAVE = CM_BASE + 20;
constexpr unsigned CM_RELEASE = CM_BASE + 33;
constexpr unsigned CN_BASE = 0xBC00;
// A CN_ number is CN_BASE plus a Windows message number: 0x0111, 0x004E and 0x002B are WM_COMMAND,
// WM_NOTIFY and WM_DRAWITEM, so each of these gets a distinct framework counterpart.
constexpr unsigned CN_COMMAND = CN_BASE + 0x0111;
constexpr unsigned CN_NOTIFY = CN_BASE + 0x004E;
constexpr unsigned CN_DRAWITEM = CN_BASE + 0x002B;

// WM_GETDLGCODE answers.
constexpr intptr_t DLGC_WANTARROWS = 0x0001;
// A control ORs these flags into its WM_GETDLGCODE answer to keep arrow keys or characters for
// itself instead of leaving them to dialog navigation.
constexpr intptr_t DLGC_WANTCHARS = 0x0080;

// Virtual keys.
constexpr uint16_t VK_BACK = 0x08;
// Virtual-key codes as carried in the WParam of WM_KEYDOWN and WM_KEYUP.
constexpr uint16_t VK_TAB = 0x09;
constexpr uint16_t VK_RETURN = 0x0D;
constexpr uint16_t VK_SHIFT = 0x10;
constexpr uint16_t VK_CONTROL = 0x11;
constexpr uint16_t VK_ESCAPE = 0x1B;
constexpr uint16_t VK_SPACE = 0x20;
constexpr uint16_t VK_PRIOR = 0x21;
constexpr uint16_t VK_NEXT = 0x22;
constexpr uint16_t VK_END = 0x23;
constexpr uint16_t VK_HOME = 0x24;
constexpr uint16_t VK_LEFT = 0x25;
constexpr uint16_t VK_UP = 0x26;
constexpr uint16_t VK_RIGHT = 0x27;
constexpr uint16_t VK_DOWN = 0x28;

// Window styles used by CreateParams.
constexpr uint32_t WS_CHILD = 0x40000000;
// Style bits combine by OR. The ES_, CBS_ and BS_ values share the low word, which each control
// class reads in its own way, so they mean something only for edit, combo box and button windows.
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
constexpr uint32_t WS_TABSTOP = 0x00010000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_HSCROLL = 0x00100000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;
constexpr uint32_t ES_MULTILINE = 0x0004;
constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
constexpr uint32_t ES_AUTOVSCROLL = 0x0040;
constexpr uint32_t ES_READONLY = 0x0800;
constexpr uint32_t ES_WANTRETURN = 0x1000;
constexpr uint32_t CBS_DROPDOWNLIST = 0x0003;
constexpr uint32_t BS_OWNERDRAW = 0x000B;

// DrawText flags.
constexpr unsigned DT_LEFT = 0x0000;
// DT_LEFT is 0, so left alignment means that neither DT_CENTER nor DT_RIGHT is set; DT_VCENTER and
// DT_BOTTOM take effect only together with DT_SINGLELINE.
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_BOTTOM = 0x0008;
constexpr unsigned DT_WORDBREAK = 0x0010;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_EXPANDTABS = 0x0040;
constexpr unsigned DT_NOCLIP = 0x0100;
// With this flag the call only measures: it sets the rectangle's right and bottom, returns the
// height, and TCanvas does not report the call to its observer.
constexpr unsigned DT_CALCRECT = 0x0400;
constexpr unsigned DT_NOPREFIX = 0x0800;
constexpr unsigned DT_RTLREADING = 0x20000;

// Message box flags and answers.
constexpr unsigned MB_OK = 0x0000;
// Flags combine by OR; the number of the button pressed comes back as an answer such as IDOK.
constexpr unsigned MB_ICONERROR = 0x0010;
constexpr unsigned MB_TASKMODAL = 0x2000;
constexpr unsigned MB_TOPMOST = 0x40000;
constexpr int IDOK = 1;

}  // namespace tk
