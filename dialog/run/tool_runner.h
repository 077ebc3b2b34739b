// Running rc-astro.exe: the child process is read chunk by chunk (one pipe read
// of at most 511 bytes each), and every chunk becomes gauge progress, log lines
// or nothing by the rules of HandleChunk.
#pragma once
#include <functional>
#include <string>

namespace tk {
class TStrings;
}

namespace tolvane {

// Digits of text up to the first '.', ',', '%' or zero character, others
// skipped, as an integer; -1 when there are none or they do not fit.
int ParsePercent(const std::wstring& text);

// The text between the first occurrence of first and the next occurrence of
// last after it; empty when either is missing or nothing lies between.
std::wstring TextBetween(const std::wstring& text, const std::wstring& first,
                         const std::wstring& last);

// What one chunk of tool output asks of the dialog.
struct ChunkAction {
  int progress = -1;           // >= 0: the gauge's new progress
  int secondsLeft = -1;        // with a progress: the tool's own estimate of the time left, -1 none
  bool logged = false;         // logText goes to the log (line breaks make lines)
  std::wstring logText;
  bool setModelLabel = false;  // LabModel gets modelCaption and modelLabelVisible
  std::wstring modelCaption;
  bool modelLabelVisible = false;
  bool dropped = false;        // banner art: nothing shown, messages not dispatched
};

// The rules for one chunk (already decoded). pageIndex is PCMain's active
// page, bxtModelIndex CBBxtModel's item index, both read at this chunk. A
// chunk with a percent sign sets the progress from its first one; its lines
// without one are handled as a chunk of them alone would be.
ChunkAction HandleChunk(const std::wstring& chunk, int pageIndex, int bxtModelIndex);

// What RunProcess reads from and writes to the dialog. Every member may be empty.
struct RunSink {
  std::function<void(int)> setProgress;
  // Called with every progress: seconds left by the tool's estimate, -1 when
  // its progress line gives none.
  std::function<void(int)> setTimeLeft;
  std::function<void(const std::wstring& caption, bool visible)> setModelLabel;
  std::function<int()> pageIndex;
  std::function<int()> bxtModelIndex;
  // Dispatches waiting window messages; called after every chunk that is not
  // banner art.
  std::function<void()> processMessages;
  // Called while the tool prints nothing (and while its end is awaited), at
  // least every kQuietSliceMs and at once when window messages arrive; when
  // empty, processMessages is called instead.
  std::function<void()> idle;
  // Asked while the tool runs, also while it prints nothing; true ends the
  // tool and every process it started, and RunProcess returns kRunCancelled.
  std::function<bool()> cancelRequested;
};

// How long RunProcess waits for output before it asks for a cancel and lets
// the windows answer again, in milliseconds.
constexpr int kQuietSliceMs = 25;

enum : int {
  kRunDone = 0,          // started, read to the end, ended
  kRunNotStarted = 1,    // the process was not created
  kRunCommFailure = 2,   // a failure while its output was read or handled
  kRunCancelled = 3,     // cancelRequested answered true; the tool's process tree is ended
};

// The log line for a result code of RunProcess; empty for kRunDone.
std::wstring RunFailureText(int code, const std::wstring& exePath);

// Runs commandLine hidden in workingFolder (empty: ours), appends its output
// to logLines (may be null) and reports through sink. After every chunk that is
// not banner art, waiting messages are dispatched and the thread sleeps 10 ms.
// It never blocks in a read: while the tool is silent it calls sink.idle and
// asks sink.cancelRequested, and a cancel ends the tool's processes at once.
//
// Reading ends when the pipe breaks (every writer has closed it), or when the
// tool's own process has ended and what is already in the pipe has been
// read: a helper it started that holds the pipe does not hold the run. What
// the tool leaves running is ended with it, also after a failure.
int RunProcess(const std::wstring& commandLine, const std::wstring& workingFolder,
               tk::TStrings* logLines, const RunSink& sink);
// The same with the program given by its full path; the command line's text
// is passed unchanged.
int RunProcess(const std::wstring& program, const std::wstring& commandLine, const std::wstring& workingFolder,
               tk::TStrings* logLines, const RunSink& sink);

}  // namespace tolvane
