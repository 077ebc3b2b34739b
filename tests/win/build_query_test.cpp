// The Windows build through RtlGetVersion, checked against the registry of the
// prefix, and the button look for known builds: the test sets the build in the
// registry, starts this program again for one case and puts the values back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "controls/drawing.h"
#include "controls/painters.h"
#include "controls/xmbutton.h"
#include "dialog/run/tool_runner.h"
#include "platform/platform.h"
#include "toolkit/classes.h"

#include "windows_build.h"

using namespace tolvane;

namespace {

// Carries the expected build and look to the child, as "19045:10" or "22631:11"; the child skips
// when it is not set.
constexpr wchar_t kChildVariable[] = L"TOLVANE_TEST_EXPECTED_BUILD";

// Both the platform's query and the cached WindowsBuild must agree with the build the registry
// holds.
TEST(BuildQuery, RtlGetVersionGivesTheBuildOfTheRegistry) {
  uint32_t registry = testwin::RegistryBuild();
  ASSERT_NE(registry, 0u);
  EXPECT_EQ(platform::QueryWindowsBuild(), registry);
  EXPECT_EQ(WindowsBuild(), registry);
}

// Sets CurrentBuildNumber and CurrentBuild in both registry views; the
// destructor puts the old texts back.
class RegistryBuildOverride {
 public:
  // Each old text is saved before the new value is written, for both registry views and both
  // names, so the destructor can restore all four.
  explicit RegistryBuildOverride(uint32_t build) {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY})
      for (const wchar_t* name : {L"CurrentBuildNumber", L"CurrentBuild"}) {
        saved_.push_back({view, name, Read(view, name)});
        Write(view, name, std::to_wstring(build));
      }
  }
  // An empty saved text stands for a value that did not exist and makes Write delete it.
  ~RegistryBuildOverride() {
    for (auto& s : saved_) Write(s.view, s.name, s.text);
  }

 private:
  struct Saved {
    REGSAM view;
    const wchar_t* name;
    std::wstring text;
  };
  static std::wstring Read(REGSAM view, const wchar_t* name) {
    wchar_t text[32] = {};
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, testwin::kVersionKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
      return L"";
    // The size leaves out the last of the 32 zeroed units, so the text stays terminated even when
    // the value fills the buffer; a missing value reads as empty.
    DWORD size = sizeof text - sizeof(wchar_t);
    RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    return text;
  }
  static void Write(REGSAM view, const wchar_t* name, const std::wstring& text) {
    HKEY key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, testwin::kVersionKey, 0, KEY_SET_VALUE | view, &key) != ERROR_SUCCESS)
      return;
    if (text.empty())  // it was not there before
      RegDeleteValueW(key, name);
    else
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     DWORD((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }
  std::vector<Saved> saved_;
};

struct KnownBuild {
  uint32_t build;
  bool windows10Look;
};

class KnownBuilds : public ::testing::TestWithParam<KnownBuild> {};

// Runs BuildQueryChild in a new process of this program with the build set.
TEST_P(KnownBuilds, GiveTheirButtonLook) {
  const KnownBuild& k = GetParam();
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  tk::TStrings log;
  int code;
  {
    // The override lives only in this block, so the registry is restored before the check at the
    // end.
    RegistryBuildOverride build(k.build);
    std::wstring expected = std::to_wstring(k.build) + (k.windows10Look ? L":10" : L":11");
    SetEnvironmentVariableW(kChildVariable, expected.c_str());
    // The child runs only BuildQueryChild, and its output lines are collected in log.
    code = RunProcess(L"\"" + std::wstring(self) + L"\" --gtest_filter=BuildQueryChild.*", L"", &log, {});
    SetEnvironmentVariableW(kChildVariable, nullptr);
  }
  EXPECT_EQ(code, kRunDone);
  bool passed = false;
  // Looks for Google Test's summary line reporting exactly one passed test.
  for (const auto& line : log.Lines()) passed |= line.find(L"[  PASSED  ] 1 test.") != std::wstring::npos;
  EXPECT_TRUE(passed) << log.Text().c_str();
  // Once the override has ended, the registry and the query agree again.
  EXPECT_EQ(testwin::RegistryBuild(), platform::QueryWindowsBuild());  // put back
}

// Each build is paired with the look its button must have: the Windows 10 look only for 19045.
INSTANTIATE_TEST_SUITE_P(Table, KnownBuilds,
                         ::testing::Values(KnownBuild{9600, false}, KnownBuild{19045, true},
                                           KnownBuild{22631, false}));

// The child's side: only when started by KnownBuilds.
TEST(BuildQueryChild, ButtonLookOfTheSetBuild) {
  wchar_t text[16] = {};
  if (!GetEnvironmentVariableW(kChildVariable, text, 16)) GTEST_SKIP() << "started by KnownBuilds only";
  wchar_t* look = nullptr;
  // wcstoul stops at the colon, leaving look at ":10" or ":11".
  uint32_t build = uint32_t(wcstoul(text, &look, 10));
  bool windows10 = std::wstring(look) == L":10";
  EXPECT_EQ(WindowsBuild(), build);
  EXPECT_EQ(IsWindows10Style(), windows10);
  tk::TColor face = tk::ColorToRGB(tk::clBtnFace);
  // A dark face skips here, since its look does not depend on the build.
  if (IsDarkColor(face)) GTEST_SKIP() << "a dark face has one look for every build";
  TXMButton button(nullptr);
  button.SetBounds(0, 0, 40, 20);
  button.PaintNow();
  tk::TBitmap expected(40, 20);
  (windows10 ? DrawButtonFaceWin10 : DrawButtonFaceWin11)(expected.Canvas(), {0, 0, 40, 20}, face, false, false,
                                                            true, false);
  // The button's buffer must match the painter's output at every one of the 40 × 20 pixels.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(button.Buffer().Canvas()->GetPixel(x, y), expected.Canvas()->GetPixel(x, y)) << x << "," << y;
}

}  // namespace
