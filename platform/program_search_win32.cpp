#include "platform/program_search.h"

#include <vector>

#include "platform/platform.h"

#include "platform/win32.h"

namespace platform {
namespace {

bool IsFile(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// A folder that does not depend on the current folder: a drive and its root
// ("C:\..."), or a network share ("\\server\...").
bool IsFullFolder(const std::wstring& f) {
  if (f.size() >= 3 && f[1] == L':' && (f[2] == L'\\' || f[2] == L'/')) return true;
  return f.size() >= 2 && (f[0] == L'\\' || f[0] == L'/') && (f[1] == L'\\' || f[1] == L'/');
}

std::wstring WithDelimiter(std::wstring f) {
  if (!f.empty() && f.back() != L'\\' && f.back() != L'/') f += L'\\';
  return f;
}

std::wstring SystemFolder(UINT (WINAPI* get)(LPWSTR, UINT)) {
  wchar_t buf[MAX_PATH];
  const UINT n = get(buf, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::wstring(buf, n) : std::wstring();
}

}  // namespace

std::wstring FindProgram(const std::wstring& name) {
  if (name.empty()) return std::wstring();
  if (name.find_first_of(L"\\/") != std::wstring::npos) return IsFile(name) ? name : std::wstring();
  // The order CreateProcessW searches in, less the current folder.
  std::vector<std::wstring> folders{ExecutableFolder(), SystemFolder(GetSystemDirectoryW)};
  const std::wstring windows = SystemFolder(GetWindowsDirectoryW);
  if (!windows.empty()) {
    folders.push_back(WithDelimiter(windows) + L"System");  // the 16-bit system folder
    folders.push_back(windows);
  }
  if (DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0)) {
    std::wstring path(n, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", &path[0], n));
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find(L';', start);
      if (end == std::wstring::npos) end = path.size();
      std::wstring folder = path.substr(start, end - start);
      if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
        folder = folder.substr(1, folder.size() - 2);
      // "." and other relative entries would mean the current folder again.
      if (IsFullFolder(folder)) folders.push_back(folder);
      start = end + 1;
    }
  }
  for (const std::wstring& folder : folders) {
    if (!IsFullFolder(folder)) continue;
    const std::wstring candidate = WithDelimiter(folder) + name;
    if (IsFile(candidate)) return candidate;
  }
  return std::wstring();
}

}  // namespace platform
