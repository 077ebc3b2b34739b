// Native soak of the portable pipeline: the dialog without windows does many
// whole runs in one process through the POSIX runner and a POSIX stand-in
// tool, going through the three pages, mono and colour, 16-bit and float
// files and the tool's failures (no result, unreadable, other size, exit in
// the middle, tool missing). Every run's planes are checked. At 10, 100 and N
// runs it counts open file descriptors, heap bytes in use and files in its
// temporary folder: descriptors must stay exactly flat after warm-up, heap
// within a bound, no file may stay. Under ASan, LSan checks for leaks at exit.
//   soak_native [N]   (default 1000 under ASan, 200 otherwise; TOLVANE_SOAK_RUNS too)
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dialog/main_form.h"
#include "dialog/run/host_callback.h"
#include "dialog/settings_store.h"
#include "platform/platform.h"
#include "tools/host/soak_cases.h"

#if defined(__SANITIZE_ADDRESS__)
#define TOLVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOLVANE_ASAN 1
#endif
#endif
#ifdef TOLVANE_ASAN
// The sanitizer's count of live heap bytes (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace tolvane;
using namespace soak;
namespace fs = std::filesystem;

namespace {

// The host: one image, served through the callback.
struct HostImage {
  int w = 0, h = 0;
  bool colour = false;
  std::vector<float> green, red, blue;
  std::vector<int> commands;
} g_host;

intptr_t Callback(uint8_t command, intptr_t handle, intptr_t first, intptr_t second) {
  g_host.commands.push_back(command);
  switch (command) {
    case hcCurrentImage:
      return 1;
    case hcGetSize:
      *reinterpret_cast<int32_t*>(first) = g_host.w;
      *reinterpret_cast<int32_t*>(second) = g_host.h;
      return 1;
    case hcGetPlane: {
      std::vector<float>* p = &g_host.green;
      if (g_host.colour && second == 2) p = &g_host.red;
      if (g_host.colour && second == 3) p = &g_host.blue;
      *reinterpret_cast<float**>(first) = p->data();
      return 1;
    }
    default:
      return 1;
  }
}

int CountEntries(const char* folder) {
  int n = 0;
  if (DIR* d = opendir(folder)) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") ++n;
    closedir(d);
  }
  return n;
}

long long HeapInUse() {
#ifdef TOLVANE_ASAN
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  return static_cast<long long>(mallinfo2().uordblks);
#endif
}

struct Sample {
  int runs;
  int fds;
  long long heap;
  int tempFiles;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef TOLVANE_ASAN
  int total = 1000;
#else
  int total = 200;
#endif
  if (const char* e = std::getenv("TOLVANE_SOAK_RUNS")) total = std::atoi(e);
  if (argc > 1) total = std::atoi(argv[1]);
  if (total < 1) total = 1;
  const long long heapBound = 256 * 1024;

  // A home (settings) and a temporary folder of this process's own, and the
  // stand-in tool first on the program search path.
  const fs::path scratch = fs::temp_directory_path() / ("tolvane-native-soak-" + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch / "home/AppData/Local/Velmorix");
  fs::create_directories(scratch / "temp");
  setenv("HOME", (scratch / "home").c_str(), 1);
  setenv("TMPDIR", (scratch / "temp").c_str(), 1);
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  const std::string withTool = std::string(TOLVANE_SOAK_TOOL_DIR) + ":" + oldPath;
  setenv("PATH", withTool.c_str(), 1);
  unsetenv("RCASTRO_FAIL");
  const std::string tempFolder = (scratch / "temp").string();

  SetHostCallback(Callback);
  auto* form = new TFormTolvane(nullptr);
  form->ShowForm();

  const char* failures[] = {"noresult", "unreadable", "othersize", "midexit", "missing"};
  const int warmUp = std::min(total, 30);
  std::vector<Sample> samples;
  Sample base{0, 0, 0, 0};
  int bad = 0, failureRuns = 0, largeRuns = 0;
  for (int run = 1; run <= total; ++run) {
    // A cycle of 15: ten good runs, a failure after every second one.
    const int pos = (run - 1) % 15;
    const char* fail = pos % 3 == 2 ? failures[pos / 3] : nullptr;
    const int good = (run - 1) / 15 * 10 + pos - pos / 3;
    const int page = good % 3;
    const Kind kind = Kind((good / 3) % 4);
    // One good run of every cycle on a large image; the runs where the counts
    // are taken stay small, so that they compare like with like.
    const bool sampled = run == 10 || run == 100 || run == total || run == warmUp;
    const bool large = !fail && pos - pos / 3 == ((run - 1) / 15) % 10 && !sampled;
    const Image im = MakeImage(kind, run, large);
    largeRuns += large;
    g_host.w = im.w;
    g_host.h = im.h;
    g_host.colour = im.colour;
    // Fresh vectors: a copy into the old ones would keep a large image's capacity.
    g_host.green = std::vector<float>(im.green);
    g_host.red = std::vector<float>(im.red);
    g_host.blue = std::vector<float>(im.blue);
    g_host.commands.clear();

    const bool missing = fail && std::string(fail) == "missing";
    if (fail && !missing) setenv("RCASTRO_FAIL", fail, 1);
    if (missing) setenv("PATH", oldPath.c_str(), 1);
    form->PCMain->SetActivePageIndex(page);
    form->ButStartClick(form->ButStart);
    unsetenv("RCASTRO_FAIL");
    setenv("PATH", withTool.c_str(), 1);

    bool ok;
    if (!fail) {
      const Planes want = Expected(kind, page, im);
      ok = g_host.commands == std::vector<int>{16, 1, 0, 0, 0, 8, 2} && Same(g_host.green, want.p0) &&
           (!im.colour || (Same(g_host.red, want.p2) && Same(g_host.blue, want.p3)));
    } else {
      ++failureRuns;
      ok = Same(g_host.green, im.green) && Same(g_host.red, im.red) && Same(g_host.blue, im.blue);
    }
    if (!ok) {
      ++bad;
      std::printf("soak: run %d (page %d, kind %d, failure %s) went wrong; log:\n", run, page, int(kind),
                  fail ? fail : "none");
      for (const std::wstring& l : form->MemoLog->Lines()->Lines()) std::printf("  %s\n", platform::ToUtf8(l).c_str());
      if (bad > 5) break;
    }
    if (sampled) {
      const Sample s{run, CountEntries("/proc/self/fd"), HeapInUse(), CountEntries(tempFolder.c_str())};
      if (run == warmUp) base = s;
      if (run == 10 || run == 100 || run == total) {
        samples.push_back(s);
        std::printf("soak: runs %d: open descriptors %d, heap in use %lld bytes, temp files %d\n", s.runs, s.fds,
                    s.heap, s.tempFiles);
      }
    }
  }

  bool pass = bad == 0;
  for (const Sample& s : samples) {
    if (s.tempFiles != 0) {
      std::printf("soak: FAIL: %d files left in the temporary folder at run %d\n", s.tempFiles, s.runs);
      pass = false;
    }
    if (s.runs > warmUp && s.fds != base.fds) {
      std::printf("soak: FAIL: %d open descriptors at run %d, %d after warm-up\n", s.fds, s.runs, base.fds);
      pass = false;
    }
  }
  if (total > warmUp) {
    const long long growth = samples.back().heap - base.heap;
    std::printf("soak: heap in use grew by %lld bytes from run %d to run %d (bound %lld)\n", growth, warmUp,
                samples.back().runs, heapBound);
    if (growth > heapBound) pass = false;
  }
  std::printf("soak: %d runs, %d of them failures of the tool, %d on a %d x %d image, %d wrong\n", samples.back().runs,
              failureRuns, largeRuns, kLargeW, kLargeH, bad);

  delete form;
  Autosaver().Entries().Clear();
  fs::remove_all(scratch);
  std::printf("soak: %s\n", pass ? "PASS" : "FAIL");
  return pass ? 0 : 1;
}
