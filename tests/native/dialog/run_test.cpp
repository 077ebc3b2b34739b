// The run driver without windows: a host served by a test callback, and a
// stand-in rc-astro.exe (a shell script on PATH) that copies a prepared
// result, writes garbage, writes nothing or stays silent. Every test has its
// own scratch folder for the temporary files, the tool and the settings.
#include <gtest/gtest.h>

#include <signal.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dialog/main_form.h"
#include "dialog/run/host_callback.h"
#include "dialog/run/measure.h"
#include "dialog/settings_store.h"
#include "imaging/tiff_writer.h"
#include "platform/platform.h"
#include "toolkit/backend.h"
#include "toolkit/backend_test.h"

// After the project headers: it declares Windows-like types of its own.
#include <FreeImage.h>

using namespace tolvane;
using namespace tk;
namespace fs = std::filesystem;

namespace {

// ---- the host --------------------------------------------------------------------

struct FakeHost {
  int width = 8, height = 6;
  std::vector<float> plane;  // monochrome: one array for indices 0, 2 and 3
  std::vector<int> commands;
  int throwAt = -1;          // a command at which the host throws
  std::function<void(int)> onCommand;
};
FakeHost* g_host = nullptr;

intptr_t HostCall(uint8_t command, intptr_t handle, intptr_t first, intptr_t second) {
  FakeHost& h = *g_host;
  h.commands.push_back(command);
  if (h.onCommand) h.onCommand(command);
  if (command == h.throwAt) throw std::runtime_error("host failure");
  switch (command) {
    case hcCurrentImage: return 77;
    case hcGetSize:
      *reinterpret_cast<int32_t*>(first) = h.width;
      *reinterpret_cast<int32_t*>(second) = h.height;
      return 0;
    case hcGetPlane: *reinterpret_cast<float**>(first) = h.plane.data(); return 0;
    default: return 0;
  }
}

// ---- the stand-in tool -------------------------------------------------------------

// Its mode comes from the environment, which the child inherits. It leaves a
// mark when it starts, so a test can tell that it never ran.
const char kTool[] = R"(#!/bin/sh
prev=""; out=""; in=""
for a in "$@"; do [ "$prev" = "-o" ] && out=$a; prev=$a; in=$a; done
echo started > "$RUN_TEST_MARK"
case "$RUN_TEST_MODE" in
  copy) cp "$RUN_TEST_RESULT" "$out" ;;
  garbage) printf 'this is no picture' > "$out" ;;
  nothing) ;;
  silent) echo "Loading the model"; sleep 300 ;;
esac
)";

std::wstring W(const fs::path& p) { return platform::FromUtf8(p.string()); }
std::string Narrow(const std::wstring& s) { return platform::ToUtf8(s); }

class RunDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '-';
    root = fs::temp_directory_path() / ("tolvane-run-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "temp");
    fs::create_directories(root / "AppData/Local/Velmorix");
    oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("HOME", root.c_str(), 1);
    setenv("PATH", ((root / "bin").string() + ":" + oldPath).c_str(), 1);
    setenv("RUN_TEST_MARK", (root / "tool-started").c_str(), 1);
    setenv("RUN_TEST_RESULT", (root / "result.tif").c_str(), 1);
    setenv("RUN_TEST_MODE", "copy", 1);
    {
      std::ofstream f(root / "bin/rc-astro.exe");
      f << kTool;
    }
    fs::permissions(root / "bin/rc-astro.exe", fs::perms::owner_all);

    // Whole numbers up to 4095: scale 16, a 16-bit file, results rounded back.
    host.plane.resize(size_t(host.width * host.height));
    for (size_t i = 0; i < host.plane.size(); ++i) host.plane[i] = float((i * 97) % 4096);
    host.plane[3] = 4095;
    original = host.plane;
    // The prepared result: every sample 1000, which comes back as 1000 / 16 = 62.5 -> 62.
    std::vector<float> result(host.plane.size(), 1000.0f);
    ASSERT_TRUE(WriteTiff16(result.data(), result.data(), result.data(), 1.0f, host.width, host.height, false,
                            W(root / "result.tif")));
    g_host = &host;
    SetHostCallback(&HostCall);
    Autosaver().Entries().Clear();

    form = new TFormTolvane(nullptr);
    form->TempFolder = W(root / "temp") + L"/";
    form->ShowForm();
  }

  void TearDown() override {
    backend::SetProcessMessagesHook(nullptr);
    delete form;
    backend::ProcessMessages();
    SetHostCallback(nullptr);
    g_host = nullptr;
    setenv("HOME", oldHome.c_str(), 1);
    setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(root);
  }

  void Start() {
    host.commands.clear();
    fs::remove(root / "tool-started");
    form->ButStartClick(form->ButStart);
  }
  std::wstring LastLine() {
    auto* l = form->MemoLog->Lines();
    return l->Count() ? (*l)[l->Count() - 1] : L"";
  }
  bool ToolStarted() { return fs::exists(root / "tool-started"); }
  size_t TempEntries() { return size_t(std::distance(fs::directory_iterator(root / "temp"), {})); }
  // Idle again: Start usable, nothing running, the gauge empty.
  void ExpectIdle() {
    EXPECT_TRUE(form->ButStart->Enabled());
    EXPECT_FALSE(form->RunInProgress());
    EXPECT_EQ(form->GauLog->Progress(), 0);
  }
  void ExpectNormalRun() {
    setenv("RUN_TEST_MODE", "copy", 1);
    Start();
    EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0, 8, 2})) << Narrow(form->MemoLog->Lines()->Text());
    EXPECT_EQ(host.plane, std::vector<float>(original.size(), 62.0f));
    EXPECT_EQ(TempEntries(), 0u);
    ExpectIdle();
  }

  fs::path root;
  std::string oldHome, oldPath;
  FakeHost host;
  std::vector<float> original;
  TFormTolvane* form = nullptr;
};

TEST_F(RunDriverTest, NormalRunPoursTheResultAndCleansUp) { ExpectNormalRun(); }

// A failure inside the run (here the host throwing once the tool has run and
// both temporary files exist) must not leave Start dead or files behind.
TEST_F(RunDriverTest, AFailingStageStillCleansUpAndStartWorksAgain) {
  for (int failing : {int(hcBeforeUpdate), int(hcImageUpdated)}) {
    SCOPED_TRACE(failing);
    host.throwAt = failing;
    host.plane = original;
    EXPECT_THROW(Start(), std::runtime_error);
    EXPECT_TRUE(ToolStarted());
    EXPECT_EQ(TempEntries(), 0u) << "temporary files left behind";
    ExpectIdle();
    host.throwAt = -1;
    host.plane = original;
    ExpectNormalRun();
  }
}

TEST_F(RunDriverTest, UnreadableResultIsSaidAndThePlanesStay) {
  setenv("RUN_TEST_MODE", "garbage", 1);
  Start();
  EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0, 8, 2}));
  EXPECT_EQ(LastLine(), L"Plugin error: cannot read result image.");
  EXPECT_EQ(host.plane, original);
  EXPECT_EQ(TempEntries(), 0u);
}

// The temporary input cannot be written: the run stops before the tool.
TEST_F(RunDriverTest, UnwritableInputStopsBeforeTheTool) {
  struct Case {
    const char* what;
    std::function<void()> arrange, undo;
  };
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const std::wstring goodFolder = form->TempFolder;
  const Case cases[] = {
      {"missing folder", [&] { form->TempFolder = W(root / "no-such-folder") + L"/"; },
       [&] { form->TempFolder = goodFolder; }},
      // A file size limit makes the writes fail part-way: a partial file is left.
      {"disk full part-way",
       [&] {
         signal(SIGXFSZ, SIG_IGN);
         rlimit small = saved;
         small.rlim_cur = 100;
         setrlimit(RLIMIT_FSIZE, &small);
       },
       [&] { setrlimit(RLIMIT_FSIZE, &saved); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    Start();
    c.undo();
    const std::wstring input = form->TempInputFile;
    EXPECT_EQ(LastLine(), L"Plugin error: cannot write temporary file " + input + L".");
    EXPECT_FALSE(ToolStarted());
    EXPECT_FALSE(platform::FileExists(input));
    EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0}));
    EXPECT_EQ(host.plane, original);
    EXPECT_EQ(TempEntries(), 0u);
    ExpectIdle();
  }
  ExpectNormalRun();
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;  // it reserves terabytes of address space
#else
constexpr bool kAddressSanitizer = false;
#endif

// Large blocks get mappings of their own and give them back when freed (no
// threshold that grows with use), and there is one arena: a helper thread's
// arena reserves 64 MiB up front, where the allocator falls back once a new
// mapping is refused. Neither freed memory of earlier tests nor such a
// reserve may serve the blocks an address-space limit is meant to refuse.
const bool kOwnMappingsForLargeBlocks = mallopt(M_MMAP_THRESHOLD, 64 * 1024) &&
                                        mallopt(M_TRIM_THRESHOLD, 128 * 1024) && mallopt(M_ARENA_MAX, 1);

// Limits this process's address space to what it has mapped now plus `more`,
// as a crowded 32-bit host's is.
bool LimitAddressSpace(size_t more) {
  std::ifstream status("/proc/self/status");
  std::string key;
  size_t kib = 0;
  while (status >> key)
    if (key == "VmSize:" && status >> kib) break;
  const rlimit r{rlim_t(kib) * 1024 + more, rlim_t(kib) * 1024 + more};
  return kib > 0 && setrlimit(RLIMIT_AS, &r) == 0;
}

// Runs in a child whose address space is nearly full: the log's last line,
// the planes and the temporary folder tell the outcome, as the exit code.
class LowMemoryRunTest : public RunDriverTest {
 protected:
  void SetUp() override {
    if (kAddressSanitizer) GTEST_SKIP() << "address-space limits and the sanitizer do not mix";
    RunDriverTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "fast");
    // A mono image of 3000 x 2000 whole numbers (24 MB of planes, a 12 MB file).
    host.width = 3000;
    host.height = 2000;
    host.plane.assign(size_t(host.width) * host.height, 0.0f);
    for (size_t i = 0; i < host.plane.size(); ++i) host.plane[i] = float((i * 97) % 4096);
    original = host.plane;
  }
  // The prepared result at the host's size, every sample 1000 (62 once read back).
  void PrepareResult(const char* name, FREE_IMAGE_FORMAT format) {
    FIBITMAP* dib = FreeImage_AllocateT(FIT_UINT16, host.width, host.height);
    ASSERT_NE(dib, nullptr);
    for (int y = 0; y < host.height; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(dib, y));
      std::fill(row, row + host.width, uint16_t(1000));
    }
    ASSERT_TRUE(FreeImage_Save(format, dib, (root / name).c_str(), format == FIF_TIFF ? TIFF_NONE : 0));
    FreeImage_Unload(dib);
    setenv("RUN_TEST_RESULT", (root / name).c_str(), 1);
  }
  // Exit code 0 when the run ended with `line` (empty: no error in the log),
  // the tool ran or not, the planes changed or not, and no temporary file was
  // left; otherwise a bit for each of these that failed.
  void ExpectRunInChild(size_t more, const std::wstring& line, bool toolRuns, bool planesChange) {
    EXPECT_EXIT(
        {
          if (!LimitAddressSpace(more)) std::_Exit(10);
          Start();
          int code = 0;
          const std::wstring log = form->MemoLog->Lines()->Text();
          if (line.empty() ? log.find(L"Plugin error") != std::wstring::npos : LastLine() != line) code |= 1;
          if (ToolStarted() != toolRuns) code |= 2;
          if ((host.plane == original) == planesChange) code |= 4;
          if (planesChange && !std::all_of(host.plane.begin(), host.plane.end(), [](float v) { return v == 62.0f; }))
            code |= 4;
          if (TempEntries() != 0) code |= 8;
          if (form->RunInProgress() || !form->ButStart->Enabled()) code |= 16;
          std::_Exit(code);
        },
        ::testing::ExitedWithCode(0), "")
        << Narrow(line);
  }
};

// The result's reader needs a second copy of the image only for results that
// are not TIFF: with 8 MiB to spare the TIFF is read, the same picture as a
// PGM is not, and the log says memory ran out, not that the result is bad.
TEST_F(LowMemoryRunTest, ReadingSaysMemoryRanOut) {
  PrepareResult("result.tif", FIF_TIFF);
  ExpectRunInChild(8u << 20, L"", true, true);
  PrepareResult("result.pgm", FIF_PGM);
  ExpectRunInChild(8u << 20, L"Plugin error: not enough memory to read the result image.", true, false);
}

TEST_F(LowMemoryRunTest, WritingSaysMemoryRanOut) {
  ExpectRunInChild(256u << 10, L"Plugin error: not enough memory to write the temporary file.", false, false);
}

// Whatever name the run picks (it depends on the clock), something already
// stands there: a readable picture of the right size, or a folder that cannot
// be deleted as a file.
class StaleResultTest : public RunDriverTest {
 protected:
  // From now until 16 s after the last name is placed (placing takes a while on
  // a busy machine); the names repeat every 160 s, so at most that many.
  void PlaceAtEveryNameOfTheNextSeconds(const std::function<void(const fs::path&)>& place) {
    const uint32_t first = platform::TickCount();
    for (uint32_t t = first; int32_t(t - (platform::TickCount() + 16000u)) < 0 && t - first < 160000u; t += 16u)
      place(root / "temp" / ("Out" + Narrow(TempFileName(form->Left(), form->Top(), t))));
  }
};

TEST_F(StaleResultTest, AnOldResultIsDeletedBeforeTheTool) {
  PlaceAtEveryNameOfTheNextSeconds([&](const fs::path& p) { fs::copy_file(root / "result.tif", p); });
  const size_t placed = TempEntries();
  setenv("RUN_TEST_MODE", "nothing", 1);
  Start();
  EXPECT_EQ(LastLine(), L"Plugin error: cannot find result image.");
  EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_EQ(host.plane, original);
  EXPECT_EQ(TempEntries(), placed - 1);  // the one at this run's name is gone
}

TEST_F(StaleResultTest, AnOldResultThatCannotBeDeletedStopsTheRun) {
  PlaceAtEveryNameOfTheNextSeconds([&](const fs::path& p) { fs::create_directory(p); });
  Start();
  EXPECT_EQ(LastLine(), L"Plugin error: cannot delete the old result file " + form->TempOutputFile + L".");
  EXPECT_FALSE(ToolStarted());
  EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_EQ(host.plane, original);
  ExpectIdle();
}

// ---- cancelling ----------------------------------------------------------------------

TEST_F(RunDriverTest, CancelRequestAnswersZeroWithoutARun) {
  TMessage m{kRemoteMessage, kRemoteCancel, intptr_t(kRemoteCancel), -1, false};
  form->WndProc(m);
  EXPECT_TRUE(m.Handled);
  EXPECT_EQ(m.Result, 0);
  uint16_t key = VK_ESCAPE;
  form->KeyDown(key, 0);
  EXPECT_EQ(key, VK_ESCAPE);  // without a run Esc is not taken
}

struct CancelCase {
  const char* name;
  // Asks the form to stop; returns what the request answered.
  std::function<intptr_t(TFormTolvane*)> cancel;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class CancelTest : public RunDriverTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, SilentToolIsStoppedAndNothingIsTouched) {
  setenv("RUN_TEST_MODE", "silent", 1);
  std::vector<intptr_t> answers;
  backend::SetProcessMessagesHook([&] {
    if (answers.empty() && form->RunInProgress()) answers.push_back(GetParam().cancel(form));
  });
  const auto t0 = std::chrono::steady_clock::now();
  Start();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  backend::SetProcessMessagesHook(nullptr);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], 1);
  EXPECT_LT(seconds, 60.0) << "the tool sleeps 300 s";
  EXPECT_EQ(LastLine(), L"Run cancelled.");
  EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_EQ(host.plane, original);
  EXPECT_EQ(TempEntries(), 0u);
  ExpectIdle();
  ExpectNormalRun();
}

INSTANTIATE_TEST_SUITE_P(
    Requests, CancelTest,
    ::testing::Values(CancelCase{"Escape",
                                 [](TFormTolvane* f) -> intptr_t {
                                   uint16_t key = VK_ESCAPE;
                                   f->KeyDown(key, 0);
                                   return key == 0 ? 1 : 0;
                                 }},
                      CancelCase{"Message1044",
                                 [](TFormTolvane* f) -> intptr_t {
                                   TMessage m{kRemoteMessage, kRemoteCancel, intptr_t(kRemoteCancel), -1, false};
                                   f->WndProc(m);
                                   return m.Result;
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A release that arrives while the run pumps messages (the host closing)
// waits until the run has unwound; the form is destroyed by the next loop.
TEST_F(RunDriverTest, ReleaseDuringARunWaitsUntilItHasUnwound) {
  setenv("RUN_TEST_MODE", "silent", 1);
  FormTolvane = form;
  bool released = false;
  backend::SetProcessMessagesHook([&] {
    if (!released) {
      released = true;
      form->RequestCancel();
      form->Release();
    }
  });
  Start();
  backend::SetProcessMessagesHook(nullptr);
  EXPECT_TRUE(released);
  ASSERT_EQ(FormTolvane, form) << "destroyed under the running code";
  EXPECT_EQ(LastLine(), L"Run cancelled.");
  EXPECT_EQ(TempEntries(), 0u);
  backend::ProcessMessages();
  EXPECT_EQ(FormTolvane, nullptr);
  form = nullptr;
  EXPECT_TRUE(fs::exists(root / "AppData/Local/Velmorix/Tolvane.ini"));  // destruction saved the settings
}

}  // namespace
