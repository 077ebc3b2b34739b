/*
 * Wraps the Windows loader: libraries load by name or from the system folder only, symbols resolve
 * by name, and DwmSetWindowAttribute is called through its pointer.
 */
#include "platform/dynlib.h"

#include "platform/win32.h"

namespace platform {
void* LoadLib(const std::wstring& name) { return LoadLibraryW(name.c_str()); }

void* LoadSystemLib(const std::wstring& name) {
  HMODULE h = LoadLibraryExW(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Only ERROR_INVALID_PARAMETER, an unknown search flag, falls back; any other failure returns
  // null as is.
  if (h || GetLastError() != ERROR_INVALID_PARAMETER) return h;
  // Windows 7 without its 2011 loader update knows no search flags: the full path.
  wchar_t dir[MAX_PATH];
  UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  // Zero means failure; a count of MAX_PATH or more means the buffer was too small.
  if (n == 0 || n >= MAX_PATH) return nullptr;
  return LoadLibraryW((std::wstring(dir, n) + L"\\" + name).c_str());
}
void* GetSymbol(void* lib, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
}
void FreeLib(void* lib) {
  if (lib) FreeLibrary(static_cast<HMODULE>(lib));
}
long CallSetWindowAttribute(void* fn, void* window, uint32_t attribute, const void* value, uint32_t size) {
  using Fn = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
  return reinterpret_cast<Fn>(fn)(static_cast<HWND>(window), attribute, value, size);
}
}  // namespace platform
