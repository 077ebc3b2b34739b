// Finding rc-astro.exe when the program search does not: the user points at
// it once, and its folder is kept in the settings file.
#pragma once
#include <string>

namespace tk {
class TForm;
}

namespace tolvane {

// Asks for the tool's file with the system's file-open dialog, owned by owner.
// The chosen file's full path, or empty when nothing was chosen. A variable
// so that tests can answer in the user's place.
extern std::wstring (*AskForToolFile)(tk::TForm* owner);

// Whether a program would be found for exePath: an existing file for a path,
// a file platform::FindProgram finds for a bare name.
bool ToolProgramFound(const std::wstring& exePath);

// The folder part of a file's path with its trailing delimiter; empty when
// the path has no folder.
std::wstring FolderOfFile(const std::wstring& file);

// The entry of the settings file that keeps the tool's folder, written only
// while one is set, under the key of a component of this name.
constexpr const wchar_t* kToolFolderEntry = L"TOOLFOLDER";

}  // namespace tolvane
