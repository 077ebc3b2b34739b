// The dialog laid out for denser screens: every control's bounds and font
// follow the form's DPI, and a return to 96 DPI gives back the designed layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "dialog/main_form.h"
#include "dialog/settings_store.h"
#include "platform/platform.h"
#include "toolkit/scaling.h"

using namespace tolvane;
using namespace tk;
namespace fs = std::filesystem;

namespace {

struct DpiLayoutTest : ::testing::Test {
  void SetUp() override {
    home = fs::temp_directory_path() /
           ("tolvane-dpi-layout-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home);
    fs::create_directories(home / "AppData/Local/Velmorix");
    oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    Autosaver().Entries().Clear();
    platform::UseLightColors();
    form = new TFormTolvane(nullptr);
    form->ShowForm();
  }
  void TearDown() override {
    delete form;
    setenv("HOME", oldHome.c_str(), 1);
    fs::remove_all(home);
  }
  struct Snapshot {
    int l, t, w, h, font;
    bool operator==(const Snapshot& o) const {
      return l == o.l && t == o.t && w == o.w && h == o.h && font == o.font;
    }
  };
  std::map<std::wstring, Snapshot> Layout() const {
    std::map<std::wstring, Snapshot> out;
    for (int i = 0; i < form->ComponentCount(); ++i)
      if (auto* c = dynamic_cast<TControl*>(form->Components(i)))
        out[c->Name] = {c->Left(), c->Top(), c->Width(), c->Height(), c->Font().Height};
    return out;
  }
  fs::path home;
  std::string oldHome;
  TFormTolvane* form = nullptr;
};

void ExpectBounds(const TControl* c, int l, int t, int w, int h) {
  EXPECT_EQ(c->Left(), l) << std::string(c->Name.begin(), c->Name.end());
  EXPECT_EQ(c->Top(), t) << std::string(c->Name.begin(), c->Name.end());
  EXPECT_EQ(c->Width(), w) << std::string(c->Name.begin(), c->Name.end());
  EXPECT_EQ(c->Height(), h) << std::string(c->Name.begin(), c->Name.end());
}

TEST_F(DpiLayoutTest, DesignedLayoutAt96) {
  EXPECT_EQ(form->PixelsPerInch(), 96);
  EXPECT_EQ(form->ClientWidth(), 347);
  EXPECT_EQ(form->ClientHeight(), 383);
  ExpectBounds(form->ButStart, 260, 351, 81, 28);
  ExpectBounds(form->GauLog, 8, 351, 127, 26);
  ExpectBounds(form->ButPreview, 141, 351, 70, 28);
  EXPECT_EQ(form->MemoLog->Font().Height, -11);
  EXPECT_EQ(form->ButStart->ScaleValue(16), 16);
}

// Values worked out by hand from the layout table (edges times 1.5, halves up).
TEST_F(DpiLayoutTest, At144EveryControlScalesByItsEdges) {
  form->ScaleForPixelsPerInch(144);
  EXPECT_EQ(form->PixelsPerInch(), 144);
  EXPECT_EQ(form->ClientWidth(), 521);
  EXPECT_EQ(form->ClientHeight(), 575);
  ExpectBounds(form->ButStart, 390, 527, 122, 42);
  ExpectBounds(form->ButHelp, 326, 527, 55, 42);
  ExpectBounds(form->MemoLog, 12, 408, 500, 110);
  ExpectBounds(form->GauLog, 12, 527, 191, 39);
  ExpectBounds(form->ButPreview, 212, 527, 105, 42);  // 141, 351, 70 x 28
  ExpectBounds(form->PCMain, 3, 3, 516, 404);
  ExpectBounds(form->CBLunar, 15, 18, 204, 30);        // inside GBOptions
  ExpectBounds(form->GBOptions, 3, 255, 500, 104);     // 2, 170, 333 x 69
  ExpectBounds(form->EdSteSharpen, 273, 32, 96, 33);   // 182, 21, 64 x 22
  ExpectBounds(form->CBModelNXT, 275, 36, 102, 32);    // 183, 24, 68 x 21
  EXPECT_EQ(form->Font().Height, -16);
  EXPECT_EQ(form->MemoLog->Font().Height, -16);
  EXPECT_EQ(form->CBLunar->Font().Height, -16);
  EXPECT_EQ(form->Label13->Font().Height, -16);
  // Sheets are placed by the page control, inside its scaled frame.
  EXPECT_EQ(form->TSBxt->Left(), 6);
  EXPECT_EQ(form->TSBxt->Top(), 36);
  EXPECT_EQ(form->TSBxt->Width(), 516 - 12);
  EXPECT_EQ(form->ButStart->ScaleValue(16), 24);
}

// A label keeps at least its text's width (the stand-in font's 8 pixels a
// character at -16); a static text keeps its box.
TEST_F(DpiLayoutTest, ScaledLabelsWidenToTheirTextStaticTextsDoNot) {
  form->ScaleForPixelsPerInch(144);
  EXPECT_EQ(form->Label13->Left(), 15);   // "Model", 10, 43, 28 x 13 at 96 DPI
  // Widened to the text and 2 design pixels (3 here) for the glyphs' reach.
  EXPECT_EQ(form->Label13->Width(), 43);  // 5 x 8 = 40, 42 scaled
  EXPECT_EQ(form->Label2->Width(), 59);   // "Overlap": 206 .. 263 scaled, 7 x 8 = 56
  EXPECT_EQ(form->LabLumH->Width(), 14 * 8 + 3);  // "High frequency": 110 scaled
  EXPECT_EQ(form->Label13->Height(), 19);  // the scaled 13: the font's cell of 18 fits
  EXPECT_EQ(form->LabLumH->Left(), 255);
  EXPECT_EQ(form->StaticText1->Width(), 85);  // "Sharpen", 9 .. 66: 14 .. 99, fixed (text is 56)
  EXPECT_EQ(form->StaticText3->Width(), 85);  // "Diameter" likewise: 64 fits either way
  form->StaticText3->SetCaption(L"A much longer caption");
  form->ScaleForPixelsPerInch(192);
  EXPECT_EQ(form->StaticText3->Width(), 114);  // scaled, never widened
}

// A scaled label whose font's cell is higher than its box grows down to it,
// and is back to its designed height at 96 DPI.
TEST_F(DpiLayoutTest, ScaledLabelsGrowDownToTheirFontsCell) {
  tk::TFont big = form->Label4->Font();
  big.Height = -20;  // a cell of 22 at 96 DPI, in a box of 13
  form->Label4->SetFont(big);
  form->ScaleForPixelsPerInch(144);
  EXPECT_EQ(form->Label4->Top(), 14);     // 9 x 1.5, halves away from zero
  EXPECT_EQ(form->Label4->Height(), 32);  // font -30: a cell of 32
  form->ScaleForPixelsPerInch(96);
  EXPECT_EQ(form->Label4->Height(), 13);
}

// A check box whose caption outgrows it widens to the right, only as far as
// its group box has room (its last column keeps the frame), and is back to
// its designed width at 96 DPI.
TEST_F(DpiLayoutTest, ScaledCheckBoxesWidenWithinTheirParent) {
  form->CBCpuBxt->SetCaption(L"CPU only, and a much longer caption");
  form->ScaleForPixelsPerInch(144);
  EXPECT_EQ(form->CBCpuBxt->Left(), 378);  // 252 x 1.5
  EXPECT_EQ(form->GBOptions->Width(), 500);
  EXPECT_EQ(form->CBCpuBxt->Width(), 500 - 1 - 378);
  form->CBCpuBxt->SetCaption(L"CPU");
  form->ScaleForPixelsPerInch(192);
  EXPECT_EQ(form->CBCpuBxt->Width(), 136);  // 68 x 2: the short caption fits
  form->ScaleForPixelsPerInch(96);
  EXPECT_EQ(form->CBCpuBxt->Width(), 68);
}

TEST_F(DpiLayoutTest, At192AndBackTo96GivesTheDesignedLayout) {
  auto designed = Layout();
  form->ScaleForPixelsPerInch(192);
  auto direct = Layout();
  form->ScaleForPixelsPerInch(144);
  form->ScaleForPixelsPerInch(192);  // from one dense screen to another: no drift
  EXPECT_TRUE(Layout() == direct);
  ExpectBounds(form->ButStart, 520, 702, 162, 56);
  ExpectBounds(form->CBLunar, 20, 24, 272, 40);
  EXPECT_EQ(form->ClientWidth(), 694);
  EXPECT_EQ(form->EdSteHalos->Font().Height, -22);
  form->ScaleForPixelsPerInch(120);  // moved to another screen
  ExpectBounds(form->ButStart, 325, 439, 101, 35);
  form->ScaleForPixelsPerInch(96);
  auto back = Layout();
  for (auto& [name, s] : designed) {
    const Snapshot& b = back[name];
    EXPECT_TRUE(b == s) << std::string(name.begin(), name.end()) << ": " << b.l << "," << b.t << " " << b.w << "x"
                        << b.h << " font " << b.font << " instead of " << s.l << "," << s.t << " " << s.w << "x"
                        << s.h << " font " << s.font;
  }
  EXPECT_EQ(form->ClientWidth(), 347);
  EXPECT_EQ(form->ClientHeight(), 383);
}

}  // namespace
