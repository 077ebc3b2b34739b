// The tool's console output: chunk rules, and real children through a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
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
        ChunkCase{"LogLineWithProgressNotLogged", L"Tile 3 of 9\r\n 33%|###", 0, 0, 33, nullptr, nullptr, false},
        ChunkCase{"OnlyFourCharsCount", L"12345%", 0, 0, 2345, nullptr, nullptr, false},
        ChunkCase{"Empty", L" \r\n\t ", 0, 0, -1, nullptr, nullptr, false},
        ChunkCase{"Banner", L"Starting\r\n   ____/ /___\r\n", 0, 0, -1, nullptr, nullptr, true},
        ChunkCase{"BannerSpaceUnderscores", L"x __ y", 0, 0, -1, nullptr, nullptr, true},
        ChunkCase{"BannerSlashes", L"/ /", 0, 0, -1, nullptr, nullptr, true},
        ChunkCase{"PlainLineTrimmed", L"  Loading image\r\n", 1, 0, -1, L"Loading image", nullptr, false},
        ChunkCase{"Success", L"Result written: success\r\n", 0, 0, -1, L"=== 100% ===", nullptr, false},
        ChunkCase{"WrittenAlone", L"written", 0, 0, -1, L"written", nullptr, false},
        ChunkCase{"SeveralLines", L"a\r\nb", 2, 0, -1, L"a\r\nb", nullptr, false},
        ChunkCase{"ModelFive", L"Using ML version 5, tile 512", 0, 0, -1, L"Using ML version 5, tile 512", L"( 5.0 )", false},
        ChunkCase{"ModelFourOne", L"ML version 4.1, cpu", 0, 0, -1, L"ML version 4.1, cpu", L"( 4.1 )", false},
        ChunkCase{"ModelTrimmed", L"ML version  5 , x", 0, 0, -1, L"ML version  5 , x", L"( 5.0 )", false},
        ChunkCase{"ModelTooLong", L"ML version 12.345, x", 0, 0, -1, L"ML version 12.345, x", nullptr, false},
        ChunkCase{"ModelNoComma", L"ML version 5", 0, 0, -1, L"ML version 5", nullptr, false},
        ChunkCase{"ModelOtherPage", L"ML version 5, x", 1, 0, -1, L"ML version 5, x", nullptr, false},
        ChunkCase{"ModelOlderChosen", L"ML version 5, x", 0, 1, -1, L"ML version 5, x", nullptr, false}),
    [](const ::testing::TestParamInfo<ChunkCase>& i) { return std::string(i.param.name); });

// ---- real children ---------------------------------------------------------------

struct Recorder {
  tk::TStrings log;
  std::vector<int> progress;
  std::vector<std::wstring> labels;
  int dispatches = 0;
  int page = 0, model = 0;
  RunSink Sink() {
    RunSink s;
    s.setProgress = [this](int p) { progress.push_back(p); };
    s.setModelLabel = [this](const std::wstring& c, bool) { labels.push_back(c); };
    s.pageIndex = [this] { return page; };
    s.bxtModelIndex = [this] { return model; };
    s.processMessages = [this] { ++dispatches; };
    return s;
  }
  int Run(const std::wstring& cmd, const std::wstring& folder = L"") {
    return RunProcess(cmd, folder, &log, Sink());
  }
};

TEST(RunProcess, ChunksBecomeProgressLogAndLabel) {
  Recorder r;
  // Pauses make each printf its own read.
  int code = r.Run(
      L"printf 'Loading\\r\\nTiles: 4\\n'; sleep 0.15; printf ' 40%%|####  |'; sleep 0.15;"
      L"printf '  / /__/\\n'; sleep 0.15; printf 'ML version 5, gpu\\n'; sleep 0.15;"
      L"printf '100%%\\n'; sleep 0.15; printf 'image written, success\\n' >&2");
  EXPECT_EQ(code, kRunDone);
  EXPECT_EQ(r.log.Lines(), (std::vector<std::wstring>{L"Loading", L"Tiles: 4", L"ML version 5, gpu", L"=== 100% ==="}));
  EXPECT_EQ(r.progress, (std::vector<int>{40, 100}));
  EXPECT_EQ(r.labels, (std::vector<std::wstring>{L"( 5.0 )"}));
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

// tr writes its 600 bytes with one write, so a read asking for more would take
// them whole: only the runner's own 511-byte request splits them.
TEST(RunProcess, ABurstOf600BytesIsReadInChunksOfAtMost511) {
  const wchar_t* burst = L"head -c 600 /dev/zero | tr '\\0' x";
  platform::ChildProcess whole;
  ASSERT_TRUE(whole.Start(burst, L""));
  EXPECT_EQ(whole.Wait(), 0);
  char big[4096];
  EXPECT_EQ(whole.Read(big, sizeof big), 600u);  // the burst lies in the pipe as one piece
  Recorder r;
  EXPECT_EQ(r.Run(burst), kRunDone);
  EXPECT_EQ(r.log.Lines(), (std::vector<std::wstring>{std::wstring(511, L'x'), std::wstring(89, L'x')}));
}

TEST(RunProcess, ChunkTextEndsAtItsFirstZeroByte) {
  Recorder r;
  EXPECT_EQ(r.Run(L"printf 'abc\\000def'"), kRunDone);
  EXPECT_EQ(r.log.Lines(), (std::vector<std::wstring>{L"abc"}));
}

TEST(RunProcess, HandlerFailureGivesTwoAndLeavesNoPipeOpen) {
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
  EXPECT_EQ(RunProcess(L"echo one; sleep 0.2; echo two", L"", &r.log, s), kRunCommFailure);
  EXPECT_EQ(r.log.Lines(), (std::vector<std::wstring>{L"one"}));
  EXPECT_EQ(countFds(), before);
}

TEST(RunProcess, ReadsPageAndModelAtEachChunk) {
  Recorder r;
  RunSink s = r.Sink();
  int chunks = 0;
  s.processMessages = [&] { if (++chunks == 1) r.page = 1; };  // the user changes the tab
  EXPECT_EQ(RunProcess(L"echo 'ML version 5, a'; sleep 0.15; echo 'ML version 4, b'", L"", &r.log, s),
            kRunDone);
  EXPECT_EQ(r.labels, (std::vector<std::wstring>{L"( 5.0 )"}));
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
