// Every end-to-end test starts from the defaults: the plug-in keeps its
// settings in "Config" beside the host program when that folder exists, so a
// test makes it and removes the file before and after itself.
#pragma once
#include <string>

#include "platform/win32.h"

namespace e2e {

inline std::wstring BinFolder() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring p(buf, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

// The run's temporary files now in the temporary folder.
inline int CountTempFiles() {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  int n = 0;
  for (const wchar_t* pattern : {L"Temp*.tif", L"OutTemp*.tif"}) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((std::wstring(dir) + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) continue;
    do ++n;
    while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  return n;
}

class ScratchSettings {
 public:
  ScratchSettings() : folder_(BinFolder() + L"Config\\") {
    CreateDirectoryW(folder_.c_str(), nullptr);
    DeleteFileW(File().c_str());
  }
  ~ScratchSettings() {
    DeleteFileW(File().c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  std::wstring Folder() const { return folder_; }
  std::wstring File() const { return folder_ + L"Tolvane.ini"; }

 private:
  std::wstring folder_;
};

}  // namespace e2e
