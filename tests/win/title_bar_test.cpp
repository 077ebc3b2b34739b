// The title bar's dark state belongs to each window: a dialog made again (the
// host finalizing and activating the plug-in) or a window made anew starts
// light, so a dark theme turns it dark. The calls are read back through the
// binding's seam, which also passes them on to Wine's dwmapi.
#include <gtest/gtest.h>

#include <vector>

#include "dialog/title_bar.h"
#include "toolkit/forms.h"
// Windows' headers come after ours.
#include "platform/win32.h"

using namespace tolvane;

namespace {

struct Applied {
  HWND window;
  uint32_t attribute, value;
};

struct Seam {
  std::vector<Applied> calls;
  DwmBinding Binding() {
    DwmBinding b = SystemDwmBinding();
    b.windowsBuild = [] { return 19045u; };
    auto real = b.setAttribute;
    b.setAttribute = [this, real](void* fn, void* w, uint32_t a, const void* v, uint32_t size) {
      calls.push_back({static_cast<HWND>(w), a, *static_cast<const uint32_t*>(v)});
      return real(fn, w, a, v, size);
    };
    return b;
  }
};

tk::TForm* NewShownForm() {
  auto* f = new tk::TForm(nullptr);
  f->SetClientSize(80, 40);
  f->ShowForm();
  return f;
}

TEST(TitleBar, EveryNewWindowOnADarkThemeTurnsDark) {
  Seam seam;
  ResetDarkBorderForTests(seam.Binding());
  std::vector<HWND> windows;
  for (int round = 0; round < 2; ++round) {  // made, finalized, made again
    tk::TForm* f = NewShownForm();
    windows.push_back(static_cast<HWND>(f->Handle()));
    ApplyDarkBorder(f, true, false);
    ApplyDarkBorder(f, true, false);  // the same window, already dark: no call
    f->Release();
    tk::Application().ProcessMessages();
  }
  // The same form given a new window: the new one starts light as well.
  tk::TForm* f = NewShownForm();
  ApplyDarkBorder(f, true, false);
  f->DestroyHandle();
  f->HandleNeeded();
  windows.push_back(static_cast<HWND>(f->Handle()));
  ApplyDarkBorder(f, true, false);
  ApplyDarkBorder(f, false, false);
  ApplyDarkBorder(f, false, false);  // light again: no second call
  delete f;
  ResetDarkBorderForTests(SystemDwmBinding());
  ASSERT_EQ(seam.calls.size(), 5u);
  const Applied want[5] = {{windows[0], 20, 0xFFFFFFFF}, {windows[1], 20, 0xFFFFFFFF}, {nullptr, 20, 0xFFFFFFFF},
                           {windows[2], 20, 0xFFFFFFFF}, {windows[2], 20, 0}};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    if (want[i].window) {
      EXPECT_EQ(seam.calls[i].window, want[i].window);
    }
    EXPECT_NE(seam.calls[i].window, nullptr);
    EXPECT_EQ(seam.calls[i].attribute, want[i].attribute);
    EXPECT_EQ(seam.calls[i].value, want[i].value);
  }
  EXPECT_NE(seam.calls[2].window, windows[2]);
}

// Light at first show: nothing to undo, so dwmapi is never asked for.
TEST(TitleBar, ALightWindowMakesNoCall) {
  Seam seam;
  int loads = 0;
  DwmBinding b = seam.Binding();
  auto load = b.loadLibrary;
  b.loadLibrary = [&loads, load](const std::wstring& n) {
    ++loads;
    return load(n);
  };
  ResetDarkBorderForTests(b);
  tk::TForm* f = NewShownForm();
  ApplyDarkBorder(f, false, false);
  ApplyDarkBorder(f, false, true);
  delete f;
  ResetDarkBorderForTests(SystemDwmBinding());
  EXPECT_EQ(loads, 0);
  EXPECT_TRUE(seam.calls.empty());
}

}  // namespace
