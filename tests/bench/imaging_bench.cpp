// Imaging benchmark: the intermediate TIFF writers, the result reader and the
// run's measuring scan on a 6000 x 4000 image, each against a plain baseline
// timed in the same run, and the memory each writer adds at its peak.
// Usage: bench_imaging [folder for the scratch files] [repetitions]
#include <FreeImage.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "dialog/run/measure.h"
#include "imaging/result_reader.h"
#include "imaging/tiff_writer.h"
#include "platform/platform.h"

using namespace tolvane;

// Heap use through operator new, for the writers' own allocations.
static std::atomic<size_t> g_heapNow{0}, g_heapPeak{0};
void* operator new(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  size_t now = g_heapNow += malloc_usable_size(p);
  size_t peak = g_heapPeak;
  while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {}
  return p;
}
void operator delete(void* p) noexcept {
  if (!p) return;
  g_heapNow -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

constexpr int kW = 6000, kH = 4000;

// Best of n runs, in seconds: the least disturbed by the rest of the machine.
double Best(int n, const std::function<void()>& f) {
  double best = 1e30;
  for (int i = 0; i < n; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}

// Resident and heap memory a call adds at its peak, in KiB. The resident
// high-water mark is reset first (clear_refs 5); -1 where that is refused.
struct Added { long residentKb, heapKb; };
Added PeakAdded(const std::function<void()>& f) {
  bool reset = false;
  if (FILE* c = std::fopen("/proc/self/clear_refs", "w")) {
    reset = std::fputs("5", c) >= 0;
    reset = (std::fclose(c) == 0) && reset;
  }
  const long rss0 = StatusKb("VmRSS:");
  const size_t heap0 = g_heapNow;
  g_heapPeak = heap0;
  f();
  return {reset ? StatusKb("VmHWM:") - rss0 : -1, long((g_heapPeak - heap0) / 1024)};
}

bool WritePlain(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return (std::fclose(f) == 0) && ok;
}

std::vector<uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : platform::ToUtf8(platform::TempFolder());
  const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const size_t n = size_t(kW) * kH;
  // A 12-bit camera's whole numbers, different in each plane.
  std::vector<float> p0(n), p2(n), p3(n);
  for (size_t i = 0; i < n; ++i) {
    p0[i] = float((i * 2654435761u >> 7) % 4096);
    p2[i] = float((i * 40503u >> 3) % 4096);
    p3[i] = float((i * 2246822519u >> 11) % 4096);
  }
  std::printf("Imaging benchmark, %d x %d, best of %d, files in %s\n", kW, kH, reps, dir.c_str());
  std::printf("%-44s %10s %10s %8s\n", "", "ours s", "base s", "ratio");

  for (bool colour : {true, false}) {
    const char* kind = colour ? "colour" : "mono";
    for (bool isFloat : {false, true}) {
      const std::string file = dir + "/tolvane-bench-" + kind + (isFloat ? "-float" : "-16") + ".tif";
      const std::wstring wfile = platform::FromUtf8(file);
      const float scale = isFloat ? 1.0f / 4095.0f : 16.0f;
      auto write = [&] {
        bool ok = isFloat ? WriteTiffFloat(p0.data(), colour ? p2.data() : p0.data(), p3.data(), scale, kW, kH, colour, wfile)
                          : WriteTiff16(p0.data(), colour ? p2.data() : p0.data(), p3.data(), scale, kW, kH, colour, wfile);
        if (!ok) std::printf("write failed: %s\n", file.c_str());
      };
      write();
      const std::vector<uint8_t> bytes = Slurp(file);
      const std::string plainFile = file + ".plain";
      double ours = Best(reps, write);
      double base = Best(reps, [&] { WritePlain(plainFile, bytes); });
      std::printf("%-44s %10.3f %10.3f %8.2f\n",
                  (std::string(isFloat ? "WriteTiffFloat " : "WriteTiff16 ") + kind + " vs plain write").c_str(),
                  ours, base, ours / base);
      Added added = PeakAdded(write);
      std::printf("%-44s resident +%ld KiB, heap +%ld KiB (file %.1f MiB)\n",
                  (std::string("  peak memory added, ") + kind).c_str(), added.residentKb, added.heapKb,
                  bytes.size() / 1048576.0);
      std::remove(plainFile.c_str());

      // The reader on the same file against FreeImage's load alone.
      std::vector<float> q0(n), q2(n), q3(n);
      double read = Best(reps, [&] {
        ResultStatus s = ReadResultImage(wfile, q0.data(), colour ? q2.data() : q0.data(), q3.data(),
                                         1.0f / scale, kW, kH, !isFloat);
        if (s != ResultStatus::Ok) std::printf("read failed: %d\n", int(s));
      });
      double load = Best(reps, [&] {
        FIBITMAP* dib = FreeImage_Load(FIF_TIFF, file.c_str(), 0);
        if (dib) FreeImage_Unload(dib);
      });
      std::printf("%-44s %10.3f %10.3f %8.2f\n",
                  (std::string("ReadResultImage ") + kind + (isFloat ? " float" : " 16-bit") + " vs FreeImage_Load").c_str(),
                  read, load, read / load);
      std::remove(file.c_str());
    }
    // The run's measuring scan (maximum of every finite sample of every plane,
    // fraction test at every 256th) against a plain sum of the same samples.
    volatile float sink = 0;
    double scan = Best(reps * 3, [&] {
      ImageMeasure m = MeasureImage(p0.data(), colour ? p2.data() : p0.data(), p3.data(), kW, kH, colour);
      sink = m.maxValue + float(m.isInteger);
    });
    double sum = Best(reps * 3, [&] {
      float s = 0;
      for (size_t i = 0; i < n; ++i) s += p0[i];
      if (colour) {
        for (size_t i = 0; i < n; ++i) s += p2[i];
        for (size_t i = 0; i < n; ++i) s += p3[i];
      }
      sink = s;
    });
    std::printf("%-44s %10.4f %10.4f %8.2f\n", (std::string("MeasureImage ") + kind + " vs summing loop").c_str(),
                scan, sum, scan / sum);
  }
  std::fflush(stderr);
  return 0;
}
