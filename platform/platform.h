// Operating-system services behind one small interface. platform_win32.cpp is
// the product; platform_posix.cpp lets everything above build and run natively
// for tests (a real child process and pipe, a switchable system-colour table).
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// System temporary folder with a trailing delimiter; empty when it cannot be had.
std::wstring TempFolder();
// Folder of the running executable, with a trailing delimiter.
std::wstring ExecutableFolder();
// Per-user special folder (a CSIDL number on Windows), no trailing delimiter;
// empty on failure.
std::wstring SpecialFolder(int csidl);
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;

// True when the path names an existing file (links followed to their target).
bool FileExists(const std::wstring& path);
bool DirectoryExists(const std::wstring& path);
bool DeleteFile(const std::wstring& path);
char PathDelimiter();

uint32_t TickCount();  // milliseconds, wraps like GetTickCount
void SleepMs(unsigned ms);

// System colour by COLOR_ index, 0x00BBGGRR.
uint32_t SysColor(int index);
// Native builds only: replaces one entry of the colour table (tests switch
// between light and dark). On Windows it is SetSysColors.
void SetSysColor(int index, uint32_t colour);
void UseLightColors();
void UseDarkColors();
int SystemMetric(int index);
// The metric for a window of the given DPI (GetSystemMetricsForDpi where
// Windows has it; before that, windows only ever had the thread's own DPI).
int SystemMetricForDpi(int index, int dpi);

// Windows build number from RtlGetVersion looked up by name; 0 when unavailable.
uint32_t QueryWindowsBuild();

// The thread's keyboard state: high bit of the key's entry.
bool KeyDown(int virtualKey);
void Beep(unsigned type);

// Text conversions at the edges: console bytes (ANSI code page) and UTF-8 files.
std::wstring FromAnsi(const char* bytes, size_t length);
std::wstring FromUtf8(const std::string& bytes);
std::string ToUtf8(const std::wstring& text);

// Opens a document with its associated program; the ShellExecute result (> 32 is success).
intptr_t ShellOpen(const std::wstring& path);

}  // namespace platform
