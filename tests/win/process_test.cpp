// The tool runner with real Windows children: the stand-in rc-astro.exe
// (found by the program search, beside this executable) and cmd.exe.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <utility>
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
  // The stand-in prints a step every 25 ms; on a loaded machine several steps
  // may arrive in one read, whose first percentage counts. So: rising, and past
  // the first step.
  EXPECT_TRUE(std::is_sorted(r.progress.begin(), r.progress.end()));
  EXPECT_GT(r.progress.back(), 0);
  EXPECT_EQ(r.labels, (std::vector<std::wstring>{L"5.0"}));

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

// ---- silence, cancel and the tool's handles ------------------------------------

// The number after marker in the first log line that holds it; 0 when none.
DWORD NumberAfter(const tk::TStrings& log, const std::wstring& marker) {
  for (const auto& l : log.Lines()) {
    size_t at = l.find(marker);
    if (at != std::wstring::npos) return DWORD(std::wcstoul(l.c_str() + at + marker.size(), nullptr, 10));
  }
  return 0;
}

// Ended: no process of that id, or one that has exited. Waits up to ms.
bool EndedWithin(DWORD pid, DWORD ms) {
  HANDLE h = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!h) return true;
  bool ended = WaitForSingleObject(h, ms) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ended;
}

void EndProcess(DWORD pid) {
  if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
    TerminateProcess(h, 9);
    CloseHandle(h);
  }
}

// Cancels once the log holds marker and the tool has then been silent for
// a few idle calls; remembers when it asked.
struct Canceller : Recorder {
  explicit Canceller(std::wstring m) : marker(std::move(m)) {}
  std::wstring marker;
  int idles = 0, idlesAtMarker = -1;
  DWORD cancelAt = 0;
  RunSink CancelSink() {
    RunSink s = Sink();
    s.idle = [this] { ++idles; };
    s.cancelRequested = [this] {
      if (idlesAtMarker < 0 && LoggedPart(marker)) idlesAtMarker = idles;
      if (!cancelAt && idlesAtMarker >= 0 && idles >= idlesAtMarker + 4) cancelAt = GetTickCount();
      return cancelAt != 0;
    };
    return s;
  }
};

TEST_F(ToolFiles, CancelEndsTheSilentStandInAtOnce) {
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"silent:60");
  Canceller c(L"Loading AI model");
  DWORD handles = HandleCount();
  int code = RunProcess(Command(L"sxt --overlap 0.2 --overwrite"), L"", &c.log, c.CancelSink());
  DWORD took = GetTickCount() - c.cancelAt;
  EXPECT_EQ(code, kRunCancelled);
  ASSERT_NE(c.cancelAt, 0u);
  std::printf("cancel of the silent stand-in returned after %lu ms\n", took);
  EXPECT_LT(took, 2000u);  // 0.5 s asked; slack for a loaded machine
  DWORD pid = NumberAfter(c.log, L"(process ");
  ASSERT_NE(pid, 0u);
  EXPECT_TRUE(EndedWithin(pid, 0));
  EXPECT_EQ(HandleCount(), handles);
  EXPECT_FALSE(platform::FileExists(out));
}

TEST_F(ToolFiles, CancelEndsTheStandInAndTheProcessItStarted) {
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"child:60");
  Canceller c(L"Helper process");
  DWORD start = GetTickCount();
  EXPECT_EQ(RunProcess(Command(L"sxt --overlap 0.2 --overwrite"), L"", &c.log, c.CancelSink()),
            kRunCancelled);
  DWORD helper = NumberAfter(c.log, L"Helper process ");
  DWORD tool = NumberAfter(c.log, L" started by ");
  ASSERT_NE(helper, 0u);
  ASSERT_NE(tool, 0u);
  EXPECT_TRUE(EndedWithin(tool, 0));
  EXPECT_TRUE(EndedWithin(helper, 0));
  EXPECT_LT(GetTickCount() - start, 30000u);
  EndProcess(helper);  // when the test fails, nothing stays behind
  EndProcess(tool);
}

TEST_F(ToolFiles, SilentStandInKeepsTheWindowsAlive) {
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"silent:1");
  Recorder r;
  RunSink s = r.Sink();
  int idles = 0;
  // A thread message arriving during the silence is there to be dispatched
  // at the next idle call.
  int seen = 0;
  s.idle = [&] {
    if (++idles == 5) PostThreadMessageW(GetCurrentThreadId(), WM_APP + 7, 0, 0);
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
      if (m.message == WM_APP + 7) ++seen;
  };
  DWORD start = GetTickCount();
  EXPECT_EQ(RunProcess(Command(L"sxt --overlap 0.2 --overwrite"), L"", &r.log, s), kRunDone);
  DWORD took = GetTickCount() - start;
  EXPECT_TRUE(r.Logged(L"=== 100% ==="));
  EXPECT_EQ(seen, 1);
  std::printf("1 s of silence: %d idle calls in a run of %lu ms\n", idles, took);
  EXPECT_GE(idles, 10);  // every 25 ms asked; 40 expected
}

// A handle of ours that any child could inherit; probes whether the tool got it.
struct InheritableEvent {
  InheritableEvent() {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    h = CreateEventW(&sa, TRUE, FALSE, nullptr);
  }
  ~InheritableEvent() { CloseHandle(h); }
  HANDLE h;
};

// Our standard input replaced for the test, put back afterwards.
struct StdinFile {
  StdinFile(const std::wstring& path, bool inheritable) : path(path) {
    FILE* f = _wfopen(path.c_str(), L"wb");
    std::fputs("tolvane stdin probe\r\n", f);
    std::fclose(f);
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, inheritable};
    h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, &sa, OPEN_EXISTING, 0, nullptr);
    saved = GetStdHandle(STD_INPUT_HANDLE);
    SetStdHandle(STD_INPUT_HANDLE, h);
  }
  ~StdinFile() {
    SetStdHandle(STD_INPUT_HANDLE, saved);
    CloseHandle(h);
    DeleteFileW(path.c_str());
  }
  std::wstring path;
  HANDLE h, saved;
};

TEST_F(ToolFiles, ToolInheritsOnlyTheWriteEndAndStandardInput) {
  InheritableEvent ours;
  StdinFile stdinFile(in + L".stdin", true);
  std::wstring probe = std::to_wstring(uintptr_t(ours.h));
  SetEnvironmentVariableW(L"RCASTRO_PROBE", probe.c_str());
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"handles");
  // As in a host, which has no console: a console child would then get a
  // console (and its window) of its own unless it is told not to.
  FreeConsole();
  platform::ChildProcess child;
  ASSERT_TRUE(child.Start(Command(L"sxt --overlap 0.2 --overwrite"), L""));
  std::printf("job object: %s, handle list: %s\n", child.HoldsDescendants() ? "yes" : "no",
              child.HandlesListed() ? "yes" : "no");
  std::string report;
  char buf[512];
  for (size_t n; (n = child.Read(buf, 511)) > 0;) report.append(buf, n);
  EXPECT_EQ(child.Wait(), 0);
  SetEnvironmentVariableW(L"RCASTRO_PROBE", nullptr);
  std::printf("%s", report.c_str());
  // Lines end in \r\r\n: the tool's text-mode output adds a \r.
  EXPECT_NE(report.find("pipe read ends: 0\r"), std::string::npos);
  EXPECT_NE(report.find("pipe write ends: 1\r"), std::string::npos);
  EXPECT_NE(report.find("stdin: tolvane stdin probe\r"), std::string::npos);
  EXPECT_NE(report.find("console window: no\r"), std::string::npos);
  std::string probeLine = "probe " + std::string(probe.begin(), probe.end()) + ": absent\r";
  EXPECT_NE(report.find(probeLine), std::string::npos);
}

TEST_F(ToolFiles, StandardInputThatCannotBeInheritedDoesNotStopTheTool) {
  StdinFile stdinFile(in + L".stdin", false);
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"handles");
  Recorder r;
  EXPECT_EQ(r.Run(Command(L"sxt --overlap 0.2 --overwrite")), kRunDone);
  EXPECT_TRUE(r.Logged(L"pipe read ends: 0"));
  EXPECT_TRUE(r.Logged(L"stdin: none"));
}

TEST_F(ToolFiles, ToolGetsABrokenPipeWhenWeStopReading) {
  std::wstring report = in + L".report";
  DeleteFileW(report.c_str());
  SetEnvironmentVariableW(L"RCASTRO_REPORT", report.c_str());
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"flood");
  platform::ChildProcess child;
  ASSERT_TRUE(child.Start(Command(L"sxt --overlap 0.2 --overwrite"), L""));
  SetEnvironmentVariableW(L"RCASTRO_REPORT", nullptr);
  DWORD pid = child.ProcessId();
  char buf[512];
  EXPECT_GT(child.Read(buf, 511), 0u);
  child.Close();  // we stop reading; the tool is left running
  bool ended = EndedWithin(pid, 10000);
  EXPECT_TRUE(ended) << "the tool's writes still block";
  if (!ended) EndProcess(pid);
  FILE* f = _wfopen(report.c_str(), L"rb");
  ASSERT_NE(f, nullptr);
  char line[128] = {};
  std::fgets(line, sizeof line, f);
  std::fclose(f);
  DeleteFileW(report.c_str());
  std::printf("%s", line);
  EXPECT_EQ(std::string(line).rfind("broken pipe after ", 0), 0u) << line;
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

}  // namespace
