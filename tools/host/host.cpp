#include "host.h"

#include <stdexcept>

namespace host {
namespace {

// The single instance that MainProc and Callback reach. It is set by the constructor and cleared
// only by the destructor of that same instance.
StandInHost* g_host = nullptr;
// The opaque handle the callback gives out for the held image; commands 0 and 1 answer only for
// this value.
constexpr intptr_t kImageHandle = 0x1234;
const wchar_t kDialogCaption[] = L"Plugin for RC-Astro BXT, NXT, SXT";

// Timer ids on main_: the repeating probe timer and the once-timer. MainProc tells them apart by
// wParam.
constexpr UINT_PTR kProbeTimer = 1, kOnceTimer = 2;

constexpr UINT kCnBase = 0xBD00;  // Delphi's CN_BASE: a key offered to a control

LRESULT CALLBACK MainProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Any timer other than the once-timer is taken as the probe timer.
  if (msg == WM_TIMER && g_host) {
    if (w == kOnceTimer) g_host->Fire_(w);
    else g_host->Probe_();
    return 0;
  }
  if (msg == WM_COMMAND && g_host && HIWORD(w) == 1) {  // from an accelerator
    g_host->HostCommand_();
    return 0;
  }
  // A key message offered by RunLoop's Delphi kind arrives here as kCnBase plus its own id. For
  // example, WM_KEYDOWN (0x100) comes as 0xBE00. A nonzero answer tells the loop the host took the
  // key.
  if (g_host && msg >= kCnBase + WM_KEYFIRST && msg <= kCnBase + WM_KEYLAST)
    return g_host->HostKey_(msg - kCnBase, w) ? 1 : 0;
  return DefWindowProcW(h, msg, w, l);
}

}  // namespace

// The host's words around one call into the plug-in; the test's own before and after.
class HostWords {
 public:
  // Saves the thread's words and sets the host's only when UseFpuWords has run; otherwise the
  // guard does nothing in either direction.
  HostWords(StandInHost& h, const char* call, bool checkFlags = true)
      : host_(h), call_(call), checkFlags_(checkFlags) {
    if (!host_.fpuSet_) return;
    outside_ = fpu::Get();
    fpu::Set(host_.fpu_.control, host_.fpu_.mxcsr);
  }
  // Reads the words the call left before restoring the outside ones, so the check sees the call's
  // effect rather than the restore.
  ~HostWords() {
    if (!host_.fpuSet_) return;
    fpu::Words after = fpu::Get();
    fpu::Set(outside_.control, outside_.mxcsr);
    // In the host's own message loop the system's code may raise flags of its
    // own: only the control words count there.
    if (!checkFlags_) {
      after.flags = host_.fpu_.flags;
      // Keeps the call's MXCSR control bits but takes the six exception flag bits (mask 0x3F) from
      // the host's words, so only control changes count.
      after.mxcsr = (after.mxcsr & ~0x3Fu) | (host_.fpu_.mxcsr & 0x3Fu);
    }
    if (after != host_.fpu_) host_.fpuChanges.push_back(std::string(call_) + ": " + after.Text());
  }

 private:
  StandInHost& host_;
  const char* call_;
  bool checkFlags_;
  fpu::Words outside_;
};

// Sets the requested words and reads them back, then restores the thread's own words, so the
// host's words apply only inside HostWords guards.
void StandInHost::UseFpuWords(uint16_t x87Control, uint32_t mxcsr) {
  fpu::Words probe = fpu::Get();
  fpu::Set(x87Control, mxcsr);
  fpu_ = fpu::Get();  // as the processor reads them back
  fpu::Set(probe.control, probe.mxcsr);
  fpuSet_ = true;
}

void StandInHost::UseDefaultFpuWords() { fpuSet_ = false; }

// Runs from code the host executes itself (the callback, the probe timer). Flags may differ here,
// but a differing x87 control word or differing MXCSR control bits means the host's code runs with
// words other than its own.
void StandInHost::CheckHostCodeWords_(const char* where) {
  if (!fpuSet_) return;
  const fpu::Words now = fpu::Get();
  // The host's own code may raise flags; its control words must be its own.
  if (now.control != fpu_.control || (now.mxcsr & ~0x3Fu) != (fpu_.mxcsr & ~0x3Fu))
    fpuChanges.push_back(std::string(where) + " ran with " + now.Text());
}

// Registers the window class and creates the main window without WS_VISIBLE. main_ is passed to
// pi_initialize and carries both timers.
StandInHost::StandInHost() {
  g_host = this;
  WNDCLASSW wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VelmorixStandIn";
  RegisterClassW(&wc);
  main_ = CreateWindowExW(0, L"VelmorixStandIn", L"Velmorix stand-in", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                          nullptr, nullptr, wc.hInstance, nullptr);
}

// Unloads before destroying main_, so the messages Unload pumps still have their window.
StandInHost::~StandInHost() {
  Unload();
  if (main_) DestroyWindow(main_);
  if (g_host == this) g_host = nullptr;
}

// Resolves the three exports by name. When one is missing, this returns false, but module_ stays
// set and the library stays loaded.
bool StandInHost::Load(const std::wstring& dllPath) {
  module_ = LoadLibraryW(dllPath.c_str());
  if (!module_) return false;
  init_ = reinterpret_cast<InitializeFn>(reinterpret_cast<void*>(GetProcAddress(module_, "pi_initialize")));
  activate_ = reinterpret_cast<ActivateFn>(reinterpret_cast<void*>(GetProcAddress(module_, "pi_activate")));
  finalize_ = reinterpret_cast<FinalizeFn>(reinterpret_cast<void*>(GetProcAddress(module_, "pi_finalize")));
  return init_ && activate_ && finalize_;
}

// Pumps before freeing, so messages already waiting for the plug-in's windows reach its code while
// it is still mapped.
void StandInHost::Unload() {
  if (module_) {
    Pump();
    HostWords words(*this, "FreeLibrary");
    FreeLibrary(module_);
    module_ = nullptr;
  }
}

void StandInHost::UnloadWithoutPumping() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
}

// Fixed 256-byte buffers for the plug-in's zero-terminated name and description. They start
// zeroed, so an untouched buffer reads as empty.
int32_t StandInHost::Initialize() {
  char name[256] = {}, description[256] = {};
  HostWords words(*this, "pi_initialize");
  int32_t r = init_(&StandInHost::Callback, name, description, main_);
  name_ = name;
  description_ = description;
  return r;
}

int32_t StandInHost::Activate() {
  HostWords words(*this, "pi_activate");
  return activate_(0, 0);
}

int32_t StandInHost::Finalize() {
  HostWords words(*this, "pi_finalize");
  return finalize_(0);
}

void StandInHost::SetNoImage() {
  hasImage_ = false;
  green_.clear();
  red_.clear();
  blue_.clear();
}

// Plane serves green_ for every index of a mono image.
void StandInHost::SetMono(int width, int height, std::vector<float> samples) {
  hasImage_ = true;
  colour_ = false;
  width_ = width;
  height_ = height;
  green_ = std::move(samples);
  red_ = std::vector<float>();  // a colour image's planes let go, not kept as capacity
  blue_ = std::vector<float>();
}

void StandInHost::SetColour(int width, int height, std::vector<float> red, std::vector<float> green,
                            std::vector<float> blue) {
  hasImage_ = true;
  colour_ = true;
  width_ = width;
  height_ = height;
  red_ = std::move(red);
  green_ = std::move(green);
  blue_ = std::move(blue);
}

// Host index 0 gives green (or mono), 2 gives red, and anything else gives blue. On a colour
// image, both index 3 and index 1 give blue_.
const std::vector<float>& StandInHost::Plane(int index) const {
  if (!colour_ || index == 0) return green_;
  return index == 2 ? red_ : blue_;
}

// The static entry handed to pi_initialize; without a live host, every command answers 0.
intptr_t WINAPI StandInHost::Callback(uint8_t command, intptr_t handle, intptr_t first, intptr_t second) {
  return g_host ? g_host->Serve(command, handle, first, second) : 0;
}

// Records each call before answering, so Commands shows the order of requests. Command 16 with
// handle 4096 looks up the image, 1 writes width and height through the two pointers, and 0 writes
// the address of plane second. Any other command is only recorded and answers 0; the plane pointer
// handed out is writable, so the plug-in can change the samples in place.
intptr_t StandInHost::Serve(uint8_t command, intptr_t handle, intptr_t first, intptr_t second) {
  CheckHostCodeWords_("the host callback");
  calls_.push_back({command, handle, first, second});
  switch (command) {
    case 16:
      return (hasImage_ && handle == 4096) ? kImageHandle : 0;
    case 1:
      if (handle == kImageHandle) {
        *reinterpret_cast<int32_t*>(first) = width_;
        *reinterpret_cast<int32_t*>(second) = height_;
      }
      return 0;
    case 0:
      if (handle == kImageHandle) {
        float* p = const_cast<float*>(Plane(int(second)).data());
        *reinterpret_cast<float**>(first) = p;
      }
      return 0;
    default:
      return 0;
  }
}

// Clears earlier results and starts a 30 ms repeating timer, which only fires while someone
// dispatches this thread's messages.
void StandInHost::ArmProbes(bool alsoStart) {
  probeStart_ = alsoStart;
  busyProbes.clear();
  startProbes.clear();
  SetTimer(main_, kProbeTimer, 30, nullptr);
}

void StandInHost::DisarmProbes() { KillTimer(main_, kProbeTimer); }

// Resets fired, firedBusy and firedAnswer so a test can tell whether this arming fired.
// firedHostEnabled, firedStartCaption and firedAt keep their old values until it does.
void StandInHost::ArmOnce(TimerAction action, unsigned ms) {
  once_ = action;
  onceWhen_.clear();
  fired = false;
  firedBusy = firedAnswer = -1;
  SetTimer(main_, kOnceTimer, ms, nullptr);
}

// onceWhen_ is set after ArmOnce, which clears it, so the 20 ms timer keeps ticking until the log
// shows the text.
void StandInHost::ArmOnceWhenLogShows(TimerAction action, const std::wstring& text) {
  ArmOnce(action, 20);
  onceWhen_ = text;
}

void StandInHost::Fire_(UINT_PTR id) {
  // Still waiting for the log text: the timer stays running and acts on a later tick.
  if (!onceWhen_.empty() && LogText().find(onceWhen_) == std::wstring::npos) return;
  // Killed before acting, since the action may dispatch messages and could otherwise re-enter here
  // on the next tick.
  KillTimer(main_, id);
  fired = true;
  HWND d = Dialog();
  // The busy answer is taken before acting; -1 when no dialog is open.
  firedBusy = d ? SendMessageW(d, 1044, 1022, 1022) : -1;
  firedHostEnabled = IsWindowEnabled(main_) != FALSE;
  HWND start = FindButton(d, L"Start");
  // The Start button reads Stop during a run, so both captions are tried.
  if (!start) start = FindButton(d, L"Stop");
  firedStartCaption = start ? WindowText(start) : L"";
  firedAt = GetTickCount();
  switch (once_) {
    case TimerAction::Finalize: firedAnswer = Finalize(); break;
    case TimerAction::Initialize: firedAnswer = Initialize(); break;
    case TimerAction::Cancel: firedAnswer = d ? SendMessageW(d, 1044, 1023, 1023) : -1; break;
    case TimerAction::EscapeToDialog:
      if (d) PostMessageW(d, WM_KEYDOWN, VK_ESCAPE, 1);
      break;
    case TimerAction::EscapeToLog:
      if (HWND memo = FindChildByClass(d, L"Edit", ES_MULTILINE | ES_READONLY)) PostMessageW(memo, WM_KEYDOWN, VK_ESCAPE, 1);
      break;
    case TimerAction::ClickStart:
      if (start) SendMessageW(start, BM_CLICK, 0, 0);
      break;
    case TimerAction::CloseBox:
      if (d) SendMessageW(d, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case TimerAction::PostQuit: PostQuitMessage(kQuitCode); break;
    case TimerAction::Observe: break;
    case TimerAction::FinalizeAndUnload:
      firedAnswer = Finalize();
      // Frees without pumping. When this fires during a run, the plug-in's code is still on the
      // call stack below this timer.
      UnloadWithoutPumping();
      break;
  }
}

// Each tick with a dialog open appends the busy answer and, when armed with alsoStart, the answer
// to a nested start request.
void StandInHost::Probe_() {
  CheckHostCodeWords_("the host's window procedure");
  HWND d = Dialog();
  if (!d) return;
  busyProbes.push_back(SendMessageW(d, 1044, 1022, 1022));
  if (probeStart_) startProbes.push_back(SendMessageW(d, 1044, 1021, 1021));
}

bool StandInHost::HostKey_(UINT msg, WPARAM key) {
  // The host's form takes the keys a Delphi form's controls would.
  const bool taken = (msg == WM_KEYDOWN || msg == WM_CHAR) &&
                     (key == VK_TAB || key == VK_DELETE || key == VK_RETURN || key == VK_ESCAPE ||
                      (msg == WM_CHAR && (key == L'\t' || key == L'\r' || key == 27)));
  if (taken) ++hostKeys;
  return taken;
}

// until() is checked before each message, so a true answer ends the loop without dispatching
// anything. The timeout uses unsigned tick subtraction, which stays right across a GetTickCount
// wrap.
bool StandInHost::RunLoop(LoopKind kind, unsigned timeoutMs, const std::function<bool()>& until) {
  HostWords words(*this, "the host's loop", false);
  static const ACCEL kAccel[] = {
      {FVIRTKEY, VK_DELETE, 101},         {FVIRTKEY, VK_RETURN, 102},         {FVIRTKEY, VK_ESCAPE, 103},
      {FVIRTKEY, VK_TAB, 104},            {FVIRTKEY | FCONTROL, 'C', 105},    {FVIRTKEY | FCONTROL, 'V', 106},
      {FVIRTKEY | FCONTROL, 'Z', 107},
  };
  HACCEL accel = CreateAcceleratorTableW(const_cast<ACCEL*>(kAccel), int(sizeof kAccel / sizeof kAccel[0]));
  const UINT_PTR wake = SetTimer(nullptr, 0, 20, nullptr);  // GetMessage returns now and then
  const DWORD start = GetTickCount();
  bool done = false;
  MSG m;
  while (!(done = until()) && GetTickCount() - start < timeoutMs) {
    if (kind == LoopKind::Mfc) PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // the idle check
    const BOOL got = GetMessageW(&m, nullptr, 0, 0);
    // WM_QUIT ends the loop and is posted again with its exit code, so an enclosing loop also sees
    // it.
    if (got == 0) {
      PostQuitMessage(int(m.wParam));  // for whoever asked
      break;
    }
    if (got < 0) break;
    // A match sends WM_COMMAND to main_, where HostCommand_ counts it, and the message is not
    // dispatched further.
    if (kind == LoopKind::Mfc && TranslateAcceleratorW(main_, accel, &m)) continue;
    if (kind == LoopKind::Delphi && m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) {
      bool taken = false;
      // Walks up from the key's window to the nearest host main window. Keys of windows with no
      // host ancestor are dispatched normally.
      for (HWND h = m.hwnd; h; h = GetParent(h)) {
        wchar_t cls[32] = {};
        GetClassNameW(h, cls, 32);
        if (lstrcmpW(cls, L"VelmorixStandIn") == 0) {
          taken = SendMessageW(h, kCnBase + m.message, m.wParam, m.lParam) != 0;
          break;
        }
      }
      if (taken) continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  KillTimer(nullptr, wake);
  DestroyAcceleratorTable(accel);
  return done;
}

HWND StandInHost::Dialog() const { return FindDialogWindow(); }

intptr_t StandInHost::SendStart() { return Send(1044, 1021, 1021); }
intptr_t StandInHost::SendBusy() { return Send(1044, 1022, 1022); }

// Without a dialog this answers -1, but the host's words are still set and checked.
intptr_t StandInHost::Send(UINT msg, WPARAM w, LPARAM l) {
  HWND d = Dialog();
  // A start request runs a whole run, pumping messages: the system's code
  // then runs with the host's words and may raise flags of its own.
  HostWords words(*this, "SendMessage to the dialog", false);
  return d ? SendMessageW(d, msg, w, l) : -1;
}

intptr_t StandInHost::SendTo(HWND window, UINT msg, WPARAM w, LPARAM l) {
  HostWords words(*this, "SendMessage to a control");
  return SendMessageW(window, msg, w, l);
}

void StandInHost::Pump() {
  HostWords words(*this, "message loop", false);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// TCM_SETCURSEL sends no TCN_SELCHANGE, so the notification is sent to the tab's parent by hand.
// The result tells whether the selection took.
bool StandInHost::SelectPage(int index) {
  HWND tab = FindChildByClass(Dialog(), L"SysTabControl32", 0);
  if (!tab) return false;
  HostWords words(*this, "page change");
  SendMessageW(tab, TCM_SETCURSEL, WPARAM(index), 0);
  NMHDR hdr{tab, UINT_PTR(GetDlgCtrlID(tab)), UINT(TCN_SELCHANGE)};
  SendMessageW(GetParent(tab), WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  return SendMessageW(tab, TCM_GETCURSEL, 0, 0) == index;
}

// Reads the length, then the text into a buffer with room for the terminator, then cuts it to the
// count actually copied.
std::wstring StandInHost::LogText() const {
  HWND memo = FindChildByClass(Dialog(), L"Edit", ES_MULTILINE | ES_READONLY);
  if (!memo) return L"";
  HostWords words(const_cast<StandInHost&>(*this), "WM_GETTEXT");
  int n = GetWindowTextLengthW(memo);
  std::wstring s(size_t(n) + 1, L'\0');
  n = GetWindowTextW(memo, &s[0], n + 1);
  s.resize(size_t(n));
  return s;
}

std::vector<int> StandInHost::Commands() const {
  std::vector<int> out;
  for (auto& c : calls_) out.push_back(c.command);
  return out;
}

namespace {
struct FindData {
  const wchar_t* cls;
  DWORD style;
  HWND found;
};

// Stops the enumeration at the first top-level window whose caption matches exactly; titles are
// read into 128 characters.
BOOL CALLBACK FindTop(HWND h, LPARAM l) {
  wchar_t title[128];
  GetWindowTextW(h, title, 128);
  if (lstrcmpW(title, kDialogCaption) == 0) {
    *reinterpret_cast<HWND*>(l) = h;
    return FALSE;
  }
  return TRUE;
}

// Class names match without regard to case, and the window must have every requiredStyle bit, so 0
// accepts any style. EnumChildWindows also visits deeper descendants, and the first match in
// enumeration order wins.
BOOL CALLBACK FindChild(HWND h, LPARAM l) {
  auto* d = reinterpret_cast<FindData*>(l);
  wchar_t cls[64];
  GetClassNameW(h, cls, 64);
  DWORD style = DWORD(GetWindowLongPtrW(h, GWL_STYLE));
  if (lstrcmpiW(cls, d->cls) == 0 && (style & d->style) == d->style) {
    d->found = h;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

std::wstring WindowText(HWND h) {
  wchar_t text[256] = {};
  GetWindowTextW(h, text, 256);
  return text;
}

namespace {
struct ButtonSearch {
  const wchar_t* caption;
  HWND found;
};
BOOL CALLBACK FindButtonProc(HWND h, LPARAM l) {
  auto* s = reinterpret_cast<ButtonSearch*>(l);
  wchar_t cls[16];
  GetClassNameW(h, cls, 16);
  if (lstrcmpiW(cls, L"Button") == 0 && WindowText(h) == s->caption) {
    s->found = h;
    return FALSE;
  }
  return TRUE;
}
}  // namespace

// A null parent gives null. Otherwise this returns the first descendant button whose whole caption
// equals caption.
HWND FindButton(HWND parent, const wchar_t* caption) {
  if (!parent) return nullptr;
  ButtonSearch s{caption, nullptr};
  EnumChildWindows(parent, FindButtonProc, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

// Only windows of the calling thread are searched, so the dialog must belong to the host's thread.
HWND FindDialogWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindTop, reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND FindChildByClass(HWND parent, const wchar_t* cls, DWORD requiredStyle) {
  if (!parent) return nullptr;
  FindData d{cls, requiredStyle, nullptr};
  EnumChildWindows(parent, FindChild, reinterpret_cast<LPARAM>(&d));
  return d.found;
}

}  // namespace host
