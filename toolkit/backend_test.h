// Test seams of the windowless back end (native builds only).
#pragma once
#include <string>
#include <vector>

namespace tk {
class TTimer;
namespace backend {

struct MessageBoxCall {
  std::wstring text, caption;
  unsigned flags;
};
const std::vector<MessageBoxCall>& MessageBoxes();
void ClearMessageBoxes();
// Whether the timer is running, and at what interval.
bool TimerRunning(TTimer* t, unsigned* interval = nullptr);

}  // namespace backend
}  // namespace tk
