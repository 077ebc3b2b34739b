// Each build rounds the command line's one-decimal numbers its own way: the
// 64-bit one by the decimal text, the 32-bit one by the stored binary value.
#include <gtest/gtest.h>

#include "dialog/parameters.h"
#include "dialog/command_line.h"
#include "toolkit/forms.h"

using namespace tolvane;

TEST(CommandLine, ThisBuildUsesItsOwnRounding) {
  tk::TForm owner(nullptr);
  tk::TTabSheet a(&owner), b(&owner), c(&owner);
  TolvaneParameters p;
  p.CreateParameterControls(&owner, &a, &b, &c);
  p.EdSteSharpen->SetText(L"0.35");
  p.EdSteHalos->SetText(L"0.15");
  p.EdNonSharpen->SetText(L"0.85");
  p.EdOverlapBxt->SetText(L"0.25");
#if defined(__i386__)
  const bool is32 = true;
#else
  const bool is32 = false;
#endif
  EXPECT_EQ(GetBxtArgs(p), is32 ? L"bxt --ss 0.3 --ash 0.1 --nsd 0.0 --ansp --sn 0.8 --overlap 0.3 --overwrite"
                                : L"bxt --ss 0.4 --ash 0.2 --nsd 0.0 --ansp --sn 0.9 --overlap 0.3 --overwrite");
}
