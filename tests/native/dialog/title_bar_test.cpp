/*
 * Exercises ApplyDarkBorder through a fake DwmBinding installed by ResetDarkBorderForTests, so no
 * real library is loaded. The Recorder counts loads and frees and logs every set-attribute call.
 * The tests check which attribute and values each reported build gets, that a repeated state acts
 * once unless forced, and that each form keeps its own state. They also check that a missing
 * library stays silent and that dialogs made again share one load. TitleBarIsDark is checked
 * against a system colour.
 */
#include <gtest/gtest.h>

#include <vector>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "dialog/main_form.h"
#include "dialog/settings_store.h"
#include "dialog/title_bar.h"
#include "platform/platform.h"
#include "toolkit/backend.h"

using namespace tolvane;

namespace {

// One set-attribute call as seen by the fake: the attribute id, the 4-byte value read through the
// pointer, and the window.
struct Call {
  uint32_t attribute;
  uint32_t value;
  void* window = nullptr;
};

struct Recorder {
  std::vector<Call> calls;
  int loads = 0;
  int frees = 0;
  bool haveLibrary = true;
  // The build number is what windowsBuild reports, so each test picks the attribute path by
  // passing a build; the lambdas capture this, so the recorder has to stay alive while the binding
  // is used.
  DwmBinding Binding(uint32_t build) {
    DwmBinding b;
    b.loadLibrary = [this](const std::wstring& n) -> void* {
      ++loads;
      // A handle comes back only for dwmapi.dll and only while haveLibrary is set; the fixed
      // non-null pointer is just a marker that getProc never reads.
      return haveLibrary && n == L"dwmapi.dll" ? reinterpret_cast<void*>(0x10) : nullptr;
    };
    b.getProc = [](void*, const char* n) -> void* {
      return std::string(n) == "DwmSetWindowAttribute" ? reinterpret_cast<void*>(0x20) : nullptr;
    };
    b.freeLibrary = [this](void*) { ++frees; };
    b.windowsBuild = [build] { return build; };
    // Every call must pass a 4-byte value, which is read back as uint32_t.
    b.setAttribute = [this](void*, void* w, uint32_t a, const void* v, uint32_t size) {
      EXPECT_EQ(size, 4u);
      calls.push_back({a, *static_cast<const uint32_t*>(v), w});
      return 0L;
    };
    return b;
  }
};

// darkThenLight lists the calls expected from one dark apply followed by one light apply, in
// order; an empty list means the build gets no call at all.
struct BuildCase {
  uint32_t build;
  std::vector<Call> darkThenLight;
};

class DarkBorderByBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(DarkBorderByBuild, ChoosesTheAttribute) {
  Recorder r;
  ResetDarkBorderForTests(r.Binding(GetParam().build));
  tk::TForm form(nullptr);
  ApplyDarkBorder(&form, true, false);
  ApplyDarkBorder(&form, false, false);
  auto& want = GetParam().darkThenLight;
  ASSERT_EQ(r.calls.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(r.calls[i].attribute, want[i].attribute) << i;
    EXPECT_EQ(r.calls[i].value, want[i].value) << i;
  }
}

// 17762 gets nothing while 17763 gets attribute 19, so the cut lies between them; 22631 uses
// attribute 35, whose dark and light values differ from those of 19 and 20.
INSTANTIATE_TEST_SUITE_P(
    Builds, DarkBorderByBuild,
    ::testing::Values(BuildCase{22631, {{35, 0x4C4C4C}, {35, 0xFFFFFFFF}}},
                      BuildCase{19045, {{20, 0xFFFFFFFF}, {20, 0}}},
                      BuildCase{18363, {{19, 0xFFFFFFFF}, {19, 0}}},
                      BuildCase{17134, {}},
                      BuildCase{17762, {}},
                      BuildCase{17763, {{19, 0xFFFFFFFF}, {19, 0}}}));

TEST(DarkBorder, LightAtFirstShowLoadsNothing) {
  Recorder r;
  ResetDarkBorderForTests(r.Binding(22631));
  tk::TForm form(nullptr);
  ApplyDarkBorder(&form, false, false);
  ApplyDarkBorder(&form, false, true);  // force matters only for dark
  EXPECT_EQ(r.loads, 0);
  EXPECT_TRUE(r.calls.empty());
}

TEST(DarkBorder, SameStateTwiceActsOnceUnlessForced) {
  Recorder r;
  ResetDarkBorderForTests(r.Binding(22631));
  tk::TForm form(nullptr);
  ApplyDarkBorder(&form, true, false);
  ApplyDarkBorder(&form, true, false);
  EXPECT_EQ(r.calls.size(), 1u);
  ApplyDarkBorder(&form, true, true);
  EXPECT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.loads, 1);  // loaded once for the life of the process
}

// After the first failed load, loads stays at 1, so the light call that follows does not try
// again.
TEST(DarkBorder, MissingLibraryIsSilent) {
  Recorder r;
  r.haveLibrary = false;
  ResetDarkBorderForTests(r.Binding(22631));
  tk::TForm form(nullptr);
  ApplyDarkBorder(&form, true, false);
  ApplyDarkBorder(&form, false, false);
  EXPECT_TRUE(r.calls.empty());
  EXPECT_EQ(r.loads, 1);
}

// The state belongs to each window: one form turned dark does not keep
// another light form from turning dark, and a form turned light again acts on
// the next dark.
TEST(DarkBorder, EachFormHasItsOwnState) {
  // Trace: first dark, second dark (its repeat is skipped), first light, second light (its repeat
  // is skipped), first dark again, which gives 5 calls.
  Recorder r;
  ResetDarkBorderForTests(r.Binding(22631));
  tk::TForm first(nullptr), second(nullptr);
  ApplyDarkBorder(&first, true, false);
  ApplyDarkBorder(&second, true, false);
  ApplyDarkBorder(&second, true, false);
  ApplyDarkBorder(&first, false, false);
  ApplyDarkBorder(&second, false, false);
  ApplyDarkBorder(&second, false, false);
  ApplyDarkBorder(&first, true, false);
  ASSERT_EQ(r.calls.size(), 5u);
  const uint32_t want[5] = {0x4C4C4C, 0x4C4C4C, 0xFFFFFFFF, 0xFFFFFFFF, 0x4C4C4C};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(r.calls[i].value, want[i]) << i;
}

// The dialog as the plug-in makes it: shown, finalized (destroyed) and made
// again on a dark theme. The second dialog's title bar must turn dark as well;
// dwmapi is loaded once and never freed.
TEST(DarkBorder, DialogMadeAgainOnADarkThemeTurnsDark) {
  namespace fs = std::filesystem;
  // HOME points at a scratch folder so the dialog's settings land there; it is restored before the
  // folder is removed.
  const fs::path home = fs::temp_directory_path() / ("tolvane-titlebar-" + std::to_string(getpid()));
  fs::create_directories(home / "AppData/Local/Velmorix");  // the settings go here
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", home.c_str(), 1);
  Recorder r;
  ResetDarkBorderForTests(r.Binding(19045));
  platform::UseDarkColors();
  ASSERT_TRUE(TitleBarIsDark());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    auto* dialog = new TFormTolvane(nullptr);
    dialog->ShowForm();
    dialog->FormShow(dialog);  // a run's colour routine: already dark, no second call
    delete dialog;
    tk::backend::ProcessMessages();
    // Each round adds exactly one call: ShowForm turns the border dark, and FormShow finds it
    // already dark.
    ASSERT_EQ(r.calls.size(), size_t(round + 1));
    EXPECT_EQ(r.calls[size_t(round)].attribute, 20u);
    EXPECT_EQ(r.calls[size_t(round)].value, 0xFFFFFFFFu);
  }
  EXPECT_EQ(r.loads, 1);
  EXPECT_EQ(r.frees, 0);
  platform::UseLightColors();
  setenv("HOME", oldHome.c_str(), 1);
  fs::remove_all(home);
}

// Red and blue stay at 240 and only green drops to 0xD0, which alone makes TitleBarIsDark true.
TEST(DarkBorder, TitleBarTestUsesTheGreenByte) {
  platform::UseLightColors();
  EXPECT_FALSE(TitleBarIsDark());
  platform::SetSysColor(15, tk::RGB(240, 0xD0, 240));  // green 0xD0: dark for the title bar
  EXPECT_TRUE(TitleBarIsDark());
  platform::UseLightColors();
}

}  // namespace
