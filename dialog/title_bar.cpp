#include "dialog/title_bar.h"

#include <memory>

#include "controls/drawing.h"
#include "platform/dynlib.h"
#include "platform/platform.h"

namespace tolvane {

namespace {
constexpr uint32_t kCaptionColor = 35;         // DWMWA_CAPTION_COLOR
constexpr uint32_t kDarkModeOld = 19;          // immersive dark mode before build 18985
constexpr uint32_t kDarkMode = 20;

std::unique_ptr<TWindowsDarkBorder>& Instance() {
  static std::unique_ptr<TWindowsDarkBorder> instance;  // stays for the life of the process
  return instance;
}
bool g_lastDark = false;
DwmBinding* g_testBinding = nullptr;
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
  if (dark == g_lastDark && !(force && dark)) return;
  auto& inst = Instance();
  if (!inst) inst = std::make_unique<TWindowsDarkBorder>(g_testBinding ? *g_testBinding : SystemDwmBinding());
  inst->Apply(form, dark);
  g_lastDark = dark;
}

bool TitleBarIsDark() { return ((tk::ColorToRGB(tk::clBtnFace) >> 8) & 0xFF) < 0xD8; }

void ResetDarkBorderForTests(DwmBinding binding) {
  static DwmBinding held;
  held = std::move(binding);
  g_testBinding = &held;
  Instance().reset();
  g_lastDark = false;
}

}  // namespace tolvane
