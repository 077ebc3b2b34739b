// The tool runner with real Windows children: the stand-in rc-astro.exe
// (found by the program search, beside this executable) and cmd.exe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/command_line.h"
#include "dialog/run/tool_runner.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "toolkit/classes.h"

#include "platform/win32.h"

#include <FreeImage.h>

using namespace tolvane;

namespace {

struct Recorder {
  tk::TStrings log;
  std::vector<int> progress;
  std::vector<std::wstring> labels;
  int dispatches = 0;
  RunSink Sink() {
    RunSink s;
    s.setProgress = [this](int p) { progress.push_back(p); };
    s.setModelLabel = [this](const std::wstring& c, bool) { labels.push_back(c); };
    s.pageIndex = [] { return 0; };
    s.bxtModelIndex = [] { return 0; };
    s.processMessages = [this] { ++dispatches; };
    return s;
  }
  int Run(const std::wstring& cmd, const std::wstring& folder = L"") {
    return RunProcess(cmd, folder, &log, Sink());
  }
  bool Logged(const std::wstring& line) const {
    for (const auto& l : log.Lines())
      if (l == line) return true;
    return false;
  }
  bool LoggedPart(const std::wstring& part) const {
    for (const auto& l : log.Lines())
      if (l.find(part) != std::wstring::npos) return true;
    return false;
  }
};

DWORD HandleCount() {
  DWORD n = 0;
  GetProcessHandleCount(GetCurrentProcess(), &n);
  return n;
}

// A 16-bit grey TIFF whose samples are 1000 * (x + 1) + y.
class ToolFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring tmp = platform::TempFolder();
    std::wstring tag = std::to_wstring(GetCurrentProcessId());
    in = tmp + L"TolvaneProc" + tag + L".tif";
    out = tmp + L"OutTolvaneProc" + tag + L".tif";
    FIBITMAP* b = FreeImage_AllocateT(FIT_UINT16, kW, kH, 16);
    for (int y = 0; y < kH; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(b, y));
      for (int x = 0; x < kW; ++x) row[x] = uint16_t(1000 * (x + 1) + y);
    }
    ASSERT_TRUE(FreeImage_SaveU(FIF_TIFF, b, in.c_str(), TIFF_NONE));
    FreeImage_Unload(b);
    DeleteFileW(out.c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    DeleteFileW(in.c_str());
    DeleteFileW(out.c_str());
  }
  std::wstring Command(const std::wstring& args) {
    return BuildCommandLine(ToolExeFolder + ToolExeName, args, out, in);
  }
  static constexpr int kW = 5, kH = 3;
  std::wstring in, out;
};

TEST_F(ToolFiles, StandInRunsThroughTheProgramSearch) {
  Recorder r;
  DWORD handles = HandleCount();
  EXPECT_EQ(r.Run(Command(L"bxt --ss 0.5 --ash 0.0 --nsd 0.0 --ansp --sn 0.5 --overlap 0.2 --overwrite")),
            kRunDone);
  EXPECT_EQ(HandleCount(), handles);
  EXPECT_TRUE(r.Logged(L"=== 100% ==="));
  EXPECT_FALSE(r.LoggedPart(L"__"));  // the banner is dropped
  EXPECT_FALSE(r.LoggedPart(L"/100"));  // progress lines are not logged
  ASSERT_FALSE(r.progress.empty());
  EXPECT_EQ(r.progress.back(), 100);
  EXPECT_EQ(r.labels, (std::vector<std::wstring>{L"( 5.0 )"}));

  // bxt halves every sample.
  FIBITMAP* b = FreeImage_LoadU(FIF_TIFF, out.c_str(), 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(FreeImage_GetImageType(b), FIT_UINT16);
  EXPECT_EQ(int(FreeImage_GetWidth(b)), kW);
  EXPECT_EQ(int(FreeImage_GetHeight(b)), kH);
  for (int y = 0; y < kH; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(b, y));
    for (int x = 0; x < kW; ++x) EXPECT_EQ(row[x], (1000 * (x + 1) + y) / 2) << x << "," << y;
  }
  FreeImage_Unload(b);
}

TEST_F(ToolFiles, BadOptionIsReportedInTheLogAndGivesNoResult) {
  Recorder r;
  EXPECT_EQ(r.Run(Command(L"sxt --frobnicate --overlap 0.2 --overwrite")), kRunDone);
  EXPECT_TRUE(r.LoggedPart(L"--frobnicate"));
  EXPECT_FALSE(platform::FileExists(out));
}

TEST_F(ToolFiles, ExitInTheMiddleStillEndsTheRun) {
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"midexit");
  Recorder r;
  EXPECT_EQ(r.Run(Command(L"sxt --overlap 0.2 --overwrite")), kRunDone);
  EXPECT_FALSE(r.progress.empty());
  EXPECT_FALSE(r.Logged(L"=== 100% ==="));
  EXPECT_FALSE(platform::FileExists(out));
}

TEST(ProcessWin, MissingProgramIsNotStartedAndLeaksNoHandle) {
  Recorder r;
  DWORD handles = HandleCount();
  EXPECT_EQ(r.Run(L"\"rc-astro-missing.exe\" bxt -o \"a.tif\" \"b.tif\""), kRunNotStarted);
  EXPECT_EQ(r.Run(L"\"C:\\no\\such\\folder\\rc-astro.exe\" sxt"), kRunNotStarted);
  EXPECT_EQ(HandleCount(), handles);
  EXPECT_EQ(r.log.Count(), 0);
  EXPECT_EQ(r.dispatches, 0);
}

TEST(ProcessWin, CmdEchoAndStandardError) {
  Recorder r;
  EXPECT_EQ(r.Run(L"cmd /c echo hello"), kRunDone);
  EXPECT_TRUE(r.Logged(L"hello"));
  Recorder e;
  EXPECT_EQ(e.Run(L"cmd /c echo to-stderr 1>&2"), kRunDone);
  EXPECT_TRUE(e.Logged(L"to-stderr"));
}

TEST(ProcessWin, WorkingFolderIsTheChildsCurrentFolder) {
  wchar_t sys[MAX_PATH];
  UINT n = GetSystemDirectoryW(sys, MAX_PATH);
  std::wstring folder(sys, n);
  Recorder r;
  EXPECT_EQ(r.Run(L"cmd /c cd", folder), kRunDone);
  ASSERT_EQ(r.log.Count(), 1);
  EXPECT_EQ(CompareStringOrdinal(r.log[0].c_str(), -1, folder.c_str(), -1, TRUE), CSTR_EQUAL)
      << r.log[0].size();
}

TEST(ProcessWin, ExitCodeIsNotTheResultAndReadsAreAtMost511Bytes) {
  platform::ChildProcess child;
  // About 2000 bytes at once, then exit code 3.
  std::wstring cmd = L"cmd /c \"for /L %i in (1,1,100) do @echo 0123456789012345678\" & exit 3";
  ASSERT_TRUE(child.Start(cmd, L""));
  char buf[512];
  size_t total = 0, biggest = 0;
  for (size_t got; (got = child.Read(buf, 511)) > 0;) {
    total += got;
    biggest = std::max(biggest, got);
  }
  EXPECT_EQ(child.Wait(), 3);
  EXPECT_GE(total, 2000u);
  EXPECT_LE(biggest, 511u);
}

}  // namespace
