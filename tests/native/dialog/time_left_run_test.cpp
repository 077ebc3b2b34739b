// The time left on the gauge during a whole run with the stand-in tool, which
// prints tqdm's timing field on every progress line.
#include <algorithm>
#include <string>
#include <vector>

#include "standin_tool.h"

using namespace tolvane;

namespace {

using TimeLeftRun = standin::StandInToolTest;

TEST_F(TimeLeftRun, GaugeShowsTheTimeLeftWhileTheToolRunsAndNotAfter) {
  host.width = 5;
  host.height = 4;
  host.plane0.assign(20, 100.0f);
  std::vector<std::wstring> texts;
  tk::backend::SetProcessMessagesHook([&] {
    if (form->RunInProgress()) texts.push_back(form->GauLog->Text());
  });
  form->PCMain->SetActivePageIndex(2);
  form->ButStartClick(form->ButStart);
  tk::backend::SetProcessMessagesHook(nullptr);
  // The stand-in prints 0, 25, 50, 75 and 100 % with (100 - p) / 10 seconds
  // left; one read may hold several lines, and the first progress counts.
  int withTime = 0;
  for (const std::wstring& t : texts) {
    if (t == L"0%") continue;  // before the first progress
    const int p = std::stoi(t);
    const int left = (100 - p) / 10;
    EXPECT_EQ(t, std::to_wstring(p) + L"%, 0:" + (left < 10 ? L"0" : L"") + std::to_wstring(left) + L" left");
    ++withTime;
  }
  EXPECT_GT(withTime, 0) << Log();
  EXPECT_EQ(form->GauLog->Text(), L"0%");
  EXPECT_NE(Log().find("=== 100% ==="), std::string::npos) << Log();
  EXPECT_EQ(Log().find("left"), std::string::npos) << "the log is unchanged";
  EXPECT_EQ(TempEntries(), 0u);
}

}  // namespace
