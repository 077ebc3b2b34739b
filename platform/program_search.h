// Finding the program a command names, without the current folder: a host's
// open dialogs move that folder to wherever the user's images lie, and a
// program of the same name lying there must never be the one that runs.
#pragma once
#include <string>

namespace platform {

// The full path of the program called name. A name with a folder is taken
// as it is (when it names an existing file). A bare name is looked for in the
// folder of the running program, then the system folders, then the folders
// of PATH that are full paths; never in the current folder. Empty when none
// is found.
std::wstring FindProgram(const std::wstring& name);

}  // namespace platform
