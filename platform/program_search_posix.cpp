/*
 * Looks a bare program name up in the running program's folder, then in each absolute PATH entry,
 * and returns the first executable regular file; a name with a slash is only checked as given.
 */
#include "platform/program_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/platform.h"

namespace platform {
namespace {

bool IsExecutable(const std::string& path) {
  struct stat st;
  // A regular file is required because access(X_OK) alone also passes a searchable directory.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::wstring FindProgram(const std::wstring& name) {
  if (name.empty()) return std::wstring();
  const std::string n = ToUtf8(name);
  if (n.find('/') != std::string::npos) return IsExecutable(n) ? name : std::wstring();
  // The executable folder goes first and joins PATH with ':', so one loop scans both.
  std::string folders = ToUtf8(ExecutableFolder());
  const char* env = std::getenv("PATH");
  folders += ":" + std::string(env ? env : "");
  size_t start = 0;
  // `<=` lets the entry after the last ':' be read, e.g. "a:" yields "a", then an empty entry that
  // is skipped.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    // Relative entries would mean the current folder.
    if (!folder.empty() && folder[0] == '/') {
      // "/usr/bin" and "ls" become "/usr/bin/ls".
      if (folder.back() != '/') folder += '/';
      if (IsExecutable(folder + n)) return FromUtf8(folder + n);
    }
    start = end + 1;
  }
  return std::wstring();
}

}  // namespace platform
