// The state one run or preview holds while it goes, given back on every way
// out. Private to the dialog's run (main_form_run.cpp) and preview
// (preview_run.cpp), which share it.
#pragma once
#include "dialog/main_form.h"

namespace tolvane {

// Given back on every way out, exceptions included: both temporary files
// deleted once named, Start back from "Stop", the host's window enabled again,
// the gauge empty, the running and preview states and a cancel request
// cleared, and a quit that came meanwhile posted again. While it lives a
// preview counts as a run: a remote start and a second preview are refused,
// and Start (reading "Stop") stops it.
struct TFormTolvane::RunScope {
  enum class Kind { Run, Preview };

  RunScope(TFormTolvane& f, Kind kind);
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

  // From here on messages are dispatched for minutes while the host's planes
  // are in use: the host's window waits, as under a modal operation, so its
  // image cannot be closed or resized under the run, and Start stops the run.
  void ToolStarting();

  TFormTolvane& form;
  tk::TForm::HandlerScope handler;  // a release of the dialog waits until the run has unwound
  bool filesNamed = false;          // TempInputFile and TempOutputFile are this run's: delete them
  bool toolStarted = false;
  void* disabledOwner = nullptr;  // the host's window while this run keeps it disabled
};

}  // namespace tolvane
