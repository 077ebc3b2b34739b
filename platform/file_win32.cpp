#include "platform/file.h"

#include <atomic>
#include <string>

#include "platform/win32.h"

namespace platform {

namespace {
std::atomic<int64_t> g_writeLimit{-1};
std::atomic<unsigned> g_tempCounter{0};

// Another program (a second host saving, a virus scanner) may hold the old
// file open for a moment; a replace then fails until it lets go.
bool ReplaceWithRetry(const std::wstring& from, const std::wstring& to) {
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) ||
        attempt == 20)
      return false;
    Sleep(10);
  }
}
}  // namespace

FILE* OpenFile(const std::wstring& path, const char* mode) {
  std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wideMode.c_str());
}

void SetWriteLimitForTests(int64_t bytes) { g_writeLimit = bytes; }

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  // A name of this process's own beside the file, so that the final move
  // stays on one volume and two hosts saving at once never share a new file.
  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 16 && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp = path + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(g_tempCounter++) + L".tmp";
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
        GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  if (file == INVALID_HANDLE_VALUE) return false;
  const int64_t limit = g_writeLimit;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    size_t chunk = bytes.size() - done < (1u << 20) ? bytes.size() - done : (1u << 20);
    if (limit >= 0) {
      if (int64_t(done) >= limit) break;
      if (int64_t(done + chunk) > limit) chunk = size_t(limit - int64_t(done));
    }
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + done, DWORD(chunk), &written, nullptr) && written == chunk;
    done += written;
  }
  ok = ok && done == bytes.size() && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  if (ok) ok = ReplaceWithRetry(temp, path);
  if (!ok) DeleteFileW(temp.c_str());
  return ok;
}

}  // namespace platform
