#include "dialog/run/tool_runner.h"

#include <cstring>

#include "dialog/run/time_left.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "toolkit/classes.h"

namespace tolvane {
namespace {

// Leading and trailing characters up to code 32 removed.
std::wstring Trim(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= L' ') ++b;
  while (e > b && s[e - 1] <= L' ') --e;
  return s.substr(b, e - b);
}

bool Contains(const std::wstring& s, const wchar_t* what) { return s.find(what) != std::wstring::npos; }

}  // namespace

int ParsePercent(const std::wstring& text) {
  std::wstring digits;
  for (wchar_t c : text) {
    if (c == L'.' || c == L',' || c == L'%' || c == L'\0') break;
    if (c >= L'0' && c <= L'9') digits.push_back(c);
  }
  if (digits.empty()) return -1;
  long long v = 0;
  for (wchar_t c : digits) {
    v = v * 10 + (c - L'0');
    if (v > 2147483647LL) return -1;
  }
  return int(v);
}

std::wstring TextBetween(const std::wstring& text, const std::wstring& first,
                         const std::wstring& last) {
  size_t at = text.find(first);
  if (at == std::wstring::npos) return L"";
  size_t i = at + first.size();
  size_t j = text.find(last, i);
  if (j == std::wstring::npos || j <= i) return L"";
  return text.substr(i, j - i);
}

namespace {

// The rules for text that holds no percent sign: banner art is dropped, the
// success line becomes the 100 % mark, anything else is logged, and the line
// naming the model version may set the model label.
void HandleTextChunk(std::wstring text, int pageIndex, int bxtModelIndex, ChunkAction& a) {
  if (Contains(text, L"__/") || Contains(text, L" __") || Contains(text, L"/ /")) {
    a.dropped = true;
    return;
  }
  if (Contains(text, L"written") && Contains(text, L"success")) text = L"=== 100% ===";
  a.logged = true;
  a.logText = text;

  if (pageIndex == 0 && bxtModelIndex == 0) {
    std::wstring v = TextBetween(text, L"ML version ", L",");
    if (!v.empty() && v.size() <= 4) {
      v = Trim(v);
      if (v == L"5") v = L"5.0";
      a.setModelLabel = true;
      // The version alone: the label's box beside the model list holds about
      // four characters, not a bracketed caption.
      a.modelCaption = v;
      a.modelLabelVisible = bxtModelIndex == 0;
    }
  }
}

// The lines of text that hold no percent sign, trimmed, in order, joined by
// line breaks; empty lines left out.
std::wstring LinesWithoutPercent(const std::wstring& text) {
  std::wstring kept;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = Trim(text.substr(start, end - start));
    if (!line.empty() && line.find(L'%') == std::wstring::npos) {
      if (!kept.empty()) kept += L"\r\n";
      kept += line;
    }
    start = end + 1;
  }
  return kept;
}

}  // namespace

ChunkAction HandleChunk(const std::wstring& chunk, int pageIndex, int bxtModelIndex) {
  ChunkAction a;
  std::wstring text = Trim(chunk);
  if (text.empty()) return a;

  // Three blanks in front: four characters stand before any percent sign.
  std::wstring padded = L"   " + text;
  size_t percent = padded.find(L'%');
  if (percent == std::wstring::npos) {
    HandleTextChunk(text, pageIndex, bxtModelIndex, a);
    return a;
  }
  size_t from = percent >= 4 ? percent - 4 : 0;
  int p = ParsePercent(Trim(padded.substr(from, percent - from)));
  if (p >= 0) {
    a.progress = p;
    a.secondsLeft = ParseTimeLeft(text);
  }
  // The tool's other lines can arrive in the same read as a progress line;
  // they are shown as if they had come alone. The chunk itself is never
  // dropped: its progress counts.
  std::wstring others = LinesWithoutPercent(text);
  if (!others.empty()) {
    ChunkAction rest;
    HandleTextChunk(others, pageIndex, bxtModelIndex, rest);
    if (!rest.dropped) {
      a.logged = rest.logged;
      a.logText = rest.logText;
      a.setModelLabel = rest.setModelLabel;
      a.modelCaption = rest.modelCaption;
      a.modelLabelVisible = rest.modelLabelVisible;
    }
  }
  return a;
}

std::wstring RunFailureText(int code, const std::wstring& exePath) {
  if (code == kRunNotStarted) return L"ERROR: cannot launch: " + exePath;
  if (code == kRunCommFailure) return L"ERROR: cannot communicate with rc-astro software";
  return L"";
}

int RunProcess(const std::wstring& commandLine, const std::wstring& workingFolder,
               tk::TStrings* logLines, const RunSink& sink) {
  return RunProcess(std::wstring(), commandLine, workingFolder, logLines, sink);
}

int RunProcess(const std::wstring& program, const std::wstring& commandLine, const std::wstring& workingFolder,
               tk::TStrings* logLines, const RunSink& sink) {
  platform::ChildProcess child;
  const bool started =
      program.empty() ? child.Start(commandLine, workingFolder) : child.Start(program, commandLine, workingFolder);
  if (!started) return kRunNotStarted;
  auto cancelled = [&] { return sink.cancelRequested && sink.cancelRequested(); };
  auto idle = [&] {
    if (sink.idle) {
      sink.idle();
    } else if (sink.processMessages) {
      sink.processMessages();
    }
  };
  try {
    char buffer[512];
    bool toolEnded = false;  // its process has ended: read what is left, then stop
    for (;;) {
      if (cancelled()) {
        child.End();
        return kRunCancelled;
      }
      // Never a read that could block for long: the tool may print nothing
      // for minutes while the windows must stay alive and a cancel must come through.
      long n = child.ReadFor(buffer, sizeof buffer - 1, toolEnded ? 0 : kQuietSliceMs);
      if (n == platform::ChildProcess::kNoDataYet) {
        if (toolEnded) break;  // drained: whoever else holds the pipe, the run is over
        // Once the tool has ended, everything it wrote is in the pipe already.
        if (child.Exited()) {
          toolEnded = true;
          continue;
        }
        idle();
        continue;
      }
      if (n == 0) break;
      buffer[n] = '\0';
      // The chunk's text ends at its first zero byte.
      std::wstring text = platform::FromAnsi(buffer, std::strlen(buffer));
      int page = sink.pageIndex ? sink.pageIndex() : 0;
      int model = sink.bxtModelIndex ? sink.bxtModelIndex() : 0;
      ChunkAction a = HandleChunk(text, page, model);
      if (a.dropped) continue;
      if (a.progress >= 0 && sink.setProgress) sink.setProgress(a.progress);
      if (a.progress >= 0 && sink.setTimeLeft) sink.setTimeLeft(a.secondsLeft);
      if (a.logged && logLines) logLines->Add(a.logText);
      if (a.setModelLabel && sink.setModelLabel) sink.setModelLabel(a.modelCaption, a.modelLabelVisible);
      if (sink.processMessages) sink.processMessages();
      platform::SleepMs(10);
    }
    // Nothing more is read: a tool that writes on gets a broken pipe rather
    // than blocking on a full one.
    child.CloseReadEnd();
    // The output has ended; the process may still be finishing.
    while (!child.WaitFor(kQuietSliceMs)) {
      if (cancelled()) {
        child.End();
        return kRunCancelled;
      }
      idle();
    }
  } catch (...) {
    // Nothing of the tool is left running after a failure.
    child.End();
    return kRunCommFailure;
  }
  // What the tool started and left running goes with it.
  child.End();
  return kRunDone;
}

}  // namespace tolvane
