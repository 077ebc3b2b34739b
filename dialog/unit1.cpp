/*
 * The plugin's dialog form and its progress gauge. The constructor builds every control and wires
 * the Start button, and the remote-start message also leads to ButStartClick. A run reads the
 * host's current image through CallHost, writes it to a temporary TIFF, and launches rc-astro.exe
 * through RunProcess. While the tool runs, the sink pumps messages and updates the gauge and model
 * label. Afterwards the output file, if one exists, is read back into the host's planes, and both
 * temporary files are deleted.
 */
#include "dialog/unit1.h"

#include <algorithm>

#include "dialog/host_callback.h"
#include "dialog/run_math.h"
#include "dialog/toolargs.h"
#include "dialog/toolrun.h"
#include "imaging/result_reader.h"
#include "imaging/tiff_writer.h"
#include "platform/platform.h"

namespace tolvane {

using namespace tk;

TFormTolvane* FormTolvane = nullptr;

std::wstring GetTempFolder() { return platform::TempFolder(); }

// ---- stand-in gauge -----------------------------------------------------------

void TPlainGauge::SetProgress(int p) {
  // An unchanged value skips the repaint.
  if (p == progress_) return;
  progress_ = p;
  Repaint();
}

void TPlainGauge::Paint() {
  TCanvas* c = Canvas();
  c->Brush.Color = clBtnFace;
  c->FillRect(ClientRect());
  // Multiplies before dividing so integer arithmetic keeps precision: Width 201, MaxValue 100,
  // progress 50 gives 201*50/100 = 100 pixels. The clamp keeps the bar inside the control, and
  // MaxValue <= 0 draws no bar.
  int w = MaxValue > 0 ? Width() * std::clamp(progress_, 0, MaxValue) / MaxValue : 0;
  c->Brush.Color = RGB(128, 160, 232);
  c->FillRect({0, 0, w, Height()});
  c->Brush.Color = clBtnShadow;
  c->FrameRect(ClientRect());
}

// ---- the dialog ---------------------------------------------------------------

TFormTolvane::TFormTolvane(TComponent* owner) : TForm(owner) {
  Name = L"FormTolvane";
  SetCaption(L"Plugin for RC-Astro BXT, NXT, SXT");
  SetClientSize(347, 383);
  StayOnTop = true;
  DialogBorder = true;
  CenterOnScreen = true;
  SetColor(clBtnFace);

  GauLog = new TPlainGauge(this);
  GauLog->Name = L"GauLog";
  GauLog->SetBounds(8, 351, 201, 26);
  GauLog->SetParent(this);

  MemoLog = new TMemo(this);
  MemoLog->Name = L"MemoLog";
  MemoLog->SetReadOnly(true);
  MemoLog->SetBounds(8, 272, 333, 73);
  MemoLog->SetParent(this);
  MemoLog->Lines()->Add(L"Plugin for RC-Astro CLI tools, version 1.01.");
  MemoLog->Lines()->Add(L"BlurXterminator, NoiseXterminator, StarXterminator.");
  MemoLog->Lines()->Add(L"It's required a CPU with AVX instructions or a supported GPU.");

  ButStart = new TButton(this);
  ButStart->Name = L"ButStart";
  ButStart->SetCaption(L"Start");
  ButStart->SetBounds(260, 351, 81, 28);
  ButStart->SetParent(this);
  ButStart->OnClick = [this](TObject* s) { ButStartClick(s); };

  ButHelp = new TButton(this);
  ButHelp->Name = L"ButHelp";
  ButHelp->SetCaption(L"?");
  ButHelp->SetBounds(217, 351, 37, 28);
  ButHelp->SetParent(this);

  PCMain = new TPageControl(this);
  PCMain->Name = L"PCMain";
  // 15 equals skin::kFlatTabsNoBottom.
  PCMain->Tag = 15;
  PCMain->SetBounds(2, 2, 344, 269);
  PCMain->SetParent(this);
  auto sheet = [&](const wchar_t* name, const wchar_t* caption) {
    auto* s = new TTabSheet(this);
    s->Name = name;
    s->SetCaption(caption);
    s->SetPageControl(PCMain);
    return s;
  };
  TSBxt = sheet(L"TSBxt", L"BlurXterm");
  TSNxt = sheet(L"TSNxt", L"NoiseXterm");
  TSSxt = sheet(L"TSSxt", L"StarXterm");
  PCMain->SetActivePageIndex(0);
  // Needs the three sheets to exist first, since the parameter controls are placed on them.
  CreateParameterControls(this, TSBxt, TSNxt, TSSxt);
  LabModel = new TLabel(this);
  LabModel->Name = L"LabModel";
  LabModel->SetCaption(L"       ");
  LabModel->SetVisible(false);
  // Hidden until the run's sink sets its caption and visibility.
  LabModel->SetParent(TSBxt);

  // Tab order of the form's own children.
  ButStart->SetTabOrder(0);
  MemoLog->SetTabOrder(1);
  ButHelp->SetTabOrder(2);
  PCMain->SetTabOrder(3);

  OnShow = [this](TObject* s) { FormShow(s); };
  // Runs last so TempFolder is set before any run can start.
  FormCreate(this);
}

TFormTolvane::~TFormTolvane() {
  FormDestroy(this);
  // Clears the global pointer only when it refers to this form.
  if (FormTolvane == this) FormTolvane = nullptr;
}

void TFormTolvane::FormCreate(TObject*) { TempFolder = GetTempFolder(); }

void TFormTolvane::FormDestroy(TObject*) {}

void TFormTolvane::FormShow(TObject*) {}

void TFormTolvane::WndProc(TMessage& m) {
  // Only a remote message whose WParam equals its LParam and is the start or busy code is answered
  // here; everything else goes to TForm.
  if (m.Msg == kRemoteMessage && m.WParam == uintptr_t(m.LParam) &&
      (m.WParam == kRemoteStart || m.WParam == kRemoteBusy)) {
    m.Handled = true;
    if (m.WParam == kRemoteBusy) {
      // Busy is 1 exactly while Start is disabled, which is during LaunchTool.
      m.Result = ButStart->Enabled() ? 0 : 1;
    } else if (running_) {
      // Messages are dispatched during a run: never start a second one inside it.
      m.Result = 0;
    } else {
      // The run completes synchronously, so 1 is answered after it returns, even when it stopped
      // early for lack of an image.
      ButStartClick(ButStart);
      m.Result = 1;
    }
    return;
  }
  TForm::WndProc(m);
}

void TFormTolvane::ButStartClick(TObject*) {
  // Re-entry is refused because RunProcess dispatches messages, including clicks and remote
  // starts, while a run is in progress.
  if (running_) return;
  running_ = true;
  FormShow(this);

  const intptr_t image = CallHost(hcCurrentImage, kCurrentImageSelector, 0, 0);
  if (image == 0) {
    MemoLog->Lines()->Clear();
    MemoLog->Lines()->Add(L"Please open an image.");
    // Each early return clears running_, or every later start would be ignored.
    running_ = false;
    return;
  }
  int32_t width = 0, height = 0;
  CallHost(hcGetSize, image, reinterpret_cast<intptr_t>(&width), reinterpret_cast<intptr_t>(&height));
  float* plane0 = nullptr;
  float* plane2 = nullptr;
  float* plane3 = nullptr;
  CallHost(hcGetPlane, image, reinterpret_cast<intptr_t>(&plane0), 0);
  CallHost(hcGetPlane, image, reinterpret_cast<intptr_t>(&plane2), 2);
  CallHost(hcGetPlane, image, reinterpret_cast<intptr_t>(&plane3), 3);
  // A colour image is one whose plane 2 buffer differs from its plane 0 buffer.
  const bool isColour = plane0 != plane2;

  ImageMeasure measure = MeasureImage(plane0, plane2, plane3, width, height, isColour);
  bool isInteger = measure.isInteger;
  // A scale of at least 1 selects 16-bit samples (2 bytes); a smaller one selects float samples (4
  // bytes). The size check and the writer both follow this choice.
  const float scale = ChooseScale(measure.maxValue, isInteger);

  MemoLog->Lines()->Clear();
  // The form's position and the tick count make the name, and the output file shares it with an
  // "Out" prefix.
  const std::wstring name = TempFileName(Left(), Top(), platform::TickCount());
  TempInputFile = TempFolder + name;
  TempOutputFile = TempFolder + L"Out" + name;

  // Sizes the intermediate file's header cannot hold are refused before anything is written.
  if (!TiffCanDescribe(width, height, isColour, scale >= 1.0f ? 2 : 4)) {
    MemoLog->Lines()->Add(L"Plugin error: the image is too large for the temporary TIFF file.");
    running_ = false;
    return;
  }
  if (scale >= 1.0f)
    WriteTiff16(plane0, plane2, plane3, scale, width, height, isColour, TempInputFile);
  else
    WriteTiffFloat(plane0, plane2, plane3, scale, width, height, isColour, TempInputFile);

  // Disabling Start around the launch is what makes the busy query answer 1.
  ButStart->SetEnabled(false);
  LaunchTool();
  ButStart->SetEnabled(true);

  // A missing output file means the tool produced nothing, so the planes are not touched.
  if (platform::FileExists(TempOutputFile)) {
    // The host is told before its planes are written, and hcImageUpdated follows even on a size
    // mismatch.
    CallHost(hcBeforeUpdate, image, 0, 0);
    // InverseScale undoes the scale applied when the input was written.
    ResultStatus status = ReadResultImage(TempOutputFile, plane0, plane2, plane3, InverseScale(scale), width,
                                          height, isInteger);
    if (status == ResultStatus::SizeMismatch)
      MemoLog->Lines()->Add(L"Plugin error: the result image has another size; the image was left unchanged.");
    CallHost(hcImageUpdated, image, 1, 0);
  } else {
    MemoLog->Lines()->Add(L"Plugin error: cannot find result image.");
  }
  // Both files are deleted whether or not the tool produced output.
  platform::DeleteFile(TempInputFile);
  platform::DeleteFile(TempOutputFile);
  running_ = false;
}

void TFormTolvane::LaunchTool() {
  MemoLog->Lines()->Clear();
  GauLog->SetProgress(0);
  const int page = PCMain->ActivePageIndex();
  // The active page picks both the tool's name and its arguments.
  MemoLog->Lines()->Add(L"Opening " + ToolNameFor(page) + L" ...");
  const std::wstring args = GetToolArgs(page, *this);
  MemoLog->Lines()->Add(L"  " + args);
  // No folder: the system's program search finds the tool.
  const std::wstring exePath = std::wstring() + L"rc-astro.exe";
  // An empty working folder is passed.
  const int result = RunProcess(BuildCommandLine(exePath, args, TempOutputFile, TempInputFile), L"");
  if (result == kRunNotStarted) MemoLog->Lines()->Add(L"ERROR: cannot launch: rc-astro.exe");
  if (result == kRunCommFailure) MemoLog->Lines()->Add(L"ERROR: cannot communicate with rc-astro software");
  FormShow(this);
  GauLog->SetProgress(0);
}

int TFormTolvane::RunProcess(const std::wstring& commandLine, const std::wstring& workingFolder) {
  RunSink sink;
  // These callbacks let the run loop move the gauge, show the model label, read the page and BXT
  // model selection, and pump messages.
  sink.setProgress = [this](int p) { GauLog->SetProgress(p); };
  sink.setModelLabel = [this](const std::wstring& caption, bool visible) {
    LabModel->SetCaption(caption);
    LabModel->SetVisible(visible);
  };
  sink.pageIndex = [this] { return PCMain->ActivePageIndex(); };
  sink.bxtModelIndex = [this] { return CBBxtModel->ItemIndex(); };
  sink.processMessages = [] { Application().ProcessMessages(); };
  // The log lines receive the tool's output.
  return tolvane::RunProcess(commandLine, workingFolder, MemoLog->Lines(), sink);
}

}  // namespace tolvane
