// The Windows build as the registry of this installation (or Wine prefix)
// states it, read without RtlGetVersion, and the button look expected for a
// build: tests compare the code's answers with these.
#pragma once
#include <cstdint>
#include <string>

#include "controls/painters.h"

#include "platform/win32.h"

namespace testwin {

constexpr wchar_t kVersionKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion";

// CurrentBuildNumber of the given registry view (KEY_WOW64_64KEY or _32KEY); 0 when unreadable.
inline uint32_t RegistryBuild(REGSAM view = KEY_WOW64_64KEY) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kVersionKey, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) return 0;
  wchar_t text[32] = {};
  DWORD size = sizeof text - sizeof(wchar_t), type = 0;
  LONG r = RegQueryValueExW(key, L"CurrentBuildNumber", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_SZ ? uint32_t(wcstoul(text, nullptr, 10)) : 0;
}

using FacePainter = void (*)(tk::TCanvas*, const tolvane::TRect&, tk::TColor, bool, bool, bool, bool);

// The light face painter for a build: Windows 10 builds 10240..21999 have
// their own look; older and newer ones get the Windows 11 look.
inline FacePainter LightPainterForBuild(uint32_t build) {
  return build >= 10240 && build <= 21999 ? tolvane::DrawButtonFaceWin10 : tolvane::DrawButtonFaceWin11;
}

}  // namespace testwin
