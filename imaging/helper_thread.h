// A second thread for the large per-sample loops of a run: the writers convert
// blocks on it while the calling thread writes, the reader converts half the
// rows on it. The run waits for these loops anyway, and the machines the tool
// runs on have several cores.
//
// The helper holds an FpEnvGuard, so it computes with the same words as the
// calling thread does inside its own guard. It never calls the host.
#pragma once
#include <cstddef>
#include <functional>
#include <thread>

namespace tolvane {

class HelperThread {
 public:
  HelperThread() = default;
  ~HelperThread() { Join(); }
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Starts `work` on a new thread; false when none could be started (the
  // caller then does the work itself).
  bool Start(std::function<void()> work);
  // Waits for the work to end; does nothing when none was started.
  void Join();

 private:
  std::thread thread_;
};

// Work of fewer bytes than this (read plus written) stays on the calling
// thread: starting a thread costs more than half of it would save.
size_t ParallelMinimumBytes();
// For tests: lets small images take the two-thread paths (0: always), or keeps
// every image on one thread (SIZE_MAX). Not for use while a conversion runs.
void SetParallelMinimumBytes(size_t bytes);

// Runs work(0) on a helper thread and work(1) on the calling thread, and
// returns when both are done; both run here, one after the other, when no
// thread can be started.
void RunOnTwoThreads(const std::function<void(int part)>& work);

}  // namespace tolvane
