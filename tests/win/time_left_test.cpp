// The time left from the Windows stand-in rc-astro.exe (found by the program
// search, beside this executable): every progress it prints carries tqdm's
// timing field, which reaches the runner's sink beside the percentage.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dialog/command_line.h"
#include "dialog/run/tool_runner.h"
#include "platform/platform.h"
#include "toolkit/classes.h"

#include "platform/win32.h"

#include <FreeImage.h>

using namespace tolvane;

namespace {

TEST(TimeLeftFromTheStandIn, EveryProgressComesWithItsTimeLeft) {
  const std::wstring tag = std::to_wstring(GetCurrentProcessId());
  const std::wstring in = platform::TempFolder() + L"TolvaneTimeLeft" + tag + L".tif";
  const std::wstring out = platform::TempFolder() + L"OutTolvaneTimeLeft" + tag + L".tif";
  FIBITMAP* b = FreeImage_AllocateT(FIT_UINT16, 3, 2, 16);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(FreeImage_SaveU(FIF_TIFF, b, in.c_str(), TIFF_NONE));
  FreeImage_Unload(b);

  std::vector<std::pair<int, int>> seen;  // progress, seconds left
  int lastProgress = -1;
  tk::TStrings log;
  RunSink sink;
  sink.setProgress = [&](int p) { lastProgress = p; };
  sink.setTimeLeft = [&](int s) { seen.emplace_back(lastProgress, s); };
  const int result = RunProcess(
      BuildCommandLine(ToolExeFolder + ToolExeName, L"sxt --overlap 0.2 --overwrite", out, in), L"", &log, sink);
  DeleteFileW(in.c_str());
  DeleteFileW(out.c_str());
  ASSERT_EQ(result, kRunDone);
  ASSERT_FALSE(seen.empty());
  // The stand-in says (100 - p) / 10 seconds are left at p %.
  for (auto& [p, s] : seen) EXPECT_EQ(s, (100 - p) / 10) << p;
  for (const auto& line : log.Lines()) EXPECT_EQ(line.find(L"it/s"), std::wstring::npos);
}

}  // namespace
