#include "platform/file.h"

#include <atomic>
#include <string>

#include "platform/win32.h"

namespace platform {

FILE* OpenFile(const std::wstring& path, const char* mode) {
  std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wideMode.c_str());
}

namespace {

// The path the file system gives an open handle, links and short names resolved.
std::wstring FinalPath(HANDLE h) {
  wchar_t buf[32768];
  DWORD n = GetFinalPathNameByHandleW(h, buf, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  return n == 0 || n >= 32768 ? std::wstring() : std::wstring(buf, n);
}

}  // namespace

bool CanCreateFilesIn(const std::wstring& folder) {
  static std::atomic<unsigned> counter{0};
  std::wstring dir = folder;
  if (!dir.empty() && dir.back() != L'\\' && dir.back() != L'/') dir += L'\\';
  const std::wstring name = L"~tolvane-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(counter++) + L".tmp";
  HANDLE file = CreateFileW((dir + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // A redirected file lives elsewhere (the per-user VirtualStore): compare
  // where it really is with where the folder really is.
  bool here = true;
  HANDLE d = CreateFileW(dir.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (d != INVALID_HANDLE_VALUE) {
    std::wstring filePath = FinalPath(file), dirPath = FinalPath(d);
    CloseHandle(d);
    if (!filePath.empty() && !dirPath.empty()) {
      if (dirPath.back() != L'\\') dirPath += L'\\';
      here = filePath.size() > dirPath.size() &&
             CompareStringOrdinal(filePath.c_str(), int(dirPath.size()), dirPath.c_str(), int(dirPath.size()),
                                  TRUE) == CSTR_EQUAL;
    }
  }
  CloseHandle(file);  // deletes it
  return here;
}

}  // namespace platform
