#include "platform/dynlib.h"

// No Windows libraries natively: every look-up fails, as on a system without them.
namespace platform {
void* LoadLib(const std::wstring&) { return nullptr; }
void* LoadSystemLib(const std::wstring&) { return nullptr; }
void* GetSymbol(void*, const char*) { return nullptr; }
void FreeLib(void*) {}
long CallSetWindowAttribute(void*, void*, uint32_t, const void*, uint32_t) { return -1; }
}  // namespace platform
