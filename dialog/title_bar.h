// The title bar's light or dark colour through the Desktop Window Manager,
// looked up at run time so that systems without it are left untouched.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "toolkit/forms.h"

namespace tolvane {

// The operating-system calls TWindowsDarkBorder makes; tests record them.
struct DwmBinding {
  std::function<void*(const std::wstring&)> loadLibrary;
  std::function<void*(void*, const char*)> getProc;
  std::function<void(void*)> freeLibrary;
  std::function<uint32_t()> windowsBuild;
  std::function<long(void* setter, void* window, uint32_t attribute, const void* value, uint32_t size)> setAttribute;
};
DwmBinding SystemDwmBinding();

class TWindowsDarkBorder : public tk::TObject {
 public:
  explicit TWindowsDarkBorder(DwmBinding binding = SystemDwmBinding()) : os_(std::move(binding)) {}
  ~TWindowsDarkBorder() override;

  void Load();
  void Apply(tk::TForm* form, bool dark);

  void* library = nullptr;
  void* setter = nullptr;
  uint32_t build = 0;
  bool loaded = false;

 private:
  DwmBinding os_;
};

// Acts only when dark differs from the last state applied to the form's
// window (or force and dark). A new window starts light, so a light window
// makes no call and a dialog made again on a dark theme turns dark.
void ApplyDarkBorder(tk::TForm* form, bool dark, bool force);
// The title bar's dark test: green byte of the button face below 0xD8.
bool TitleBarIsDark();

// Tests: replace the process-wide instance's binding and forget every state.
void ResetDarkBorderForTests(DwmBinding binding);

}  // namespace tolvane
