// The library's exports. Nothing is ever thrown into the host, and each runs
// with our own floating-point words (platform/fp_env.h).

#include <cstring>

#include "dialog/run/host_callback.h"
#include "dialog/main_form.h"
#include "platform/fp_env.h"
#include "toolkit/forms.h"

#include "platform/win32.h"

using tolvane::FormTolvane;
using tolvane::TFormTolvane;

extern "C" {

__declspec(dllexport) int32_t __stdcall pi_initialize(tolvane::HostCallback callback, char* nameBuffer,
                                                      char* descriptionBuffer, HWND hostWindow) {
  platform::FpEnvGuard fpEnv;
  try {
    tolvane::SetHostCallback(callback);
    static const char kName[] = "RC-Astro BXT, NXT, SXT";
    static const char kDescription[] = "BlurXterminator, NoiseXterminator, StarXterminator";
    if (nameBuffer) std::memcpy(nameBuffer, kName, sizeof kName);
    if (descriptionBuffer) std::memcpy(descriptionBuffer, kDescription, sizeof kDescription);
    tk::Application().Handle = hostWindow;
    FormTolvane = nullptr;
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
    if (FormTolvane) FormTolvane->Release();
  } catch (...) {
  }
  return 1;
}

}  // extern "C"
