// The dialog's creation and destruction steps, its colour routine, the links
// between track bars and edits, the model lists, the enabling rules and help.
#include "controls/drawing.h"
#include "dialog/enabling_rules.h"
#include "dialog/settings_store.h"
#include "dialog/title_bar.h"
#include "dialog/skin.h"
#include "dialog/main_form.h"
#include "platform/platform.h"
#include "platform/rounding.h"

namespace tolvane {

using namespace tk;

namespace {

// Track bar value for an edit value at a link's factor (halves to even, within int).
int LinkedTrackValue(double editValue, double factor) {
  double v = RoundHalfEven(editValue * factor);
  if (!(v > -2147483647.0)) v = -2147483647.0;  // also NaN
  if (v > 2147483647.0) v = 2147483647.0;
  return int(v);
}

}  // namespace

std::wstring GetTempFolder() { return platform::TempFolder(); }

void TFormTolvane::FormCreate(TObject*) {
  // Numbers are always written and read with '.', whatever the locale:
  // our formatting never consults the C locale.
  TempFolder = GetTempFolder();
  SettingsFolder = ConfigFolder(L"Velmorix");
  if (SettingsFolder.empty()) SettingsFolder = ConfigFolder(L"VelmorixDemo");
  if (SettingsFolder.empty()) SettingsFolder = TempFolder;
  Autosaver().LoadFile(SettingsFolder + kSettingsFileName);
  Autosaver().RestoreForm(this);
  LoadToolFolder();
  PCMain->SetActivePageIndex(Clamp(EdPageIndex->IntValue(), 0, 2));
  GauLog->BackShade = 0x202020;
  ApplyEnablingRules();
}

void TFormTolvane::FormDestroy(TObject*) { SaveSettings(); }

void TFormTolvane::SaveSettings() {
  EdPageIndex->SetValue(PCMain->ActivePageIndex());
  try {
    Autosaver().StoreForm(this);
    StoreToolFolder();
    Autosaver().SaveFile(SettingsFolder + kSettingsFileName);
  } catch (const EncodeIdenError&) {
    // A name the key cannot hold: storing stops and the file is not written.
  }
}

void TFormTolvane::FormShow(TObject*) {
  const TColor face = ColorToRGB(clBtnFace);
  GauLog->SetColor(face);
  GauLog->SetBackColor(face);
  GauLog->SetForeColor(ColorForTheme(RGB(128, 160, 232), RGB(72, 72, 72)));
  ApplyDarkBorder(this, TitleBarIsDark(), false);
  ButHelp->SetBitmap(IsDarkWindow() ? &BMPDark->Bitmap() : &BMPLight->Bitmap());
}

void TFormTolvane::WndProc(TMessage& m) {
  if (m.Msg == kRemoteMessage && m.WParam == uintptr_t(m.LParam) &&
      (m.WParam == kRemoteStart || m.WParam == kRemoteBusy || m.WParam == kRemoteCancel)) {
    m.Handled = true;
    if (m.WParam == kRemoteCancel) {
      m.Result = RequestCancel() ? 1 : 0;
    } else if (m.WParam == kRemoteBusy) {
      m.Result = running_ ? 1 : 0;
    } else if (running_) {
      // Messages are dispatched during a run: never start a second one inside it.
      m.Result = 0;
    } else {
      struct RemoteScope {
        bool& flag;
        explicit RemoteScope(bool& f) : flag(f) { flag = true; }
        ~RemoteScope() { flag = false; }
      } remote(remoteStart_);
      ButStartClick(ButStart);
      m.Result = 1;
    }
    return;
  }
  if (m.Msg == WM_SYSCOLORCHANGE) {
    TForm::WndProc(m);  // every child hears of it
    FormShow(this);
    return;
  }
  TForm::WndProc(m);
}

void TFormTolvane::KeyDown(uint16_t& key, TShiftState shift) {
  if (key == VK_ESCAPE && running_) {
    RequestCancel();
    key = 0;
    return;
  }
  TForm::KeyDown(key, shift);
}

// ---- links: the track bar holds the edit's value times a factor ----------------

void TFormTolvane::TBSteSharpenChange(TObject*) {
  if (TBSteSharpen->Focused()) EdSteSharpen->SetValue(TBSteSharpen->Value() / 100.0);
}
void TFormTolvane::EdSteSharpenChange(TObject*) {
  if (!TBSteSharpen->Focused()) TBSteSharpen->SetValue(LinkedTrackValue(EdSteSharpen->Value(), 100));
}
void TFormTolvane::TbSteHalosChange(TObject*) {
  if (TbSteHalos->Focused()) EdSteHalos->SetValue(TbSteHalos->Value() / 100.0);
}
void TFormTolvane::EdSteHalosChange(TObject*) {
  if (!TbSteHalos->Focused()) TbSteHalos->SetValue(LinkedTrackValue(EdSteHalos->Value(), 100));
}
void TFormTolvane::TBNonDiamChange(TObject*) {
  if (TBNonDiam->Focused()) EdNonDiam->SetValue(TBNonDiam->Value() / 10.0);
}
void TFormTolvane::EdNonDiamChange(TObject*) {
  if (!TBNonDiam->Focused()) TBNonDiam->SetValue(LinkedTrackValue(EdNonDiam->Value(), 10));
}
void TFormTolvane::TBNonSharpenChange(TObject*) {
  if (TBNonSharpen->Focused()) EdNonSharpen->SetValue(TBNonSharpen->Value() / 100.0);
}
void TFormTolvane::EdNonSharpenChange(TObject*) {
  if (!TBNonSharpen->Focused()) TBNonSharpen->SetValue(LinkedTrackValue(EdNonSharpen->Value(), 100));
}

// ---- switches and lists ---------------------------------------------------------

void TFormTolvane::CBFreqSepClick(TObject*) { ApplyEnablingRules(); }

void TFormTolvane::CBBxtModelChange(TObject*) { LabModel->SetVisible(CBBxtModel->ItemIndex() == 0); }

void TFormTolvane::CBModelNXTChange(TObject*) { ApplyEnablingRules(); }

void TFormTolvane::ApplyEnablingRules() {
  EnablingStates s = ComputeEnabling({CBLunar->Checked(), CBCorrectOnly->Checked(), CBAutoNon->Checked(),
                                      CBFreqSep->Checked(), CBLumCro->Checked(), CBModelNXT->ItemIndex() == 0});
  auto set = [](std::initializer_list<TControl*> list, bool on) { SetControlsEnabled(list, on); };
  set({EdSteSharpen, EdSteHalos, TBSteSharpen, TbSteHalos, CBAutoNon}, s.stellar);
  set({CBCorrectOnly, LabCorrectOnly}, s.correctOnly);
  set({TBNonDiam, EdNonDiam}, s.diameter);
  set({TBNonSharpen, EdNonSharpen}, s.nonSharpen);
  set({EdIter}, s.iterations);
  set({EdScaleFreq}, s.scaleFreq);
  set({EdStre}, s.strength);
  set({EdH, EdL}, s.highLow);
  set({EdLumH, EdLumL, EdCroH, EdCroL}, s.lumCroFreq);
  set({EdLum, EdCro}, s.lumCro);
}

// ---- help -------------------------------------------------------------------------

void TFormTolvane::ButHelpClick(TObject*) {
  const std::wstring path = platform::ExecutableFolder() + L"Tolvane-Readme.htm";
  if (!platform::FileExists(path)) {
    ErrorBox(L"Error", L"\"Tolvane-Readme.htm\" not found.\rYou may find this file inside the zip archive.");
    return;
  }
  if (platform::ShellOpen(path) <= 32) ErrorBox(L"Error", L"Cannot open document.");
}

}  // namespace tolvane
