// The native child process: /bin/sh -c runs the command line, so tests can
// use printf, sleep and exit codes. As CreateProcessW does, Start fails when
// the command's first word names no program that could be started.
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/platform.h"

namespace platform {
namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The program of a command line: the quoted first word, or the text up to the
// first blank.
std::string FirstWord(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < line.size() && line[i] == '"') {
    size_t end = line.find('"', i + 1);
    return end == std::string::npos ? line.substr(i + 1) : line.substr(i + 1, end - i - 1);
  }
  size_t end = line.find_first_of(" \t", i);
  return line.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

bool ProgramExists(const std::string& program) {
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return IsExecutableFile(program);
  const char* env = std::getenv("PATH");
  std::string path = (env && *env) ? env : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = path.find(':', start);
    std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (dir.empty()) dir = ".";
    if (IsExecutableFile(dir + "/" + program)) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

ChildProcess::~ChildProcess() { Close(); }

bool ChildProcess::Start(const std::wstring& commandLine, const std::wstring& workingFolder) {
  Close();
  std::string line = ToUtf8(commandLine);
  std::string folder = ToUtf8(workingFolder);
  if (!ProgramExists(FirstWord(line))) return false;

  int out[2], status[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  // Carries errno from the child when chdir or exec fails; closes on exec.
  if (pipe2(status, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return false;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    dup2(out[1], 1);
    dup2(out[1], 2);
    int err = 0;
    if (!folder.empty() && chdir(folder.c_str()) != 0) err = errno;
    if (err == 0) {
      execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
      err = errno;
    }
    ssize_t ignored = write(status[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  close(out[1]);
  close(status[1]);
  if (pid < 0) {
    close(out[0]);
    close(status[0]);
    return false;
  }
  int childErr = 0;
  ssize_t n;
  do n = read(status[0], &childErr, sizeof childErr);
  while (n < 0 && errno == EINTR);
  close(status[0]);
  if (n > 0) {
    int ignored;
    waitpid(pid, &ignored, 0);
    close(out[0]);
    return false;
  }
  pid_ = pid;
  readFd_ = out[0];
  reaped_ = false;
  exitCode_ = -1;
  started_ = true;
  return true;
}

size_t ChildProcess::Read(char* buffer, size_t maxBytes) {
  if (readFd_ < 0 || maxBytes == 0) return 0;
  ssize_t n;
  do n = read(readFd_, buffer, maxBytes);
  while (n < 0 && errno == EINTR);
  return n > 0 ? size_t(n) : 0;
}

int ChildProcess::Wait() {
  if (pid_ < 0) return -1;
  if (!reaped_) {
    int st = 0;
    pid_t r;
    do r = waitpid(pid_, &st, 0);
    while (r < 0 && errno == EINTR);
    if (r != pid_) return -1;
    reaped_ = true;
    exitCode_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  return exitCode_;
}

void ChildProcess::Close() {
  CloseFd(readFd_);
  if (pid_ >= 0 && !reaped_) {
    // Not waited for; a child that has already ended is collected.
    int st;
    waitpid(pid_, &st, WNOHANG);
  }
  pid_ = -1;
  reaped_ = false;
  started_ = false;
}

}  // namespace platform
