#include "platform/file.h"

#include "platform/platform.h"

namespace platform {

FILE* OpenFile(const std::wstring& path, const char* mode) {
  return std::fopen(ToUtf8(path).c_str(), mode);
}

}  // namespace platform
