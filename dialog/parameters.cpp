/*
 * Builds the parameter controls of the three tool pages and hands them to the TolvaneParameters
 * members that the dialog and the settings store read. Three local helpers each make one kind of
 * control: a numeric edit from an EditSpec row, a check box, or a two-item list. Every control
 * gets its name, the kAutosaveTag tag, and its page as parent. CreateParameterControls then calls
 * these helpers in one fixed order, so that order is also the order of the settings file.
 */
#include "dialog/parameters.h"

#include "dialog/skin.h"

namespace tolvane {
namespace {

// One row of the table in CreateParameterControls, with fields in the same order as its column
// header.
struct EditSpec {
  const wchar_t* name;
  double minValue, maxValue, increment;
  int decimals;
  double errValue, value;
  bool alwaysInteger;
};

// The edit belongs to owner but is parented and shown on page; the caller keeps the returned
// pointer.
TNumEdit* MakeEdit(tk::TComponent* owner, tk::TWinControl* page, const EditSpec& s) {
  auto* e = new skin::TNumEdit(owner);
  e->Name = s.name;
  e->Tag = kAutosaveTag;
  e->SetParent(page);
  // The order a form definition applies them: the default value is limited
  // by the final range.
  e->Increment = s.increment;
  e->SetDecimals(s.decimals);
  e->MaxValue = s.maxValue;
  e->MinValue = s.minValue;
  e->ErrValue = s.errValue;
  e->AlwaysInteger = s.alwaysInteger;
  e->SetValue(s.value);
  return e;
}

// Unlike edits, a check box is made unchecked or checked directly, with no range to apply first.
TMyChkBox* MakeCheck(tk::TComponent* owner, tk::TWinControl* page, const wchar_t* name,
                          const wchar_t* caption, bool checked) {
  auto* c = new TMyChkBox(owner);
  c->Name = name;
  c->Tag = kAutosaveTag;
  c->SetParent(page);
  c->SetCaption(caption);
  c->SetChecked(checked);
  return c;
}

// "Latest" is always item 0 and is selected, so a new dialog starts on it; the dialog's rules test
// index 0.
tk::TComboBox* MakeList(tk::TComponent* owner, tk::TWinControl* page, const wchar_t* name,
                        const wchar_t* second) {
  auto* c = new skin::TComboBox(owner);
  c->Name = name;
  c->Tag = kAutosaveTag;
  c->SetParent(page);
  c->Items = {L"Latest", second};
  c->ItemsChanged();
  c->SetItemIndex(0);
  return c;
}

}  // namespace

void TolvaneParameters::CreateParameterControls(tk::TComponent* owner, tk::TWinControl* pageBxt,
                                                tk::TWinControl* pageNxt,
                                                tk::TWinControl* pageSxt) {
  // In the form's design order, which is also the settings file's order.
  //                             name            min  max   step  dec  err  default  integer
  EdSteSharpen = MakeEdit(owner, pageBxt, {L"EdSteSharpen", 0, 0.7, 0.01, 0, 0.5, 0.5, false});
  EdSteHalos = MakeEdit(owner, pageBxt, {L"EdSteHalos", 0, 0, 0.01, 0, 0, 0, false});
  CBCorrectOnly = MakeCheck(owner, pageBxt, L"CBCorrectOnly", L"Correct PSF", false);
  EdNonDiam = MakeEdit(owner, pageBxt, {L"EdNonDiam", 0, 8, 0.1, 0, 4, 4, false});
  EdNonSharpen = MakeEdit(owner, pageBxt, {L"EdNonSharpen", 0, 1, 0.01, 0, 0.5, 0.5, false});
  CBAutoNon = MakeCheck(owner, pageBxt, L"CBAutoNon", L"Automatic", true);
  // The overlap edit is the same on all three pages: 0 to 0.5 in steps of 0.01, defaulting to 0.2.
  EdOverlapBxt = MakeEdit(owner, pageBxt, {L"EdOverlapBxt", 0, 0.5, 0.01, 0, 0, 0.2, false});
  CBCpuBxt = MakeCheck(owner, pageBxt, L"CBCpuBxt", L"CPU only", false);
  CBLunar = MakeCheck(owner, pageBxt, L"CBLunar", L"Lunar/ planetary mode", false);
  CBBxtModel = MakeList(owner, pageBxt, L"CBBxtModel", L"4.0");
  EdOverlapNxt = MakeEdit(owner, pageNxt, {L"EdOverlapNxt", 0, 0.5, 0.01, 0, 0, 0.2, false});
  CBCpuNxt = MakeCheck(owner, pageNxt, L"CBCpuNxt", L"CPU only", false);
  EdStre = MakeEdit(owner, pageNxt, {L"EdStre", 0, 1, 0.02, 2, 0.9, 0.9, false});
  // Whole numbers only, from 1 to 5; its default of 2 lies inside that range, so it stays 2.
  EdIter = MakeEdit(owner, pageNxt, {L"EdIter", 1, 5, 1, 0, 4, 2, true});
  EdScaleFreq = MakeEdit(owner, pageNxt, {L"EdScaleFreq", 1, 100, 1, 0, 4, 5, false});
  CBFreqSep = MakeCheck(owner, pageNxt, L"CBFreqSep", L"Frequency separation", false);
  EdH = MakeEdit(owner, pageNxt, {L"EdH", 0, 1, 0.02, 2, 0.9, 0.9, false});
  EdL = MakeEdit(owner, pageNxt, {L"EdL", 0, 1, 0.02, 2, 0.9, 0.8, false});
  CBModelNXT = MakeList(owner, pageNxt, L"CBModelNXT", L"2.0");
  EdLum = MakeEdit(owner, pageNxt, {L"EdLum", 0, 1, 0.02, 2, 0.9, 0.9, false});
  EdLumL = MakeEdit(owner, pageNxt, {L"EdLumL", 0, 1, 0.02, 2, 0.8, 0.8, false});
  EdLumH = MakeEdit(owner, pageNxt, {L"EdLumH", 0, 1, 0.02, 2, 0.9, 0.9, false});
  EdCro = MakeEdit(owner, pageNxt, {L"EdCro", 0, 1, 0.02, 2, 1, 1, false});
  EdCroH = MakeEdit(owner, pageNxt, {L"EdCroH", 0, 1, 0.02, 2, 0.9, 0.9, false});
  EdCroL = MakeEdit(owner, pageNxt, {L"EdCroL", 0, 1, 0.02, 2, 1, 1, false});
  CBLumCro = MakeCheck(owner, pageNxt, L"CBLumCro", L"Enable", false);
  EdOverlapSxt = MakeEdit(owner, pageSxt, {L"EdOverlapSxt", 0, 0.5, 0.01, 0, 0, 0.2, false});
  CBCpuSxt = MakeCheck(owner, pageSxt, L"CBCpuSxt", L"CPU only", false);
  // Its range 0 to 2 matches the three pages; SaveSettings writes the active page here and
  // FormCreate clamps it back.
  EdPageIndex = MakeEdit(owner, pageSxt, {L"EdPageIndex", 0, 2, 1, 0, 0, 0, true});
  EdPageIndex->SetVisible(false);
}

}  // namespace tolvane
