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

TEST(ProcessWin, ExitCodeIsNotTheResult) {
  Recorder r;
  EXPECT_EQ(r.Run(L"cmd /c \"echo failing\" & exit 3"), kRunDone);
  EXPECT_TRUE(r.Logged(L"failing"));
}

// cmd's type writes the file's 600 bytes at once, so a read asking for more
// would take them whole: only the runner's own 511-byte request splits them.
TEST(ProcessWin, ABurstOf600BytesIsReadInChunksOfAtMost511) {
  std::wstring file = platform::TempFolder() + L"TolvaneBurst" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::string x(600, 'x');
  DWORD written = 0;
  WriteFile(h, x.data(), DWORD(x.size()), &written, nullptr);
  CloseHandle(h);
  std::wstring cmd = L"cmd /c type \"" + file + L"\"";
  platform::ChildProcess whole;
  ASSERT_TRUE(whole.Start(cmd, L""));
  whole.Wait();
  char big[4096];
  EXPECT_EQ(whole.Read(big, sizeof big), 600u);  // the burst lies in the pipe as one piece
  whole.Close();
  Recorder r;
  EXPECT_EQ(r.Run(cmd), kRunDone);
  DeleteFileW(file.c_str());
  EXPECT_EQ(r.log.Lines(), (std::vector<std::wstring>{std::wstring(511, L'x'), std::wstring(89, L'x')}));
}

// The child reads the standard input of the process that starts it: a line
// put into ours comes back out of the child.
TEST(ProcessWin, StdinIsOurs) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &sa, 0));
  DWORD n = 0;
  WriteFile(writeEnd, "Q\r\n", 3, &n, nullptr);
  CloseHandle(writeEnd);
  HANDLE saved = GetStdHandle(STD_INPUT_HANDLE);
  SetStdHandle(STD_INPUT_HANDLE, readEnd);
  Recorder r;
  int code = r.Run(L"cmd /v:on /c \"set /p v=& echo got !v!\"");
  SetStdHandle(STD_INPUT_HANDLE, saved);
  CloseHandle(readEnd);
  EXPECT_EQ(code, kRunDone);
  EXPECT_TRUE(r.Logged(L"got Q")) << r.log.Text().c_str();
}

}  // namespace
