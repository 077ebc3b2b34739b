#include "imaging/helper_thread.h"

#include <atomic>

#include "platform/fp_env.h"

namespace tolvane {
namespace {

constexpr size_t kDefaultMinimumBytes = size_t(4) << 20;
std::atomic<size_t> g_minimumBytes{kDefaultMinimumBytes};

}  // namespace

void RunHelperWork(HelperThread* self) {
  // Our words for the work and the thread's own afterwards, flags included (a
  // pool thread serves others too). Not an FpEnvGuard: the guards' chain
  // belongs to the host's thread, which holds one throughout.
  const platform::FpWords saved = platform::ReadFpWords();
  platform::FpWords own;
  own.x87Control = platform::kOwnX87Control;
  own.mxcsr = platform::kOwnMxcsr;
  platform::WriteFpWords(own);
  self->work_();
  platform::WriteFpWords(saved);
}

size_t ParallelMinimumBytes() { return g_minimumBytes.load(std::memory_order_relaxed); }

void SetParallelMinimumBytes(size_t bytes) { g_minimumBytes.store(bytes, std::memory_order_relaxed); }

void RunInParts(int parts, const std::function<void(int part)>& work) {
  std::atomic<int> next{0};
  auto takeParts = [&] {
    for (int part; (part = next.fetch_add(1, std::memory_order_relaxed)) < parts;) work(part);
  };
  HelperThread helper;
  if (parts > 1) helper.Start(takeParts);
  takeParts();
  helper.Join();
}

}  // namespace tolvane
