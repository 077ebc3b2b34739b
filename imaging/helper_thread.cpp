#include "imaging/helper_thread.h"

#include <atomic>
#include <system_error>
#include <utility>

#include "platform/fp_env.h"

namespace tolvane {
namespace {

constexpr size_t kDefaultMinimumBytes = size_t(4) << 20;
std::atomic<size_t> g_minimumBytes{kDefaultMinimumBytes};

}  // namespace

bool HelperThread::Start(std::function<void()> work) {
  if (thread_.joinable()) return false;
  try {
    thread_ = std::thread([work = std::move(work)] {
      platform::FpEnvGuard fp;
      work();
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void HelperThread::Join() {
  if (thread_.joinable()) thread_.join();
}

size_t ParallelMinimumBytes() { return g_minimumBytes.load(std::memory_order_relaxed); }

void SetParallelMinimumBytes(size_t bytes) { g_minimumBytes.store(bytes, std::memory_order_relaxed); }

void RunOnTwoThreads(const std::function<void(int part)>& work) {
  HelperThread helper;
  const bool started = helper.Start([&work] { work(0); });
  if (!started) work(0);
  work(1);
  helper.Join();
}

}  // namespace tolvane
