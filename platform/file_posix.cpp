/*
 * Posix file access with paths converted to UTF-8. WriteWholeFile writes a uniquely named
 * temporary beside the target, fsyncs and closes it, then renames it over the target, unlinking it
 * on any failure; a test limit can stop writes early.
 */
#include "platform/file.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {
// Bytes after which writes stop, negative for none.
std::atomic<int64_t> g_writeLimit{-1};
std::atomic<unsigned> g_tempCounter{0};
}  // namespace

FILE* OpenFile(const std::wstring& path, const char* mode) {
  return std::fopen(ToUtf8(path).c_str(), mode);
}

void SetWriteLimitForTests(int64_t bytes) { g_writeLimit = bytes; }

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  FILE* f = OpenFile(path, "rb");
  if (!f) return false;
  bytes.clear();
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  const std::string target = ToUtf8(path);
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temp = target + "." + std::to_string(getpid()) + "-" + std::to_string(g_tempCounter++) + ".tmp";
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // An existing name retries with the next counter; any other error gives up at once.
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  const int64_t limit = g_writeLimit;
  bool ok = true;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    size_t chunk = bytes.size() - done;
    if (limit >= 0) {
      // With limit 100, once 100 bytes are done the loop breaks; done then falls short of the size
      // and the write fails.
      if (int64_t(done) >= limit) break;
      if (int64_t(done + chunk) > limit) chunk = size_t(limit - int64_t(done));
    }
    const ssize_t n = write(fd, bytes.data() + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;  // a file size limit gives EFBIG (SIGXFSZ ignored) or a short count, then EFBIG
    if (ok) done += size_t(n);
  }
  ok = ok && done == bytes.size() && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  // rename replaces the target in one step, so readers see the old or new contents whole.
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

}  // namespace platform
