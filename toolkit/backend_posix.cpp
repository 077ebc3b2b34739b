// The windowless back end: controls keep their state and tests drive their
// handlers. Releases and timers are queued so tests can run them.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/backend_test.h"
#include "toolkit/classes.h"
#include "toolkit/forms.h"

namespace tk {
namespace backend {
namespace {
std::vector<TForm*> g_releases;
std::map<TTimer*, unsigned> g_timers;
std::vector<MessageBoxCall> g_boxes;
std::function<void()> g_pumpHook;
std::set<void*> g_disabled;
std::vector<int> g_quits;
std::vector<int> g_queuedQuits;  // quit messages waiting for the next ProcessMessages
}  // namespace

bool HasWindows() { return false; }
void CreateWindowFor(TControl*) {}
void DestroyWindowFor(TControl*) {}
void SetBounds(TControl*) {}
void SetVisible(TControl*) {}
void SetEnabled(TControl*) {}
void SetText(TControl*) {}
void SetFont(TControl*) {}
void Invalidate(TControl*) {}
void UpdateNow(TControl*) {}
intptr_t Send(TControl*, unsigned, uintptr_t, intptr_t) { return 0; }
void SetFocus(TWinControl*) {}
void SetCapture(TControl*, bool) {}
TPoint ClientToScreen(const TControl*, TPoint p) { return p; }
void BringToFront(TForm*) {}

void ProcessMessages() {
  if (g_pumpHook) g_pumpHook();
  if (!g_queuedQuits.empty()) {
    // As the Win32 loop does: the first quit ends the loop, kept or put back.
    const int code = g_queuedQuits.front();
    g_queuedQuits.erase(g_queuedQuits.begin());
    if (!Application().KeepQuit_(code)) PostQuit(code);
  }
  auto pending = std::move(g_releases);
  g_releases.clear();
  for (TForm* f : pending)
    if (f->ReleaseDue_()) delete f;  // else posted again when its last handler returns
}

void PostQuit(int exitCode) { g_quits.push_back(exitCode); }

bool SetWindowEnabled(void* window, bool enabled) {
  if (!window) return false;
  const bool was = g_disabled.count(window) == 0;
  if (enabled) g_disabled.erase(window);
  else g_disabled.insert(window);
  return was;
}

void ReleaseResources() {}

void PostRelease(TForm* f) {
  if (std::find(g_releases.begin(), g_releases.end(), f) == g_releases.end()) g_releases.push_back(f);
}

int MessageBox(void* owner, const std::wstring& text, const std::wstring& caption, unsigned flags) {
  g_boxes.push_back({text, caption, flags});
  return 1;
}

void StartTimer(TTimer* t, unsigned ms) { g_timers[t] = ms; }
void StopTimer(TTimer* t) { g_timers.erase(t); }
std::wstring GetWindowText(TControl* c) { return c->GetText(); }
void SetComboItems(TControl*, const std::vector<std::wstring>&, int) {}
void SetTabs(TControl*, const std::vector<std::wstring>&, int) {}
intptr_t DefaultProc(TControl*, unsigned, uintptr_t, intptr_t) { return 0; }

// ---- test seams ----
const std::vector<MessageBoxCall>& MessageBoxes() { return g_boxes; }
void ClearMessageBoxes() { g_boxes.clear(); }
void SetProcessMessagesHook(std::function<void()> hook) { g_pumpHook = std::move(hook); }
void QueueQuit(int exitCode) { g_queuedQuits.push_back(exitCode); }
bool WindowEnabled(void* window) { return g_disabled.count(window) == 0; }
std::vector<int> TakePostedQuits() {
  auto q = std::move(g_quits);
  g_quits.clear();
  return q;
}
bool TimerRunning(TTimer* t, unsigned* interval) {
  auto it = g_timers.find(t);
  if (it == g_timers.end()) return false;
  if (interval) *interval = it->second;
  return true;
}

}  // namespace backend
}  // namespace tk
