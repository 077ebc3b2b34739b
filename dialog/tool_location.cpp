/*
 * Finds a file's folder by cutting after its last backslash or slash, and asks the program search
 * whether a tool path resolves.
 */
#include "dialog/tool_location.h"

#include "platform/program_search.h"

namespace tolvane {

std::wstring FolderOfFile(const std::wstring& file) {
  const size_t slash = file.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1);
}

bool ToolProgramFound(const std::wstring& exePath) { return !platform::FindProgram(exePath).empty(); }

}  // namespace tolvane
