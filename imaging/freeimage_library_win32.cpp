// FreeImage for the plug-in, bound at first use: this file defines the import
// table entries (__imp_FreeImage_…) through which the reader's calls go, so
// tolvane.dll has no load-time dependency on FreeImage and loads from any
// folder. The first call, or FreeImageAvailable, loads the DLL beside our own
// module first, then by the normal search, and points every entry at the
// DLL's function. Until then each entry points at a stub that loads it and,
// should that fail, answers as FreeImage answers a failure (zero, null), so
// no call can jump into nothing.
// Programs that link this layer (the test programs) are bound the same way.
#include "imaging/freeimage_library.h"

#include "platform/win32.h"

#include <FreeImage.h>  // after windows.h, whose types it then takes

namespace tolvane {
namespace {

#ifdef _WIN64
const wchar_t kDllName[] = L"FreeImage64.dll";
#define TOLVANE_FI_EXPORT(name, bytes) #name
#define TOLVANE_FI_IMPORT(name, bytes) "__imp_" #name
#else
const wchar_t kDllName[] = L"FreeImage.dll";
// The 32-bit DLL exports __stdcall names as Microsoft's compiler decorates them.
#define TOLVANE_FI_EXPORT(name, bytes) "_" #name "@" #bytes
#define TOLVANE_FI_IMPORT(name, bytes) "__imp__" #name "@" #bytes
#endif

bool Resolve();

// name, argument bytes (32-bit), result type, parameters, arguments.
#define TOLVANE_FI_FUNCTIONS(X)                                                                            \
  X(FreeImage_GetFileTypeU, 8, FREE_IMAGE_FORMAT, (const wchar_t* f, int size), (f, size), FIF_UNKNOWN)    \
  X(FreeImage_GetFIFFromFilenameU, 4, FREE_IMAGE_FORMAT, (const wchar_t* f), (f), FIF_UNKNOWN)             \
  X(FreeImage_FIFSupportsReading, 4, BOOL, (FREE_IMAGE_FORMAT fif), (fif), FALSE)                          \
  X(FreeImage_FIFSupportsNoPixels, 4, BOOL, (FREE_IMAGE_FORMAT fif), (fif), FALSE)                         \
  X(FreeImage_LoadU, 12, FIBITMAP*, (FREE_IMAGE_FORMAT fif, const wchar_t* f, int flags), (fif, f, flags), \
    nullptr)                                                                                               \
  X(FreeImage_GetWidth, 4, unsigned, (FIBITMAP * dib), (dib), 0u)                                          \
  X(FreeImage_GetHeight, 4, unsigned, (FIBITMAP * dib), (dib), 0u)                                         \
  X(FreeImage_GetImageType, 4, FREE_IMAGE_TYPE, (FIBITMAP * dib), (dib), FIT_UNKNOWN)                      \
  X(FreeImage_GetBits, 4, BYTE*, (FIBITMAP * dib), (dib), nullptr)

// The stubs the entries start with.
#define TOLVANE_FI_STUB(name, bytes, ret, params, args, fail) \
  ret DLL_CALLCONV Stub_##name params;
TOLVANE_FI_FUNCTIONS(TOLVANE_FI_STUB)
void DLL_CALLCONV Stub_FreeImage_Unload(FIBITMAP* dib);
void DLL_CALLCONV Stub_FreeImage_SetOutputMessage(FreeImage_OutputMessageFunction f);

}  // namespace
}  // namespace tolvane

// The import table entries, under the names the compiler calls through.
extern "C" {
#define TOLVANE_FI_ENTRY(name, bytes, ret, params, args, fail) \
  ret(DLL_CALLCONV* tolvane_imp_##name) params asm(TOLVANE_FI_IMPORT(name, bytes)) = tolvane::Stub_##name;
TOLVANE_FI_FUNCTIONS(TOLVANE_FI_ENTRY)
void(DLL_CALLCONV* tolvane_imp_FreeImage_Unload)(FIBITMAP*) asm(TOLVANE_FI_IMPORT(FreeImage_Unload, 4)) =
    tolvane::Stub_FreeImage_Unload;
void(DLL_CALLCONV* tolvane_imp_FreeImage_SetOutputMessage)(FreeImage_OutputMessageFunction) asm(
    TOLVANE_FI_IMPORT(FreeImage_SetOutputMessage, 4)) = tolvane::Stub_FreeImage_SetOutputMessage;
}

namespace tolvane {
namespace {

// Loaded once and kept for the life of the process.
HMODULE g_freeImage = nullptr;

std::wstring OwnFolder() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&OwnFolder), &self))
    return L"";
  std::wstring path(32768, L'\0');
  DWORD n = GetModuleFileNameW(self, &path[0], DWORD(path.size()));
  if (n == 0 || n >= path.size()) return L"";
  path.resize(n);
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
}

template <class Fn>
bool Bind(HMODULE m, const char* name, Fn& entry) {
  FARPROC f = GetProcAddress(m, name);
  if (!f) return false;
  entry = reinterpret_cast<Fn>(reinterpret_cast<void*>(f));
  return true;
}

bool Resolve() {
  if (g_freeImage) return true;
  const std::wstring beside = OwnFolder() + kDllName;
  HMODULE m = nullptr;
  if (GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES)
    // Its own dependencies are then looked up beside it too; the process's
    // search path is not changed.
    m = LoadLibraryExW(beside.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!m) m = LoadLibraryW(kDllName);
  if (!m) return false;
  // All or nothing: a DLL that lacks one function is not used.
  for (const char* name : {
#define TOLVANE_FI_NAME(name, bytes, ret, params, args, fail) TOLVANE_FI_EXPORT(name, bytes),
           TOLVANE_FI_FUNCTIONS(TOLVANE_FI_NAME) TOLVANE_FI_EXPORT(FreeImage_Unload, 4),
           TOLVANE_FI_EXPORT(FreeImage_SetOutputMessage, 4)})
    if (!GetProcAddress(m, name)) {
      FreeLibrary(m);
      return false;
    }
#define TOLVANE_FI_BIND(name, bytes, ret, params, args, fail) \
  Bind(m, TOLVANE_FI_EXPORT(name, bytes), tolvane_imp_##name);
  TOLVANE_FI_FUNCTIONS(TOLVANE_FI_BIND)
  Bind(m, TOLVANE_FI_EXPORT(FreeImage_Unload, 4), tolvane_imp_FreeImage_Unload);
  Bind(m, TOLVANE_FI_EXPORT(FreeImage_SetOutputMessage, 4), tolvane_imp_FreeImage_SetOutputMessage);
  g_freeImage = m;
  return true;
}

#define TOLVANE_FI_STUB_BODY(name, bytes, ret, params, args, fail) \
  ret DLL_CALLCONV Stub_##name params { return Resolve() ? tolvane_imp_##name args : fail; }
TOLVANE_FI_FUNCTIONS(TOLVANE_FI_STUB_BODY)
void DLL_CALLCONV Stub_FreeImage_Unload(FIBITMAP* dib) {
  if (Resolve()) tolvane_imp_FreeImage_Unload(dib);
}
void DLL_CALLCONV Stub_FreeImage_SetOutputMessage(FreeImage_OutputMessageFunction f) {
  if (Resolve()) tolvane_imp_FreeImage_SetOutputMessage(f);
}

}  // namespace

bool FreeImageAvailable(std::wstring* missingDll) {
  if (Resolve()) return true;
  if (missingDll) *missingDll = kDllName;
  return false;
}

}  // namespace tolvane
