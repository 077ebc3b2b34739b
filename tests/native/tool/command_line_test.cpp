// Command lines of rc-astro.exe and their one-decimal numbers.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>

#include "dialog/command_line.h"
#include "toolkit/forms.h"

using namespace tolvane;

namespace {

// Each row gives one input and the text expected from each rounding variant. The second argument
// of FormatOneDecimal picks the variant: false for the double digits, true for the extended ones.
struct OneDecimalCase {
  double value;
  const wchar_t* doubleDigits;    // the 64-bit build
  const wchar_t* extendedDigits;  // the 32-bit build
};

class OneDecimal : public ::testing::TestWithParam<OneDecimalCase> {};

TEST_P(OneDecimal, BothBuilds) {
  const OneDecimalCase& c = GetParam();
  // Both variants are checked on every row, so the rows where they agree also catch the two
  // variants drifting apart on ordinary values.
  EXPECT_EQ(FormatOneDecimal(c.value, false), c.doubleDigits) << c.value;
  EXPECT_EQ(FormatOneDecimal(c.value, true), c.extendedDigits) << c.value;
}

// Worked row: 0.35 is stored as 0.3499999999999999778. Its extended digits run 3, 4, 9 and round
// down to 0.3. The double product 0.35 * 10^18 rounds to exactly 3.5e17, a tie that goes away from
// zero to 0.4. Further down, -0.04 must give "0.0" rather than "-0.0". 9.96 and 0.96 carry into
// the integer part, and 1e20 is written out in full with no exponent.
INSTANTIATE_TEST_SUITE_P(
    Table, OneDecimal,
    ::testing::Values(
        // Stored just below the text: double digits still read x5, extended ones do not.
        OneDecimalCase{0.35, L"0.4", L"0.3"}, OneDecimalCase{0.15, L"0.2", L"0.1"},
        // 0.85 * 10^18 = 849999999999999977.8 rounds to the double 8.5e17.
        OneDecimalCase{0.85, L"0.9", L"0.8"}, OneDecimalCase{0.95, L"1.0", L"0.9"},
        // Exact or stored above: away from zero in both.
        OneDecimalCase{0.25, L"0.3", L"0.3"}, OneDecimalCase{-0.25, L"-0.3", L"-0.3"},
        OneDecimalCase{0.75, L"0.8", L"0.8"}, OneDecimalCase{0.45, L"0.5", L"0.5"},
        // Zero has no sign.
        OneDecimalCase{0.04, L"0.0", L"0.0"}, OneDecimalCase{-0.04, L"0.0", L"0.0"},
        OneDecimalCase{0.0, L"0.0", L"0.0"}, OneDecimalCase{-0.0, L"0.0", L"0.0"},
        OneDecimalCase{0.05, L"0.1", L"0.1"}, OneDecimalCase{-0.05, L"-0.1", L"-0.1"},
        OneDecimalCase{0.5, L"0.5", L"0.5"}, OneDecimalCase{0.2, L"0.2", L"0.2"},
        OneDecimalCase{4, L"4.0", L"4.0"}, OneDecimalCase{100, L"100.0", L"100.0"},
        OneDecimalCase{9.96, L"10.0", L"10.0"}, OneDecimalCase{0.96, L"1.0", L"1.0"},
        OneDecimalCase{-7.5, L"-7.5", L"-7.5"}, OneDecimalCase{12345.67, L"12345.7", L"12345.7"},
        OneDecimalCase{1e20, L"100000000000000000000.0", L"100000000000000000000.0"}));

// 1e73 is stored as 9.99999999999999983e72: in double the 18 digits round up
// to 10^18 (a carry into a 19th digit), in extended they keep their nines.
TEST(OneDecimal, CarryIntoANewDigitKeepsTheMagnitude) {
  // 10^73 written out is a 1 and 73 zeros. A carry that lengthened the digit string without
  // dropping a zero would add a 74th zero and make the value ten times too big.
  EXPECT_EQ(FormatOneDecimal(1e73, false), L"1" + std::wstring(73, L'0') + L".0");
  // The 18 kept digits plus 55 zeros make 73 integer digits, the same magnitude as the stored
  // 9.99...e72.
  EXPECT_EQ(FormatOneDecimal(1e73, true), L"999999999999999983" + std::wstring(55, L'0') + L".0");
}

// The one-argument form and the builders' default use the build's own variant:
// 0.35 is stored just below its text, so only the extended one rounds it down.
TEST(OneDecimal, BuildPicksItsOwnPrecision) {
#if defined(__i386__)
  // __i386__ marks the 32-bit build, whose default is the extended variant; every other target
  // defaults to the double variant.
  const wchar_t* expected = L"0.3";
#else
  const wchar_t* expected = L"0.4";
#endif
  EXPECT_EQ(FormatOneDecimal(0.35), expected);
  // The pages are created with the form as owner and are not deleted by the test.
  tk::TForm form(nullptr);
  tk::TWinControl* pages[3] = {new tk::TWinControl(&form), new tk::TWinControl(&form),
                               new tk::TWinControl(&form)};
  TolvaneParameters p;
  p.CreateParameterControls(&form, pages[0], pages[1], pages[2]);
  // GetSxtArgs reads the edit's text, so setting the text is enough to drive the overlap option.
  p.EdOverlapSxt->SetText(L"0.35");
  // The sxt line carries only the overlap, formatted by the one-argument form, and --overwrite.
  EXPECT_EQ(GetSxtArgs(p), std::wstring(L"sxt --overlap ") + expected + L" --overwrite");
}

// The parameter controls on three pages, as the dialog makes them.
class Args : public ::testing::Test, public TolvaneParameters {
 protected:
  // The fixture is itself a TolvaneParameters, so tests name controls directly and pass *this to
  // the builders. Controls are rebuilt before each test, so no switch state carries over between
  // tests.
  void SetUp() override {
    form = std::make_unique<tk::TForm>(nullptr);
    for (auto*& p : pages) p = new tk::TWinControl(form.get());
    CreateParameterControls(form.get(), pages[0], pages[1], pages[2]);
  }
  std::unique_ptr<tk::TForm> form;
  // Null until SetUp fills it.
  tk::TWinControl* pages[3] = {};
};

TEST_F(Args, BxtAutomaticWithDefaults) {
  // CBAutoNon is checked by default, so the automatic form writes --nsd 0.0 --ansp and ignores
  // EdNonDiam's value of 4.
  EdSteHalos->SetValue(0.05);
  EdNonSharpen->SetValue(0.9);
  // 0.05 is stored above its text: 0.1 in both builds.
  EXPECT_EQ(GetBxtArgs(*this, false),
            L"bxt --ss 0.5 --ash 0.1 --nsd 0.0 --ansp --sn 0.9 --overlap 0.2 --overwrite");
  // No value here sits just below a .x5 text, so both variants give the same line.
  EXPECT_EQ(GetBxtArgs(*this, true), GetBxtArgs(*this, false));
}

TEST_F(Args, BxtSwitchCombinations) {
  // c, l and a are CBCorrectOnly, CBLunar and CBAutoNon. Lunar mode drops --ss and --ash, forces
  // --nsd 4.0 --no-ansp even with automatic on, and adds --lp. Correct-only without lunar forces
  // --nsd 0.0 --ansp and drops --ss, --ash and --sn. --sn appears only while correct-only is off.
  struct { bool c, l, a; const wchar_t* args; } rows[] = {
      {false, false, false, L"bxt --ss 0.5 --ash 0.0 --nsd 4.0 --no-ansp --sn 0.5 --overlap 0.2 --overwrite"},
      {true, false, false, L"bxt --nsd 0.0 --ansp --correct-only --overlap 0.2 --overwrite"},
      {true, false, true, L"bxt --nsd 0.0 --ansp --correct-only --overlap 0.2 --overwrite"},
      {false, true, true, L"bxt --nsd 4.0 --no-ansp --sn 0.5 --lp --overlap 0.2 --overwrite"},
      {true, true, false, L"bxt --nsd 4.0 --no-ansp --lp --overlap 0.2 --overwrite"},
      {true, true, true, L"bxt --nsd 4.0 --no-ansp --lp --overlap 0.2 --overwrite"},
  };
  // Every row sets all three switches, so nothing leaks from the previous row.
  for (auto& r : rows) {
    CBCorrectOnly->SetChecked(r.c);
    CBLunar->SetChecked(r.l);
    CBAutoNon->SetChecked(r.a);
    // Page 0 of GetToolArgs builds the bxt line.
    EXPECT_EQ(GetToolArgs(0, *this), r.args) << r.c << r.l << r.a;
  }
}

TEST_F(Args, BxtCpuAndModelComeBeforeOverlap) {
  CBCorrectOnly->SetChecked(true);
  CBCpuBxt->SetChecked(true);
  // Item 1 of CBBxtModel is "4.0", written as --ml-version 4.0.
  CBBxtModel->SetItemIndex(1);
  // The comma is read as a decimal point. 0.35 then splits the variants: 0.4 from the double one,
  // 0.3 from the extended one.
  EdOverlapBxt->SetText(L"0,35");
  EXPECT_EQ(GetBxtArgs(*this, false),
            L"bxt --nsd 0.0 --ansp --correct-only --device cpu --ml-version 4.0 --overlap 0.4 --overwrite");
  EXPECT_EQ(GetBxtArgs(*this, true),
            L"bxt --nsd 0.0 --ansp --correct-only --device cpu --ml-version 4.0 --overlap 0.3 --overwrite");
}

TEST_F(Args, NxtForms) {
  // With the defaults, EdStre 0.90 gives --dn 0.9 and EdIter 2 gives --it 2, written without a
  // decimal.
  EXPECT_EQ(GetToolArgs(1, *this), L"nxt --dn 0.9 --it 2 --overlap 0.2 --overwrite");
  CBLumCro->SetChecked(true);
  // Luminance/chroma replaces --dn with --di from EdLum and --dc from EdCro.
  EXPECT_EQ(GetNxtArgs(*this), L"nxt --di 0.9 --dc 1.0 --it 2 --overlap 0.2 --overwrite");
  CBFreqSep->SetChecked(true);
  // With both switches on, each of the four high/low edits gets its own option, and EdScaleFreq
  // adds --fs.
  EXPECT_EQ(GetNxtArgs(*this),
            L"nxt --dihf 0.9 --dilf 0.8 --dchf 0.9 --dclf 1.0 --fs 5.0 --it 2 --overlap 0.2 --overwrite");
  // Controls keep their state through this test, so each check differs from the previous one only
  // by the lines just before it.
  CBLumCro->SetChecked(false);
  CBCpuNxt->SetChecked(true);
  // IntValue rounds 3.5 half to even, giving --it 4.
  EdIter->SetText(L"3.5");
  EXPECT_EQ(GetNxtArgs(*this),
            L"nxt --dhf 0.9 --dlf 0.8 --fs 5.0 --it 4 --device cpu --overlap 0.2 --overwrite");
}

TEST_F(Args, NxtOlderModelWritesOnlyStrength) {
  // Item 1 is "2.0". This model takes only --dn and --ml-version, so frequency separation,
  // luminance/chroma and the iteration count are all left out.
  CBModelNXT->SetItemIndex(1);
  CBFreqSep->SetChecked(true);
  CBLumCro->SetChecked(true);
  EdIter->SetText(L"5");
  // "0.70" reads as 0.7 and is rewritten with one decimal.
  EdStre->SetText(L"0.70");
  EXPECT_EQ(GetNxtArgs(*this), L"nxt --dn 0.7 --ml-version 2.0 --overlap 0.2 --overwrite");
}

TEST_F(Args, SxtAndOtherPageIndexes) {
  CBCpuSxt->SetChecked(true);
  EXPECT_EQ(GetToolArgs(2, *this), L"sxt --device cpu --overlap 0.2 --overwrite");
  // Page indexes outside 0..2 build the bxt line.
  EXPECT_EQ(GetToolArgs(-1, *this), GetBxtArgs(*this));
  EXPECT_EQ(GetToolArgs(3, *this), GetBxtArgs(*this));
  EXPECT_EQ(ToolNameFor(0), L"BlurXterminator");
  EXPECT_EQ(ToolNameFor(1), L"NoiseXterminator");
  EXPECT_EQ(ToolNameFor(2), L"StarXterminator");
  // An unknown index also falls back to page 0's tool name.
  EXPECT_EQ(ToolNameFor(7), L"BlurXterminator");
}

// The line is the quoted executable, the tool arguments, -o with the quoted output, then the
// quoted input, all separated by single blanks.
TEST(CommandLine, GrammarFilledInOrder) {
  EXPECT_EQ(BuildCommandLine(ToolExeFolder + ToolExeName, L"sxt --overlap 0.2 --overwrite",
                             L"C:\\T\\OutTemp0120340567.tif", L"C:\\T\\Temp0120340567.tif"),
            L"\"rc-astro.exe\" sxt --overlap 0.2 --overwrite -o \"C:\\T\\OutTemp0120340567.tif\" "
            L"\"C:\\T\\Temp0120340567.tif\"");
  // Nothing is escaped; an empty folder gives bare names.
  EXPECT_EQ(BuildCommandLine(L"C:\\a b\\rc-astro.exe", L"bxt", L"Out\\x.tif", L"x.tif"),
            L"\"C:\\a b\\rc-astro.exe\" bxt -o \"Out\\x.tif\" \"x.tif\"");
}

// ToolExePath adds a backslash only when the folder does not already end in one. A trailing slash
// counts as a separator, and non-ASCII characters pass through unchanged.
TEST(CommandLine, ExecutableWithAndWithoutAFolder) {
  struct { const wchar_t* folder; const wchar_t* line; } rows[] = {
      {L"", L"\"rc-astro.exe\" sxt --overlap 0.2 --overwrite -o \"C:\\T\\OutTemp1.tif\" \"C:\\T\\Temp1.tif\""},
      {L"D:\\RC Astro\\", L"\"D:\\RC Astro\\rc-astro.exe\" sxt --overlap 0.2 --overwrite -o \"C:\\T\\OutTemp1.tif\" \"C:\\T\\Temp1.tif\""},
      {L"D:\\RC Astro", L"\"D:\\RC Astro\\rc-astro.exe\" sxt --overlap 0.2 --overwrite -o \"C:\\T\\OutTemp1.tif\" \"C:\\T\\Temp1.tif\""},
      {L"\\\\server\\t\u00e9l\u00e9scope/", L"\"\\\\server\\t\u00e9l\u00e9scope/rc-astro.exe\" sxt --overlap 0.2 --overwrite -o \"C:\\T\\OutTemp1.tif\" \"C:\\T\\Temp1.tif\""},
  };
  // The folder is narrowed to char only for the failure message.
  for (auto& r : rows)
    EXPECT_EQ(BuildCommandLine(ToolExePath(r.folder), L"sxt --overlap 0.2 --overwrite", L"C:\\T\\OutTemp1.tif",
                               L"C:\\T\\Temp1.tif"),
              r.line)
        << std::string(r.folder, r.folder + std::wcslen(r.folder));
}

}  // namespace
