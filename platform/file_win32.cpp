#include "platform/file.h"

#include <atomic>
#include <string>

#include "platform/win32.h"

namespace platform {

namespace {
std::atomic<int64_t> g_writeLimit{-1};
std::atomic<unsigned> g_tempCounter{0};

// Errors that last only while another process has the file open or is
// replacing it (a second host saving or loading, a virus scanner).
bool Passing(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED;
}
constexpr int kAttempts = 20;  // 10 ms apart: about 0.2 s

bool ReplaceWithRetry(const std::wstring& from, const std::wstring& to) {
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    if (!Passing(GetLastError()) || attempt == kAttempts) return false;
    Sleep(10);
  }
}
}  // namespace

FILE* OpenFile(const std::wstring& path, const char* mode) {
  std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wideMode.c_str());
}

void SetWriteLimitForTests(int64_t bytes) { g_writeLimit = bytes; }

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 1; file == INVALID_HANDLE_VALUE; ++attempt) {
    file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) break;
    if (!Passing(GetLastError()) || attempt == kAttempts) return false;
    Sleep(10);
  }
  bytes.clear();
  char buf[65536];
  DWORD n = 0;
  bool ok;
  while ((ok = ReadFile(file, buf, sizeof buf, &n, nullptr) != 0) && n > 0) bytes.append(buf, n);
  CloseHandle(file);
  return ok;
}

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
