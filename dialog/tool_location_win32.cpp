#include "dialog/tool_location.h"

#include <vector>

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
  if (!GetOpenFileNameW(&ofn)) return std::wstring();
  return std::wstring(file.data());
}

}  // namespace

std::wstring (*AskForToolFile)(tk::TForm* owner) = AskWithOpenDialog;

bool ToolProgramFound(const std::wstring& exePath) {
  if (exePath.find_first_of(L"\\/") != std::wstring::npos) {
    const DWORD attributes = GetFileAttributesW(exePath.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  // The search CreateProcessW makes for a bare name: the host's folder, the
  // current folder, the system folders, then PATH.
  wchar_t found[MAX_PATH];
  return SearchPathW(nullptr, exePath.c_str(), nullptr, MAX_PATH, found, nullptr) != 0;
}

}  // namespace tolvane
