#include "dialog/title_bar.h"

#include <vector>

#include "controls/drawing.h"
#include "platform/dynlib.h"
#include "platform/platform.h"

namespace tolvane {

namespace {
constexpr uint32_t kCaptionColor = 35;         // DWMWA_CAPTION_COLOR
constexpr uint32_t kDarkModeOld = 19;          // immersive dark mode before build 18985
constexpr uint32_t kDarkMode = 20;

// The one instance stays for the life of the process and is never destroyed:
// a destructor at unload would free dwmapi.dll under the loader lock.
TWindowsDarkBorder* g_instance = nullptr;
DwmBinding* g_testBinding = nullptr;

// The last state applied to each form's window. A form not listed, or listed
// for a window it no longer has, is light: every new window starts light. Only
// dark forms are listed, and a form leaves the list when it is freed.
class BorderStates : public tk::TComponent {
 public:
  BorderStates() : tk::TComponent(nullptr) {}
  bool Dark(tk::TForm* form) const {
    for (const Entry& e : dark_)
      if (e.form == form) return e.window == form->Handle();
    return false;
  }
  void Set(tk::TForm* form, bool dark) {
    Forget(form);
    if (!dark) return;
    dark_.push_back({form, form->Handle()});
    form->FreeNotification(this);
  }
  void Clear() {
    while (!dark_.empty()) Forget(dark_.back().form);
  }

 protected:
  void Notification(tk::TComponent* c, TOperation op) override {
    if (op != TOperation::opRemove) return;
    for (auto it = dark_.begin(); it != dark_.end(); ++it)
      if (it->form == c) {
        dark_.erase(it);
        return;
      }
  }

 private:
  struct Entry {
    tk::TForm* form;
    void* window;
  };
  void Forget(tk::TForm* form) {
    for (auto it = dark_.begin(); it != dark_.end(); ++it)
      if (it->form == form) {
        dark_.erase(it);
        form->RemoveFreeNotification(this);
        return;
      }
  }
  std::vector<Entry> dark_;
};

BorderStates& States() {
  static BorderStates* states = new BorderStates();  // never destroyed, as the instance
  return *states;
}
}  // namespace

DwmBinding SystemDwmBinding() {
  DwmBinding b;
  b.loadLibrary = [](const std::wstring& n) { return platform::LoadSystemLib(n); };
  b.getProc = [](void* lib, const char* n) { return platform::GetSymbol(lib, n); };
  b.freeLibrary = [](void* lib) { platform::FreeLib(lib); };
  b.windowsBuild = [] { return uint32_t(WindowsBuild()); };
  b.setAttribute = [](void* fn, void* w, uint32_t a, const void* v, uint32_t s) {
    return platform::CallSetWindowAttribute(fn, w, a, v, s);
  };
  return b;
}

TWindowsDarkBorder::~TWindowsDarkBorder() {
  if (loaded) {
    setter = nullptr;
    if (library) os_.freeLibrary(library);
    library = nullptr;
    loaded = false;
  }
}

void TWindowsDarkBorder::Load() {
  if (loaded) return;
  loaded = true;
  library = os_.loadLibrary(L"dwmapi.dll");
  if (!library) return;
  setter = os_.getProc(library, "DwmSetWindowAttribute");
  if (setter) build = os_.windowsBuild();
}

void TWindowsDarkBorder::Apply(tk::TForm* form, bool dark) {
  if (!dark && !loaded) return;  // nothing was ever changed: nothing to undo
  Load();
  if (!library || !setter || build <= 17762) return;
  if (build >= 22621) {
    uint32_t colour = dark ? uint32_t(tk::RGB(76, 76, 76)) : 0xFFFFFFFFu;
    os_.setAttribute(setter, form->Handle(), kCaptionColor, &colour, 4);
  } else {
    int32_t on = dark ? -1 : 0;
    os_.setAttribute(setter, form->Handle(), build < 18985 ? kDarkModeOld : kDarkMode, &on, 4);
  }
}

void ApplyDarkBorder(tk::TForm* form, bool dark, bool force) {
  if (dark == States().Dark(form) && !(force && dark)) return;
  if (!g_instance) g_instance = new TWindowsDarkBorder(g_testBinding ? *g_testBinding : SystemDwmBinding());
  g_instance->Apply(form, dark);
  States().Set(form, dark);
}

bool TitleBarIsDark() { return ((tk::ColorToRGB(tk::clBtnFace) >> 8) & 0xFF) < 0xD8; }

void ResetDarkBorderForTests(DwmBinding binding) {
  static DwmBinding held;
  held = std::move(binding);
  g_testBinding = &held;
  delete g_instance;
  g_instance = nullptr;
  States().Clear();
}


}  // namespace tolvane
