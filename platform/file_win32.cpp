#include "platform/file.h"

#include <cwchar>

namespace platform {
FILE* OpenFile(const std::wstring& path, const char* mode) {
  std::wstring m(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), m.c_str());
}
}  // namespace platform
