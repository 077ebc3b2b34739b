// The dialog's construction: every control at its place, then the handlers,
// then the creation steps (settings restored, page chosen, rules applied).
#include "dialog/main_form.h"

#include "dialog/preview_form.h"
#include "dialog/skin.h"
#include "tolvane_version.h"

#include <algorithm>
#include <map>
#include <vector>

namespace tolvane {

using namespace tk;

TFormTolvane* FormTolvane = nullptr;

namespace {

// Places a control in its parent; tab orders are applied once every child is in.
struct Layout {
  std::map<TWinControl*, std::vector<std::pair<int, TWinControl*>>> tabs;

  template <class T>
  T* Place(T* c, TWinControl* parent, int l, int t, int w, int h, int tab = -1) {
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    if constexpr (std::is_base_of_v<TWinControl, T>)
      if (tab >= 0) tabs[parent].push_back({tab, c});
    return c;
  }
  void ApplyTabOrders() {
    for (auto& [parent, list] : tabs) {
      std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.first < b.first; });
      for (auto& [order, c] : list) c->SetTabOrder(order);
    }
  }
};

template <class T>
T* Make(TComponent* owner, const wchar_t* name) {
  T* c = new T(owner);
  c->Name = name;
  return c;
}

TLabel* MakeLabel(TComponent* owner, const wchar_t* name, const wchar_t* caption) {
  auto* l = Make<TLabel>(owner, name);
  l->SetCaption(caption);
  return l;
}

TStaticText* MakeStatic(TComponent* owner, const wchar_t* name, const wchar_t* caption) {
  auto* l = Make<TStaticText>(owner, name);
  l->SetCaption(caption);
  return l;
}

TGroupBox* MakeGroup(TComponent* owner, const wchar_t* name, const wchar_t* caption) {
  auto* g = Make<skin::TGroupBox>(owner, name);
  g->SetCaption(caption);
  return g;
}

TMXTrack* MakeTrack(TComponent* owner, const wchar_t* name, int lo, int hi, int step, int value) {
  auto* t = Make<TMXTrack>(owner, name);
  t->SetMinValue(lo);
  t->SetMaxValue(hi);
  t->SetIncrement(step);
  t->SetValue(value);
  t->TabStop = false;
  return t;
}

}  // namespace

TFormTolvane::TFormTolvane(TComponent* owner) : TForm(owner) {
  Name = L"FormTolvane";
  SetCaption(L"Plugin for RC-Astro BXT, NXT, SXT");
  SetClientSize(347, 383);
  StayOnTop = true;
  DialogBorder = true;
  CenterOnScreen = true;
  SetColor(clBtnFace);
  CreateLayout();
  WireEvents();
  OnShow = [this](TObject* s) { FormShow(s); };
  // The close box stops a run, as closing a progress window does; hidden,
  // the dialog would leave nothing to press over the disabled host.
  OnClose = [this](TObject*) {
    RequestCancel();
    if (PreviewForm) PreviewForm->Close();  // it works on the dialog's settings: it goes with it
  };
  KeyPreview = true;  // Esc cancels a run wherever the focus is
  FormCreate(this);
}

TFormTolvane::~TFormTolvane() {
  // The Preview window asks the dialog for its settings: it goes first.
  delete PreviewForm;
  PreviewForm = nullptr;
  FormDestroy(this);
  if (FormTolvane == this) FormTolvane = nullptr;
}

void TFormTolvane::CreateLayout() {
  Layout L;
  BMPLight = Make<TBMPDat>(this, L"BMPLight");
  BMPLight->ReadData(HelpGlyphLightData().data(), HelpGlyphLightData().size());
  BMPDark = Make<TBMPDat>(this, L"BMPDark");
  BMPDark->ReadData(HelpGlyphDarkData().data(), HelpGlyphDarkData().size());

  // The gauge gives up the bottom row's middle to the Preview button; every
  // other control keeps its place.
  GauLog = L.Place(Make<TMyGauge>(this, L"GauLog"), this, 8, 351, 127, 26);
  GauLog->SetMaxValue(100);
  GauLog->SetProgress(0);
  GauLog->SetForeColor(14721152);
  GauLog->SetForeIncrColor(2105376);
  GauLog->SetColor(clBtnFace);

  MemoLog = L.Place(Make<skin::TMemo>(this, L"MemoLog"), this, 8, 272, 333, 73, 1);
  MemoLog->SetReadOnly(true);
  MemoLog->VerticalScrollBar = true;
  MemoLog->WordWrap = false;
  MemoLog->Lines()->Add(L"Plugin for RC-Astro CLI tools, version " TOLVANE_VERSION_W L".");
  MemoLog->Lines()->Add(L"BlurXterminator, NoiseXterminator, StarXterminator.");
  MemoLog->Lines()->Add(L"It's required a CPU with AVX instructions or a supported GPU.");

  ButStart = L.Place(Make<TXMButton>(this, L"ButStart"), this, 260, 351, 81, 28, 0);
  ButStart->SetCaption(L"Start");
  ButHelp = L.Place(Make<TXMButton>(this, L"ButHelp"), this, 217, 351, 37, 28, 2);
  ButHelp->SetIconName(L"01_Help");
  ButHelp->SetBitmapKind(TBitmapKind::bkHelp);
  ButPreview = L.Place(Make<TXMButton>(this, L"ButPreview"), this, 141, 351, 70, 28, 4);
  ButPreview->SetCaption(L"Preview");

  PCMain = L.Place(Make<skin::TPageControl>(this, L"PCMain"), this, 2, 2, 344, 269, 3);
  PCMain->Tag = 15;
  auto sheet = [&](const wchar_t* name, const wchar_t* caption) {
    auto* s = Make<TTabSheet>(this, name);
    s->SetCaption(caption);
    s->SetPageControl(PCMain);
    return s;
  };
  TSBxt = sheet(L"TSBxt", L"BlurXterm");
  TSNxt = sheet(L"TSNxt", L"NoiseXterm");
  TSSxt = sheet(L"TSSxt", L"StarXterm");
  PCMain->SetActivePageIndex(0);

  // Page 0: the group boxes, then their contents.
  GBStellar = L.Place(MakeGroup(this, L"GBStellar", L"Stellar objects"), TSBxt, 2, 0, 333, 81, 0);
  GBNonStellar = L.Place(MakeGroup(this, L"GBNonStellar", L"Non-stellar objects"), TSBxt, 2, 85, 333, 81, 1);
  GBOptions = L.Place(MakeGroup(this, L"GBOptions", L"Options"), TSBxt, 2, 170, 333, 69, 2);
  GroupBox2 = L.Place(MakeGroup(this, L"GroupBox2", L""), TSNxt, 2, 0, 333, 128, 0);
  GroupBox3 = L.Place(MakeGroup(this, L"GroupBox3", L"Luminance/Chrominance"), TSNxt, 2, 133, 333, 106, 1);
  GroupBox1 = L.Place(MakeGroup(this, L"GroupBox1", L""), TSSxt, 2, 0, 333, 77, 0);

  // The parameters, in the form's design order (the settings file's order).
  CreateParameterControls(this, TSBxt, TSNxt, TSSxt);

  StaticText1 = L.Place(MakeStatic(this, L"StaticText1", L"Sharpen"), GBStellar, 9, 15, 57, 15);
  TBSteSharpen = L.Place(MakeTrack(this, L"TBSteSharpen", 0, 70, 10, 50), GBStellar, 9, 25, 170, 20, 0);
  L.Place(EdSteSharpen, GBStellar, 182, 21, 64, 22, 1);
  StaticText2 = L.Place(MakeStatic(this, L"StaticText2", L"Halos"), GBStellar, 9, 43, 43, 15);
  TbSteHalos = L.Place(MakeTrack(this, L"TbSteHalos", -50, 50, 2, 5), GBStellar, 9, 53, 170, 20, 4);
  L.Place(EdSteHalos, GBStellar, 182, 49, 64, 22, 5);
  L.Place(CBCorrectOnly, GBStellar, 252, 23, 78, 19, 6);
  LabCorrectOnly = L.Place(MakeLabel(this, L"LabCorrectOnly", L" only"), GBStellar, 269, 40, 23, 13);

  StaticText3 = L.Place(MakeStatic(this, L"StaticText3", L"Diameter"), GBNonStellar, 9, 15, 57, 15);
  TBNonDiam = L.Place(MakeTrack(this, L"TBNonDiam", 0, 80, 10, 40), GBNonStellar, 9, 25, 170, 20, 0);
  L.Place(EdNonDiam, GBNonStellar, 182, 21, 64, 22, 1);
  StaticText4 = L.Place(MakeStatic(this, L"StaticText4", L"Sharpen"), GBNonStellar, 9, 44, 43, 14);
  TBNonSharpen = L.Place(MakeTrack(this, L"TBNonSharpen", 0, 100, 2, 50), GBNonStellar, 9, 53, 170, 20, 2);
  L.Place(EdNonSharpen, GBNonStellar, 182, 49, 64, 22, 3);
  L.Place(CBAutoNon, GBNonStellar, 252, 22, 73, 21, 6);

  L.Place(CBLunar, GBOptions, 10, 12, 136, 20, 2);
  Label13 = L.Place(MakeLabel(this, L"Label13", L"Model"), GBOptions, 10, 43, 28, 13);
  L.Place(CBBxtModel, GBOptions, 44, 39, 72, 21, 3);
  // "Overlap" before the model label: a sibling's window made earlier lies
  // above, and the model label's box reaches two pixels into this one's.
  Label2 = L.Place(MakeLabel(this, L"Label2", L"Overlap"), GBOptions, 137, 43, 38, 13);
  LabModel = L.Place(MakeLabel(this, L"LabModel", L"       "), GBOptions, 118, 40, 21, 13);
  LabModel->SetVisible(false);
  // The model version shows between the list and "Overlap" and keeps its box
  // at every DPI: a long version is cut at the box, never widened over its
  // neighbour.
  LabModel->AutoSize = false;
  L.Place(EdOverlapBxt, GBOptions, 181, 39, 62, 22, 0);
  L.Place(CBCpuBxt, GBOptions, 252, 40, 68, 20, 1);

  // Page 1.
  Label4 = L.Place(MakeLabel(this, L"Label4", L"Strength"), GroupBox2, 11, 9, 42, 13);
  L.Place(EdStre, GroupBox2, 11, 24, 69, 22, 2);
  Label5 = L.Place(MakeLabel(this, L"Label5", L"Iterations"), GroupBox2, 93, 9, 47, 13);
  L.Place(EdIter, GroupBox2, 93, 24, 52, 22, 3);
  Label12 = L.Place(MakeLabel(this, L"Label12", L"Model"), GroupBox2, 183, 9, 28, 13);
  L.Place(CBModelNXT, GroupBox2, 183, 24, 68, 21, 8);
  Label3 = L.Place(MakeLabel(this, L"Label3", L"Overlap"), GroupBox2, 260, 9, 38, 13);
  L.Place(EdOverlapNxt, GroupBox2, 260, 24, 62, 22, 0);
  L.Place(CBCpuNxt, GroupBox2, 260, 52, 70, 18, 1);
  L.Place(CBFreqSep, GroupBox2, 10, 61, 135, 18, 5);
  Label6 = L.Place(MakeLabel(this, L"Label6", L"Pixel scale"), GroupBox2, 82, 81, 49, 13);
  L.Place(EdScaleFreq, GroupBox2, 81, 97, 61, 22, 4);
  Label10 = L.Place(MakeLabel(this, L"Label10", L"High frequency"), GroupBox2, 170, 82, 73, 13);
  L.Place(EdH, GroupBox2, 170, 97, 65, 22, 6);
  Label11 = L.Place(MakeLabel(this, L"Label11", L"Low frequency"), GroupBox2, 255, 82, 71, 13);
  L.Place(EdL, GroupBox2, 255, 97, 65, 22, 7);

  L.Place(CBLumCro, GroupBox3, 11, 30, 59, 18, 6);
  LabLum = L.Place(MakeLabel(this, L"LabLum", L"Luma strength"), GroupBox3, 81, 14, 69, 13);
  L.Place(EdLum, GroupBox3, 81, 29, 69, 22, 0);
  LabLumH = L.Place(MakeLabel(this, L"LabLumH", L"High frequency"), GroupBox3, 170, 14, 73, 13);
  L.Place(EdLumH, GroupBox3, 170, 29, 65, 22, 1);
  LabLumL = L.Place(MakeLabel(this, L"LabLumL", L"Low frequency"), GroupBox3, 255, 14, 71, 13);
  L.Place(EdLumL, GroupBox3, 255, 29, 65, 22, 2);
  Label7 = L.Place(MakeLabel(this, L"Label7", L"Chroma strength"), GroupBox3, 81, 60, 81, 13);
  L.Place(EdCro, GroupBox3, 81, 75, 69, 22, 3);
  Label8 = L.Place(MakeLabel(this, L"Label8", L"High frequency"), GroupBox3, 170, 60, 73, 13);
  L.Place(EdCroH, GroupBox3, 170, 75, 65, 22, 4);
  Label9 = L.Place(MakeLabel(this, L"Label9", L"Low frequency"), GroupBox3, 255, 60, 71, 13);
  L.Place(EdCroL, GroupBox3, 255, 75, 65, 22, 5);

  // Page 2.
  Label1 = L.Place(MakeLabel(this, L"Label1", L"Overlap"), GroupBox1, 260, 9, 38, 13);
  L.Place(EdOverlapSxt, GroupBox1, 260, 24, 62, 22, 0);
  L.Place(CBCpuSxt, GroupBox1, 260, 51, 68, 20, 1);
  L.Place(EdPageIndex, TSSxt, 120, 136, 77, 22, 1);

  for (TMyChkBox* cb : {CBCorrectOnly, CBAutoNon, CBLunar, CBCpuBxt, CBCpuNxt, CBFreqSep, CBLumCro, CBCpuSxt}) {
    cb->Alignment = TAlignment::taLeftJustify;
    cb->TabStop = true;
  }
  L.ApplyTabOrders();
}

void TFormTolvane::WireEvents() {
  // Every handler of a parameter also tells the Preview window that the
  // tool's arguments may have changed.
  auto on = [this](void (TFormTolvane::*h)(TObject*)) {
    return [this, h](TObject* s) {
      (this->*h)(s);
      SettingsChanged();
    };
  };
  TBSteSharpen->OnChange = on(&TFormTolvane::TBSteSharpenChange);
  for (TNumEdit* e : {EdSteSharpen, EdStre, EdH, EdL, EdLum, EdLumL, EdLumH, EdCro, EdCroH, EdCroL})
    e->OnChange = on(&TFormTolvane::EdSteSharpenChange);
  TbSteHalos->OnChange = on(&TFormTolvane::TbSteHalosChange);
  EdSteHalos->OnChange = on(&TFormTolvane::EdSteHalosChange);
  TBNonDiam->OnChange = on(&TFormTolvane::TBNonDiamChange);
  for (TNumEdit* e : {EdNonDiam, EdIter, EdScaleFreq}) e->OnChange = on(&TFormTolvane::EdNonDiamChange);
  TBNonSharpen->OnChange = on(&TFormTolvane::TBNonSharpenChange);
  for (TNumEdit* e : {EdNonSharpen, EdOverlapBxt, EdOverlapNxt, EdOverlapSxt})
    e->OnChange = on(&TFormTolvane::EdNonSharpenChange);
  for (TMyChkBox* cb : {CBCorrectOnly, CBAutoNon, CBLunar, CBFreqSep, CBLumCro})
    cb->OnClick = on(&TFormTolvane::CBFreqSepClick);
  CBBxtModel->OnChange = on(&TFormTolvane::CBBxtModelChange);
  CBModelNXT->OnChange = on(&TFormTolvane::CBModelNXTChange);
  auto button = [this](void (TFormTolvane::*h)(TObject*)) { return [this, h](TObject* s) { (this->*h)(s); }; };
  ButHelp->OnClick = button(&TFormTolvane::ButHelpClick);
  ButStart->OnClick = button(&TFormTolvane::ButStartClick);
  ButPreview->OnClick = button(&TFormTolvane::ButPreviewClick);
  PCMain->OnChange = [this](TObject*) { SettingsChanged(); };
}

void TFormTolvane::ButPreviewClick(TObject*) {
  if (!PreviewForm) PreviewForm = new TFormPreview(this);
  // The image is read again each time the window is asked for.
  PreviewForm->ShowForm();
  // Also during a whole run: the tool works on its own file, the planes are
  // as they were until the run ends (and then it reads them again).
  if (!PreviewInProgress()) PreviewForm->ReadFromHost();
}

void TFormTolvane::SettingsChanged() {
  if (PreviewForm) PreviewForm->SettingsChanged();
}

void TFormTolvane::RunStateChanged() {
  if (PreviewForm) PreviewForm->RunStateChanged();
}

}  // namespace tolvane
