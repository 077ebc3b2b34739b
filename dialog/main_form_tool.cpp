// Where rc-astro.exe is, when the program search does not find it.
#include "dialog/main_form.h"
#include "dialog/command_line.h"
#include "dialog/settings_store.h"
#include "dialog/tool_location.h"

namespace tolvane {

bool TFormTolvane::AskToolFolder(const std::wstring& exePath) {
  // A start by window message never waits on the user; a program that exists
  // but did not start is not helped by choosing it again.
  if (remoteStart_ || ToolProgramFound(exePath)) return false;
  const std::wstring folder = FolderOfFile(AskForToolFile(this));
  // The name is fixed: a folder without rc-astro.exe in it would fail again.
  if (folder.empty() || !ToolProgramFound(ToolExePath(folder))) return false;
  ToolFolder = folder;
  return true;
}

void TFormTolvane::LoadToolFolder() {
  std::wstring folder;
  // A quote would end the executable's quoted path on the command line.
  if (Autosaver().FindEntry(TAutosaver::EncodeKey(Name, kToolFolderEntry), folder) &&
      folder.find(L'"') == std::wstring::npos)
    ToolFolder = folder;
}

void TFormTolvane::StoreToolFolder() {
  if (!ToolFolder.empty()) Autosaver().SetEntry(TAutosaver::EncodeKey(Name, kToolFolderEntry), ToolFolder);
}

}  // namespace tolvane
