// Running this test program again as a child under another screen DPI. Wine
// reads the prefix's HKCU\Control Panel\Desktop LogPixels when a process
// starts, so a test sets it, runs a child with a filter and a variable that
// tells the child which DPI to expect, and puts the old value back.
#pragma once
#include <string>

#include "platform/win32.h"

namespace e2e {

// Sets HKCU\Control Panel\Desktop LogPixels for the life of the object.
class PrefixLogPixels {
 public:
  explicit PrefixLogPixels(DWORD dpi) {
    HKEY k;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &k, nullptr))
      return;
    DWORD size = sizeof old_, type = 0;
    had_ = RegQueryValueExW(k, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&old_), &size) == ERROR_SUCCESS &&
           type == REG_DWORD;
    set_ = RegSetValueExW(k, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi) == ERROR_SUCCESS;
    RegCloseKey(k);
  }
  ~PrefixLogPixels() {
    HKEY k;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_WRITE, &k)) return;
    if (had_) RegSetValueExW(k, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_), sizeof old_);
    else RegDeleteValueW(k, L"LogPixels");
    RegCloseKey(k);
  }
  PrefixLogPixels(const PrefixLogPixels&) = delete;
  PrefixLogPixels& operator=(const PrefixLogPixels&) = delete;
  bool Set() const { return set_; }

 private:
  static constexpr const wchar_t* kDesktopKey = L"Control Panel\\Desktop";
  DWORD old_ = 0;
  bool had_ = false, set_ = false;
};

// Runs this program with a test filter and `variable` set to the DPI; the
// child's exit code (0xFFFFFFFF when it did not start, 0xFFFFFFFE when it was
// ended after five minutes).
inline DWORD RunChildAtDpi(const wchar_t* variable, int dpi, const std::wstring& filter) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --gtest_filter=" + filter;
  SetEnvironmentVariableW(variable, std::to_wstring(dpi).c_str());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableW(variable, nullptr);
  if (!ok) return 0xFFFFFFFF;
  DWORD code = 0xFFFFFFFE;
  if (WaitForSingleObject(pi.hProcess, 300000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  else TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

}  // namespace e2e
