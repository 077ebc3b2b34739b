// The clipboard's text. On Windows the system clipboard; natively a
// process-local slot, so windowless edits can paste and cut in tests.
#pragma once
#include <functional>
#include <string>

namespace platform {

// window: the window the clipboard is opened with (an HWND on Windows); with
// none, a window of our own is made for the moment, since an owner is needed
// for the text to be set. Another program holding the clipboard is waited for
// briefly.

// Empty when the clipboard holds no text or cannot be opened.
std::wstring ClipboardText(void* window = nullptr);
// False when the clipboard cannot be opened or written.
bool SetClipboardText(const std::wstring& text, void* window = nullptr);

// Tests: called after each attempt to open the clipboard that failed.
void SetClipboardBusyHookForTests(std::function<void()> hook);

}  // namespace platform
