// A stand-in for the host application: loads tolvane.dll, serves the host
// callback for an image it holds, and drives the dialog with window messages.
// The harness of the end-to-end tests and of the demo; never shipped.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/fpu_words.h"
#include "platform/win32.h"

namespace host {

using HostCallback = intptr_t(WINAPI*)(uint8_t, intptr_t, intptr_t, intptr_t);
using InitializeFn = int32_t(WINAPI*)(HostCallback, char*, char*, HWND);
using ActivateFn = int32_t(WINAPI*)(intptr_t, intptr_t);
using FinalizeFn = int32_t(WINAPI*)(intptr_t);

struct Call {
  int command;
  intptr_t handle, first, second;
};

class StandInHost {
 public:
  StandInHost();
  ~StandInHost();

  // Loads the plug-in library; false when it or one of its exports is missing.
  bool Load(const std::wstring& dllPath);
  // Dispatches what is waiting, then frees the library.
  void Unload();
  // Frees the library at once, as a host does that has no message loop left.
  void UnloadWithoutPumping();
  HMODULE Module() const { return module_; }

  int32_t Initialize();
  int32_t Activate();
  int32_t Finalize();

  // The image the callback serves. Monochrome: one array for indices 0, 2 and 3.
  void SetNoImage();
  void SetMono(int width, int height, std::vector<float> samples);
  void SetColour(int width, int height, std::vector<float> red, std::vector<float> green,
                 std::vector<float> blue);
  bool IsColour() const { return colour_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Plane by host index 0 (mono or green), 2 (red), 3 (blue).
  const std::vector<float>& Plane(int index) const;

  HWND MainWindow() const { return main_; }
  HWND Dialog() const;
  intptr_t SendStart();  // message 1044 with the start code
  intptr_t SendBusy();   // message 1044 with the busy code
  intptr_t Send(UINT msg, WPARAM w, LPARAM l);
  intptr_t SendTo(HWND window, UINT msg, WPARAM w, LPARAM l);  // any window of the plug-in
  // Dispatches every waiting message of this thread.
  void Pump();
  // Chooses a page of the dialog's page control as a user's click would.
  bool SelectPage(int index);
  std::wstring LogText() const;

  const std::vector<Call>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  std::vector<int> Commands() const;
  // The floating-point words the host runs with, as a host built with another
  // compiler would (precision, rounding mode, unmasked exceptions). While set,
  // every call into the plug-in (exports, messages, the pump) is made with them
  // and the words found afterwards are checked: each call that left other
  // words (or flags) adds a line to fpuChanges.
  void UseFpuWords(uint16_t x87Control, uint32_t mxcsr);
  void UseDefaultFpuWords();
  std::vector<std::string> fpuChanges;
  void CheckHostCodeWords_(const char* where);

  // The host's own message loop, of the kind real hosts have, run until
  // until() answers true or timeoutMs has passed; false on the timeout.
  //   Plain   GetMessage, TranslateMessage, DispatchMessage, nothing else
  //   Mfc     an idle peek that does not remove, then the main window's
  //           accelerators (Delete, Enter, Esc, Tab, Ctrl+C, Ctrl+V, Ctrl+Z)
  //           tried on every message of the thread, as MFC does for modeless windows
  //   Delphi  every key message first offered as CN_KEYDOWN (0xBD00 + the
  //           message) to the nearest host window up the GetParent chain,
  //           which takes Tab, Delete, Enter and Esc
  enum class LoopKind { Plain, Mfc, Delphi };
  bool RunLoop(LoopKind kind, unsigned timeoutMs, const std::function<bool()>& until);
  // What the host's own window took: accelerator commands and offered keys.
  int hostCommands = 0, hostKeys = 0;
  void HostCommand_() { ++hostCommands; }
  bool HostKey_(UINT msg, WPARAM key);

  const std::string& PluginName() const { return name_; }
  const std::string& PluginDescription() const { return description_; }
  // While armed, a timer of the host's thread sends the busy request (and, if
  // asked, a nested start request) whenever the plug-in dispatches messages.
  void ArmProbes(bool alsoStart);
  void DisarmProbes();
  // A timer of the host's thread that fires once after ms, while the plug-in
  // dispatches messages (or the host pumps): it calls pi_finalize, sends the
  // cancel request, calls pi_initialize again, or posts Esc to the dialog's
  // window or its log; clicks the dialog's Start button (which reads "Stop"
  // in a run), closes the dialog with its close box, posts WM_QUIT with
  // kQuitCode, or calls pi_finalize and frees the library as a closing host does.
  enum class TimerAction {
    Finalize, Initialize, Cancel, EscapeToDialog, EscapeToLog, ClickStart, CloseBox, PostQuit, FinalizeAndUnload,
    Observe  // only notes what it sees
  };
  static constexpr int kQuitCode = 7;
  void ArmOnce(TimerAction action, unsigned ms);
  // The same, as soon as the dialog's log shows text (looked for every 20 ms):
  // the action follows what the run has done, not a guess of how long it takes.
  void ArmOnceWhenLogShows(TimerAction action, const std::wstring& text);
  void Fire_(UINT_PTR id);
  // What the timer saw when it fired: the busy answer before acting, the
  // cancel request's answer, and when (GetTickCount).
  intptr_t firedBusy = -1, firedAnswer = -1;
  // The host's main window enabled, and the Start button's caption, when it fired.
  bool firedHostEnabled = true;
  std::wstring firedStartCaption;
  DWORD firedAt = 0;
  bool fired = false;
  std::vector<intptr_t> busyProbes, startProbes;
  void Probe_();

 private:
  static intptr_t WINAPI Callback(uint8_t command, intptr_t handle, intptr_t first, intptr_t second);
  intptr_t Serve(uint8_t command, intptr_t handle, intptr_t first, intptr_t second);

  HMODULE module_ = nullptr;
  InitializeFn init_ = nullptr;
  ActivateFn activate_ = nullptr;
  FinalizeFn finalize_ = nullptr;
  HWND main_ = nullptr;
  std::string name_, description_;
  bool hasImage_ = false;
  bool colour_ = false;
  int width_ = 0, height_ = 0;
  std::vector<float> green_, red_, blue_;
  std::vector<Call> calls_;
  bool probeStart_ = false;
  TimerAction once_ = TimerAction::Finalize;
  std::wstring onceWhen_;  // empty: the once-timer acts when it first fires
  bool fpuSet_ = false;
  fpu::Words fpu_;
  friend class HostWords;
};

// Dialog windows found by caption among this thread's top-level windows.
HWND FindDialogWindow();
// The log: the dialog's read-only multi-line edit.
HWND FindChildByClass(HWND parent, const wchar_t* cls, DWORD requiredStyle);
// The dialog's push button that reads caption.
HWND FindButton(HWND parent, const wchar_t* caption);
std::wstring WindowText(HWND h);

}  // namespace host
