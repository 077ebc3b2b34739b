// When the tool's output ends: once its own process has ended and what is in
// the pipe is read, whoever else still holds the pipe; a read of no bytes is
// not the end; what the tool leaves running is ended with the run.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialog/run/tool_runner.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "toolkit/classes.h"

using namespace tolvane;
namespace fs = std::filesystem;

namespace {

struct ToolRun {
  tk::TStrings log;
  int idles = 0;
  bool cancel = false;
  int Go(const std::wstring& cmd) {
    RunSink s;
    s.idle = [this] { ++idles; };
    s.cancelRequested = [this] { return cancel; };
    return RunProcess(cmd, L"", &log, s);
  }
  std::wstring Text() const { return log.Text(); }
};

// Whether a process of that id is still alive (a zombie counts as gone).
bool Alive(long pid) {
  if (pid <= 0 || kill(pid_t(pid), 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), {});
  size_t close = all.rfind(')');
  return close == std::string::npos || close + 2 >= all.size() || all[close + 2] != 'Z';
}

bool GoneWithin(long pid, int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (!Alive(pid)) return true;
    usleep(20000);
  }
  return !Alive(pid);
}

std::string PidFile() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return (fs::temp_directory_path() /
          ("tolvane-tool-end-" + std::to_string(getpid()) + "-" + info->name() + ".pid"))
      .string();
}

long ReadPid(const std::string& file) {
  long pid = 0;
  std::ifstream(file) >> pid;
  return pid;
}

// The helper inherits the tool's output and outlives it by 300 s: the run ends
// with the tool, and the helper is ended with it.
TEST(ToolEnd, AHelperHoldingThePipeDoesNotHoldTheRun) {
  const std::string pidFile = PidFile();
  ToolRun r;
  const auto t0 = std::chrono::steady_clock::now();
  const std::wstring cmd = platform::FromUtf8("sleep 300 & echo $! > '" + pidFile + "'; echo tool done");
  EXPECT_EQ(r.Go(cmd), kRunDone);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const long helper = ReadPid(pidFile);
  std::remove(pidFile.c_str());
  EXPECT_LT(seconds, 60.0) << "the run waited for the helper, which lives 300 s";
  EXPECT_EQ(r.log.Lines(), (std::vector<std::wstring>{L"tool done"}));
  ASSERT_GT(helper, 0);
  EXPECT_TRUE(GoneWithin(helper, 30000)) << "the helper was left running";
}

// What the tool wrote just before it ended is read whole, in chunks.
TEST(ToolEnd, OutputLeftInThePipeAtTheEndIsRead) {
  ToolRun r;
  EXPECT_EQ(r.Go(L"sleep 30 & head -c 1500 /dev/zero | tr '\\0' x; printf '\\nlast\\n'"), kRunDone);
  EXPECT_NE(r.Text().find(L"last"), std::wstring::npos);
  size_t xs = 0;
  for (wchar_t c : r.Text()) xs += c == L'x';
  EXPECT_EQ(xs, 1500u);
}

// Reads that complete with no bytes (as a zero-byte write gives on Windows)
// come before the real output: reading goes on.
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

TEST(ToolEnd, AReadOfNoBytesIsNotTheEnd) {
  g_emptyReads = 3;
  platform::SetReadHook(&EmptyReads);
  ToolRun r;
  const int result = r.Go(L"printf 'one\\n'; printf 'two\\n'");
  platform::SetReadHook(nullptr);
  EXPECT_EQ(result, kRunDone);
  EXPECT_EQ(g_emptyReads, 0);
  EXPECT_NE(r.Text().find(L"one"), std::wstring::npos);
  EXPECT_NE(r.Text().find(L"two"), std::wstring::npos);
}

// A failed read ends reading; the run waits for the tool as before, and a
// tool that writes on is not left blocking on a full pipe.
TEST(ToolEnd, AFailedReadEndsReadingAndTheToolIsNotLeftRunning) {
  const std::string pidFile = PidFile();
  platform::SetReadHook(&FailedRead);
  ToolRun r;
  const std::wstring cmd =
      platform::FromUtf8("echo $$ > '" + pidFile + "'; while :; do echo flooding the pipe; done");
  const int result = r.Go(cmd);
  platform::SetReadHook(nullptr);
  const long tool = ReadPid(pidFile);
  std::remove(pidFile.c_str());
  EXPECT_EQ(result, kRunDone);
  EXPECT_EQ(r.log.Count(), 0);
  ASSERT_GT(tool, 0);
  EXPECT_TRUE(GoneWithin(tool, 5000));
}

}  // namespace
