#include "platform/clipboard.h"

#include <cstring>

#include "platform/win32.h"

namespace platform {

namespace {

std::function<void()>& BusyHook() {
  static std::function<void()>* hook = new std::function<void()>();  // never destroyed: no code at unload
  return *hook;
}

// The clipboard opened for one scope, with a window as its owner: opened with
// none, EmptyClipboard leaves it without an owner and SetClipboardData fails.
// When the caller has no window, a message-only window of the system's STATIC
// class (nothing to register or give back) serves for the moment.
class OpenedClipboard {
 public:
  explicit OpenedClipboard(HWND window) {
    if (!window) {
      window = own_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
      if (!window) return;
    }
    // Another program (a clipboard viewer or manager reading what was just
    // put there) holds it only for a moment: try again for up to about half
    // a second before giving up.
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (OpenClipboard(window)) {
        open_ = true;
        return;
      }
      if (BusyHook()) BusyHook()();
      Sleep(10);
    }
  }
  ~OpenedClipboard() {
    if (open_) CloseClipboard();
    if (own_) DestroyWindow(own_);
  }
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  bool IsOpen() const { return open_; }

 private:
  HWND own_ = nullptr;
  bool open_ = false;
};

}  // namespace

void SetClipboardBusyHookForTests(std::function<void()> hook) { BusyHook() = std::move(hook); }

std::wstring ClipboardText(void* window) {
  std::wstring out;
  OpenedClipboard clipboard(static_cast<HWND>(window));
  if (!clipboard.IsOpen()) return out;
  if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
    // Another program's text need not end in a zero within its block: read
    // no further than the block goes.
    const size_t units = GlobalSize(h) / sizeof(wchar_t);
    if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
      size_t n = 0;
      while (n < units && p[n] != L'\0') ++n;
      out.assign(p, n);
      GlobalUnlock(h);
    }
  }
  return out;
}

bool SetClipboardText(const std::wstring& text, void* window) {
  OpenedClipboard clipboard(static_cast<HWND>(window));
  if (!clipboard.IsOpen() || !EmptyClipboard()) return false;
  const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!g) return false;
  bool ok = false;
  if (void* p = GlobalLock(g)) {
    std::memcpy(p, text.c_str(), bytes);
    GlobalUnlock(g);
    ok = SetClipboardData(CF_UNICODETEXT, g) != nullptr;
  }
  if (!ok) GlobalFree(g);  // the clipboard owns it only after success
  return ok;
}

}  // namespace platform
