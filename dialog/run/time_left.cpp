#include "dialog/run/time_left.h"

namespace tolvane {
namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// [[H:]M:]S with one to three groups of digits; -1 when it is not that, or
// larger than a progress bar could sensibly mean (a year).
int ParseClock(const std::wstring& s) {
  long long total = 0;
  int groups = 0;
  size_t i = 0;
  for (;;) {
    size_t start = i;
    long long v = 0;
    while (i < s.size() && IsDigit(s[i])) {
      v = v * 10 + (s[i] - L'0');
      if (v > 100000000LL) return -1;
      ++i;
    }
    if (i == start) return -1;
    total = total * 60 + v;
    if (++groups > 3) return -1;
    if (i == s.size()) break;
    if (s[i] != L':') return -1;
    ++i;
  }
  if (total > 366LL * 24 * 3600) return -1;
  return int(total);
}

std::wstring Trim(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= L' ') ++b;
  while (e > b && s[e - 1] <= L' ') --e;
  return s.substr(b, e - b);
}

std::wstring TwoDigits(int v) { return (v < 10 ? L"0" : L"") + std::to_wstring(v); }

}  // namespace

int ParseTimeLeft(const std::wstring& text) {
  const size_t percent = text.find(L'%');
  if (percent == std::wstring::npos) return -1;
  size_t lineEnd = text.find_first_of(L"\r\n", percent);
  if (lineEnd == std::wstring::npos) lineEnd = text.size();
  const std::wstring line = text.substr(percent, lineEnd - percent);
  const size_t open = line.find(L'[');
  if (open == std::wstring::npos) return -1;
  const size_t less = line.find(L'<', open);
  if (less == std::wstring::npos) return -1;
  const size_t end = line.find_first_of(L",]", less);
  if (end == std::wstring::npos) return -1;
  // The elapsed part must be a clock too: anything else is not tqdm's field.
  if (ParseClock(Trim(line.substr(open + 1, less - open - 1))) < 0) return -1;
  return ParseClock(Trim(line.substr(less + 1, end - less - 1)));
}

std::wstring FormatTimeLeft(int seconds) {
  if (seconds < 0) return L"";
  const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0) return std::to_wstring(h) + L":" + TwoDigits(m) + L":" + TwoDigits(s);
  return std::to_wstring(m) + L":" + TwoDigits(s);
}

std::wstring TimeLeftSuffix(int seconds) {
  if (seconds < 0) return L"";
  return L", " + FormatTimeLeft(seconds) + L" left";
}

}  // namespace tolvane
