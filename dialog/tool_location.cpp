#include "dialog/tool_location.h"

namespace tolvane {

std::wstring FolderOfFile(const std::wstring& file) {
  const size_t slash = file.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1);
}

}  // namespace tolvane
