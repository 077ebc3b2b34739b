// The clipboard's text. On Windows the system clipboard; natively a
// process-local slot, so windowless edits can paste and cut in tests.
#pragma once
#include <string>

namespace platform {

// Empty when the clipboard holds no text or cannot be opened.
std::wstring ClipboardText();
// False when the clipboard cannot be opened or written.
bool SetClipboardText(const std::wstring& text);

}  // namespace platform
