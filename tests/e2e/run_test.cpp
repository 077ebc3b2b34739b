// Whole runs: the stand-in host serves an image, message 1044 starts the run,
// the stand-in rc-astro.exe (found by the program search, beside the host)
// processes the file, and the planes must hold the tool's documented change
// computed here independently, through the scale and rounding rules.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "scratch_settings.h"

namespace {

using e2e::BinFolder;
using e2e::CountTempFiles;

double RoundEven(double v) { return std::nearbyint(v); }  // default rounding: halves to even

// The 16-bit value the plug-in writes for a sample.
double To16(float v, float scale) {
  double p = double(v) * double(scale);
  if (std::isnan(p)) return 0;
  return RoundEven(std::min(65535.0, std::max(0.0, p)));
}

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    tempBefore_ = CountTempFiles();
    host_ = std::make_unique<host::StandInHost>();
    ASSERT_TRUE(host_->Load(BinFolder() + L"tolvane.dll"));
    host_->Initialize();
    host_->Activate();
    host_->Pump();
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    host_->Finalize();
    host_->Pump();
    host_.reset();
    EXPECT_EQ(CountTempFiles(), tempBefore_) << "temporary files left behind";
  }
  void Run(int page) {
    // Always choose the page: a settings file of an earlier run may have left another.
    ASSERT_TRUE(host_->SelectPage(page));
    host_->ClearCalls();
    EXPECT_EQ(host_->SendStart(), 1);
    host_->Pump();
  }
  bool LogHas(const std::wstring& s) { return host_->LogText().find(s) != std::wstring::npos; }

  e2e::ScratchSettings settings_;
  std::unique_ptr<host::StandInHost> host_;
  int tempBefore_ = 0;
};

// Each whole-run test runs a small image and one large enough for the
// conversions to be shared with a helper thread (more than 4 MiB of work).
struct Size { int w, h; };

// 12-bit whole numbers: scale 16, 16-bit file; bxt halves; the result is
// scaled back and rounded to whole numbers.
TEST_F(RunTest, MonochromeTwelveBitThroughBlurXterminator) {
  for (Size size : {Size{37, 23}, Size{1201, 1000}}) {  // odd width: the reader's row padding
    SCOPED_TRACE(size.w);
    const int w = size.w, h = size.h;
    std::vector<float> in(size_t(w * h));
    for (int i = 0; i < w * h; ++i) in[size_t(i)] = float((i * 37) % 4096);
    in[5] = 4095;
    host_->SetMono(w, h, in);
    Run(0);
    const std::wstring log = host_->LogText();
    ASSERT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0, 8, 2})) << std::string(log.begin(), log.end());
    const float scale = 16;
    for (int i = 0; i < w * h; ++i) {
      double s = std::floor(To16(in[size_t(i)], scale) / 2);  // the tool's integer halving
      float want = float(RoundEven(s * double(1.0f / scale)));
      ASSERT_EQ(host_->Plane(0)[size_t(i)], want) << i << "\n" << std::string(log.begin(), log.end());
    }
    EXPECT_TRUE(LogHas(L"Opening BlurXterminator ..."));
    EXPECT_TRUE(LogHas(L"  bxt --ss 0.5 --ash 0.0 --nsd 0.0 --ansp --sn 0.5 --overlap 0.2 --overwrite"));
    EXPECT_TRUE(LogHas(L"=== 100% ==="));
    EXPECT_EQ(host_->SendBusy(), 0);
  }
}

// Fractional colour data: 16-bit file at 65535 / max; nxt mirrors each row
// and swaps red and blue; not whole numbers, so nothing is rounded back.
TEST_F(RunTest, ColourFloatThroughNoiseXterminator) {
  for (Size size : {Size{16, 9}, Size{1000, 701}}) {
    SCOPED_TRACE(size.w);
    const int w = size.w, h = size.h;
    std::vector<float> r(size_t(w * h)), g(size_t(w * h)), b(size_t(w * h));
    for (int i = 0; i < w * h; ++i) {
      const int k = i % 144;  // the same values again every 144 pixels
      r[size_t(i)] = 0.37f * float(k) + 0.5f;
      g[size_t(i)] = 100.25f + float(k % 7);
      b[size_t(i)] = 1000.0f - 3.3f * float(k);
    }
    host_->SetColour(w, h, r, g, b);
    Run(1);
    EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0, 8, 2}));
    const float maxValue = 1000.0f;  // blue's largest sample, above green's
    const float scale = float(65535.0 / double(maxValue));  // 65.535: kept
    const float inv = float(1.0 / double(scale));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        size_t dst = size_t(y * w + x), src = size_t(y * w + (w - 1 - x));
        ASSERT_EQ(host_->Plane(2)[dst], float(To16(b[src], scale) * double(inv))) << x << "," << y;
        ASSERT_EQ(host_->Plane(0)[dst], float(To16(g[src], scale) * double(inv))) << x << "," << y;
        ASSERT_EQ(host_->Plane(3)[dst], float(To16(r[src], scale) * double(inv))) << x << "," << y;
      }
    EXPECT_TRUE(LogHas(L"Opening NoiseXterminator ..."));
    EXPECT_TRUE(LogHas(L"  nxt --dn 0.9 --it 2 --overlap 0.2 --overwrite"));
  }
}

// Above 65535: a floating-point file divided by the maximum; sxt zeroes what
// is above 0.9; float results are always rounded back to whole numbers.
TEST_F(RunTest, BrightImageThroughStarXterminator) {
  for (Size size : {Size{8, 5}, Size{1100, 1001}}) {
    SCOPED_TRACE(size.w);
    const int w = size.w, h = size.h;
    std::vector<float> in(size_t(w * h));
    for (int i = 0; i < w * h; ++i) in[size_t(i)] = 2500.5f * float(i) + 0.25f;
    const float maxValue = in.back();  // 97519.75 for 8 x 5
    host_->SetMono(w, h, in);
    Run(2);
    const float scale = float(1.0 / double(maxValue));
    const float inv = float(1.0 / double(scale));
    for (int i = 0; i < w * h; ++i) {
      float s = float(double(in[size_t(i)]) * double(scale));
      if (s > 0.9f) s = 0;
      ASSERT_EQ(host_->Plane(0)[size_t(i)], float(RoundEven(double(s) * double(inv)))) << i;
    }
    EXPECT_TRUE(LogHas(L"Opening StarXterminator ..."));
    EXPECT_TRUE(LogHas(L"  sxt --overlap 0.2 --overwrite"));
  }
}

TEST_F(RunTest, BusyWhileTheToolRunsAndNoSecondRun) {
  std::vector<float> in(64 * 64, 1000.0f);
  host_->SetMono(64, 64, in);
  host_->ClearCalls();
  host_->ArmProbes(true);
  EXPECT_EQ(host_->SendStart(), 1);
  host_->DisarmProbes();  // before the host's own loop runs: probes only inside the run
  ASSERT_FALSE(host_->busyProbes.empty());
  EXPECT_EQ(host_->busyProbes.front(), 1);
  for (intptr_t s : host_->startProbes) EXPECT_EQ(s, 0);  // refused inside the run
  int runs = 0;
  for (int c : host_->Commands()) runs += c == 16;
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(host_->SendBusy(), 0);
}

struct FailureCase {
  const wchar_t* fail;
  std::vector<int> commands;
  std::vector<std::wstring> logLines;
};

class FailureTest : public RunTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, EndsWithTheRightLinesAndNothingLost) {
  const FailureCase& c = GetParam();
  std::vector<float> in(20 * 10);
  for (size_t i = 0; i < in.size(); ++i) in[i] = float(i);
  host_->SetMono(20, 10, in);
  SetEnvironmentVariableW(L"RCASTRO_FAIL", c.fail);
  Run(0);
  EXPECT_EQ(host_->Commands(), c.commands);
  for (auto& l : c.logLines) EXPECT_TRUE(LogHas(l)) << std::string(l.begin(), l.end());
  EXPECT_EQ(host_->Plane(0), in);  // nothing usable came back: untouched
  // The dialog stays usable: the next run works.
  SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
  Run(0);
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0, 8, 2}));
  EXPECT_NE(host_->Plane(0), in);
}

INSTANTIATE_TEST_SUITE_P(
    Tool, FailureTest,
    ::testing::Values(
        FailureCase{L"noresult", {16, 1, 0, 0, 0}, {L"Plugin error: cannot find result image."}},
        FailureCase{L"midexit", {16, 1, 0, 0, 0}, {L"Plugin error: cannot find result image."}},
        FailureCase{L"unreadable", {16, 1, 0, 0, 0, 8, 2}, {L"Plugin error: cannot read result image."}},
        FailureCase{L"othersize",
                    {16, 1, 0, 0, 0, 8, 2},
                    {L"Plugin error: the result image has another size; the image was left unchanged."}}));

TEST_F(RunTest, ToolNotFound) {
  const std::wstring tool = BinFolder() + L"rc-astro.exe", hidden = tool + L".hidden";
  ASSERT_TRUE(MoveFileW(tool.c_str(), hidden.c_str()));
  std::vector<float> in(16, 7.0f);
  host_->SetMono(4, 4, in);
  Run(0);
  MoveFileW(hidden.c_str(), tool.c_str());
  EXPECT_TRUE(LogHas(L"ERROR: cannot launch: rc-astro.exe"));
  EXPECT_TRUE(LogHas(L"Plugin error: cannot find result image."));
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_EQ(host_->Plane(0), in);
}

// The result of a side over 24000 could not be read back: the sizes alone
// refuse it before anything is written, also one the TIFF header could not hold.
TEST_F(RunTest, ImageOver24000IsRefusedBeforeTheTool) {
  for (int width : {24001, 70000}) {
    SCOPED_TRACE(width);
    std::vector<float> in(size_t(width) * 2, 1.0f);
    host_->SetMono(width, 2, in);
    Run(0);
    EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0}));
    EXPECT_TRUE(LogHas(L"Plugin error: the image is larger than 24000 pixels on a side; the result could not be read."));
    EXPECT_FALSE(LogHas(L"Opening"));
    EXPECT_EQ(host_->Plane(0), in);
  }
}

}  // namespace
