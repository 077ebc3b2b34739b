// The native child process: /bin/sh -c runs the command line, so tests can
// use printf, sleep and exit codes. As CreateProcessW does, Start fails when
// the command's first word names no program that could be started. The child
// leads a process group of its own, which End signals as a whole.
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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

bool ChildProcess::Start(const std::wstring& program, const std::wstring& commandLine,
                         const std::wstring& workingFolder) {
  // The shell runs the line; the program named must be the one that exists.
  if (!IsExecutableFile(ToUtf8(program))) return false;
  return Start(commandLine, workingFolder);
}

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
    setpgid(0, 0);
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
  // Also here, so the group exists before anything could signal it; whichever
  // side comes second finds it made.
  if (pid > 0) setpgid(pid, pid);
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
  processId_ = static_cast<unsigned long>(pid);
  readFd_ = out[0];
  reaped_ = false;
  exitCode_ = -1;
  started_ = true;
  holdsDescendants_ = true;
  handlesListed_ = true;  // every other descriptor of ours closes on exec
  return true;
}

namespace {
ReadHook g_readHook = nullptr;
}  // namespace

void SetReadHook(ReadHook hook) { g_readHook = hook; }

long ChildProcess::ReadFor(char* buffer, size_t maxBytes, int timeoutMs) {
  if (readFd_ < 0 || maxBytes == 0) return 0;
  // A hooked read of no bytes goes on, as a zero-byte write does on Windows.
  for (bool ok = true; g_readHook && g_readHook(ok); ok = true)
    if (!ok) return 0;
  pollfd p{readFd_, POLLIN, 0};
  int ready = poll(&p, 1, timeoutMs < 0 ? -1 : timeoutMs);
  if (ready == 0 || (ready < 0 && errno == EINTR)) return kNoDataYet;
  if (ready < 0) return 0;
  ssize_t n;
  do n = read(readFd_, buffer, maxBytes);
  while (n < 0 && errno == EINTR);
  return n > 0 ? long(n) : 0;
}

size_t ChildProcess::Read(char* buffer, size_t maxBytes) {
  long n;
  do n = ReadFor(buffer, maxBytes, -1);
  while (n == kNoDataYet);
  return size_t(n);
}

bool ChildProcess::Reap(bool block) {
  if (pid_ < 0) return false;
  if (reaped_) return true;
  int st = 0;
  pid_t r;
  do r = waitpid(pid_, &st, block ? 0 : WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r != pid_) return false;
  reaped_ = true;
  exitCode_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return true;
}

bool ChildProcess::WaitFor(int timeoutMs) {
  if (pid_ < 0) return true;
  // No descriptor tells of a child's end here; look every few milliseconds.
  const uint32_t start = TickCount();
  for (;;) {
    if (Reap(false)) return true;
    if (timeoutMs >= 0 && TickCount() - start >= uint32_t(timeoutMs)) return false;
    SleepMs(2);
  }
}

bool ChildProcess::Exited() { return pid_ < 0 || Reap(false); }

void ChildProcess::CloseReadEnd() { CloseFd(readFd_); }

int ChildProcess::Wait() {
  if (!Reap(true)) return -1;
  return exitCode_;
}

void ChildProcess::End() {
  if (pid_ >= 0 && !reaped_) {
    kill(-pid_, SIGKILL);
    Reap(true);
  } else if (pid_ >= 0) {
    // The child is gone but what it started may not be.
    kill(-pid_, SIGKILL);
  }
  Close();
}

void ChildProcess::Close() {
  CloseFd(readFd_);
  if (pid_ >= 0 && !reaped_) {
    // Not waited for; a child that has already ended is collected.
    int st;
    waitpid(pid_, &st, WNOHANG);
  }
  pid_ = -1;
  processId_ = 0;
  reaped_ = false;
  started_ = false;
}

}  // namespace platform
