#include <utility>

#include "imaging/helper_thread.h"
#include "platform/win32.h"

namespace tolvane {
namespace {

// The pool and the environment that sends work to it. Runs use it from the
// host's thread; the lock keeps tests that start helpers from several threads
// correct too.
PTP_POOL g_pool = nullptr;
TP_CALLBACK_ENVIRON g_environment;
HelperLock g_poolLock;

VOID CALLBACK PoolCallback(PTP_CALLBACK_INSTANCE, PVOID context, PTP_WORK) {
  RunHelperWork(static_cast<HelperThread*>(context));
}

// Our pool of one kept thread, made at first use; nullptr when it cannot be.
PTP_CALLBACK_ENVIRON Environment() {
  if (!g_pool) {
    PTP_POOL pool = CreateThreadpool(nullptr);
    if (!pool) return nullptr;
    SetThreadpoolThreadMaximum(pool, 1);
    if (!SetThreadpoolThreadMinimum(pool, 1)) {
      CloseThreadpool(pool);
      return nullptr;
    }
    InitializeThreadpoolEnvironment(&g_environment);
    SetThreadpoolCallbackPool(&g_environment, pool);
    g_pool = pool;
  }
  return &g_environment;
}

}  // namespace

bool HelperThread::Start(std::function<void()> work) {
  if (poolWork_) return false;
  work_ = std::move(work);
  PTP_WORK item = nullptr;
  {
    HelperLockHold hold(g_poolLock);
    if (PTP_CALLBACK_ENVIRON environment = Environment()) item = CreateThreadpoolWork(PoolCallback, this, environment);
  }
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

static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*),
              "both are one pointer, initialised to zero");

HelperLock::HelperLock() = default;  // SRWLOCK_INIT and CONDITION_VARIABLE_INIT are zero
HelperLock::~HelperLock() = default;

void HelperLock::Lock() { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }
void HelperLock::Unlock() { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&lock_)); }
void HelperLock::Wait() {
  SleepConditionVariableSRW(reinterpret_cast<PCONDITION_VARIABLE>(&condition_), reinterpret_cast<PSRWLOCK>(&lock_),
                            INFINITE, 0);
}
void HelperLock::NotifyAll() { WakeAllConditionVariable(reinterpret_cast<PCONDITION_VARIABLE>(&condition_)); }

void ReleaseHelperThreads() {
  HelperLockHold hold(g_poolLock);
  if (!g_pool) return;
  // The pool's thread leaves once the pool is closed; it runs no code of ours.
  CloseThreadpool(g_pool);
  DestroyThreadpoolEnvironment(&g_environment);
  g_pool = nullptr;
}

}  // namespace tolvane
