#include "platform/clipboard.h"

namespace platform {
namespace {
std::wstring& Slot() {
  static std::wstring s;
  return s;
}
}  // namespace

std::wstring ClipboardText() { return Slot(); }

bool SetClipboardText(const std::wstring& text) {
  Slot() = text;
  return true;
}

}  // namespace platform
