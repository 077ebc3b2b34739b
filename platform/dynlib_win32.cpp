#include "platform/dynlib.h"

#include "platform/win32.h"

namespace platform {
void* LoadLib(const std::wstring& name) { return LoadLibraryW(name.c_str()); }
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
