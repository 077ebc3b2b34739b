// The time left: tqdm's "[elapsed<remaining, rate]" field in the tool's
// progress chunks, and the gauge text it gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controls/gauge.h"
#include "dialog/run/time_left.h"
#include "dialog/run/tool_runner.h"

using namespace tolvane;

namespace {

std::string N(const std::wstring& s) { return std::string(s.begin(), s.end()); }

TEST(FormatTimeLeft, MinutesThenHours) {
  struct { int seconds; const wchar_t* text; } cases[] = {
      {0, L"0:00"},      {5, L"0:05"},       {59, L"0:59"},       {60, L"1:00"},
      {754, L"12:34"},   {3599, L"59:59"},   {3600, L"1:00:00"},  {3723, L"1:02:03"},
      {36610, L"10:10:10"}, {-1, L""}};
  for (auto& c : cases) EXPECT_EQ(FormatTimeLeft(c.seconds), c.text) << c.seconds;
  EXPECT_EQ(TimeLeftSuffix(5), L", 0:05 left");
  EXPECT_EQ(TimeLeftSuffix(-1), L"");
}

struct GaugeCase {
  const char* name;
  std::wstring chunk;
  const wchar_t* text;  // the gauge's text after the chunk
};

void PrintTo(const GaugeCase& c, std::ostream* os) { *os << c.name; }

class ChunkToGauge : public ::testing::TestWithParam<GaugeCase> {};

// Each chunk is applied as the runner applies it, to a gauge that stands at
// 30 % with 0:07 left from an earlier chunk.
TEST_P(ChunkToGauge, Text) {
  const GaugeCase& c = GetParam();
  TMyGauge gauge(nullptr);
  gauge.SetMaxValue(100);
  gauge.SetProgress(30);
  gauge.SetTextSuffix(TimeLeftSuffix(7));
  ChunkAction a = HandleChunk(c.chunk, 1, 0);
  if (a.progress >= 0) {
    gauge.SetProgress(a.progress);
    gauge.SetTextSuffix(TimeLeftSuffix(a.secondsLeft));
  }
  EXPECT_EQ(gauge.Text(), c.text) << N(c.chunk);
  EXPECT_FALSE(a.dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChunkToGauge,
    ::testing::Values(
        GaugeCase{"TqdmLine", L" 45%|####5     | 45/100 [00:04<00:05, 10.00it/s]", L"45%, 0:05 left"},
        GaugeCase{"StandInLine", L" 50%|#####     | 50/100 [00:05<00:05, 10.00it/s]\r\n", L"50%, 0:05 left"},
        GaugeCase{"NoField", L" 45%|####5     | 45/100", L"45%"},
        GaugeCase{"RemainingUnknown", L"  0%|          | 0/100 [00:00<?, ?it/s]", L"0%"},
        GaugeCase{"Minutes", L" 12%|#         | 12/100 [01:40<12:34, 1.14s/it]", L"12%, 12:34 left"},
        GaugeCase{"Hours", L"  3%|          | 3/100 [00:02<1:02:03, 38.4s/it]", L"3%, 1:02:03 left"},
        GaugeCase{"ClosingBracketWithoutRate", L" 60%|######| [00:06<00:04]", L"60%, 0:04 left"},
        GaugeCase{"Done", L"100%|##########| 100/100 [00:10<00:00, 10.00it/s]", L"100%, 0:00 left"},
        GaugeCase{"DigitsStopAtPoint", L"Processing 2.5% [00:01<00:40, 0.02it/s]", L"2%, 0:40 left"},
        // Two updates in one read: the time goes with the percentage shown, the first.
        GaugeCase{"TwoUpdatesInOneRead",
                  L" 10%|#         | 10/100 [00:01<00:09, 10.00it/s]\r 20%|##        | 20/100 [00:02<00:08, 10.00it/s]",
                  L"10%, 0:09 left"},
        GaugeCase{"FieldOnAnotherLine", L" 45%|####5     | 45/100\r\nStep [00:01<00:02]", L"45%"},
        GaugeCase{"ElapsedNotAClock", L" 45%|####5| [abc<00:05, 1it/s]", L"45%"},
        GaugeCase{"RemainingNotAClock", L" 45%|####5| [00:04<00:0x, 1it/s]", L"45%"},
        GaugeCase{"TooManyGroups", L" 45%|####5| [00:04<1:2:3:4, 1it/s]", L"45%"},
        GaugeCase{"NoLessThan", L" 45%|####5| [00:04, 1it/s]", L"45%"},
        // Chunks that set no progress leave the gauge, its time left included, as it was.
        GaugeCase{"TextOnly", L"Tile 3 of 9", L"30%, 0:07 left"},
        GaugeCase{"PercentFirst", L"%|####| [00:01<00:02, 1it/s]", L"30%, 0:07 left"},
        GaugeCase{"LineBesideProgress", L"Tile 3 of 9\r\n 33%|###  | 33/100 [00:03<00:06, 10.00it/s]",
                  L"33%, 0:06 left"}),
    [](const auto& info) { return std::string(info.param.name); });

// The timing field changes none of the chunk's other rules: a progress line
// with it is still not logged, and a line beside it still is.
TEST(ChunkToGauge, FieldKeepsTheChunkRules) {
  ChunkAction a = HandleChunk(L" 45%|####      | 45/100 [00:04<00:05, 10.00it/s]", 0, 0);
  EXPECT_EQ(a.progress, 45);
  EXPECT_EQ(a.secondsLeft, 5);
  EXPECT_FALSE(a.logged);
  EXPECT_FALSE(a.dropped);
  ChunkAction b = HandleChunk(L"Tile 3 of 9\r\n 33%|###  | 33/100 [00:03<00:06, 10.00it/s]", 0, 0);
  EXPECT_TRUE(b.logged);
  EXPECT_EQ(b.logText, L"Tile 3 of 9");
}

TEST(ChunkToGauge, NoTimeWithoutProgress) {
  EXPECT_EQ(HandleChunk(L"Tile [00:01<00:05]", 0, 0).secondsLeft, -1);
  EXPECT_EQ(ParseTimeLeft(L"no percent [00:01<00:05]"), -1);
}

}  // namespace
