// A second thread for the large per-sample loops of a run: the writers convert
// blocks on it while the calling thread writes, the reader and the measuring
// scan share their rows with it. The run waits for these loops anyway, and the
// machines the tool runs on have several cores.
//
// On Windows the helper is a work item of the process's thread pool: creating
// a thread for each loop costs 20-50 us on Windows and about 1 ms under Wine,
// a pool thread is reused. Elsewhere it is a thread of its own.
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

// The helper's side: runs the work with our floating-point words.
void RunHelperWork(HelperThread* self);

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
