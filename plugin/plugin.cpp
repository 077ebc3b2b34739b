// The library's exports. Nothing is ever thrown into the host, and each runs
// with our own floating-point words (platform/fp_env.h).

#include <cstring>

#include "dialog/run/host_callback.h"
#include "dialog/main_form.h"
#include "imaging/helper_thread.h"
#include "toolkit/backend.h"
#include "platform/fp_env.h"
#include "toolkit/forms.h"

#include "platform/win32.h"

using tolvane::FormTolvane;
using tolvane::TFormTolvane;

namespace {

// Keeps the library mapped until the process ends. A host that closes may
// call pi_finalize and FreeLibrary from a handler that one of our loops
// dispatched (the run's pumping, a message box, a move loop): that loop must
// find its code still there when the handler returns.
void PinLibrary() {
  static bool pinned = false;
  if (pinned) return;
  HMODULE self = nullptr;
  pinned = GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCWSTR>(&PinLibrary), &self) != FALSE;
}

// Lets go of the dialog; its settings are saved before this returns. A dialog
// that is idle is destroyed at once: a host may unload the library or exit
// without dispatching another message. One with a run under way, or with one
// of its handlers on the stack, is asked to cancel the run and is destroyed
// from the message loop once that has unwound; the library then stays mapped.
void ReleaseDialog() {
  TFormTolvane* form = FormTolvane;
  if (!form) return;
  FormTolvane = nullptr;  // the next activation makes a new dialog
  if (form->RunInProgress() || form->InHandler()) {
    PinLibrary();  // the release has to wait for code of ours on the stack
    form->RequestCancel();
    form->SaveSettings();
    form->Release();
  } else {
    delete form;  // its destruction saves the settings
  }
}

}  // namespace

extern "C" {

__declspec(dllexport) int32_t __stdcall pi_initialize(tolvane::HostCallback callback, char* nameBuffer,
                                                      char* descriptionBuffer, HWND hostWindow) {
  platform::FpEnvGuard fpEnv;
  try {
    // A dialog left from an earlier initialisation goes as at finalize.
    ReleaseDialog();
    tolvane::SetHostCallback(callback);
    static const char kName[] = "RC-Astro BXT, NXT, SXT";
    static const char kDescription[] = "BlurXterminator, NoiseXterminator, StarXterminator";
    if (nameBuffer) std::memcpy(nameBuffer, kName, sizeof kName);
    if (descriptionBuffer) std::memcpy(descriptionBuffer, kDescription, sizeof kDescription);
    tk::Application().Handle = hostWindow;
  } catch (...) {
  }
  return 1;
}

__declspec(dllexport) int32_t __stdcall pi_activate(intptr_t, intptr_t) {
  platform::FpEnvGuard fpEnv;
  try {
    if (!FormTolvane) FormTolvane = new TFormTolvane(&tk::Application());
    FormTolvane->ShowForm();
  } catch (...) {
  }
  return 1;
}

__declspec(dllexport) int32_t __stdcall pi_finalize(intptr_t) {
  platform::FpEnvGuard fpEnv;
  try {
    ReleaseDialog();
    // Window classes and the like go now, or after a pending release: nothing
    // of ours may touch a window when the library is unloaded.
    tk::backend::ReleaseResources();
    // The conversions' kept thread too (no conversion runs while the host is
    // in here: they never dispatch messages).
    tolvane::ReleaseHelperThreads();
  } catch (...) {
  }
  return 1;
}

}  // extern "C"
