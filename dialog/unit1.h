// The plug-in's dialog: parameters on three pages, the log, the gauge and the
// Start button, and the run that Start performs.
#pragma once
#include <string>

#include "dialog/parameters.h"
#include "toolkit/forms.h"
#include "toolkit/stdctrls.h"

namespace tolvane {

// Stand-in progress bar until the control library's gauge takes its place.
class TPlainGauge : public tk::TGraphicControl {
 public:
  explicit TPlainGauge(tk::TComponent* owner) : tk::TGraphicControl(owner) {}
  int MaxValue = 100;
  int Progress() const { return progress_; }
  void SetProgress(int p);

 protected:
  void Paint() override;

 private:
  int progress_ = 0;
};

// Codes of window message 1044 (WM_USER + 20), both parameters alike.
constexpr unsigned kRemoteMessage = 1044;
constexpr uintptr_t kRemoteStart = 1021;
constexpr uintptr_t kRemoteBusy = 1022;

class TFormTolvane : public tk::TForm, public TolvaneParameters {
 public:
  explicit TFormTolvane(tk::TComponent* owner);
  ~TFormTolvane() override;

  tk::TPageControl* PCMain;
  tk::TTabSheet* TSBxt;
  tk::TTabSheet* TSNxt;
  tk::TTabSheet* TSSxt;
  tk::TMemo* MemoLog;
  TPlainGauge* GauLog;
  tk::TButton* ButStart;
  tk::TButton* ButHelp;
  tk::TLabel* LabModel;

  std::wstring TempFolder;      // system temporary folder with a trailing delimiter
  std::wstring TempInputFile;   // last run's input file
  std::wstring TempOutputFile;  // last run's result file
  std::wstring SettingsFolder;

  void FormCreate(tk::TObject* sender);
  void FormDestroy(tk::TObject* sender);
  void FormShow(tk::TObject* sender);
  void ButStartClick(tk::TObject* sender);

  bool RunInProgress() const { return running_; }
  void WndProc(tk::TMessage& m) override;

 private:
  void LaunchTool();
  int RunProcess(const std::wstring& commandLine, const std::wstring& workingFolder);
  bool running_ = false;
};

// The one dialog of the library; cleared when it is destroyed.
extern TFormTolvane* FormTolvane;

std::wstring GetTempFolder();

}  // namespace tolvane
