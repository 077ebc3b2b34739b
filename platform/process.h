// A hidden child process whose standard output and standard error share one
// pipe. process_win32.cpp is the product; process_posix.cpp runs the command
// line through /bin/sh -c so that tests can use small shell commands.
//
// The child and everything it starts are kept together (a job object on
// Windows, a process group here) so that End can stop all of them. The reads
// can wait with a time limit, so a caller can keep its windows alive while
// the child prints nothing.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // closes whatever is still open; never waits for the child
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts commandLine (no separate program name: the system's program search
  // finds the first word) in workingFolder, or in our own folder when it is
  // empty. The child's standard input is ours; it inherits nothing else of
  // ours but the pipe's write end. False when the pipe or the process could
  // not be made; then nothing stays open.
  bool Start(const std::wstring& commandLine, const std::wstring& workingFolder);
  // The same with the program given by its full path (no search at all);
  // the command line's text is passed as it is.
  bool Start(const std::wstring& program, const std::wstring& commandLine, const std::wstring& workingFolder);

  // Result of ReadFor when nothing came within the time.
  static constexpr long kNoDataYet = -1;

  // Waits at most timeoutMs (-1: no limit) for output and reads at most
  // maxBytes of it. Returns the count read; 0 when the pipe has ended (every
  // writer has closed it) or the read failed; kNoDataYet when the time ran
  // out or, on Windows, when window messages wait for this thread (never
  // with a timeout of 0: that only takes what is there). A write of zero
  // bytes is not the end: the read goes on. A read that found nothing stays
  // pending: keep maxBytes the same until it is done.
  long ReadFor(char* buffer, size_t maxBytes, int timeoutMs);

  // One read with no time limit that ignores window messages: ReadFor with -1.
  size_t Read(char* buffer, size_t maxBytes);

  // Waits at most timeoutMs for the child to end; on Windows it returns early
  // (false) when window messages wait. True once it has ended.
  bool WaitFor(int timeoutMs);

  // Waits with no time limit for the child to end; returns its exit code, or
  // -1 when it cannot be had.
  int Wait();

  // True once the child itself has ended (what it started may live on).
  bool Exited();

  // Stops reading: the read end is closed, so a child that writes on gets a
  // broken pipe instead of blocking on a full one.
  void CloseReadEnd();

  // Ends the child and every process it started, waits briefly for them to be
  // gone (so files they held are free), and closes everything.
  void End();

  // Closes the process handles and the read end; the child, if still running,
  // is left running.
  void Close();

  bool Started() const { return started_; }
  unsigned long ProcessId() const { return processId_; }
  // True when the child's descendants are held with it, so End reaches them
  // (a job object could not be had on Windows: then only the child is ended).
  bool HoldsDescendants() const { return holdsDescendants_; }
  // Windows: true when the child was given an explicit list of the handles it
  // inherits. Always true here, where only the three standard streams are passed.
  bool HandlesListed() const { return handlesListed_; }
  // Windows: true when the child had to be started outside the job our
  // process is in, so that it could join a job of ours.
  bool BrokeAway() const { return brokeAway_; }

 private:
  bool started_ = false;
  unsigned long processId_ = 0;
  bool holdsDescendants_ = false;
  bool handlesListed_ = false;
  bool brokeAway_ = false;
#ifdef _WIN32
  void ReleaseJob(bool endProcesses);
  void FinishPendingRead();
  void* process_ = nullptr;
  void* thread_ = nullptr;
  void* readEnd_ = nullptr;
  void* job_ = nullptr;
  void* readDone_ = nullptr;     // event of the overlapped read
  void* overlapped_ = nullptr;   // OVERLAPPED of the read in flight, owned
  bool readPending_ = false;
  std::vector<char> readBuffer_;  // the in-flight read's target
#else
  int pid_ = -1;
  int readFd_ = -1;
  bool reaped_ = false;
  int exitCode_ = -1;
  bool Reap(bool block);
#endif
};

// A test seam of the read path, for what Wine cannot show: while set, each
// new read asks the hook first; when it answers true, no read of the pipe is
// made and that read is taken as completed with no bytes, successfully (a
// zero-byte write) or not (ok set false: a failed read).
using ReadHook = bool (*)(bool& ok);
void SetReadHook(ReadHook hook);
// A test seam of the job (Windows only): stands in for AssignProcessToJobObject
// while set; null puts the system's call back.
using AssignHook = bool (*)(void* job, void* process);
void SetAssignHook(AssignHook hook);

}  // namespace platform
