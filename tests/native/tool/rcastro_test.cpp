// The stand-in tool's command-line check against the plug-in's own command
// lines, and its documented transforms. Both are portable; the program around
// them is Windows only.
#include <gtest/gtest.h>

#include <memory>

#include "dialog/command_line.h"
#include "toolkit/forms.h"
#include "tools/rcastro/cmdline.cpp"
#include "tools/rcastro/transform.cpp"

using namespace tolvane;

namespace {

std::wstring Line(const std::wstring& args) {
  // Fixed executable and file names, so every accepted line can be checked against the same three
  // strings.
  return BuildCommandLine(L"rc-astro.exe", args, L"C:\\T\\OutTemp1.tif", L"C:\\T\\Temp1.tif");
}

class StandInAccepts : public ::testing::Test, public TolvaneParameters {
 protected:
  void SetUp() override {
    form = std::make_unique<tk::TForm>(nullptr);
    for (auto*& p : pages) p = new tk::TWinControl(form.get());
    CreateParameterControls(form.get(), pages[0], pages[1], pages[2]);
  }
  // Builds the line from the controls' current state with the same GetToolArgs and
  // BuildCommandLine calls the dialog uses. It then checks that rcastro::ParseCommandLine accepts
  // the line and returns executable, output and input without their quotes.
  void ExpectAccepted(int page) {
    std::wstring line = Line(GetToolArgs(page, *this));
    rcastro::Request r;
    std::wstring error;
    EXPECT_TRUE(rcastro::ParseCommandLine(line, r, error))
        << std::string(line.begin(), line.end()) << " -> " << std::string(error.begin(), error.end());
    EXPECT_EQ(r.outFile, L"C:\\T\\OutTemp1.tif");
    EXPECT_EQ(r.inFile, L"C:\\T\\Temp1.tif");
    EXPECT_EQ(r.exe, L"rc-astro.exe");
  }
  std::unique_ptr<tk::TForm> form;
  tk::TWinControl* pages[3] = {};
};

TEST_F(StandInAccepts, EveryBxtCombination) {
  // Bits 1, 2, 4 and 8 drive the four bxt switches and bit 16 the model list, covering all 32
  // combinations.
  for (int bits = 0; bits < 32; ++bits) {
    CBCorrectOnly->SetChecked(bits & 1);
    CBLunar->SetChecked(bits & 2);
    CBAutoNon->SetChecked(bits & 4);
    CBCpuBxt->SetChecked(bits & 8);
    CBBxtModel->SetItemIndex(bits & 16 ? 1 : 0);
    SCOPED_TRACE(bits);
    ExpectAccepted(0);
  }
}

TEST_F(StandInAccepts, EveryNxtCombination) {
  EdSteHalos->SetText(L"-7");
  // Bits 1, 2 and 4 drive frequency separation, luminance/chroma and CPU, and bit 8 picks the
  // older model: 16 lines in all.
  for (int bits = 0; bits < 16; ++bits) {
    CBFreqSep->SetChecked(bits & 1);
    CBLumCro->SetChecked(bits & 2);
    CBCpuNxt->SetChecked(bits & 4);
    CBModelNXT->SetItemIndex(bits & 8 ? 1 : 0);
    SCOPED_TRACE(bits);
    ExpectAccepted(1);
  }
}

TEST_F(StandInAccepts, SxtAndNegativeValues) {
  ExpectAccepted(2);
  CBCpuSxt->SetChecked(true);
  ExpectAccepted(2);
  // -0.25 is exact in binary and rounds away from zero to -0.3, so the parser must accept a minus
  // sign in a value.
  EdSteHalos->SetText(L"-0.25");
  ExpectAccepted(0);
}

TEST(StandInRejects, BrokenLines) {
  // Each line differs from what the builders generate in one respect. The uncommented bxt and nxt
  // lines break mode rules: a missing --ash, --ansp with --nsd 4.0, correct-only together with
  // --ss or --sn, lunar mode with --ansp, --lp out of place, or the older model with frequency
  // separation. They also include --it written with a decimal or left out, an unknown
  // --ml-version, and --dc before --di.
  const wchar_t* lines[] = {
      L"rc-astro.exe sxt --overlap 0.2 --overwrite -o \"o\" \"i\"",              // program not quoted
      L"\"rc-astro.exe\" sxt --overlap 0.2 --overwrite -o o \"i\"",              // output not quoted
      L"\"rc-astro.exe\" sxt --overlap 0.2 --overwrite -o \"o\" i",              // input not quoted
      L"\"rc-astro.exe\" sxt --overlap 0.2 --overwrite \"o\" \"i\"",             // no -o
      L"\"rc-astro.exe\" sxt --overlap 0.2 --overwrite -o \"o\"",                // one file
      L"\"rc-astro.exe\" sxt  --overlap 0.2 --overwrite -o \"o\" \"i\"",         // two blanks
      L"\"rc-astro.exe\" sxt --overlap 0.25 --overwrite -o \"o\" \"i\"",         // two decimals
      L"\"rc-astro.exe\" sxt --overlap 0 --overwrite -o \"o\" \"i\"",            // no decimal
      L"\"rc-astro.exe\" sxt --overlap 0,2 --overwrite -o \"o\" \"i\"",          // comma
      L"\"rc-astro.exe\" sxt --overwrite --overlap 0.2 -o \"o\" \"i\"",          // order
      L"\"rc-astro.exe\" sxt --overlap 0.2 --overwrite --device cpu -o \"o\" \"i\"",  // misplaced
      L"\"rc-astro.exe\" sxt --device gpu --overlap 0.2 --overwrite -o \"o\" \"i\"",
      L"\"rc-astro.exe\" sxt --lp --overlap 0.2 --overwrite -o \"o\" \"i\"",     // other mode's option
      L"\"rc-astro.exe\" zxt --overlap 0.2 --overwrite -o \"o\" \"i\"",          // unknown mode
      L"\"rc-astro.exe\" bxt --ss 0.5 --nsd 0.0 --ansp --sn 0.5 --overlap 0.2 --overwrite -o \"o\" \"i\"",
      L"\"rc-astro.exe\" bxt --ss 0.5 --ash 0.0 --nsd 4.0 --ansp --sn 0.5 --overlap 0.2 --overwrite -o \"o\" \"i\"",
      L"\"rc-astro.exe\" bxt --ss 0.5 --ash 0.0 --nsd 0.0 --ansp --sn 0.5 --correct-only --overlap 0.2 --overwrite -o \"o\" \"i\"",
      L"\"rc-astro.exe\" bxt --nsd 0.0 --ansp --sn 0.5 --lp --overlap 0.2 --overwrite -o \"o\" \"i\"",
      L"\"rc-astro.exe\" bxt --lp --nsd 4.0 --no-ansp --overlap 0.2 --overwrite -o \"o\" \"i\"",
      L"\"rc-astro.exe\" nxt --dhf 0.9 --dlf 0.8 --fs 5.0 --ml-version 2.0 --overlap 0.2 --overwrite -o \"o\" \"i\"",
      L"\"rc-astro.exe\" nxt --dn 0.9 --it 2.0 --overlap 0.2 --overwrite -o \"o\" \"i\"",
      L"\"rc-astro.exe\" nxt --dn 0.9 --overlap 0.2 --overwrite -o \"o\" \"i\"",
      L"\"rc-astro.exe\" nxt --dn 0.9 --ml-version 3.0 --overlap 0.2 --overwrite -o \"o\" \"i\"",
      L"\"rc-astro.exe\" nxt --dc 1.0 --di 0.9 --it 2 --overlap 0.2 --overwrite -o \"o\" \"i\"",
  };
  for (const wchar_t* l : lines) {
    rcastro::Request r;
    std::wstring error;
    std::wstring line = l;
    EXPECT_FALSE(rcastro::ParseCommandLine(line, r, error)) << std::string(line.begin(), line.end());
    // Every rejection comes with an error text.
    EXPECT_FALSE(error.empty());
  }
}

TEST(StandInRejects, ErrorNamesTheOffendingOption) {
  rcastro::Request r;
  std::wstring error;
  ASSERT_FALSE(rcastro::ParseCommandLine(
      L"\"rc-astro.exe\" sxt --frobnicate --overlap 0.2 --overwrite -o \"o\" \"i\"", r, error));
  // The error text quotes the unknown option itself.
  EXPECT_NE(error.find(L"--frobnicate"), std::wstring::npos);
}

// ---- transforms ----------------------------------------------------------------

template <typename T>
T* Row(FIBITMAP* b, int y) { return reinterpret_cast<T*>(FreeImage_GetScanLine(b, y)); }

TEST(StandInTransform, BxtHalvesEverySample) {
  FIBITMAP* in = FreeImage_AllocateT(FIT_UINT16, 3, 2, 16);
  uint16_t v[2][3] = {{0, 1, 65535}, {7, 58982, 100}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) Row<uint16_t>(in, y)[x] = v[y][x];
  // Integer halving truncates: 1 gives 0, 7 gives 3, 65535 gives 32767. Image type and width stay
  // the same.
  FIBITMAP* out = rcastro::MakeResult(in, L"bxt", false);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(FreeImage_GetImageType(out), FIT_UINT16);
  EXPECT_EQ(FreeImage_GetWidth(out), 3u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Row<uint16_t>(out, y)[x], v[y][x] / 2);
  FreeImage_Unload(out);
  FreeImage_Unload(in);
}

TEST(StandInTransform, NxtMirrorsAndSwapsRedAndBlue) {
  FIBITMAP* in = FreeImage_AllocateT(FIT_RGBF, 2, 1, 96);
  FIRGBF* p = Row<FIRGBF>(in, 0);
  p[0] = {0.1f, 0.2f, 0.3f};
  p[1] = {0.4f, 0.5f, 0.6f};
  // Output pixel 0 comes from input pixel 1 with red and blue swapped, so (0.4, 0.5, 0.6) becomes
  // (0.6, 0.5, 0.4) and green stays in place.
  FIBITMAP* out = rcastro::MakeResult(in, L"nxt", false);
  ASSERT_NE(out, nullptr);
  FIRGBF* q = Row<FIRGBF>(out, 0);
  EXPECT_EQ(q[0].red, 0.6f);
  EXPECT_EQ(q[0].green, 0.5f);
  EXPECT_EQ(q[0].blue, 0.4f);
  EXPECT_EQ(q[1].red, 0.3f);
  EXPECT_EQ(q[1].blue, 0.1f);
  FreeImage_Unload(out);
  FreeImage_Unload(in);
}

TEST(StandInTransform, SxtCutsBrightSamplesAndWiderAddsAZeroColumn) {
  FIBITMAP* in = FreeImage_AllocateT(FIT_RGB16, 1, 1, 48);
  Row<FIRGB16>(in, 0)[0] = {58981, 58982, 65535};
  // Samples above 58981 become 0 and 58981 itself is kept. The third argument, true here, makes
  // the result one column wider, and that column is zero.
  FIBITMAP* out = rcastro::MakeResult(in, L"sxt", true);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(FreeImage_GetWidth(out), 2u);
  FIRGB16* q = Row<FIRGB16>(out, 0);
  EXPECT_EQ(q[0].red, 58981);
  EXPECT_EQ(q[0].green, 0);
  EXPECT_EQ(q[0].blue, 0);
  EXPECT_EQ(q[1].red, 0);
  FreeImage_Unload(out);
  FreeImage_Unload(in);

  FIBITMAP* f = FreeImage_AllocateT(FIT_FLOAT, 2, 1, 32);
  Row<float>(f, 0)[0] = 0.9f;
  Row<float>(f, 0)[1] = 0.91f;
  // For float images the cut falls between 0.9, which is kept, and 0.91, which is zeroed.
  FIBITMAP* fo = rcastro::MakeResult(f, L"sxt", false);
  ASSERT_NE(fo, nullptr);
  EXPECT_EQ(Row<float>(fo, 0)[0], 0.9f);
  EXPECT_EQ(Row<float>(fo, 0)[1], 0.0f);
  FreeImage_Unload(fo);
  FreeImage_Unload(f);
}

TEST(StandInTransform, OtherTypesAreRefused) {
  // FreeImage_Allocate makes a standard 24-bit bitmap, which MakeResult refuses by returning
  // nullptr.
  FIBITMAP* in = FreeImage_Allocate(2, 2, 24);
  EXPECT_EQ(rcastro::MakeResult(in, L"bxt", false), nullptr);
  // Only the input needs freeing, since no result was made.
  FreeImage_Unload(in);
}

}  // namespace
