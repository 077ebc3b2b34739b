// The parameter set: names, marks, ranges, steps, displays and defaults.
#include <gtest/gtest.h>

#include <memory>

#include "dialog/parameters.h"
#include "toolkit/forms.h"

using namespace tolvane;

namespace {

class Params : public ::testing::Test, public TolvaneParameters {
 protected:
  void SetUp() override {
    form = std::make_unique<tk::TForm>(nullptr);
    for (auto*& p : pages) {
      p = new tk::TWinControl(form.get());
      // Each page is also given the form as parent, not only as owner.
      p->SetParent(form.get());
    }
    CreateParameterControls(form.get(), pages[0], pages[1], pages[2]);
  }
  std::unique_ptr<tk::TForm> form;
  tk::TWinControl* pages[3] = {};
};

struct EditRow {
  const wchar_t* name;
  int page;
  double minValue, maxValue, increment;
  int decimals;
  double errValue;
  const wchar_t* shown;
  bool alwaysInteger;
};

TEST_F(Params, EveryNumericEditAsListed) {
  // For several edits the error value differs from the shown default: EdIter has 4 against "2",
  // EdScaleFreq 4 against "5", EdL 0.9 against "0.80". EdSteHalos has both limits 0, which leaves
  // its value unlimited.
  const EditRow rows[] = {
      {L"EdSteSharpen", 0, 0, 0.7, 0.01, 0, 0.5, L"0.5", false},
      {L"EdSteHalos", 0, 0, 0, 0.01, 0, 0, L"0", false},
      {L"EdNonDiam", 0, 0, 8, 0.1, 0, 4, L"4", false},
      {L"EdNonSharpen", 0, 0, 1, 0.01, 0, 0.5, L"0.5", false},
      {L"EdOverlapBxt", 0, 0, 0.5, 0.01, 0, 0, L"0.2", false},
      {L"EdStre", 1, 0, 1, 0.02, 2, 0.9, L"0.90", false},
      {L"EdIter", 1, 1, 5, 1, 0, 4, L"2", true},
      {L"EdOverlapNxt", 1, 0, 0.5, 0.01, 0, 0, L"0.2", false},
      {L"EdScaleFreq", 1, 1, 100, 1, 0, 4, L"5", false},
      {L"EdH", 1, 0, 1, 0.02, 2, 0.9, L"0.90", false},
      {L"EdL", 1, 0, 1, 0.02, 2, 0.9, L"0.80", false},
      {L"EdLum", 1, 0, 1, 0.02, 2, 0.9, L"0.90", false},
      {L"EdLumH", 1, 0, 1, 0.02, 2, 0.9, L"0.90", false},
      {L"EdLumL", 1, 0, 1, 0.02, 2, 0.8, L"0.80", false},
      {L"EdCro", 1, 0, 1, 0.02, 2, 1, L"1.00", false},
      {L"EdCroH", 1, 0, 1, 0.02, 2, 0.9, L"0.90", false},
      {L"EdCroL", 1, 0, 1, 0.02, 2, 1, L"1.00", false},
      {L"EdOverlapSxt", 2, 0, 0.5, 0.01, 0, 0, L"0.2", false},
      {L"EdPageIndex", 2, 0, 2, 1, 0, 0, L"0", true},
  };
  // Counting every TNumEdit the form owns ensures that no edit exists without a row.
  int edits = 0;
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (dynamic_cast<TNumEdit*>(form->Components(i))) ++edits;
  EXPECT_EQ(edits, int(std::size(rows)));
  for (const EditRow& r : rows) {
    SCOPED_TRACE(std::string(r.name, r.name + wcslen(r.name)));
    // Lookup is by name, so the order of the rows does not matter.
    auto* e = dynamic_cast<TNumEdit*>(form->FindComponent(r.name));
    ASSERT_NE(e, nullptr);
    // Every listed control carries the same tag 12345.
    EXPECT_EQ(e->Tag, 12345);
    EXPECT_EQ(e->Parent(), pages[r.page]);
    EXPECT_EQ(e->MinValue, r.minValue);
    EXPECT_EQ(e->MaxValue, r.maxValue);
    EXPECT_EQ(e->Increment, r.increment);
    EXPECT_EQ(e->Decimals(), r.decimals);
    // Every edit keeps the class default precision of 15.
    EXPECT_EQ(e->Precision(), 15);
    EXPECT_EQ(e->ErrValue, r.errValue);
    EXPECT_EQ(e->GetText(), r.shown);
    EXPECT_EQ(e->AlwaysInteger, r.alwaysInteger);
    EXPECT_FALSE(e->Typed);
  }
  // EdPageIndex sits on page 2 but is hidden.
  EXPECT_FALSE(EdPageIndex->Visible());
  EXPECT_TRUE(EdOverlapSxt->Visible());
}

TEST_F(Params, SwitchesAndListsAsListed) {
  // Only CBAutoNon starts checked.
  struct { TMyChkBox* box; const wchar_t* name; const wchar_t* caption; bool checked; int page; } boxes[] = {
      {CBCorrectOnly, L"CBCorrectOnly", L"Correct PSF", false, 0},
      {CBAutoNon, L"CBAutoNon", L"Automatic", true, 0},
      {CBLunar, L"CBLunar", L"Lunar/ planetary mode", false, 0},
      {CBCpuBxt, L"CBCpuBxt", L"CPU only", false, 0},
      {CBCpuNxt, L"CBCpuNxt", L"CPU only", false, 1},
      {CBFreqSep, L"CBFreqSep", L"Frequency separation", false, 1},
      {CBLumCro, L"CBLumCro", L"Enable", false, 1},
      {CBCpuSxt, L"CBCpuSxt", L"CPU only", false, 2}};
  for (auto& b : boxes) {
    ASSERT_NE(b.box, nullptr);
    EXPECT_EQ(b.box->Name, b.name);
    EXPECT_EQ(b.box->Caption(), b.caption);
    EXPECT_EQ(b.box->Checked(), b.checked) << b.box->Name.size();
    EXPECT_EQ(b.box->Tag, 12345);
    EXPECT_EQ(b.box->Parent(), pages[b.page]);
  }
  EXPECT_EQ(CBBxtModel->Name, L"CBBxtModel");
  // Both model lists start on item 0, "Latest".
  EXPECT_EQ(CBBxtModel->Items, (std::vector<std::wstring>{L"Latest", L"4.0"}));
  EXPECT_EQ(CBBxtModel->ItemIndex(), 0);
  EXPECT_EQ(CBBxtModel->Tag, 12345);
  EXPECT_EQ(CBBxtModel->Parent(), pages[0]);
  EXPECT_EQ(CBModelNXT->Name, L"CBModelNXT");
  EXPECT_EQ(CBModelNXT->Items, (std::vector<std::wstring>{L"Latest", L"2.0"}));
  EXPECT_EQ(CBModelNXT->ItemIndex(), 0);
  EXPECT_EQ(CBModelNXT->Tag, 12345);
  EXPECT_EQ(CBModelNXT->Parent(), pages[1]);
}

TEST_F(Params, ReadingEdgeCases) {
  EdSteHalos->SetText(L"3");
  // EdSteHalos has equal limits, so 3 and -7.5 are both kept as typed.
  EXPECT_EQ(EdSteHalos->Value(), 3);
  EdSteHalos->SetText(L"-7.5");
  EXPECT_EQ(EdSteHalos->Value(), -7.5);
  EdNonDiam->SetText(L"abc");
  EXPECT_EQ(EdNonDiam->Value(), 4);
  EdOverlapBxt->SetText(L"");
  // An empty overlap gives its error value 0, not the 0.2 it shows by default.
  EXPECT_EQ(EdOverlapBxt->Value(), 0);
  EdCro->SetText(L"");
  EXPECT_EQ(EdCro->Value(), 1);
  EdNonDiam->SetText(L"9");
  // 9 is held at EdNonDiam's maximum of 8.
  EXPECT_EQ(EdNonDiam->Value(), 8);
  EdStre->SetText(L"1.5");
  EXPECT_EQ(EdStre->Value(), 1);
  EdOverlapNxt->SetText(L"0,3");
  EXPECT_DOUBLE_EQ(EdOverlapNxt->Value(), 0.3);
  EdIter->SetText(L"2.5");
  EXPECT_EQ(EdIter->Value(), 2.5);
  // Value keeps the fraction; IntValue rounds the half to even, 2.5 to 2 and 3.5 to 4.
  EXPECT_EQ(EdIter->IntValue(), 2);
  EdIter->SetText(L"3.5");
  EXPECT_EQ(EdIter->IntValue(), 4);
  EdL->SetText(L"");
  EXPECT_EQ(EdL->Value(), 0.9);  // its error value, not its default 0.8
}

}  // namespace
