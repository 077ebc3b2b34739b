/*
 * Implements the platform.h interface on the Win32 API, mostly one system call per function, with
 * each failure turned into the header's empty, zero or false result. GetSystemMetricsForDpi and
 * RtlGetVersion are looked up by name at run time, and the code falls back when they are absent.
 * ShellOpen is the only function that swaps the floating-point words, handing control to the
 * host's words for the length of the shell call.
 */
#include "platform/platform.h"
#include "platform/fp_env.h"

#include "platform/win32.h"


namespace platform {

std::wstring TempFolder() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, buf);
  // A return of 0 means the call failed, and a return above MAX_PATH is the size the buffer would
  // have needed; both give an empty result.
  if (n == 0 || n > MAX_PATH) return L"";
  std::wstring s(buf, n);
  // Makes sure the folder ends in a delimiter, as the header promises.
  if (s.back() != L'\\' && s.back() != L'/') s += L'\\';
  return s;
}

std::wstring ExecutableFolder() {
  wchar_t buf[32768];
  // A failed call returns 0, which leaves p empty, finds no delimiter and returns an empty string.
  DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
  std::wstring p(buf, n);
  size_t cut = p.find_last_of(L"\\/");
  // The delimiter is kept: C:\Tools\host.exe gives C:\Tools\.
  return cut == std::wstring::npos ? std::wstring() : p.substr(0, cut + 1);
}

std::wstring SpecialFolder(int csidl) {
  wchar_t buf[MAX_PATH + 1] = {};
  // FALSE asks the system not to create the folder when it is missing.
  if (!SHGetSpecialFolderPathW(nullptr, buf, csidl, FALSE)) return L"";
  return buf;
}

bool FileExists(const std::wstring& path) {
  // CreateFile follows a link to its target, so a dangling link is "missing".
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Asking for no access while granting every sharing mode lets a file that others hold open still
  // count as existing.
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool isFile = GetFileInformationByHandle(h, &info) &&
                !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(h);
  return isFile;
}

bool DirectoryExists(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, including the directory bit, so it must be ruled
  // out first.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFile(const std::wstring& path) { return DeleteFileW(path.c_str()) != 0; }

char PathDelimiter() { return '\\'; }

uint32_t TickCount() { return GetTickCount(); }
void SleepMs(unsigned ms) { Sleep(ms); }

uint32_t SysColor(int index) { return GetSysColor(index); }

void SetSysColor(int index, uint32_t colour) {
  // This changes the colour for every window in the session; the light and dark switches below do
  // nothing on Windows.
  INT i = index;
  COLORREF c = colour;
  SetSysColors(1, &i, &c);
}

void UseLightColors() {}
void UseDarkColors() {}

int SystemMetric(int index) { return GetSystemMetrics(index); }

int SystemMetricForDpi(int index, int dpi) {
  using ForDpi = int(WINAPI*)(int, UINT);
  // The lookup runs once, the first time the function is called; it is null on systems without the
  // function.
  static const ForDpi forDpi = [] {
    HMODULE u = GetModuleHandleW(L"user32.dll");
    return u ? reinterpret_cast<ForDpi>(reinterpret_cast<void*>(GetProcAddress(u, "GetSystemMetricsForDpi"))) : nullptr;
  }();
  // When the function is missing or dpi is 0 or less, the metric is the one for the thread's own
  // DPI.
  return forDpi && dpi > 0 ? forDpi(index, UINT(dpi)) : GetSystemMetrics(index);
}

uint32_t QueryWindowsBuild() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return 0;
  auto fn = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  if (!fn) return 0;
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  // Any non-zero status is a failure and gives 0.
  if (fn(&info) != 0) return 0;
  return info.dwBuildNumber;
}

bool KeyDown(int virtualKey) {
  BYTE state[256];
  if (!GetKeyboardState(state)) return false;
  // Masking to 0..255 keeps any int inside the 256-byte table.
  return (state[virtualKey & 0xFF] & 0x80) != 0;
}

void Beep(unsigned type) { MessageBeep(type); }

std::wstring FromAnsi(const char* bytes, size_t length) {
  if (length == 0) return L"";
  // The first call measures and the second converts; when the first returns 0 on failure, the
  // result is an empty string.
  int n = MultiByteToWideChar(CP_ACP, 0, bytes, int(length), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes, int(length), &out[0], n);
  return out;
}

std::wstring FromUtf8(const std::string& s) {
  if (s.empty()) return L"";
  // Same two-pass pattern as FromAnsi, with the UTF-8 code page.
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &out[0], n);
  return out;
}

std::string ToUtf8(const std::wstring& w) {
  if (w.empty()) return "";
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), &out[0], n, nullptr, nullptr);
  return out;
}

intptr_t ShellOpen(const std::wstring& path) {
  // Shell extensions and whatever program opens the document run in the
  // host's floating-point words, not ours.
  HostFpScope hostWords;
  // hostWords keeps the host's words in force until the ShellExecuteW result has been returned.
  return reinterpret_cast<intptr_t>(
      ShellExecuteW(GetDesktopWindow(), L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

}  // namespace platform
