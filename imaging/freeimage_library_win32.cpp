// FreeImage for the plug-in: tolvane.dll links it through a delay-load import
// library, so its functions stay bound through an import table but the DLL is
// loaded only when the first of them is called. FreeImageAvailable loads it
// before that, beside our own module first, and the loader's notify hook hands
// that module to the delay-load helper. Runs ask first, so no call ever reaches
// the helper's failure path (which would raise into the host).
// Test programs that link FreeImage directly get the already loaded module.
#include "imaging/freeimage_library.h"

#include "platform/win32.h"

#include <delayimp.h>

namespace tolvane {
namespace {

#ifdef _WIN64
const wchar_t kDllName[] = L"FreeImage64.dll";
const char kDllNameA[] = "FreeImage64.dll";
// The functions the result reader calls, by their exported names.
const char* const kFunctions[] = {
    "FreeImage_GetFileTypeU", "FreeImage_GetFIFFromFilenameU", "FreeImage_FIFSupportsReading",
    "FreeImage_LoadU",        "FreeImage_GetWidth",            "FreeImage_GetHeight",
    "FreeImage_GetImageType", "FreeImage_GetBits",             "FreeImage_Unload"};
#else
const wchar_t kDllName[] = L"FreeImage.dll";
const char kDllNameA[] = "FreeImage.dll";
// The 32-bit DLL exports __stdcall names as Microsoft's compiler decorates them.
const char* const kFunctions[] = {
    "_FreeImage_GetFileTypeU@8", "_FreeImage_GetFIFFromFilenameU@4", "_FreeImage_FIFSupportsReading@4",
    "_FreeImage_LoadU@12",       "_FreeImage_GetWidth@4",            "_FreeImage_GetHeight@4",
    "_FreeImage_GetImageType@4", "_FreeImage_GetBits@4",             "_FreeImage_Unload@4"};
#endif

// Loaded once and kept for the life of the process: the delay-load import
// table points into it after the first call.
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

HMODULE LoadFreeImage() {
  const std::wstring beside = OwnFolder() + kDllName;
  HMODULE m = nullptr;
  if (GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES)
    // Its own dependencies are then looked up beside it too; the process's
    // search path is not changed.
    m = LoadLibraryExW(beside.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!m) m = LoadLibraryW(kDllName);
  if (!m) return nullptr;
  for (const char* f : kFunctions)
    if (!GetProcAddress(m, f)) {
      FreeLibrary(m);
      return nullptr;
    }
  return m;
}

FARPROC WINAPI DelayLoadNotify(unsigned notice, PDelayLoadInfo info) {
  if (notice == dliNotePreLoadLibrary && g_freeImage && info && info->szDll &&
      lstrcmpiA(info->szDll, kDllNameA) == 0)
    return reinterpret_cast<FARPROC>(g_freeImage);
  return nullptr;
}

}  // namespace

bool FreeImageAvailable(std::wstring* missingDll) {
  if (!g_freeImage) g_freeImage = LoadFreeImage();
  if (!g_freeImage && missingDll) *missingDll = kDllName;
  return g_freeImage != nullptr;
}

}  // namespace tolvane

// The delay-load helper asks this hook before it loads a DLL by name.
extern "C" PfnDliHook __pfnDliNotifyHook2 = tolvane::DelayLoadNotify;
