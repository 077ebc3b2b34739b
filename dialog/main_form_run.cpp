// The run Start performs: measure and scale the host image, write it, run the
// tool on it, read its result back, and clean up.
#include "dialog/run/host_callback.h"
#include "dialog/run/measure.h"
#include "dialog/command_line.h"
#include "dialog/run/time_left.h"
#include "dialog/run/tool_runner.h"
#include "dialog/main_form.h"
#include "dialog/preview_form.h"
#include "dialog/run_scope.h"
#include "imaging/freeimage_library.h"
#include "imaging/result_reader.h"
#include "imaging/tiff_writer.h"
#include "platform/platform.h"
#include "platform/program_search.h"

namespace tolvane {

using namespace tk;

TFormTolvane::RunScope::RunScope(TFormTolvane& f, Kind kind) : form(f), handler(&f) {
  form.running_ = true;
  form.previewing_ = kind == Kind::Preview;
  form.cancelRequested_ = false;
  Application().HoldQuit();
  form.RunStateChanged();
}

TFormTolvane::RunScope::~RunScope() {
  if (filesNamed) {
    platform::DeleteFile(form.TempInputFile);  // a failure to delete is ignored
    platform::DeleteFile(form.TempOutputFile);
  }
  if (toolStarted) {
    form.ButStart->SetCaption(L"Start");
    form.GauLog->SetProgress(0);
  }
  Application().EnableOwner(disabledOwner);
  form.running_ = false;
  form.previewing_ = false;
  form.cancelRequested_ = false;
  form.RunStateChanged();
  Application().ReleaseQuit();
}

void TFormTolvane::RunScope::ToolStarting() {
  toolStarted = true;
  disabledOwner = Application().DisableOwner();
  form.ButStart->SetCaption(L"Stop");
}

bool TFormTolvane::RequestCancel() {
  if (!running_) return false;
  cancelRequested_ = true;
  return true;
}

bool TFormTolvane::StopWanted() const { return cancelRequested_ || Application().QuitPending(); }

void TFormTolvane::ButStartClick(TObject*) {
  // During a run the button reads "Stop".
  if (running_) {
    RequestCancel();
    return;
  }
  RunScope run(*this, RunScope::Kind::Run);
  FormShow(this);

  // Without its image library a run could not read a result: it says what is
  // missing and starts nothing.
  std::wstring missingLibrary;
  if (!FreeImageAvailable(&missingLibrary)) {
    MemoLog->Lines()->Clear();
    MemoLog->Lines()->Add(L"Plugin error: cannot load " + missingLibrary + L" (put it beside tolvane.dll).");
    return;
  }

  const HostImage host = ReadHostImage();
  if (host.handle == 0) {
    MemoLog->Lines()->Clear();
    MemoLog->Lines()->Add(L"Please open an image.");
    return;
  }
  const intptr_t image = host.handle;
  const int32_t width = host.width, height = host.height;
  float* const plane0 = host.plane0;
  float* const plane2 = host.plane2;
  float* const plane3 = host.plane3;
  const bool isColour = host.isColour;

  // The result of a larger image could not be read back: refuse it before
  // anything is written, rather than after the tool's whole run.
  if (!ResultReaderTakes(width, height)) {
    MemoLog->Lines()->Clear();
    MemoLog->Lines()->Add(
        L"Plugin error: the image is larger than 24000 pixels on a side; the result could not be read.");
    return;
  }
  ImageMeasure measure = MeasureImage(plane0, plane2, plane3, width, height, isColour);
  bool isInteger = measure.isInteger;
  const float scale = ChooseScale(measure.maxValue, isInteger);

  MemoLog->Lines()->Clear();
  const std::wstring name = TempFileName(Left(), Top(), platform::TickCount());
  TempInputFile = TempFolder + name;
  TempOutputFile = TempFolder + L"Out" + name;

  // Sizes the intermediate file's header cannot hold are refused before anything is written.
  if (!TiffCanDescribe(width, height, isColour, scale >= 1.0f ? 2 : 4)) {
    MemoLog->Lines()->Add(L"Plugin error: the image is too large for the temporary TIFF file.");
    return;
  }
  // A file already at the result's name (an earlier crash, a name clash)
  // must never be read as this run's result.
  if ((platform::FileExists(TempOutputFile) || platform::DirectoryExists(TempOutputFile)) &&
      !platform::DeleteFile(TempOutputFile)) {
    MemoLog->Lines()->Add(L"Plugin error: cannot delete the old result file " + TempOutputFile + L".");
    return;
  }
  run.filesNamed = true;
  WriteFailure writeFailure = WriteFailure::None;
  const bool written =
      scale >= 1.0f
          ? WriteTiff16(plane0, plane2, plane3, scale, width, height, isColour, TempInputFile, &writeFailure)
          : WriteTiffFloat(plane0, plane2, plane3, scale, width, height, isColour, TempInputFile, &writeFailure);
  if (!written) {
    // The tool would read a missing or truncated file; the scope deletes what is there.
    if (writeFailure == WriteFailure::Memory)
      MemoLog->Lines()->Add(L"Plugin error: not enough memory to write the temporary file.");
    else
      MemoLog->Lines()->Add(L"Plugin error: cannot write temporary file " + TempInputFile + L".");
    return;
  }

  run.ToolStarting();
  const int result = LaunchTool();
  // A cancel that came after the tool's last output still wins: the request
  // was answered as a cancel, so the host is not touched. A host that is
  // quitting is not touched either.
  if (result == kRunCancelled || StopWanted()) {
    MemoLog->Lines()->Add(L"Run cancelled.");
    return;
  }

  if (platform::FileExists(TempOutputFile)) {
    CallHost(hcBeforeUpdate, image, 0, 0);
    ResultStatus status = ReadResultImage(TempOutputFile, plane0, plane2, plane3, InverseScale(scale), width,
                                          height, isInteger);
    if (status == ResultStatus::SizeMismatch)
      MemoLog->Lines()->Add(L"Plugin error: the result image has another size; the image was left unchanged.");
    else if (status == ResultStatus::OutOfMemory)
      MemoLog->Lines()->Add(L"Plugin error: not enough memory to read the result image.");
    else if (status != ResultStatus::Ok)
      MemoLog->Lines()->Add(L"Plugin error: cannot read result image.");
    CallHost(hcImageUpdated, image, 1, 0);
    // A preview of the image as it was no longer shows what a run would do now.
    if (PreviewForm) PreviewForm->ImageChanged();
  } else {
    MemoLog->Lines()->Add(L"Plugin error: cannot find result image.");
  }
}

int TFormTolvane::LaunchTool(const std::wstring& firstLine) {
  MemoLog->Lines()->Clear();
  if (!firstLine.empty()) MemoLog->Lines()->Add(firstLine);
  GauLog->SetProgress(0);
  const int page = PCMain->ActivePageIndex();
  MemoLog->Lines()->Add(L"Opening " + ToolNameFor(page) + L" ...");
  const std::wstring args = GetToolArgs(page, *this);
  MemoLog->Lines()->Add(L"  " + args);
  // Without a folder the tool is looked for as the system's program search
  // would, less the current folder; the command line names it as before.
  const std::wstring exePath = ToolExePath(ToolFolder);
  if (!ToolFolder.empty()) MemoLog->Lines()->Add(L"Program: " + exePath);
  // No working folder: the tool starts in the host's current folder, where
  // relative temporary names (no temporary folder) lie.
  const int result = RunProcess(platform::FindProgram(exePath),
                                BuildCommandLine(exePath, args, TempOutputFile, TempInputFile), std::wstring());
  if (result != kRunDone && result != kRunCancelled) MemoLog->Lines()->Add(RunFailureText(result, exePath));
  if (result == kRunNotStarted && AskToolFolder(exePath)) return LaunchTool(firstLine);  // again, with the tool found
  FormShow(this);
  GauLog->SetProgress(0);
  return result;
}

int TFormTolvane::RunProcess(const std::wstring& program, const std::wstring& commandLine,
                             const std::wstring& workingFolder) {
  // Nothing found is a launch that failed.
  if (program.empty()) return kRunNotStarted;
  RunSink sink;
  sink.setProgress = [this](int p) { GauLog->SetProgress(p); };
  sink.setTimeLeft = [this](int seconds) { GauLog->SetTextSuffix(TimeLeftSuffix(seconds)); };
  sink.setModelLabel = [this](const std::wstring& caption, bool visible) {
    LabModel->SetCaption(caption);
    LabModel->SetVisible(visible);
  };
  sink.pageIndex = [this] { return PCMain->ActivePageIndex(); };
  sink.bxtModelIndex = [this] { return CBBxtModel->ItemIndex(); };
  sink.processMessages = [] { Application().ProcessMessages(); };
  sink.cancelRequested = [this] { return StopWanted(); };
  // The time left belongs to this run only, whichever way it ends.
  struct TimeLeftScope {
    TMyGauge* gauge;
    ~TimeLeftScope() { gauge->SetTextSuffix(L""); }
  } timeLeft{GauLog};
  return tolvane::RunProcess(program, commandLine, workingFolder, MemoLog->Lines(), sink);
}

}  // namespace tolvane
