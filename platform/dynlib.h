// Libraries and functions looked up by name at run time.
#pragma once
#include <cstdint>
#include <string>

namespace platform {
void* LoadLib(const std::wstring& name);  // nullptr when missing
// A library of Windows itself, from the system folder only: never one planted
// beside the host or in its current or DLL folder.
void* LoadSystemLib(const std::wstring& name);
void* GetSymbol(void* lib, const char* name);
void FreeLib(void* lib);
// Calls a DwmSetWindowAttribute found by GetSymbol; its HRESULT.
long CallSetWindowAttribute(void* fn, void* window, uint32_t attribute, const void* value, uint32_t size);
}  // namespace platform
