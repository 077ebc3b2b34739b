// Whether the result reader's library, FreeImage, can be used. The plug-in
// binds FreeImage only when a run first needs it, so that tolvane.dll loads
// from any folder: the DLL beside tolvane.dll is taken first, then the one
// the system's normal search finds. The host's DLL search path and current
// folder are left as they are.
#pragma once
#include <string>

namespace tolvane {

// True when FreeImage is loaded and has every function the reader calls.
// Otherwise false, with the DLL's file name in *missingDll (FreeImage64.dll
// for 64-bit, FreeImage.dll for 32-bit). A failed attempt is tried again at
// the next call, so copying the DLL in later helps without a restart.
bool FreeImageAvailable(std::wstring* missingDll);

}  // namespace tolvane
