// The preview: the run's pipeline on a crop of the host image. The crop is
// written with the run's writers and the whole image's scale, so that its file
// holds what a full run would write for those pixels; the result comes back
// into planes of our own, and the host is never told of a change.
#include "dialog/main_form.h"
#include "dialog/run_scope.h"
#include "dialog/run/host_callback.h"
#include "dialog/run/measure.h"
#include "dialog/run/tool_runner.h"
#include "imaging/freeimage_library.h"
#include "imaging/result_reader.h"
#include "imaging/tiff_writer.h"
#include "platform/platform.h"

namespace tolvane {

using namespace tk;

bool TFormTolvane::RunPreview() {
  // The crop's size is known only once the host has said the image's size.
  return RunPreview(PreviewCrop{0, 0, -1, -1});
}

bool TFormTolvane::RunPreview(const PreviewCrop& wanted) {
  if (running_) return false;
  RunScope run(*this, RunScope::Kind::Preview);
  PreviewAfter = PreviewPlanes();
  FormShow(this);

  std::wstring missingLibrary;
  if (!FreeImageAvailable(&missingLibrary)) {
    MemoLog->Lines()->Clear();
    MemoLog->Lines()->Add(L"Plugin error: cannot load " + missingLibrary + L" (put it beside tolvane.dll).");
    return false;
  }
  // Only commands that read: the host never hears of a preview as a change.
  const HostImage host = ReadHostImage();
  if (host.handle == 0) {
    MemoLog->Lines()->Clear();
    MemoLog->Lines()->Add(L"Please open an image.");
    return false;
  }
  const int32_t width = host.width, height = host.height;
  float* const plane0 = host.plane0;
  float* const plane2 = host.plane2;
  float* const plane3 = host.plane3;
  const bool isColour = host.isColour;
  if (!host.Usable()) {
    MemoLog->Lines()->Clear();
    MemoLog->Lines()->Add(L"Plugin error: the image has no pixels to preview.");
    return false;
  }

  const PreviewCrop crop = wanted.width < 0 ? CentredCrop(width, height) : FitCrop(wanted, width, height);
  PreviewArea = crop;
  PreviewBefore = CopyCrop(plane0, plane2, plane3, isColour, width, height, crop);

  // The whole image's measure and scale: the crop's file holds what a full
  // run would write for these pixels, and comes back the same way.
  ImageMeasure measure = MeasureImage(plane0, plane2, plane3, width, height, isColour);
  bool isInteger = measure.isInteger;
  const float scale = ChooseScale(measure.maxValue, isInteger);

  MemoLog->Lines()->Clear();
  const std::wstring name = TempFileName(Left(), Top(), platform::TickCount());
  TempInputFile = TempFolder + name;
  TempOutputFile = TempFolder + L"Out" + name;
  if (!TiffCanDescribe(crop.width, crop.height, isColour, scale >= 1.0f ? 2 : 4)) {
    MemoLog->Lines()->Add(L"Plugin error: the image is too large for the temporary TIFF file.");
    return false;
  }
  if ((platform::FileExists(TempOutputFile) || platform::DirectoryExists(TempOutputFile)) &&
      !platform::DeleteFile(TempOutputFile)) {
    MemoLog->Lines()->Add(L"Plugin error: cannot delete the old result file " + TempOutputFile + L".");
    return false;
  }
  run.filesNamed = true;
  PreviewPlanes& in = PreviewBefore;
  const bool written =
      scale >= 1.0f
          ? WriteTiff16(in.P0(), in.P2(), in.P3(), scale, crop.width, crop.height, isColour, TempInputFile)
          : WriteTiffFloat(in.P0(), in.P2(), in.P3(), scale, crop.width, crop.height, isColour, TempInputFile);
  if (!written) {
    MemoLog->Lines()->Add(L"Plugin error: cannot write temporary file " + TempInputFile + L".");
    return false;
  }

  run.ToolStarting();
  const int result = LaunchTool(PreviewLogLine(crop, width, height));
  if (result == kRunCancelled || StopWanted()) {
    MemoLog->Lines()->Add(L"Preview cancelled.");
    return false;
  }

  if (!platform::FileExists(TempOutputFile)) {
    MemoLog->Lines()->Add(L"Plugin error: cannot find result image.");
    return false;
  }
  // Read into a copy: a refused result leaves nothing half written behind.
  PreviewPlanes after = PreviewBefore;
  const ResultStatus status = ReadResultImage(TempOutputFile, after.P0(), after.P2(), after.P3(),
                                              InverseScale(scale), crop.width, crop.height, isInteger);
  if (status == ResultStatus::SizeMismatch) {
    MemoLog->Lines()->Add(L"Plugin error: the result image has another size.");
    return false;
  }
  if (status != ResultStatus::Ok) {
    MemoLog->Lines()->Add(L"Plugin error: cannot read result image.");
    return false;
  }
  PreviewAfter = std::move(after);
  return true;
}

}  // namespace tolvane
