// A hidden child process whose standard output and standard error share one
// anonymous pipe. process_win32.cpp is the product; process_posix.cpp runs the
// command line through /bin/sh -c so that tests can use small shell commands.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // closes whatever is still open; never waits for the child
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts commandLine (no separate program name: the system's program search
  // finds the first word) in workingFolder, or in our own folder when it is
  // empty. The child's standard input is ours. False when the pipe or the
  // process could not be made; then nothing stays open.
  bool Start(const std::wstring& commandLine, const std::wstring& workingFolder);

  // One blocking read of at most maxBytes. Returns the count read; 0 when the
  // pipe has ended (every writer has closed it) or the read failed.
  size_t Read(char* buffer, size_t maxBytes);

  // Waits with no time limit for the child to end; returns its exit code, or
  // -1 when it cannot be had.
  int Wait();

  // Closes the process handles and the read end.
  void Close();

  bool Started() const { return started_; }

 private:
  bool started_ = false;
#ifdef _WIN32
  void* process_ = nullptr;
  void* thread_ = nullptr;
  void* readEnd_ = nullptr;
#else
  int pid_ = -1;
  int readFd_ = -1;
  bool reaped_ = false;
  int exitCode_ = -1;
#endif
};

}  // namespace platform
