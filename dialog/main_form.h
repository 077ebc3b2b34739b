// The plug-in's dialog: parameters on three pages, the log, the gauge and the
// Start button, and the run that Start performs.
#pragma once
#include <string>

#include "controls/bmpdat.h"
#include "controls/gauge.h"
#include "controls/track.h"
#include "controls/xmbutton.h"
#include "dialog/parameters.h"
#include "dialog/preview.h"
#include "toolkit/forms.h"
#include "toolkit/stdctrls.h"

namespace tolvane {

class TFormPreview;

// Codes of window message 1044 (WM_USER + 20), both parameters alike.
constexpr unsigned kRemoteMessage = 1044;
constexpr uintptr_t kRemoteStart = 1021;
constexpr uintptr_t kRemoteBusy = 1022;
constexpr uintptr_t kRemoteCancel = 1023;  // answers 1 when a run was under way and is cancelled

class TFormTolvane : public tk::TForm, public TolvaneParameters {
 public:
  explicit TFormTolvane(tk::TComponent* owner);
  ~TFormTolvane() override;

  tk::TPageControl* PCMain;
  tk::TTabSheet* TSBxt;
  tk::TTabSheet* TSNxt;
  tk::TTabSheet* TSSxt;
  tk::TMemo* MemoLog;
  TMyGauge* GauLog;
  TXMButton* ButStart;
  TXMButton* ButHelp;
  TXMButton* ButPreview;  // opens the Preview window
  TBMPDat* BMPLight;
  TBMPDat* BMPDark;

  tk::TGroupBox *GBStellar, *GBNonStellar, *GBOptions, *GroupBox1, *GroupBox2, *GroupBox3;
  TMXTrack *TBSteSharpen, *TbSteHalos, *TBNonDiam, *TBNonSharpen;
  tk::TLabel *LabCorrectOnly, *LabModel, *Label13, *Label2, *Label4, *Label5, *Label12, *Label3, *Label6,
      *Label10, *Label11, *LabLum, *LabLumH, *LabLumL, *Label7, *Label8, *Label9, *Label1;
  tk::TStaticText *StaticText1, *StaticText2, *StaticText3, *StaticText4;

  std::wstring TempFolder;      // system temporary folder with a trailing delimiter
  std::wstring TempInputFile;   // last run's input file
  std::wstring TempOutputFile;  // last run's result file
  std::wstring SettingsFolder;  // where Tolvane.ini lives
  // The folder of rc-astro.exe the user pointed at; empty: the program search finds it.
  std::wstring ToolFolder;

  void FormCreate(tk::TObject* sender);
  void FormDestroy(tk::TObject* sender);
  void FormShow(tk::TObject* sender);
  void SaveSettings();
  void ButStartClick(tk::TObject* sender);
  void ButHelpClick(tk::TObject* sender);
  void TBSteSharpenChange(tk::TObject* sender);
  void EdSteSharpenChange(tk::TObject* sender);
  void TbSteHalosChange(tk::TObject* sender);
  void EdSteHalosChange(tk::TObject* sender);
  void TBNonDiamChange(tk::TObject* sender);
  void EdNonDiamChange(tk::TObject* sender);
  void TBNonSharpenChange(tk::TObject* sender);
  void EdNonSharpenChange(tk::TObject* sender);
  void CBFreqSepClick(tk::TObject* sender);
  void CBBxtModelChange(tk::TObject* sender);
  void CBModelNXTChange(tk::TObject* sender);
  void ApplyEnablingRules();

  bool RunInProgress() const { return running_; }
  // Asks a run under way to stop: the tool's processes are ended, the planes
  // stay as they are and the log ends with "Run cancelled.". False when no
  // run is under way.
  bool RequestCancel();
  bool CancelRequested() const { return cancelRequested_; }
  // A cancel was asked for, or the host's loop is quitting: the run ends as a cancel.
  bool StopWanted() const;
  // Runs the active page's tool on a crop of the host image (moved inside it
  // when need be), with the arguments Start would send, measured and scaled
  // with the whole image's maximum and scale. The host is asked for the image
  // only (commands 16, 1, 0); its planes are never written. True when
  // PreviewAfter holds the tool's result. Refused (false) during a run or a
  // preview; while it goes, Start is refused and the busy request answers 1,
  // and Esc or message 1044 with the cancel code stop it.
  bool RunPreview(const PreviewCrop& crop);
  // The default crop: 512 x 512 in the middle, or the whole image when smaller.
  bool RunPreview();
  bool PreviewInProgress() const { return previewing_; }
  PreviewCrop PreviewArea;      // the last preview's crop, inside the image
  PreviewPlanes PreviewBefore;  // the crop as the host gave it
  PreviewPlanes PreviewAfter;   // the tool's result for it; empty unless the last preview succeeded
  // The Preview window, made when first asked for; freed with the dialog.
  TFormPreview* PreviewForm = nullptr;
  void ButPreviewClick(tk::TObject* sender);
  // A parameter or the page changed: what the tool would be given may differ.
  void SettingsChanged();
  // A run or a preview began or ended.
  void RunStateChanged();

  void WndProc(tk::TMessage& m) override;
  void KeyDown(uint16_t& key, tk::TShiftState shift) override;  // Esc cancels a run

 private:
  struct RunScope;  // run_scope.h: what a run or a preview gives back
  void CreateLayout();
  void WireEvents();
  // firstLine, when given, opens the log before the tool's lines.
  int LaunchTool(const std::wstring& firstLine = std::wstring());
  // program: the tool's full path (empty: none was found).
  int RunProcess(const std::wstring& program, const std::wstring& commandLine, const std::wstring& workingFolder);
  // After a failed start by hand, when no program is found at exePath: asks
  // where the tool is; true when a folder holding it was chosen and kept.
  bool AskToolFolder(const std::wstring& exePath);
  void LoadToolFolder();
  void StoreToolFolder();
  bool running_ = false;
  bool cancelRequested_ = false;
  bool remoteStart_ = false;  // the run was started by window message
  bool previewing_ = false;   // the run under way is a preview
};

// The one dialog of the library; cleared when it is destroyed.
extern TFormTolvane* FormTolvane;

std::wstring GetTempFolder();
// The settings file name beside SettingsFolder.
constexpr const wchar_t* kSettingsFileName = L"Tolvane.ini";

}  // namespace tolvane
