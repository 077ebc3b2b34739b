// The Win32 back end: every control gets a window; one window procedure hands
// each message to the object stored with the window, then translates what the
// object left unhandled into the toolkit's handlers. Notifications a parent
// receives for a child (command, notify, draw-item, control colours) are
// reflected back to the child.

#include <map>
#include <set>

#include "platform/fp_env.h"
#include "toolkit/backend.h"
#include "toolkit/classes.h"
#include "toolkit/forms.h"
#include "toolkit/scaling.h"
#include "toolkit/stdctrls.h"

#include "platform/win32.h"
#include <uxtheme.h>

namespace tk {
namespace backend {
namespace {

const wchar_t kObjProp[] = L"TolvaneObject";
const wchar_t kProcProp[] = L"TolvaneOriginalProc";

HINSTANCE ModuleInstance() {
  // The DLL's own instance: the class is registered with it and goes with it.
  static HINSTANCE inst = [] {
    HMODULE h = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleInstance), &h);
    return static_cast<HINSTANCE>(h);
  }();
  return inst;
}

LRESULT CALLBACK ControlProc(HWND h, UINT msg, WPARAM w, LPARAM l);
LRESULT CALLBACK UtilityProc(HWND h, UINT msg, WPARAM w, LPARAM l);

// Registered window classes, the utility window, fonts and brushes. Given back
// by Teardown (from the plug-in's finalize), never at library unload: nothing
// may touch a window inside the loader lock.
class Registry {
 public:
  void Teardown() {
    RemoveKeyHook();
    if (actCtx_ != INVALID_HANDLE_VALUE) ReleaseActCtx(actCtx_);
    actCtx_ = INVALID_HANDLE_VALUE;
    actCtxTried_ = false;
    if (utility_ && IsWindow(utility_)) DestroyWindow(utility_);
    utility_ = nullptr;
    for (auto& f : fonts_) DeleteObject(f.second);
    for (auto& b : brushes_) DeleteObject(b.second);
    fonts_.clear();
    brushes_.clear();
    if (!className_.empty()) UnregisterClassW(className_.c_str(), ModuleInstance());
    if (!utilityClass_.empty()) UnregisterClassW(utilityClass_.c_str(), ModuleInstance());
    className_.clear();
    utilityClass_.clear();
    timers.clear();
    timerIds.clear();
    teardownPending = false;
  }

  const wchar_t* ClassName() {
    if (className_.empty()) {
      INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES};
      InitCommonControlsEx(&icc);
      wchar_t name[64];
      wsprintfW(name, L"TolvaneWindow%p", static_cast<void*>(ModuleInstance()));
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = ControlProc;
      wc.hInstance = ModuleInstance();
      wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
      wc.lpszClassName = name;
      if (Register(wc)) className_ = name;
    }
    return className_.c_str();
  }

  HWND Utility() {
    if (!utility_) {
      wchar_t name[64];
      wsprintfW(name, L"TolvaneUtility%p", static_cast<void*>(ModuleInstance()));
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = UtilityProc;
      wc.hInstance = ModuleInstance();
      wc.lpszClassName = name;
      if (Register(wc)) utilityClass_ = name;
      utility_ = CreateWindowExW(0, name, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ModuleInstance(), nullptr);
    }
    return utility_;
  }

  HFONT Font(const TFont& f) {
    std::wstring key = f.Name + L"|" + std::to_wstring(f.Height) + L"|" + std::to_wstring(f.Style);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    LOGFONTW lf{};
    lf.lfHeight = f.Height;
    lf.lfWeight = (f.Style & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(lf.lfFaceName, f.Name.c_str(), LF_FACESIZE);
    HFONT hf = CreateFontIndirectW(&lf);
    fonts_[key] = hf;
    return hf;
  }

  HBRUSH Brush(COLORREF c) {
    auto it = brushes_.find(c);
    if (it != brushes_.end()) return it->second;
    HBRUSH b = CreateSolidBrush(c);
    brushes_[c] = b;
    return b;
  }

  // The activation context of the module's own manifest (resource 2), so that
  // its windows get the same common controls in every host; none without one.
  HANDLE ActivationContext() {
    if (!actCtxTried_) {
      actCtxTried_ = true;
      ACTCTXW ac{};
      ac.cbSize = sizeof ac;
      ac.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
      ac.hModule = ModuleInstance();
      ac.lpResourceName = MAKEINTRESOURCEW(2);
      actCtx_ = CreateActCtxW(&ac);
    }
    return actCtx_;
  }

  std::map<UINT_PTR, TTimer*> timers;
  std::map<TTimer*, UINT_PTR> timerIds;
  UINT_PTR nextTimer = 1;
  std::set<TForm*> releases;
  std::set<TForm*> forms;  // forms that have a window
  bool teardownPending = false;
  int nextId = 100;
  HHOOK keyHook = nullptr;  // see KeyHookProc; on the thread of our windows
  void RemoveKeyHook() {
    if (keyHook) UnhookWindowsHookEx(keyHook);
    keyHook = nullptr;
  }

 private:
  // A class of the same name left by an earlier load of the library at the
  // same address is replaced.
  static bool Register(const WNDCLASSEXW& wc) {
    if (RegisterClassExW(&wc)) return true;
    if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }

  std::wstring className_, utilityClass_;
  HWND utility_ = nullptr;
  HANDLE actCtx_ = INVALID_HANDLE_VALUE;
  bool actCtxTried_ = false;
  std::map<std::wstring, HFONT> fonts_;
  std::map<COLORREF, HBRUSH> brushes_;
};

Registry& Reg() {
  static Registry* r = new Registry;  // outlives every window; see Teardown
  return *r;
}

// Our activation context for as long as it lives (window classes resolve through it).
class ScopedActivation {
 public:
  ScopedActivation() {
    HANDLE ctx = Reg().ActivationContext();
    if (ctx != INVALID_HANDLE_VALUE) active_ = ActivateActCtx(ctx, &cookie_) != FALSE;
  }
  ~ScopedActivation() {
    if (active_) DeactivateActCtx(0, cookie_);
  }
  ScopedActivation(const ScopedActivation&) = delete;
  ScopedActivation& operator=(const ScopedActivation&) = delete;

 private:
  ULONG_PTR cookie_ = 0;
  bool active_ = false;
};

HWND H(const TControl* c) { return static_cast<HWND>(c->Handle()); }

// The DPI functions of newer Windows versions, looked up once; each may be
// missing (Windows 7 and 8 have none of them), and then the fall-backs answer.
struct DpiFunctions {
  UINT(WINAPI* forWindow)(HWND) = nullptr;
  UINT(WINAPI* forSystem)() = nullptr;
  BOOL(WINAPI* adjustForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
  DpiFunctions() {
    if (HMODULE u = GetModuleHandleW(L"user32.dll")) {
      forWindow = reinterpret_cast<decltype(forWindow)>(reinterpret_cast<void*>(GetProcAddress(u, "GetDpiForWindow")));
      forSystem = reinterpret_cast<decltype(forSystem)>(reinterpret_cast<void*>(GetProcAddress(u, "GetDpiForSystem")));
      adjustForDpi = reinterpret_cast<decltype(adjustForDpi)>(
          reinterpret_cast<void*>(GetProcAddress(u, "AdjustWindowRectExForDpi")));
    }
  }
};

const DpiFunctions& Dpi() {
  static DpiFunctions f;
  return f;
}

// The DPI Windows gives the window: the monitor's for a per-monitor aware
// window, the system's for a system-aware one, 96 for an unaware one (which
// Windows then scales itself).
int WindowDpi(HWND h) {
  if (Dpi().forWindow && h)
    if (UINT d = Dpi().forWindow(h)) return int(d);
  if (Dpi().forSystem)
    if (UINT d = Dpi().forSystem()) return int(d);
  HDC dc = GetDC(nullptr);
  int d = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  if (dc) ReleaseDC(nullptr, dc);
  return d > 0 ? d : kDesignPixelsPerInch;
}

// Outer size of a form whose client area is the form's client size.
SIZE FormWindowSize(TForm* f, DWORD style, DWORD ex) {
  RECT r{0, 0, f->ClientWidth(), f->ClientHeight()};
  if (!(Dpi().adjustForDpi && Dpi().adjustForDpi(&r, style, FALSE, ex, UINT(f->PixelsPerInch()))))
    AdjustWindowRectEx(&r, style, FALSE, ex);
  return {r.right - r.left, r.bottom - r.top};
}

TRect WorkAreaOf(HMONITOR m) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (m && GetMonitorInfoW(m, &mi))
    return {int(mi.rcWork.left), int(mi.rcWork.top), int(mi.rcWork.right), int(mi.rcWork.bottom)};
  return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Work area of the monitor that shows the host's window (or the form's).
TRect WorkAreaFor(HWND owner, HWND self) {
  return WorkAreaOf(MonitorFromWindow(owner ? owner : self, MONITOR_DEFAULTTONEAREST));
}

// Puts the form at `at` with its client size. The frame's size is asked of
// Windows for the form's DPI, then checked against the window: a frame that
// does not follow the DPI (a per-monitor window of the first kind, Wine)
// would otherwise take its difference from the client area.
void PlaceForm(TForm* f, HWND h, POINT at) {
  SIZE size = FormWindowSize(f, DWORD(GetWindowLongPtrW(h, GWL_STYLE)), DWORD(GetWindowLongPtrW(h, GWL_EXSTYLE)));
  SetWindowPos(h, nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT c;
  GetClientRect(h, &c);
  int dx = f->ClientWidth() - c.right, dy = f->ClientHeight() - c.bottom;
  if (dx || dy)
    SetWindowPos(h, nullptr, 0, 0, size.cx + dx, size.cy + dy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

// Lays the form out for its window's DPI and puts it at its place.
void FitFormToDpi(TForm* f, HWND h) {
  RECT now;
  GetWindowRect(h, &now);
  f->UpdateBounds_(now.left, now.top, f->Width(), f->Height());
  f->ScaleForPixelsPerInch(WindowDpi(h));
  DWORD style = DWORD(GetWindowLongPtrW(h, GWL_STYLE)), ex = DWORD(GetWindowLongPtrW(h, GWL_EXSTYLE));
  SIZE size = FormWindowSize(f, style, ex);
  if (f->Sizeable) {
    // A window the user can size starts no larger than the screen's work area.
    const TRect work = WorkAreaFor(GetWindow(h, GW_OWNER), h);
    const int frameW = int(size.cx) - f->ClientWidth(), frameH = int(size.cy) - f->ClientHeight();
    const int w = std::min(f->ClientWidth(), work.Width() - frameW), hh = std::min(f->ClientHeight(), work.Height() - frameH);
    if (w != f->ClientWidth() || hh != f->ClientHeight()) {
      f->SetClientSize(std::max(w, 1), std::max(hh, 1));
      size = FormWindowSize(f, style, ex);
    }
  }
  POINT at{now.left, now.top};
  if (f->CenterOnScreen) {
    TPoint p = CenterInArea(WorkAreaFor(GetWindow(h, GW_OWNER), h), int(size.cx), int(size.cy));
    at = {p.X, p.Y};
  }
  PlaceForm(f, h, at);
}

// Room below a drop-down list's edit part for its list, in the list's pixels.
int ComboDropRoom(const TControl* c) { return c->ScaleValue(200); }

TControl* ObjectOf(HWND h) { return h ? static_cast<TControl*>(GetPropW(h, kObjProp)) : nullptr; }

TShiftState ShiftOf(WPARAM mk) {
  TShiftState s = 0;
  if (mk & MK_SHIFT) s |= ssShift;
  if (mk & MK_CONTROL) s |= ssCtrl;
  if (mk & MK_LBUTTON) s |= ssLeft;
  if (mk & MK_RBUTTON) s |= ssRight;
  if (mk & MK_MBUTTON) s |= ssMiddle;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

TShiftState KeyShift() {
  TShiftState s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  return s;
}

LRESULT Default(HWND h, UINT msg, WPARAM w, LPARAM l) {
  auto orig = reinterpret_cast<WNDPROC>(GetPropW(h, kProcProp));
  return orig ? CallWindowProcW(orig, h, msg, w, l) : DefWindowProcW(h, msg, w, l);
}

bool IsCombo(const TControl* c) { return dynamic_cast<const TComboBox*>(c) != nullptr; }

// Reflects a parent's notification to the child it is about.
bool Reflect(HWND child, UINT cnMsg, WPARAM w, LPARAM l, LRESULT& result) {
  TControl* c = ObjectOf(child);
  if (!c) return false;
  TMessage m{cnMsg, w, l, 0, false};
  c->WndProc(m);
  result = m.Result;
  return m.Handled;
}

void Detach(HWND h, TControl* c) {
  if (auto orig = reinterpret_cast<WNDPROC>(GetPropW(h, kProcProp))) {
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(orig));
    RemovePropW(h, kProcProp);
  }
  RemovePropW(h, kObjProp);
  if (c) {
    c->SetHandle_(nullptr);
    c->SetMouseInside_(false);
    c->SetCaptureFlag_(false);
  }
}

LRESULT HandleMouse(TControl* c, HWND h, UINT msg, WPARAM w, LPARAM l) {
  int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
  TShiftState s = ShiftOf(w);
  switch (msg) {
    case WM_MOUSEMOVE:
      if (!c->MouseInControl()) {
        c->SetMouseInside_(true);
        TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, h, 0};
        TrackMouseEvent(&t);
        c->MouseEnter();
      }
      c->MouseMove(s, x, y);
      break;
    case WM_LBUTTONDOWN: c->MouseDown(TMouseButton::mbLeft, s, x, y); break;
    case WM_RBUTTONDOWN: c->MouseDown(TMouseButton::mbRight, s, x, y); break;
    case WM_MBUTTONDOWN: c->MouseDown(TMouseButton::mbMiddle, s, x, y); break;
    case WM_LBUTTONUP: c->MouseUp(TMouseButton::mbLeft, s, x, y); break;
    case WM_RBUTTONUP: c->MouseUp(TMouseButton::mbRight, s, x, y); break;
    case WM_MBUTTONUP: c->MouseUp(TMouseButton::mbMiddle, s, x, y); break;
    case WM_LBUTTONDBLCLK:
      c->MouseDown(TMouseButton::mbLeft, s | ssDouble, x, y);
      c->DblClick();
      break;
    case WM_RBUTTONDBLCLK: c->MouseDown(TMouseButton::mbRight, s | ssDouble, x, y); break;
  }
  return 0;
}

LRESULT HandleControlMessage(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(l);
    if (cs->lpCreateParams) SetPropW(h, kObjProp, cs->lpCreateParams);
  }
  TControl* c = ObjectOf(h);
  if (!c) return Default(h, msg, w, l);
  if (msg == WM_NCDESTROY) {
    LRESULT r = Default(h, msg, w, l);
    Detach(h, c);
    return r;
  }

  TMessage m{msg, w, l, 0, false};
  c->WndProc(m);
  if (m.Handled) return m.Result;

  auto* wc = dynamic_cast<TWinControl*>(c);
  bool native = GetPropW(h, kProcProp) != nullptr;
  LRESULT reflected = 0;
  switch (msg) {
    case WM_PAINT:
      if (c->IsPainted()) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        c->PaintWindow();
        if (TBitmap* b = c->PaintBuffer(); b && b->Handle())
          BitBlt(dc, 0, 0, b->Width(), b->Height(), static_cast<HDC>(b->Handle()), 0, 0, SRCCOPY);
        EndPaint(h, &ps);
        return 0;
      }
      break;
    case WM_ERASEBKGND:
      if (c->SkipErase()) return 1;
      if (!native) {
        RECT r;
        GetClientRect(h, &r);
        FillRect(reinterpret_cast<HDC>(w), &r, Reg().Brush(ColorToRGB(c->Color())));
        return 1;
      }
      break;
    case WM_COMMAND:
      if (l && Reflect(reinterpret_cast<HWND>(l), CN_COMMAND, w, l, reflected)) return reflected;
      break;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      if (hdr && Reflect(hdr->hwndFrom, CN_NOTIFY, w, l, reflected)) return reflected;
      break;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(l);
      if (dis && Reflect(dis->hwndItem, CN_DRAWITEM, w, l, reflected)) {
        // An owner-drawn control painted into its buffer: one copy to the item.
        if (TControl* item = ObjectOf(dis->hwndItem))
          if (TBitmap* b = item->PaintBuffer(); b && b->Handle())
            BitBlt(dis->hDC, dis->rcItem.left, dis->rcItem.top, b->Width(), b->Height(),
                   static_cast<HDC>(b->Handle()), 0, 0, SRCCOPY);
        return reflected;
      }
      break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
      if (TControl* child = ObjectOf(reinterpret_cast<HWND>(l))) {
        HDC dc = reinterpret_cast<HDC>(w);
        COLORREF back = ColorToRGB(child->Color());
        SetTextColor(dc, ColorToRGB(child->Font().Color));
        SetBkColor(dc, back);
        return reinterpret_cast<LRESULT>(Reg().Brush(back));
      }
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      HandleMouse(c, h, msg, w, l);
      if (!ObjectOf(h)) return 0;  // the handler destroyed the control
      if (!native) return 0;
      break;
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE:
      // The capture went elsewhere (Alt+Tab, a popup, another window's
      // SetCapture): the control stops what it was doing with the mouse, and
      // its next press captures again.
      if (c->MouseCapture() && (msg == WM_CANCELMODE || reinterpret_cast<HWND>(l) != h)) {
        c->SetCaptureFlag_(false);
        if (msg == WM_CANCELMODE && GetCapture() == h) ReleaseCapture();
        c->CaptureLost();
        if (!ObjectOf(h)) return 0;
      }
      break;
    case WM_MOUSELEAVE:
      c->SetMouseInside_(false);
      c->MouseLeave();
      if (!native) return 0;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (wc) {
        uint16_t key = uint16_t(w);
        if (TForm* f = wc->ParentForm(); f && f != wc && f->KeyPreview) f->KeyDown(key, KeyShift());
        if (key != 0) wc->KeyDown(key, KeyShift());
        if (key == 0) return 0;
        if (key == VK_TAB && !(Default(h, WM_GETDLGCODE, w, 0) & DLGC_WANTTAB)) {
          if (TForm* f = wc->ParentForm()) f->SelectNext(!(KeyShift() & ssShift));
          return 0;
        }
        w = key;
      }
      break;
    case WM_KEYUP:
      if (wc) {
        uint16_t key = uint16_t(w);
        wc->KeyUp(key, KeyShift());
        if (key == 0) return 0;
        w = key;
      }
      break;
    case WM_CHAR:
      if (wc) {
        wchar_t ch = wchar_t(w);
        if (ch == L'\t') return 0;  // tab moved the focus on key down
        wc->KeyPress(ch);
        if (ch == 0) return 0;
        w = WPARAM(ch);
      }
      break;
    case WM_MOUSEWHEEL:
      if (wc) {
        POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        TShiftState s = ShiftOf(GET_KEYSTATE_WPARAM(w));
        int delta = GET_WHEEL_DELTA_WPARAM(w);
        for (TWinControl* t = wc; t; t = t->Parent()) {
          POINT q = p;
          if (t->Handle()) ScreenToClient(H(t), &q);
          if (t->DoMouseWheel(s, delta, TPoint{int(q.x), int(q.y)})) return 0;
        }
        // Unhandled: a standard control does what it does with the wheel (the
        // log scrolls); ours have nothing more to do.
        if (!native) return 0;
      }
      break;
    case WM_SETFOCUS:
      if (wc)
        if (TForm* f = wc->ParentForm(); f && f != wc) f->FocusControl_(wc);
      break;
    case WM_GETDLGCODE:
      if (!native) return c->DialogCode();
      return Default(h, msg, w, l) | c->DialogCode();
    case WM_ACTIVATE:
      if (auto* f = dynamic_cast<TForm*>(c); f && LOWORD(w) != WA_INACTIVE) {
        if (TWinControl* a = f->ActiveControl(); a && a->Handle()) SetFocus(H(a));
        return 0;
      }
      break;
    case WM_SIZE:
      // Only a form the user can size follows its window; a fixed one keeps
      // the client size it was laid out for (PlaceForm corrects the frame).
      if (auto* f = dynamic_cast<TForm*>(c); f && f->Sizeable && w != SIZE_MINIMIZED)
        f->ClientResized_(LOWORD(l), HIWORD(l));
      break;
    case WM_GETMINMAXINFO:
      if (auto* f = dynamic_cast<TForm*>(c); f && f->Sizeable && (f->MinClientWidth > 0 || f->MinClientHeight > 0)) {
        RECT r{0, 0, f->ScaleValue(f->MinClientWidth), f->ScaleValue(f->MinClientHeight)};
        const DWORD style = DWORD(GetWindowLongPtrW(h, GWL_STYLE)), ex = DWORD(GetWindowLongPtrW(h, GWL_EXSTYLE));
        if (!(Dpi().adjustForDpi && Dpi().adjustForDpi(&r, style, FALSE, ex, UINT(f->PixelsPerInch()))))
          AdjustWindowRectEx(&r, style, FALSE, ex);
        auto* mm = reinterpret_cast<MINMAXINFO*>(l);
        mm->ptMinTrackSize.x = r.right - r.left;
        mm->ptMinTrackSize.y = r.bottom - r.top;
        return 0;
      }
      break;
    case WM_MOVE:
      if (auto* f = dynamic_cast<TForm*>(c)) {
        RECT r;
        GetWindowRect(h, &r);
        f->UpdateBounds_(r.left, r.top, f->Width(), f->Height());
      }
      break;
    case 0x02E0:  // WM_DPICHANGED: the form moved to a screen of another DPI
      if (auto* f = dynamic_cast<TForm*>(c)) {
        f->ScaleForPixelsPerInch(LOWORD(w));
        // Windows suggests where the window goes; the size follows our own layout.
        RECT now;
        GetWindowRect(h, &now);
        auto* at = reinterpret_cast<const RECT*>(l);
        PlaceForm(f, h, at ? POINT{at->left, at->top} : POINT{now.left, now.top});
        if (f->Sizeable) {
          // Scaled up, a window the user can size may outgrow its new screen
          // (a laptop at 150 %): cut to that work area, as when it was made;
          // its WM_SIZE lays it out again.
          const TRect work = WorkAreaOf(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST));
          RECT r;
          GetWindowRect(h, &r);
          const int width = std::min(int(r.right - r.left), work.Width());
          const int height = std::min(int(r.bottom - r.top), work.Height());
          if (width != r.right - r.left || height != r.bottom - r.top)
            SetWindowPos(h, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        }
        return 0;
      }
      break;
    case DM_GETDEFID:
      // The dialog manager's Enter: the focused push button is the default one.
      if (dynamic_cast<TForm*>(c)) {
        HWND focus = GetFocus();
        wchar_t cls[8] = {};
        LONG_PTR type = focus ? GetWindowLongPtrW(focus, GWL_STYLE) & BS_TYPEMASK : -1;
        if (focus && IsChild(h, focus) && GetClassNameW(focus, cls, 8) && !lstrcmpiW(cls, L"Button") &&
            (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW))
          return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
        return 0;
      }
      break;
    case WM_CLOSE:
      if (auto* f = dynamic_cast<TForm*>(c)) {
        f->Close();
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
    case WM_CONTEXTMENU: {
      // Moving, sizing and the edit's menu run a modal loop that serves the
      // host's windows as well.
      platform::HostFpScope hostWords;
      return Default(h, msg, w, l);
    }
  }
  return Default(h, msg, w, l);
}

LRESULT HandleUtilityMessage(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_TIMER) {
    auto it = Reg().timers.find(w);
    if (it != Reg().timers.end()) it->second->Tick();
    return 0;
  }
  if (msg == CM_RELEASE) {
    auto* f = reinterpret_cast<TForm*>(l);
    if (Reg().releases.erase(f) && f->ReleaseDue_()) {
      delete f;
      if (Reg().teardownPending && Reg().forms.empty() && Reg().releases.empty()) Reg().Teardown();
    }
    return 0;
  }
  return DefWindowProcW(h, msg, w, l);
}

// Nothing may be thrown through Windows into the host: a failure inside a
// handler ends that message with the default answer. Every message is handled
// with our floating-point words and gives the host its own back.
LRESULT CALLBACK ControlProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  platform::FpEnvGuard fpEnv;
  try {
    TControl* c = ObjectOf(h);
    TForm::HandlerScope scope(c ? c->ParentForm() : nullptr);  // a release waits for this handler
    return HandleControlMessage(h, msg, w, l);
  } catch (...) {
    return 0;
  }
}

LRESULT CALLBACK UtilityProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  platform::FpEnvGuard fpEnv;
  try {
    return HandleUtilityMessage(h, msg, w, l);
  } catch (...) {
    return 0;
  }
}


// ---- the keyboard, whatever the host's message loop does -------------------------
//
// Our dialog lives on the host's loop. Hosts built with MFC translate the main
// window's accelerators for every message of the thread, Delphi hosts offer
// each key to the nearest of their windows up the GetParent chain (which from
// our owned popup leads to the host's form): either way our edits never see
// Delete, Tab or Enter. A WH_GETMESSAGE hook sees a message before the loop
// that took it, so key and character messages for our windows are handled
// here, by our own key handling and dispatch, and emptied (WM_NULL) for the
// host's loop.

bool IsKeyMessage(UINT m) {
  return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_DEADCHAR || m == WM_SYSKEYDOWN ||
         m == WM_SYSKEYUP || m == WM_SYSCHAR || m == WM_SYSDEADCHAR;
}

// A window of one of our forms (the form or any window inside it).
bool IsOurs(HWND h) {
  HWND root = h ? GetAncestor(h, GA_ROOT) : nullptr;
  if (!root) return false;
  TForm* f = dynamic_cast<TForm*>(ObjectOf(root));
  return f && Reg().forms.count(f) && ObjectOf(h) != nullptr;
}

bool IsPushButton(HWND h) {
  wchar_t cls[8] = {};
  if (!GetClassNameW(h, cls, 8) || lstrcmpiW(cls, L"Button")) return false;
  const LONG_PTR type = GetWindowLongPtrW(h, GWL_STYLE) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

LRESULT CALLBACK KeyHookProc(int code, WPARAM w, LPARAM l) {
  static bool inside = false;
  // Only a message being removed: an idle loop that peeks without removing
  // would otherwise have the key handled twice. Nested inside our own
  // handling (a loop of ours dispatching), messages go their usual way.
  if (code == HC_ACTION && w == PM_REMOVE && !inside) {
    MSG* m = reinterpret_cast<MSG*>(l);
    if (m && IsKeyMessage(m->message) && IsOurs(m->hwnd)) {
      platform::FpEnvGuard fpEnv;
      try {
        inside = true;
        struct Leave {
          ~Leave() { inside = false; }
        } leave;
        MSG msg = *m;
        const UINT key = UINT(msg.wParam);
        if (IsPushButton(msg.hwnd) && ((msg.message == WM_KEYDOWN && key == VK_RETURN) ||
                                       (msg.message == WM_KEYUP && key == VK_SPACE))) {
          // Enter, or Space let go, presses the button: as a posted click, so
          // that what it starts (a whole run) runs from the loop's dispatch,
          // as a mouse click does, never inside the host's GetMessage.
          PostMessageW(msg.hwnd, BM_CLICK, 0, 0);
        } else if (IsPushButton(msg.hwnd) && msg.message == WM_KEYDOWN && key == VK_SPACE) {
          // Pressed on key up only.
        } else {
          TranslateMessage(&msg);
          DispatchMessageW(&msg);
        }
      } catch (...) {
      }
      m->message = WM_NULL;  // the host's loop gets nothing to translate
      m->wParam = 0;
      m->lParam = 0;
    }
  }
  return CallNextHookEx(nullptr, code, w, l);
}

void InstallKeyHook() {
  if (Reg().keyHook) return;
  Reg().keyHook = SetWindowsHookExW(WH_GETMESSAGE, KeyHookProc, nullptr, GetCurrentThreadId());
}

}  // namespace

bool HasWindows() { return true; }

void CreateWindowFor(TControl* c) {
  if (c->HandleAllocated()) return;
  ScopedActivation activation;
  TCreateParams p;
  c->CreateParams(p);
  const wchar_t* cls = p.WinClass.empty() ? Reg().ClassName() : p.WinClass.c_str();
  bool native = !p.WinClass.empty();
  HWND parent = nullptr;
  DWORD style = p.Style, ex = p.ExStyle;
  int x = c->Left(), y = c->Top(), w = c->Width(), h = c->Height();
  HMENU id = nullptr;
  if (auto* f = dynamic_cast<TForm*>(c)) {
    parent = f->PopupParent && f->PopupParent->HandleAllocated() ? H(f->PopupParent)
                                                                 : static_cast<HWND>(Application().Handle);
    style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (f->Sizeable) style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    ex = WS_EX_CONTROLPARENT | (f->DialogBorder && !f->Sizeable ? WS_EX_DLGMODALFRAME : 0) |
         (f->StayOnTop ? WS_EX_TOPMOST : 0);
    SIZE size = FormWindowSize(f, style, ex);
    w = size.cx;
    h = size.cy;
    if (f->CenterOnScreen) {
      TPoint p = CenterInArea(WorkAreaFor(parent, nullptr), w, h);
      x = p.X;
      y = p.Y;
    }
  } else {
    if (!c->Parent() || !c->Parent()->HandleAllocated()) return;
    parent = H(c->Parent());
    style |= WS_CHILD;
    if (c->Visible()) style |= WS_VISIBLE;
    id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(Reg().nextId++));
    if (IsCombo(c)) h += ComboDropRoom(c);
  }
  if (!c->Enabled()) style |= WS_DISABLED;
  HWND hwnd = CreateWindowExW(ex, cls, c->GetText().c_str(), style, x, y, w, h, parent, id,
                              ModuleInstance(), native ? nullptr : c);
  if (!hwnd) return;
  if (native) {
    // The skin takes every colour from the system colours: the classic
    // painting, never a visual style that ignores them.
    SetWindowTheme(hwnd, L"", L"");
    SetPropW(hwnd, kObjProp, c);
    auto orig = SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ControlProc));
    SetPropW(hwnd, kProcProp, reinterpret_cast<HANDLE>(orig));
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(Reg().Font(c->Font())), FALSE);
  }
  c->SetHandle_(hwnd);
  if (auto* f = dynamic_cast<TForm*>(c)) {
    Reg().forms.insert(f);
    InstallKeyHook();  // until the back end is given back at finalize
  }
  if (auto* f = dynamic_cast<TForm*>(c)) {
    // Before the children exist, so that they are made at their scaled bounds.
    FitFormToDpi(f, hwnd);
    RECT r;
    GetWindowRect(hwnd, &r);
    f->UpdateBounds_(r.left, r.top, f->Width(), f->Height());
  }
  c->CreateWnd();
}

void DestroyWindowFor(TControl* c) {
  if (auto* f = dynamic_cast<TForm*>(c)) Reg().forms.erase(f);
  HWND h = H(c);
  if (!h) return;
  c->DestroyWnd();
  {
    // Activation and focus move to the host's windows: their handlers run
    // in the host's words (ours come back in our window procedure).
    platform::HostFpScope hostWords(false);
    DestroyWindow(h);  // WM_NCDESTROY detaches the object
  }
  if (c->HandleAllocated()) Detach(h, c);
}

void SetBounds(TControl* c) {
  HWND h = H(c);
  if (auto* f = dynamic_cast<TForm*>(c)) {
    SIZE size = FormWindowSize(f, DWORD(GetWindowLongPtrW(h, GWL_STYLE)), DWORD(GetWindowLongPtrW(h, GWL_EXSTYLE)));
    SetWindowPos(h, nullptr, f->Left(), f->Top(), size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  int extra = IsCombo(c) ? ComboDropRoom(c) : 0;
  MoveWindow(h, c->Left(), c->Top(), c->Width(), c->Height() + extra, TRUE);
}

void SetVisible(TControl* c) {
  bool top = dynamic_cast<TForm*>(c) != nullptr;
  platform::HostFpScope hostWords(false);  // showing or hiding a form activates host windows
  ShowWindow(H(c), c->Visible() ? (top ? SW_SHOW : SW_SHOWNA) : SW_HIDE);
}

void SetEnabled(TControl* c) { EnableWindow(H(c), c->Enabled()); }
void SetText(TControl* c) { SetWindowTextW(H(c), c->GetText().c_str()); }

void SetFont(TControl* c) {
  HWND h = H(c);
  if (GetPropW(h, kProcProp))  // native controls draw their own text
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(Reg().Font(c->Font())), TRUE);
}
void Invalidate(TControl* c) { InvalidateRect(H(c), nullptr, !c->IsPainted()); }
void UpdateNow(TControl* c) { UpdateWindow(H(c)); }
intptr_t Send(TControl* c, unsigned msg, uintptr_t w, intptr_t l) { return SendMessageW(H(c), msg, w, l); }
void SetFocus(TWinControl* c) {
  platform::HostFpScope hostWords(false);  // the window losing the focus may be the host's
  ::SetFocus(H(c));
}
intptr_t DefaultProc(TControl* c, unsigned msg, uintptr_t w, intptr_t l) { return Default(H(c), msg, w, l); }

void SetCapture(TControl* c, bool on) {
  if (on) ::SetCapture(H(c));
  else if (GetCapture() == H(c)) ReleaseCapture();
}

TPoint ClientToScreen(const TControl* c, TPoint p) {
  POINT q{p.X, p.Y};
  ::ClientToScreen(H(c), &q);
  return {int(q.x), int(q.y)};
}

void BringToFront(TForm* f) {
  platform::HostFpScope hostWords(false);  // the host's windows hear of the activation
  ShowWindow(H(f), SW_SHOW);
  SetWindowPos(H(f), f->StayOnTop ? HWND_TOPMOST : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(H(f));
}

void ProcessMessages() {
  // The host's windows get their messages with the host's words; ours set
  // our own again in their window procedure.
  platform::HostFpScope hostWords;
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Kept while a run holds it (the run then ends as a cancel), else left
      // for the host's own loop. Either way this loop stops: a quit put back
      // would be taken again at once.
      if (!Application().KeepQuit_(int(msg.wParam))) PostQuitMessage(int(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void PostQuit(int exitCode) { PostQuitMessage(exitCode); }

bool SetWindowEnabled(void* window, bool enabled) {
  HWND h = static_cast<HWND>(window);
  if (!h || !IsWindow(h)) return false;
  // WM_ENABLE and the like run the host's code.
  platform::HostFpScope hostWords(false);
  return !EnableWindow(h, enabled ? TRUE : FALSE);  // nonzero: it was disabled
}

void PostRelease(TForm* f) {
  Reg().releases.insert(f);
  PostMessageW(Reg().Utility(), CM_RELEASE, 0, reinterpret_cast<LPARAM>(f));
}

void ReleaseResources() {
  if (Reg().forms.empty() && Reg().releases.empty()) Reg().Teardown();
  else Reg().teardownPending = true;
}

int MessageBox(void* owner, const std::wstring& text, const std::wstring& caption, unsigned flags) {
  platform::HostFpScope hostWords;  // its modal loop serves the host's windows too
  return MessageBoxW(static_cast<HWND>(owner), text.c_str(), caption.c_str(), flags);
}

void StartTimer(TTimer* t, unsigned ms) {
  StopTimer(t);
  UINT_PTR id = Reg().nextTimer++;
  Reg().timers[id] = t;
  Reg().timerIds[t] = id;
  SetTimer(Reg().Utility(), id, ms, nullptr);
}

void StopTimer(TTimer* t) {
  auto it = Reg().timerIds.find(t);
  if (it == Reg().timerIds.end()) return;
  KillTimer(Reg().Utility(), it->second);
  Reg().timers.erase(it->second);
  Reg().timerIds.erase(it);
}

std::wstring GetWindowText(TControl* c) {
  int n = GetWindowTextLengthW(H(c));
  std::wstring s(size_t(n) + 1, L'\0');
  n = ::GetWindowTextW(H(c), &s[0], n + 1);
  s.resize(size_t(n));
  return s;
}

void SetComboItems(TControl* c, const std::vector<std::wstring>& items, int index) {
  SendMessageW(H(c), CB_RESETCONTENT, 0, 0);
  for (auto& s : items) SendMessageW(H(c), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  SendMessageW(H(c), CB_SETCURSEL, WPARAM(index), 0);
}

void SetTabs(TControl* c, const std::vector<std::wstring>& captions, int index) {
  SendMessageW(H(c), TCM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < captions.size(); ++i) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(captions[i].c_str());
    SendMessageW(H(c), TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  if (index >= 0) SendMessageW(H(c), TCM_SETCURSEL, WPARAM(index), 0);
}

}  // namespace backend
}  // namespace tk
