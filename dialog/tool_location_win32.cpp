#include "dialog/tool_location.h"

#include <vector>

#include "platform/fp_env.h"
#include "toolkit/forms.h"
#include "platform/win32.h"

#include <commdlg.h>

namespace tolvane {

namespace {

std::wstring AskWithOpenDialog(tk::TForm* owner) {
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring initial = L"rc-astro.exe";
  std::copy(initial.begin(), initial.end(), file.begin());
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner ? static_cast<HWND>(owner->Handle()) : nullptr;
  ofn.lpstrFilter = L"rc-astro.exe\0rc-astro.exe\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = DWORD(file.size());
  ofn.lpstrTitle = L"Where is rc-astro.exe?";
  // The host's current folder stays as it was.
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_DONTADDTORECENT;
  // Its modal loop serves the host's windows, and shell extensions load in
  // it: host code, which runs in the host's floating-point words.
  platform::HostFpScope hostWords;
  if (!GetOpenFileNameW(&ofn)) return std::wstring();
  return std::wstring(file.data());
}

}  // namespace

std::wstring (*AskForToolFile)(tk::TForm* owner) = AskWithOpenDialog;

}  // namespace tolvane
