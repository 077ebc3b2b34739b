/*
 * Keeps clipboard text in one process-local string; setting always succeeds and the busy hook is
 * ignored.
 */
#include "platform/clipboard.h"

namespace platform {
namespace {
std::wstring& Slot() {
  static std::wstring s;
  return s;
}
}  // namespace

std::wstring ClipboardText(void*) { return Slot(); }

bool SetClipboardText(const std::wstring& text, void*) {
  Slot() = text;
  return true;
}

void SetClipboardBusyHookForTests(std::function<void()>) {}

}  // namespace platform
