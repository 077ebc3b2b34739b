/*
 * Keeps an editable list of text lines that reports edits through OnChange, and a timer that
 * copies its interval and enabled state onto a back-end timer. The timer's setters change a field
 * only when the value differs, then restart or stop the back-end timer, which calls Tick.
 */
#include "toolkit/classes.h"

#include "toolkit/backend.h"

namespace tk {

namespace {
// Breaks at CR LF, a lone CR or a lone LF, and a trailing break adds no empty last piece:
// "a\r\nb\n" gives {"a","b"}, "a\n\nb" gives {"a","","b"}, and "" gives one empty line.
std::vector<std::wstring> SplitLines(const std::wstring& s) {
  std::vector<std::wstring> out;
  std::wstring cur;
  for (size_t i = 0; i < s.size(); ++i) {
    wchar_t c = s[i];
    if (c == L'\r' || c == L'\n') {
      if (c == L'\r' && i + 1 < s.size() && s[i + 1] == L'\n') ++i;
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty() || out.empty()) out.push_back(cur);
  return out;
}
}  // namespace

void TStrings::Changed() {
  if (OnChange) OnChange();
}

void TStrings::Put(int i, const std::wstring& s) {
  lines_[size_t(i)] = s;
  Changed();
}

int TStrings::Add(const std::wstring& s) {
  // Add("") adds one empty line, and "x\ny" adds two lines and returns the index of the second.
  for (auto& l : SplitLines(s)) lines_.push_back(l);
  Changed();
  return Count() - 1;
}

void TStrings::Insert(int i, const std::wstring& s) {
  lines_.insert(lines_.begin() + i, s);
  Changed();
}

void TStrings::Delete(int i) {
  lines_.erase(lines_.begin() + i);
  Changed();
}

void TStrings::Clear() {
  // Clearing an already empty list fires no OnChange.
  if (lines_.empty()) return;
  lines_.clear();
  Changed();
}

int TStrings::IndexOf(const std::wstring& s) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i] == s) return int(i);
  return -1;
}

std::wstring TStrings::Text() const {
  std::wstring out;
  for (auto& l : lines_) {
    out += l;
    out += L"\r\n";
  }
  return out;
}

// SetText("\n") leaves no lines, while Add("\n") adds one empty line.
void TStrings::SetText(const std::wstring& s) {
  lines_.clear();
  if (!s.empty()) {
    lines_ = SplitLines(s);
    // A text ending in a line break has no empty last line.
    if ((s.back() == L'\n' || s.back() == L'\r') && !lines_.empty() && lines_.back().empty())
      lines_.pop_back();
  }
  Changed();
}

// The defaults (enabled, 1000 ms) make a new timer run at once.
TTimer::TTimer(TComponent* owner) : TComponent(owner) { Update(); }
TTimer::~TTimer() { backend::StopTimer(this); }

void TTimer::SetInterval(unsigned ms) {
  if (ms == interval_) return;
  interval_ = ms;
  Update();
}

void TTimer::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  Update();
}

void TTimer::Update() {
  // Stopping first means any change of interval restarts the count, and an interval of 0 leaves
  // the timer stopped.
  backend::StopTimer(this);
  if (enabled_ && interval_ > 0) backend::StartTimer(this, interval_);
}

void TTimer::Tick() {
  // A call made while disabled does nothing.
  if (enabled_ && OnTimer) OnTimer(this);
}

}  // namespace tk
