// The parameter controls of the three tool pages, known by their names. The
// dialog derives from TolvaneParameters, so the command-line builders, the
// settings store and the dialog's rules read the same members. Track bars,
// labels and group boxes belong to the dialog's layout, not here.
#pragma once
#include "controls/bispin.h"
#include "controls/checkbox.h"
#include "dialog/settings_store.h"
#include "toolkit/stdctrls.h"

namespace tolvane {


struct TolvaneParameters {
  // Page 0 "BlurXterm": stellar objects, non-stellar objects, options.
  TNumEdit* EdSteSharpen = nullptr;
  TNumEdit* EdSteHalos = nullptr;
  TMyChkBox* CBCorrectOnly = nullptr;
  TNumEdit* EdNonDiam = nullptr;
  TMyChkBox* CBAutoNon = nullptr;
  TNumEdit* EdNonSharpen = nullptr;
  TMyChkBox* CBLunar = nullptr;
  tk::TComboBox* CBBxtModel = nullptr;
  TNumEdit* EdOverlapBxt = nullptr;
  TMyChkBox* CBCpuBxt = nullptr;

  // Page 1 "NoiseXterm".
  TNumEdit* EdStre = nullptr;
  TNumEdit* EdIter = nullptr;
  tk::TComboBox* CBModelNXT = nullptr;
  TNumEdit* EdOverlapNxt = nullptr;
  TMyChkBox* CBCpuNxt = nullptr;
  TMyChkBox* CBFreqSep = nullptr;
  TNumEdit* EdScaleFreq = nullptr;
  TNumEdit* EdH = nullptr;
  TNumEdit* EdL = nullptr;
  // Page 1, group "Luminance/Chrominance".
  TMyChkBox* CBLumCro = nullptr;
  TNumEdit* EdLum = nullptr;
  TNumEdit* EdLumH = nullptr;
  TNumEdit* EdLumL = nullptr;
  TNumEdit* EdCro = nullptr;
  TNumEdit* EdCroH = nullptr;
  TNumEdit* EdCroL = nullptr;

  // Page 2 "StarXterm".
  TNumEdit* EdOverlapSxt = nullptr;
  TMyChkBox* CBCpuSxt = nullptr;
  // Hidden: the page that was active when the dialog was last destroyed.
  TNumEdit* EdPageIndex = nullptr;

  // Creates every control above, owned by owner and placed on its page, with
  // its name, tag, range, step, display, error value and default. Positions
  // and event handlers are the dialog's.
  void CreateParameterControls(tk::TComponent* owner, tk::TWinControl* pageBxt,
                               tk::TWinControl* pageNxt, tk::TWinControl* pageSxt);
};

}  // namespace tolvane
