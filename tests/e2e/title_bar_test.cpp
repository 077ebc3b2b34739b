// The dark title bar's dwmapi.dll stays loaded for the life of the process:
// freeing it from a destructor at unload would run under the loader lock. The
// check needs a process where nothing else has loaded dwmapi yet, so this test
// starts its own program again to load, darken, finalize and unload the plug-in.
#include <gtest/gtest.h>

#include <string>

#include "host.h"
#include "scratch_settings.h"

namespace {

// The child's part: 0 when dwmapi.dll was not loaded before and still is
// after the plug-in was unloaded; another number says what went otherwise.
int LoadDarkenUnload() {
  if (GetModuleHandleW(L"dwmapi.dll")) return 2;  // the test would prove nothing
  // Dark for the title bar: the button face's green byte below 0xD8.
  const int index = COLOR_BTNFACE;
  const COLORREF saved = GetSysColor(index), dark = RGB(48, 48, 48);
  SetSysColors(1, &index, &dark);
  int result = 0;
  {
    host::StandInHost h;
    if (!h.Load(e2e::BinFolder() + L"tolvane.dll")) {
      result = 3;
    } else {
      h.Initialize();
      h.Activate();
      h.Pump();
      if (!GetModuleHandleW(L"dwmapi.dll")) result = 4;  // never loaded: the theme was not dark
      h.Finalize();
      h.Unload();
      if (result == 0 && !GetModuleHandleW(L"dwmapi.dll")) result = 5;  // freed at unload
    }
  }
  SetSysColors(1, &index, &saved);
  return result;
}

TEST(TitleBar, DwmapiStaysLoadedAfterThePluginIsUnloaded) {
  if (GetEnvironmentVariableW(L"TOLVANE_TITLE_BAR_CHILD", nullptr, 0)) std::exit(LoadDarkenUnload());
  e2e::ScratchSettings settings;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --gtest_filter=TitleBar.DwmapiStaysLoadedAfterThePluginIsUnloaded";
  SetEnvironmentVariableW(L"TOLVANE_TITLE_BAR_CHILD", L"1");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const BOOL started = CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                      e2e::BinFolder().c_str(), &si, &pi);
  SetEnvironmentVariableW(L"TOLVANE_TITLE_BAR_CHILD", nullptr);
  ASSERT_TRUE(started);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // 2: loaded before, 3: no plug-in, 4: never loaded, 5: freed at unload.
  EXPECT_EQ(code, 0u);
}

}  // namespace
