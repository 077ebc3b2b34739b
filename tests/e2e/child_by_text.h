// A dialog's child window found by its text, as a user sees it.
#pragma once
#include <vector>

#include "platform/win32.h"

namespace e2e {

struct ChildrenWithText {
  const wchar_t* text;
  std::vector<HWND> windows;
};

inline BOOL CALLBACK CollectVisibleWithText(HWND h, LPARAM l) {
  auto* f = reinterpret_cast<ChildrenWithText*>(l);
  wchar_t t[128];
  GetWindowTextW(h, t, 128);
  if (lstrcmpW(t, f->text) == 0 && IsWindowVisible(h)) f->windows.push_back(h);
  return TRUE;
}

// The one visible child window of dialog whose text is text; null when there
// is none or more than one.
inline HWND VisibleChildWithText(HWND dialog, const wchar_t* text) {
  ChildrenWithText found{text, {}};
  EnumChildWindows(dialog, CollectVisibleWithText, reinterpret_cast<LPARAM>(&found));
  return found.windows.size() == 1 ? found.windows[0] : nullptr;
}

}  // namespace e2e
