#include "dialog/tool_location.h"

#include <cstdlib>

#include "platform/platform.h"

namespace tolvane {

namespace {

// Windowless builds have no file dialog: nothing is chosen.
std::wstring ChooseNothing(tk::TForm*) { return std::wstring(); }

}  // namespace

std::wstring (*AskForToolFile)(tk::TForm* owner) = ChooseNothing;

bool ToolProgramFound(const std::wstring& exePath) {
  if (exePath.find_first_of(L"\\/") != std::wstring::npos) return platform::FileExists(exePath);
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string dir = rest.substr(0, colon);
    if (!dir.empty() && platform::FileExists(platform::FromUtf8(dir + "/") + exePath)) return true;
    if (colon == std::string::npos) break;
    rest.erase(0, colon + 1);
  }
  return false;
}

}  // namespace tolvane
