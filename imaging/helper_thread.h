// A second thread for the large per-sample loops of a run: the writers convert
// blocks on it while the calling thread writes, the reader and the measuring
// scan share their rows with it. The run waits for these loops anyway, and the
// machines the tool runs on have several cores.
//
// On Windows the helper is a work item of a thread pool of our own with one
// thread, made at first use and kept until the plug-in is released: creating a
// thread for each loop costs 20-50 us on Windows and about 1 ms under Wine.
// One thread kept (not the process's pool, whose threads come and go with
// their idle time) keeps the host's count of threads and handles steady over
// many runs. Elsewhere the helper is a thread of its own each time.
//
// The helper computes with the floating-point words the calling thread has
// inside its FpEnvGuard, and leaves a pool thread's words as it found them.
// It never calls the host. Join returns only once the work has returned, so
// nothing of ours runs on the helper afterwards and the library may be
// unloaded.
#pragma once
#include <cstddef>
#include <functional>
#ifndef _WIN32
#include <pthread.h>

#include <thread>
#endif

namespace tolvane {

class HelperThread {
 public:
  HelperThread() = default;
  ~HelperThread() { Join(); }
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Starts `work` on the helper; false when it could not be started (the
  // caller then does the work itself). The helper may start late: work is
  // best handed out in parts that either thread takes (RunInParts).
  bool Start(std::function<void()> work);
  // Waits for the work to return; does nothing when none was started.
  void Join();

 private:
  friend void RunHelperWork(HelperThread* self);
  std::function<void()> work_;
#ifdef _WIN32
  void* poolWork_ = nullptr;  // PTP_WORK
#else
  std::thread thread_;
#endif
};

// A lock with a condition to wait on, for work shared with the helper. On
// Windows a slim reader/writer lock and a condition variable of the system:
// the C++ library's mutex of the MinGW runtime would give every thread that
// waits on it a handle and an event of its own, kept until that thread ends,
// and our pool thread is kept.
class HelperLock {
 public:
  HelperLock();
  ~HelperLock();
  HelperLock(const HelperLock&) = delete;
  HelperLock& operator=(const HelperLock&) = delete;

  void Lock();
  void Unlock();
  // Held: lets go of the lock until NotifyAll (or a spurious wake), then
  // holds it again.
  void Wait();
  void NotifyAll();

 private:
#ifdef _WIN32
  void* lock_ = nullptr;       // SRWLOCK
  void* condition_ = nullptr;  // CONDITION_VARIABLE
#else
  pthread_mutex_t mutex_;
  pthread_cond_t condition_;
#endif
};

// Holds a HelperLock for its scope.
class HelperLockHold {
 public:
  explicit HelperLockHold(HelperLock& lock) : lock_(lock) { lock_.Lock(); }
  ~HelperLockHold() { lock_.Unlock(); }
  HelperLockHold(const HelperLockHold&) = delete;
  HelperLockHold& operator=(const HelperLockHold&) = delete;

 private:
  HelperLock& lock_;
};

// The helper's side: runs the work with our floating-point words.
void RunHelperWork(HelperThread* self);

// Lets the helper's kept thread go (the plug-in's release). No helper work may
// be under way; a later Start makes it anew.
void ReleaseHelperThreads();

// Work of fewer bytes than this (read plus written) stays on the calling
// thread: starting a thread costs more than half of it would save.
size_t ParallelMinimumBytes();
// For tests: lets small images take the two-thread paths (0: always), or keeps
// every image on one thread (SIZE_MAX). Not for use while a conversion runs.
void SetParallelMinimumBytes(size_t bytes);

// Runs work(part) once for every part 0 .. parts - 1, on the calling thread
// and a helper, each taking the next part not yet taken, and returns when all
// are done. Without a helper (none could be started, or it starts late) the
// calling thread takes every part.
void RunInParts(int parts, const std::function<void(int part)>& work);

}  // namespace tolvane
