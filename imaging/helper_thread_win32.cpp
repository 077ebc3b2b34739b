#include <utility>

#include "imaging/helper_thread.h"
#include "platform/win32.h"

namespace tolvane {
namespace {

VOID CALLBACK PoolCallback(PTP_CALLBACK_INSTANCE, PVOID context, PTP_WORK) {
  RunHelperWork(static_cast<HelperThread*>(context));
}

}  // namespace

bool HelperThread::Start(std::function<void()> work) {
  if (poolWork_) return false;
  work_ = std::move(work);
  PTP_WORK item = CreateThreadpoolWork(PoolCallback, this, nullptr);
  if (!item) return false;
  poolWork_ = item;
  SubmitThreadpoolWork(item);
  return true;
}

void HelperThread::Join() {
  if (!poolWork_) return;
  // Returns once the callback has returned to the pool.
  WaitForThreadpoolWorkCallbacks(static_cast<PTP_WORK>(poolWork_), FALSE);
  CloseThreadpoolWork(static_cast<PTP_WORK>(poolWork_));
  poolWork_ = nullptr;
}

}  // namespace tolvane
