/*
 * Each Start makes a new std::thread that runs RunHelperWork on this object, and Join waits for
 * it, so no thread is kept between uses; HelperLock is a pthread mutex with a condition variable.
 */
#include <system_error>
#include <utility>

#include "imaging/helper_thread.h"

namespace tolvane {

bool HelperThread::Start(std::function<void()> work) {
  // A joinable thread means earlier work was not joined, and assigning over it would call
  // std::terminate.
  if (thread_.joinable()) return false;
  work_ = std::move(work);
  try {
    thread_ = std::thread(RunHelperWork, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void HelperThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void ReleaseHelperThreads() {}  // nothing is kept between uses

HelperLock::HelperLock() {
  pthread_mutex_init(&mutex_, nullptr);
  pthread_cond_init(&condition_, nullptr);
}

HelperLock::~HelperLock() {
  pthread_cond_destroy(&condition_);
  pthread_mutex_destroy(&mutex_);
}

void HelperLock::Lock() { pthread_mutex_lock(&mutex_); }
void HelperLock::Unlock() { pthread_mutex_unlock(&mutex_); }
void HelperLock::Wait() { pthread_cond_wait(&condition_, &mutex_); }
void HelperLock::NotifyAll() { pthread_cond_broadcast(&condition_); }

}  // namespace tolvane
