// The tool's console output: chunk rules, and real children through a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "dialog/run/tool_runner.h"
#include "platform/process.h"
#include "toolkit/classes.h"

using namespace tolvane;

namespace {

TEST(ParsePercent, DigitsUpToTheFirstStop) {
  struct { const wchar_t* text; int expected; } cases[] = {
      {L"45", 45}, {L"100", 100}, {L"2.5", 2}, {L"1,5", 1}, {L"", -1}, {L"%", -1},
      {L": 12", 12}, {L"a1b2", 12}, {L".5", -1}, {L"99999999999", -1}, {L"7%3", 7}};
  for (auto& c : cases)
    EXPECT_EQ(ParsePercent(c.text), c.expected) << std::string(c.text, c.text + wcslen(c.text));
  std::wstring withZero = L"4";
  withZero.push_back(L'\0');
  withZero += L"9";
  EXPECT_EQ(ParsePercent(withZero), 4);
}

TEST(TextBetween, FirstMarkerThenTheNextEnd) {
  EXPECT_EQ(TextBetween(L"xx ML version 5, gpu", L"ML version ", L","), L"5");
  EXPECT_EQ(TextBetween(L"a,ML version 4.1,b,", L"ML version ", L","), L"4.1");
  EXPECT_EQ(TextBetween(L"ML version 5", L"ML version ", L","), L"");
  EXPECT_EQ(TextBetween(L"ML version ,", L"ML version ", L","), L"");  // nothing between
  EXPECT_EQ(TextBetween(L"no marker, here", L"ML version ", L","), L"");
}

struct ChunkCase {
  const char* name;
  std::wstring chunk;
  int page, model;
  int progress;          // -1: untouched
  const wchar_t* logged; // nullptr: nothing logged
  const wchar_t* label;  // nullptr: label untouched
  bool dropped;
};

class Chunk : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(Chunk, Rules) {
  const ChunkCase& c = GetParam();
  ChunkAction a = HandleChunk(c.chunk, c.page, c.model);
  EXPECT_EQ(a.progress, c.progress);
  EXPECT_EQ(a.logged, c.logged != nullptr);
  if (c.logged) {
    EXPECT_EQ(a.logText, c.logged);
  }
  EXPECT_EQ(a.setModelLabel, c.label != nullptr);
  if (c.label) {
    EXPECT_EQ(a.modelCaption, c.label);
    EXPECT_TRUE(a.modelLabelVisible);
  }
  EXPECT_EQ(a.dropped, c.dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Chunk,
    ::testing::Values(
        ChunkCase{"Bar", L"45%|#########           | 45/100", 0, 0, 45, nullptr, nullptr, false},
        ChunkCase{"Hundred", L"100%", 0, 0, 100, nullptr, nullptr, false},
        ChunkCase{"DigitsStopAtPoint", L"Processing 2.5%", 0, 0, 2, nullptr, nullptr, false},
        ChunkCase{"PercentFirst", L"%|####|", 0, 0, -1, nullptr, nullptr, false},
        ChunkCase{"PercentAfterBlanksAndBreaks", L"\r\n  7% done\r\n", 0, 0, 7, nullptr, nullptr, false},
        ChunkCase{"LineBesideProgressIsLogged", L"Tile 3 of 9\r\n 33%|###", 0, 0, 33, L"Tile 3 of 9", nullptr, false},
        ChunkCase{"OneLineWithTextAndPercent", L"Tile 3 of 9: 33%|###", 0, 0, 33, nullptr, nullptr, false},
        ChunkCase{"OnlyFourCharsCount", L"12345%", 0, 0, 2345, nullptr, nullptr, false},
        ChunkCase{"Empty", L" \r\n\t ", 0, 0, -1, nullptr, nullptr, false},
        ChunkCase{"Banner", L"Starting\r\n   ____/ /___\r\n", 0, 0, -1, nullptr, nullptr, true},
        ChunkCase{"BannerSpaceUnderscores", L"x __ y", 0, 0, -1, nullptr, nullptr, true},
        ChunkCase{"BannerSlashes", L"/ /", 0, 0, -1, nullptr, nullptr, true},
        ChunkCase{"PlainLineTrimmed", L"  Loading image\r\n", 1, 0, -1, L"Loading image", nullptr, false},
        ChunkCase{"Success", L"Result written: success\r\n", 0, 0, -1, L"=== 100% ===", nullptr, false},
        ChunkCase{"WrittenAlone", L"written", 0, 0, -1, L"written", nullptr, false},
        ChunkCase{"SeveralLines", L"a\r\nb", 2, 0, -1, L"a\r\nb", nullptr, false},
        ChunkCase{"ModelFive", L"Using ML version 5, tile 512", 0, 0, -1, L"Using ML version 5, tile 512", L"5.0", false},
        ChunkCase{"ModelFourOne", L"ML version 4.1, cpu", 0, 0, -1, L"ML version 4.1, cpu", L"4.1", false},
        ChunkCase{"ModelTrimmed", L"ML version  5 , x", 0, 0, -1, L"ML version  5 , x", L"5.0", false},
        ChunkCase{"ModelFourChars", L"ML version 12.3, x", 0, 0, -1, L"ML version 12.3, x", L"12.3", false},
        ChunkCase{"ModelTooLong", L"ML version 12.345, x", 0, 0, -1, L"ML version 12.345, x", nullptr, false},
        ChunkCase{"ModelNoComma", L"ML version 5", 0, 0, -1, L"ML version 5", nullptr, false},
        ChunkCase{"ModelOtherPage", L"ML version 5, x", 1, 0, -1, L"ML version 5, x", nullptr, false},
        ChunkCase{"ModelOlderChosen", L"ML version 5, x", 0, 1, -1, L"ML version 5, x", nullptr, false}),
    [](const ::testing::TestParamInfo<ChunkCase>& i) { return std::string(i.param.name); });

// A burst of output read at once: the lines without a percent sign are shown as
// they would have been alone, the progress comes from the first percent sign.
INSTANTIATE_TEST_SUITE_P(
    Merged, Chunk,
    ::testing::Values(
        ChunkCase{"ErrorThenProgress", L"ERROR: out of memory\r\n 45%|####      | 45/100\r\n", 0, 0, 45,
                  L"ERROR: out of memory", nullptr, false},
        ChunkCase{"ProgressThenError", L" 50%|#####\r\nERROR: tile failed\r\n", 0, 0, 50,
                  L"ERROR: tile failed", nullptr, false},
        ChunkCase{"LinesKeepTheirOrder", L"first\r\n 10%|#\r\nsecond\n 20%|##\rthird", 0, 0, 10,
                  L"first\r\nsecond\r\nthird", nullptr, false},
        ChunkCase{"PartialLinesAtTheEdges", L"ding model\r\n 30%|###\r\nTile 4 o", 0, 0, 30,
                  L"ding model\r\nTile 4 o", nullptr, false},
        ChunkCase{"BlankLinesLeftOut", L"\r\n\r\n 5%|\r\n   \r\nnext\r\n", 0, 0, 5, L"next", nullptr, false},
        ChunkCase{"OnlyProgressLines", L" 60%|######\r\n 70%|#######\r\n", 0, 0, 60, nullptr, nullptr, false},
        ChunkCase{"BannerBesideProgressNotLogged", L"   / /_/ / /\r\n  0%|\r\n", 0, 0, 0, nullptr, nullptr,
                  false},
        ChunkCase{"BannerDropsItsNeighbours", L" ____/ /\r\nMode bxt\r\n 0%|", 0, 0, 0, nullptr, nullptr, false},
        ChunkCase{"SuccessBesideProgress", L"100%|##########\r\nResult image written: success\r\n", 0, 0,
                  100, L"=== 100% ===", nullptr, false},
        ChunkCase{"ModelLineBesideProgress", L"Using ML version 5, tile 512\r\n  0%|", 0, 0, 0,
                  L"Using ML version 5, tile 512", L"5.0", false},
        ChunkCase{"ModelLineOtherPage", L"Using ML version 5, tile 512\r\n  0%|", 2, 0, 0,
                  L"Using ML version 5, tile 512", nullptr, false},
        ChunkCase{"PercentFirstStillLogsOthers", L"%|####\r\nwarning: slow", 0, 0, -1, L"warning: slow",
                  nullptr, false}),
    [](const ::testing::TestParamInfo<ChunkCase>& i) { return std::string(i.param.name); });

// ---- real children ---------------------------------------------------------------

struct Recorder {
  tk::TStrings log;
  std::vector<int> progress;
  std::vector<std::wstring> labels;
  std::vector<std::string> events;  // "L:" log line, "P:" progress, "M" messages after a chunk
  int dispatches = 0;  // processMessages: after a chunk
  int idles = 0;       // idle: while the tool is silent
  int page = 0, model = 0;
  RunSink Sink() {
    RunSink s;
    s.setProgress = [this](int p) {
      progress.push_back(p);
      events.push_back("P:" + std::to_string(p));
    };
    s.setModelLabel = [this](const std::wstring& c, bool) { labels.push_back(c); };
    s.pageIndex = [this] { return page; };
    s.bxtModelIndex = [this] { return model; };
    s.processMessages = [this] {
      ++dispatches;
      // A chunk's log lines are added after its progress.
      for (; logged < log.Count(); ++logged) events.push_back("L:" + std::string(log[logged].begin(), log[logged].end()));
      events.push_back("M");
    };
    s.idle = [this] { ++idles; };
    return s;
  }
  int Run(const std::wstring& cmd, const std::wstring& folder = L"") {
    return RunProcess(cmd, folder, &log, Sink());
  }
  int logged = 0;
};

// A handshake between the child's writes, so that each write is read alone
// however slow the machine: the shell function w (put before the command by
// Define) waits until the reader has taken a chunk and then found the pipe
// empty, or Go is called. The reader's side answers through a FIFO. w gives
// up after 60 s, so a reader that never answers fails the test, not CI.
// The function q waits, through a second FIFO, until the reader has found the
// pipe empty kQuietIdles times in a row: a silence the reader has seen.
class Handshake {
 public:
  Handshake() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = testing::TempDir() + "tolvane_handshake_" + std::to_string(getpid()) + "_" + name;
    quietPath_ = path_ + "_quiet";
    fd_ = MakeFifo(path_);
    quietFd_ = MakeFifo(quietPath_);
  }
  ~Handshake() {
    for (int fd : {fd_, quietFd_})
      if (fd >= 0) close(fd);
    unlink(path_.c_str());
    unlink(quietPath_.c_str());
  }
  // The line starts with a program ("true"): the runner checks its first word.
  std::wstring Define() const {
    auto waitOn = [](const std::string& fifo) {
      return L"timeout 60 dd if='" + std::wstring(fifo.begin(), fifo.end()) + L"' bs=1 count=1 status=none >/dev/null";
    };
    return L"true ; w() { " + waitOn(path_) + L"; }; q() { " + waitOn(quietPath_) + L"; }; ";
  }
  // Lets the child's next w return.
  void Go() { EXPECT_EQ(write(fd_, "\n", 1), 1); }
  // The reader's side: pageIndex is asked for every chunk read (banner art
  // too), and an idle call after it means the pipe was found empty.
  RunSink Wrap(RunSink s) {
    auto page = s.pageIndex;
    s.pageIndex = [this, page] {
      chunkRead_ = true;
      return page ? page() : 0;
    };
    auto idle = s.idle ? s.idle : s.processMessages;
    s.idle = [this, idle] {
      if (chunkRead_) {
        chunkRead_ = false;
        quietIdles_ = 0;
        Go();
      }
      if (++quietIdles_ == kQuietIdles) {
        EXPECT_EQ(write(quietFd_, "\n", 1), 1);
      }
      if (idle) idle();
    };
    return s;
  }

 private:
  static constexpr int kQuietIdles = 3;
  static int MakeFifo(const std::string& path) {
    unlink(path.c_str());
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    // Held open for both sides: a token waits in the FIFO until the child reads it.
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    return fd;
  }
  std::string path_, quietPath_;
  int fd_ = -1, quietFd_ = -1;
  bool chunkRead_ = false;
  int quietIdles_ = 0;  // idle calls since the last chunk
};

// The same output gives the same chunks however long the tool is silent in
// between: each write that the reader finds alone is one chunk, a single
// write longer than 511 bytes comes in reads of 511, and messages are
// dispatched after every chunk but banner art. The child writes again only
// once the reader has taken its last write (w).
struct OutputCase {
  const char* name;
  const wchar_t* command;
  std::vector<std::string> events;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class Output : public ::testing::TestWithParam<OutputCase> {};

TEST_P(Output, GivesTheseChunks) {
  Recorder r;
  Handshake h;
  EXPECT_EQ(RunProcess(h.Define() + GetParam().command, L"", &r.log, h.Wrap(r.Sink())), kRunDone);
  EXPECT_EQ(r.events, GetParam().events);
}

const std::string k511(511, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, Output,
    ::testing::Values(
        OutputCase{"SeparateWrites",
                   L"printf 'Loading\\r\\nTiles: 4\\n'; w; printf ' 40%%|####  |'; w;"
                   L"printf '  / /__/\\n'; w; printf 'ML version 5, gpu\\n'; w;"
                   L"printf '100%%\\n'; w; printf 'image written, success\\n' >&2",
                   {"L:Loading", "L:Tiles: 4", "M", "P:40", "M", "L:ML version 5, gpu", "M", "P:100", "M",
                    "L:=== 100% ===", "M"}},
        OutputCase{"LongSilences", L"q; echo one; w; q; echo two",
                   {"L:one", "M", "L:two", "M"}},
        OutputCase{"OneWriteInReadsOf511", L"head -c 2000 /dev/zero | tr '\\0' x",
                   {"L:" + k511, "M", "L:" + k511, "M", "L:" + k511, "M", "L:" + std::string(467, 'x'), "M"}},
        OutputCase{"ZeroByteEndsTheText", L"printf 'abc\\000def'", {"L:abc", "M"}},
        OutputCase{"BurstInOneWrite", L"printf 'ERROR: disk full\\r\\n 45%%|####\\r\\n'",
                   {"P:45", "L:ERROR: disk full", "M"}},
        OutputCase{"NothingAtAll", L"sleep 0.2", {}}),
    [](const ::testing::TestParamInfo<OutputCase>& i) { return std::string(i.param.name); });

TEST(RunProcess, ChunksBecomeProgressLogAndLabel) {
  Recorder r;
  Handshake h;
  // The handshake makes each printf its own read.
  int code = RunProcess(
      h.Define() +
          L"printf 'Loading\\r\\nTiles: 4\\n'; w; printf ' 40%%|####  |'; w;"
          L"printf '  / /__/\\n'; w; printf 'ML version 5, gpu\\n'; w;"
          L"printf '100%%\\n'; w; printf 'image written, success\\n' >&2",
      L"", &r.log, h.Wrap(r.Sink()));
  EXPECT_EQ(code, kRunDone);
  EXPECT_EQ(r.log.Lines(), (std::vector<std::wstring>{L"Loading", L"Tiles: 4", L"ML version 5, gpu", L"=== 100% ==="}));
  EXPECT_EQ(r.progress, (std::vector<int>{40, 100}));
  EXPECT_EQ(r.labels, (std::vector<std::wstring>{L"5.0"}));
  EXPECT_EQ(r.dispatches, 5);  // every chunk but the banner
}

TEST(RunProcess, ExitCodeIsNotTheResult) {
  Recorder r;
  EXPECT_EQ(r.Run(L"sh -c 'echo failing; exit 3'"), kRunDone);
  EXPECT_EQ(r.log.Lines(), (std::vector<std::wstring>{L"failing"}));
}

TEST(RunProcess, SilentChildEndsAtOnce) {
  Recorder r;
  EXPECT_EQ(r.Run(L"true"), kRunDone);
  EXPECT_EQ(r.log.Count(), 0);
  EXPECT_EQ(r.dispatches, 0);
}

// ---- silence and cancel ------------------------------------------------------

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Gone: no such process, or only its exit status is left (a zombie that its
// new parent has not collected yet).
bool ProcessGone(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  size_t paren = all.rfind(')');
  return paren != std::string::npos && paren + 2 < all.size() && all[paren + 2] == 'Z';
}

bool GoneWithin(pid_t pid, int ms) {
  auto start = Clock::now();
  while (!ProcessGone(pid)) {
    if (MsSince(start) > ms) return false;
    usleep(10000);
  }
  return true;
}

TEST(RunProcess, SilenceKeepsTheWindowsAlive) {
  Recorder r;
  Handshake h;
  RunSink s = r.Sink();
  s.idle = nullptr;  // the dialog gives only processMessages
  std::vector<Clock::time_point> pumps;
  // The tool stays silent until the sixth pump (or 60 s).
  s.processMessages = [&] {
    pumps.push_back(Clock::now());
    if (pumps.size() == 6) h.Go();
  };
  auto start = Clock::now();
  EXPECT_EQ(RunProcess(h.Define() + L"w; echo done", L"", &r.log, s), kRunDone);
  EXPECT_EQ(r.log.Lines(), (std::vector<std::wstring>{L"done"}));
  // One pump after the chunk; the six before it came while the tool was silent.
  ASSERT_GE(pumps.size(), 7u);
  long long longest = std::chrono::duration_cast<std::chrono::milliseconds>(pumps[0] - start).count();
  for (size_t i = 1; i < pumps.size(); ++i)
    longest = std::max<long long>(
        longest, std::chrono::duration_cast<std::chrono::milliseconds>(pumps[i] - pumps[i - 1]).count());
  std::printf("silent 0.6 s: %zu pumps, longest gap %lld ms\n", pumps.size(), longest);
}

TEST(RunProcess, IdleCallsWhileTheEndIsAwaited) {
  Recorder r;
  Handshake h;
  RunSink s = r.Sink();
  // The output ends at once; the process waits for the fifth idle call (or 60 s).
  s.idle = [&] {
    if (++r.idles == 5) h.Go();
  };
  EXPECT_EQ(RunProcess(h.Define() + L"exec >/dev/null 2>&1; w", L"", &r.log, s), kRunDone);
  EXPECT_GE(r.idles, 5);
  EXPECT_EQ(r.dispatches, 0);
}

// Cancels once the log holds a line and the tool has been silent for a few
// idle calls after it, and remembers when.
struct Canceller {
  Recorder r;
  int idlesAtFirstLine = -1;
  Clock::time_point cancelAt{};
  bool cancelled = false;
  RunSink Sink() {
    RunSink s = r.Sink();
    s.cancelRequested = [this] {
      if (idlesAtFirstLine < 0 && r.log.Count() > 0) idlesAtFirstLine = r.idles;
      if (!cancelled && idlesAtFirstLine >= 0 && r.idles >= idlesAtFirstLine + 4) {
        cancelled = true;
        cancelAt = Clock::now();
      }
      return cancelled;
    };
    return s;
  }
  pid_t LoggedPid() const { return r.log.Count() ? pid_t(std::stol(r.log[0])) : -1; }
};

TEST(RunProcess, SilentChildIsCancelledAtOnce) {
  Canceller c;
  // The shell prints its own id and becomes a sleep of 30 s.
  int code = RunProcess(L"echo $$; exec sleep 30", L"", &c.r.log, c.Sink());
  long long took = MsSince(c.cancelAt);
  EXPECT_EQ(code, kRunCancelled);
  ASSERT_TRUE(c.cancelled);
  std::printf("cancel of a silent child returned after %lld ms\n", took);
  EXPECT_LT(took, 15000);  // proves the cancel against the 30 s sleep; a figure otherwise
  EXPECT_TRUE(ProcessGone(c.LoggedPid()));
}

TEST(RunProcess, CancelIsAskedWhileTheToolIsSilent) {
  Recorder r;
  RunSink s = r.Sink();
  int asked = 0;
  // The first chunk would come only after 30 s of silence.
  s.cancelRequested = [&] { return ++asked >= 3; };
  auto start = Clock::now();
  EXPECT_EQ(RunProcess(L"sleep 30; echo late; sleep 30", L"", &r.log, s), kRunCancelled);
  EXPECT_LT(MsSince(start), 15000);
  EXPECT_EQ(r.log.Count(), 0);
}

TEST(RunProcess, CancelEndsWhatTheToolStarted) {
  Canceller c;
  // The grandchild keeps the output open; the tool itself waits for it.
  int code = RunProcess(L"sleep 30 & echo $!; wait", L"", &c.r.log, c.Sink());
  EXPECT_EQ(code, kRunCancelled);
  ASSERT_GT(c.LoggedPid(), 0);
  EXPECT_TRUE(GoneWithin(c.LoggedPid(), 30000));
}

TEST(RunProcess, CancelAfterTheOutputHasEnded) {
  std::string pidFile = testing::TempDir() + "tolvane_runner_cancel_late_" + std::to_string(getpid());
  std::remove(pidFile.c_str());
  Recorder r;
  RunSink s = r.Sink();
  // The child names itself in the file only after its output has ended.
  auto loggedPid = [&] {
    std::ifstream f(pidFile);
    long pid = 0;
    return (f >> pid) ? pid : 0L;
  };
  s.cancelRequested = [&] { return loggedPid() > 0; };
  auto start = Clock::now();
  std::wstring cmd = L"true ; exec >/dev/null 2>&1; echo $$ > '" + std::wstring(pidFile.begin(), pidFile.end()) +
                     L"'; exec sleep 30";
  EXPECT_EQ(RunProcess(cmd, L"", &r.log, s), kRunCancelled);
  EXPECT_LT(MsSince(start), 15000);
  const long pid = loggedPid();
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(ProcessGone(pid_t(pid)));
  std::remove(pidFile.c_str());
}

TEST(RunProcess, CancelBeforeAnyOutputLeavesNothingOpen) {
  Recorder r;
  RunSink s = r.Sink();
  s.cancelRequested = [] { return true; };
  auto countFds = [] {
    int n = 0;
    for (int fd = 0; fd < 1024; ++fd)
      if (fcntl(fd, F_GETFD) != -1) ++n;
    return n;
  };
  int before = countFds();
  EXPECT_EQ(RunProcess(L"echo never; sleep 30", L"", &r.log, s), kRunCancelled);
  EXPECT_EQ(countFds(), before);
  EXPECT_EQ(r.dispatches, 0);
}

TEST(ChildProcess, ReadForGivesUpWhenNothingComes) {
  Handshake h;
  platform::ChildProcess child;
  ASSERT_TRUE(child.Start(h.Define() + L"w; printf late", L""));
  EXPECT_TRUE(child.HoldsDescendants());
  char buf[512];
  EXPECT_EQ(child.ReadFor(buf, 511, 20), platform::ChildProcess::kNoDataYet);
  EXPECT_FALSE(child.WaitFor(0));
  h.Go();
  long n;
  while ((n = child.ReadFor(buf, 511, 20)) == platform::ChildProcess::kNoDataYet) {
  }
  EXPECT_EQ(std::string(buf, size_t(n)), "late");
  EXPECT_EQ(child.ReadFor(buf, 511, 1000), 0);
  EXPECT_TRUE(child.WaitFor(2000));
  EXPECT_EQ(child.Wait(), 0);
}


TEST(RunProcess, MissingProgramIsNotStarted) {
  Recorder r;
  EXPECT_EQ(r.Run(L"\"rc-astro-missing.exe\" bxt -o \"a\" \"b\""), kRunNotStarted);
  EXPECT_EQ(r.Run(L"\"/no/such/folder/rc-astro.exe\" sxt"), kRunNotStarted);
  EXPECT_EQ(r.log.Count(), 0);
}

TEST(RunProcess, MissingWorkingFolderIsNotStarted) {
  Recorder r;
  EXPECT_EQ(r.Run(L"true", L"/no/such/folder"), kRunNotStarted);
}

TEST(RunProcess, WorkingFolderIsTheChildsCurrentFolder) {
  Recorder r;
  EXPECT_EQ(r.Run(L"pwd", L"/usr"), kRunDone);
  EXPECT_EQ(r.log.Lines(), (std::vector<std::wstring>{L"/usr"}));
}

TEST(RunProcess, ChunkTextEndsAtItsFirstZeroByte) {
  Recorder r;
  EXPECT_EQ(r.Run(L"printf 'abc\\000def'"), kRunDone);
  EXPECT_EQ(r.log.Lines(), (std::vector<std::wstring>{L"abc"}));
}

TEST(RunProcess, HandlerFailureGivesTwoAndLeavesNoPipeOpen) {
  Handshake h;
  Recorder r;
  RunSink s = r.Sink();
  s.processMessages = [] { throw std::runtime_error("dispatch failed"); };
  auto countFds = [] {
    int n = 0;
    for (int fd = 0; fd < 1024; ++fd)
      if (fcntl(fd, F_GETFD) != -1) ++n;
    return n;
  };
  int before = countFds();
  EXPECT_EQ(RunProcess(h.Define() + L"echo one; w; echo two", L"", &r.log, h.Wrap(s)), kRunCommFailure);
  EXPECT_EQ(r.log.Lines(), (std::vector<std::wstring>{L"one"}));
  EXPECT_EQ(countFds(), before);
}

TEST(RunProcess, ReadsPageAndModelAtEachChunk) {
  Recorder r;
  RunSink s = r.Sink();
  int chunks = 0;
  s.processMessages = [&] { if (++chunks == 1) r.page = 1; };  // the user changes the tab
  Handshake h;
  EXPECT_EQ(RunProcess(h.Define() + L"echo 'ML version 5, a'; w; echo 'ML version 4, b'", L"", &r.log, h.Wrap(s)),
            kRunDone);
  EXPECT_EQ(r.labels, (std::vector<std::wstring>{L"5.0"}));
}

TEST(RunProcess, FailureTexts) {
  EXPECT_EQ(RunFailureText(kRunNotStarted, L"rc-astro.exe"), L"ERROR: cannot launch: rc-astro.exe");
  EXPECT_EQ(RunFailureText(kRunCommFailure, L"rc-astro.exe"),
            L"ERROR: cannot communicate with rc-astro software");
  EXPECT_EQ(RunFailureText(kRunDone, L"rc-astro.exe"), L"");
}

TEST(ChildProcess, ReportsExitCode) {
  platform::ChildProcess child;
  ASSERT_TRUE(child.Start(L"sh -c 'exit 7'", L""));
  char buf[16];
  EXPECT_EQ(child.Read(buf, sizeof buf), 0u);
  EXPECT_EQ(child.Wait(), 7);
  EXPECT_EQ(child.Wait(), 7);
}

// The child reads the standard input of the process that starts it: a byte put
// into ours comes back out of the child.
TEST(ChildProcess, StdinIsOurs) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "Q", 1), 1);
  close(fds[1]);
  int saved = dup(0);
  dup2(fds[0], 0);
  close(fds[0]);
  Recorder r;
  int code = r.Run(L"head -c 1");
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(code, kRunDone);
  EXPECT_EQ(r.log.Lines(), (std::vector<std::wstring>{L"Q"}));
}

}  // namespace
