#include "platform/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/platform.h"

namespace platform {

FILE* OpenFile(const std::wstring& path, const char* mode) {
  return std::fopen(ToUtf8(path).c_str(), mode);
}

bool CanCreateFilesIn(const std::wstring& folder) {
  static std::atomic<unsigned> counter{0};
  std::string dir = ToUtf8(folder);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::string path = dir + "~tolvane-probe-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(path.c_str());
  return true;
}

}  // namespace platform
