#include <system_error>
#include <utility>

#include "imaging/helper_thread.h"

namespace tolvane {

bool HelperThread::Start(std::function<void()> work) {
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

}  // namespace tolvane
