#include <gtest/gtest.h>

#include <vector>

#include "dialog/title_bar.h"
#include "platform/platform.h"

using namespace tolvane;

namespace {

struct Call {
  uint32_t attribute;
  uint32_t value;
};

struct Recorder {
  std::vector<Call> calls;
  int loads = 0;
  bool haveLibrary = true;
  DwmBinding Binding(uint32_t build) {
    DwmBinding b;
    b.loadLibrary = [this](const std::wstring& n) -> void* {
      ++loads;
      return haveLibrary && n == L"dwmapi.dll" ? reinterpret_cast<void*>(0x10) : nullptr;
    };
    b.getProc = [](void*, const char* n) -> void* {
      return std::string(n) == "DwmSetWindowAttribute" ? reinterpret_cast<void*>(0x20) : nullptr;
    };
    b.freeLibrary = [](void*) {};
    b.windowsBuild = [build] { return build; };
    b.setAttribute = [this](void*, void*, uint32_t a, const void* v, uint32_t size) {
      EXPECT_EQ(size, 4u);
      calls.push_back({a, *static_cast<const uint32_t*>(v)});
      return 0L;
    };
    return b;
  }
};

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

TEST(DarkBorder, TitleBarTestUsesTheGreenByte) {
  platform::UseLightColors();
  EXPECT_FALSE(TitleBarIsDark());
  platform::SetSysColor(15, tk::RGB(240, 0xD0, 240));  // green 0xD0: dark for the title bar
  EXPECT_TRUE(TitleBarIsDark());
  platform::UseLightColors();
}

}  // namespace
