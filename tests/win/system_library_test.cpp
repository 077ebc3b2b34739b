// Windows' own libraries are loaded from the system folder only: a copy
// planted where the plain search looks first (here the DLL folder a host may
// set) is never taken.
#include <gtest/gtest.h>

#include <string>

#include "platform/dynlib.h"

#include "platform/win32.h"

namespace {

std::wstring ModuleFolderOf(HMODULE h) {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(h, buf, MAX_PATH);
  std::wstring p(buf, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

bool SameFolder(std::wstring a, std::wstring b) {
  if (!a.empty() && a.back() != L'\\') a += L'\\';
  if (!b.empty() && b.back() != L'\\') b += L'\\';
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

TEST(SystemLibrary, DwmapiComesFromTheSystemFolderWhateverIsPlanted) {
  if (GetModuleHandleW(L"dwmapi.dll")) GTEST_SKIP() << "dwmapi.dll is loaded already: every search would answer it";
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring planted = std::wstring(temp) + L"tolvane-planted-" + std::to_wstring(GetCurrentProcessId()) +
                               L"-" + std::to_wstring(GetTickCount()) + L"\\";
  ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
  // Any valid library of this bitness will do as the planted copy.
  const std::wstring bin = ModuleFolderOf(nullptr);
  const wchar_t* donor = sizeof(void*) == 8 ? L"FreeImage64.dll" : L"FreeImage.dll";
  ASSERT_TRUE(CopyFileW((bin + donor).c_str(), (planted + L"dwmapi.dll").c_str(), FALSE));

  SetDllDirectoryW(planted.c_str());
  void* lib = platform::LoadSystemLib(L"dwmapi.dll");
  SetDllDirectoryW(nullptr);
  ASSERT_NE(lib, nullptr);
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_TRUE(SameFolder(ModuleFolderOf(static_cast<HMODULE>(lib)), system))
      << "loaded from " << std::string(ModuleFolderOf(static_cast<HMODULE>(lib)).begin(),
                                       ModuleFolderOf(static_cast<HMODULE>(lib)).end());
  EXPECT_NE(platform::GetSymbol(lib, "DwmSetWindowAttribute"), nullptr);
  platform::FreeLib(lib);

  DeleteFileW((planted + L"dwmapi.dll").c_str());
  RemoveDirectoryW(planted.c_str());
}

}  // namespace
