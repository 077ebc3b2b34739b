#include "platform/file.h"

namespace platform {

FILE* OpenFile(const std::wstring& path, const char* mode) {
  std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  return _wfopen(path.c_str(), wideMode.c_str());
}

}  // namespace platform
