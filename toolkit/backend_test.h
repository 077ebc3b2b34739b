// Test seams of the windowless back end (native builds only).
#pragma once
#include <functional>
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
// Runs hook at every ProcessMessages, before pending releases: what a real
// message loop might deliver meanwhile. Empty removes it.
void SetProcessMessagesHook(std::function<void()> hook);
// A quit message that the next ProcessMessages takes, as a host's PostQuitMessage.
void QueueQuit(int exitCode);
// Whether a window handed to SetWindowEnabled is enabled now (any other is).
bool WindowEnabled(void* window);
// The exit codes of the quit messages posted since the last call.
std::vector<int> TakePostedQuits();

}  // namespace backend
}  // namespace tk
