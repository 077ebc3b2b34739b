// Where the tool's run ends and which program runs, with real Windows
// children: a helper that holds the pipe after the tool has ended, reads of
// no bytes and failed reads (through the read path's seam: Wine gives
// neither), and the program found without the current folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "dialog/command_line.h"
#include "dialog/run/tool_runner.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/program_search.h"
#include "toolkit/classes.h"

#include "platform/win32.h"

using namespace tolvane;

namespace {

std::wstring Tag() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Suite and test, so that no two tests share a name; '/' of a parameter is not a file name's.
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  for (char& c : name)
    if (c == '/') c = '-';
  return std::to_wstring(GetCurrentProcessId()) + L"-" + std::wstring(name.begin(), name.end());
}

std::wstring BinFolder() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring p(buf, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

bool GoneWithin(DWORD pid, DWORD ms) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return true;
  bool gone = WaitForSingleObject(h, ms) == WAIT_OBJECT_0;
  CloseHandle(h);
  return gone;
}

std::string Narrow(const std::wstring& s) { return platform::ToUtf8(s); }

struct ToolRun {
  tk::TStrings log;
  int Go(const std::wstring& cmd, const std::wstring& program = L"") {
    RunSink s;
    s.processMessages = [] {};
    return RunProcess(program, cmd, L"", &log, s);
  }
  std::wstring Text() const { return log.Text(); }
};

class ToolEndWin : public ::testing::Test {
 protected:
  void SetUp() override {
    // The stand-in needs no readable input for these modes.
    in_ = platform::TempFolder() + L"TolvaneEnd" + Tag() + L".tif";
    out_ = platform::TempFolder() + L"OutTolvaneEnd" + Tag() + L".tif";
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    platform::SetReadHook(nullptr);
    DeleteFileW(out_.c_str());
  }
  std::wstring Command() { return BuildCommandLine(ToolExeFolder + ToolExeName, L"sxt --overlap 0.2 --overwrite", out_, in_); }
  std::wstring in_, out_;
};

// The helper shares the tool's output and lives 30 s after it: the run ends
// with the tool, and the job ends the helper.
TEST_F(ToolEndWin, AHelperHoldingThePipeDoesNotHoldTheRun) {
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"orphan:30");
  ToolRun r;
  const DWORD t0 = GetTickCount();
  EXPECT_EQ(r.Go(Command()), kRunDone);
  const DWORD ms = GetTickCount() - t0;
  unsigned long helper = 0, tool = 0;
  const std::wstring text = r.Text();
  const size_t at = text.find(L"Helper process ");
  ASSERT_NE(at, std::wstring::npos) << Narrow(text);
  ASSERT_EQ(swscanf(text.c_str() + at, L"Helper process %lu started by %lu", &helper, &tool), 2);
  std::printf("run with a helper living 30 s after the tool: %lu ms\n", static_cast<unsigned long>(ms));
  EXPECT_LT(ms, 20000u) << "the run waited for the helper, which lives 30 s";
  EXPECT_NE(text.find(L"ERROR: cannot read input image"), std::wstring::npos) << Narrow(text);  // the tool's last words
  EXPECT_TRUE(GoneWithin(DWORD(helper), 5000)) << "the helper was left running";
}

int g_emptyReads = 0;
bool EmptyReads(bool& ok) {
  if (g_emptyReads <= 0) return false;
  --g_emptyReads;
  ok = true;
  return true;
}
bool FailedRead(bool& ok) {
  ok = false;
  return true;
}

// Windows completes a read with no bytes for a zero-byte write; the tool may
// write on after it, so reading goes on.
TEST_F(ToolEndWin, AReadOfNoBytesIsNotTheEnd) {
  g_emptyReads = 3;
  platform::SetReadHook(&EmptyReads);
  ToolRun r;
  EXPECT_EQ(r.Go(L"cmd /c echo hello"), kRunDone);
  EXPECT_EQ(g_emptyReads, 0);
  EXPECT_EQ(r.log.Lines(), (std::vector<std::wstring>{L"hello"})) << Narrow(r.Text());
}

// A failed read ends reading as before (result 0), and the tool, which
// writes on, gets a broken pipe instead of blocking: it is not left running.
TEST_F(ToolEndWin, AFailedReadEndsReadingAndTheToolIsNotLeftRunning) {
  const std::wstring report = platform::TempFolder() + L"TolvaneEndReport" + Tag() + L".txt";
  DeleteFileW(report.c_str());
  SetEnvironmentVariableW(L"RCASTRO_REPORT", report.c_str());
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"flood");
  platform::SetReadHook(&FailedRead);
  ToolRun r;
  const int result = r.Go(Command());
  platform::SetReadHook(nullptr);
  SetEnvironmentVariableW(L"RCASTRO_REPORT", nullptr);
  EXPECT_EQ(result, kRunDone);
  EXPECT_EQ(r.log.Count(), 0);
  char line[128] = {};
  if (FILE* f = _wfopen(report.c_str(), L"rb")) {
    std::fgets(line, sizeof line, f);
    std::fclose(f);
  }
  DeleteFileW(report.c_str());
  EXPECT_EQ(std::string(line).rfind("broken pipe after ", 0), 0u) << line;
}

// The job: a host whose own job forbids nesting makes AssignProcessToJobObject
// fail. The child is then started again outside the host's job (where that
// job allows it) and joins ours; failing that, it runs without a job and End
// reaches it alone. Both through the job's seam.
int g_assignFailures = 0;
bool FailingAssign(void* job, void* process) {
  if (g_assignFailures > 0) {
    --g_assignFailures;
    return false;
  }
  return AssignProcessToJobObject(static_cast<HANDLE>(job), static_cast<HANDLE>(process)) != FALSE;
}

struct JobCase {
  const char* name;
  int failures;
  bool holdsDescendants, brokeAway;
};
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

class JobRefused : public ToolEndWin, public ::testing::WithParamInterface<JobCase> {};

TEST_P(JobRefused, TheToolStillRunsAndEndReachesIt) {
  g_assignFailures = GetParam().failures;
  platform::SetAssignHook(&FailingAssign);
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"silent:30");
  platform::ChildProcess child;
  const bool started = child.Start(Command(), L"");
  platform::SetAssignHook(nullptr);
  ASSERT_TRUE(started);
  EXPECT_EQ(child.HoldsDescendants(), GetParam().holdsDescendants);
  EXPECT_EQ(child.BrokeAway(), GetParam().brokeAway);
  // The child that runs is the one that prints: its first line names it.
  char buf[512];
  long n;
  while ((n = child.ReadFor(buf, 511, 1000)) == platform::ChildProcess::kNoDataYet) {
  }
  ASSERT_GT(n, 0);
  unsigned long pid = 0;
  ASSERT_EQ(std::sscanf(std::string(buf, size_t(n)).c_str(), "Loading AI model (process %lu)", &pid), 1);
  EXPECT_EQ(pid, child.ProcessId());
  child.End();
  EXPECT_TRUE(GoneWithin(DWORD(pid), 5000)) << "the tool was left running";
}

INSTANTIATE_TEST_SUITE_P(Seam, JobRefused,
                         ::testing::Values(JobCase{"Joined", 0, true, false},
                                           JobCase{"BreakawayAllowed", 1, true, true},
                                           JobCase{"NoJobAtAll", 2, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program of the tool's name in the current folder never runs; the one on
// PATH does, and the command line's text reaches it unchanged.
class ProgramSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = platform::TempFolder() + L"TolvaneSearch" + Tag() + L"\\";
    current_ = root_ + L"images\\";
    onPath_ = root_ + L"tools\\";
    CreateDirectoryW(root_.c_str(), nullptr);
    CreateDirectoryW(current_.c_str(), nullptr);
    CreateDirectoryW(onPath_.c_str(), nullptr);
    wchar_t buf[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, buf);
    oldCurrent_ = buf;
    DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    oldPath_.resize(n);
    oldPath_.resize(GetEnvironmentVariableW(L"PATH", &oldPath_[0], n));
    SetCurrentDirectoryW(current_.c_str());
  }
  void TearDown() override {
    SetCurrentDirectoryW(oldCurrent_.c_str());
    SetEnvironmentVariableW(L"PATH", oldPath_.c_str());
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    for (const std::wstring& f : made_) DeleteFileW(f.c_str());
    RemoveDirectoryW(current_.c_str());
    RemoveDirectoryW(onPath_.c_str());
    RemoveDirectoryW(root_.c_str());
  }
  void Plant(const std::wstring& file, const std::wstring& from) {
    ASSERT_TRUE(CopyFileW(from.c_str(), file.c_str(), FALSE));
    made_.push_back(file);
  }
  std::wstring root_, current_, onPath_, oldCurrent_, oldPath_;
  std::vector<std::wstring> made_;
};

TEST_F(ProgramSearch, NeverTheCurrentFolder) {
  const std::wstring name = L"tolvane-probe-" + Tag() + L".exe";
  const std::wstring cmd = BinFolder() + L"rc-astro.exe";
  Plant(current_ + name, cmd);
  EXPECT_EQ(platform::FindProgram(name), L"") << "found in the current folder";
  // "." on PATH is the current folder too.
  SetEnvironmentVariableW(L"PATH", (L".;" + oldPath_).c_str());
  EXPECT_EQ(platform::FindProgram(name), L"");
  Plant(onPath_ + name, cmd);
  SetEnvironmentVariableW(L"PATH", (L".;" + onPath_ + L";" + oldPath_).c_str());
  EXPECT_EQ(platform::FindProgram(name), onPath_ + name);
  // A path is taken as it is; a missing one gives nothing.
  EXPECT_EQ(platform::FindProgram(onPath_ + name), onPath_ + name);
  EXPECT_EQ(platform::FindProgram(root_ + L"missing\\" + name), L"");
}

TEST_F(ProgramSearch, TheHostsFolderComesFirstThenTheSystemFolders) {
  // The stand-in lies beside this program, as a tool beside the host does.
  const std::wstring tool = L"rc-astro.exe";
  Plant(current_ + tool, BinFolder() + tool);
  Plant(onPath_ + tool, BinFolder() + tool);
  SetEnvironmentVariableW(L"PATH", (onPath_ + L";" + oldPath_).c_str());
  EXPECT_EQ(platform::FindProgram(tool), BinFolder() + tool);
  wchar_t sys[MAX_PATH];
  UINT n = GetSystemDirectoryW(sys, MAX_PATH);
  EXPECT_EQ(platform::FindProgram(L"cmd.exe"), std::wstring(sys, n) + L"\\cmd.exe");
}

TEST_F(ProgramSearch, TheProgramFoundRunsWithTheCommandLineUnchanged) {
  const std::wstring tool = L"rc-astro.exe";
  Plant(current_ + tool, BinFolder() + tool);
  const std::wstring program = platform::FindProgram(tool);
  ASSERT_EQ(program, BinFolder() + tool);
  const std::wstring out = current_ + L"out.tif", in = current_ + L"in.tif";
  const std::wstring cmd = BuildCommandLine(ToolExeFolder + ToolExeName, L"sxt --overlap 0.2 --overwrite", out, in);
  ASSERT_EQ(cmd.rfind(L"\"rc-astro.exe\" ", 0), 0u);
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"whoami");
  ToolRun r;
  EXPECT_EQ(r.Go(cmd, program), kRunDone);
  const std::wstring text = r.Text();
  EXPECT_NE(text.find(L"tool program: " + program), std::wstring::npos) << Narrow(text);
  EXPECT_NE(text.find(L"tool command line: " + cmd), std::wstring::npos) << Narrow(text);
  // No working folder: the tool starts in ours.
  EXPECT_NE(text.find(L"tool folder: " + current_.substr(0, current_.size() - 1)), std::wstring::npos)
      << Narrow(text);
}

}  // namespace
