// Imaging benchmark: the intermediate TIFF writers, the result reader and the
// run's measuring scan, each against a plain baseline timed in the same run
// (the two alternate, round by round), for a colour and a monochrome image;
// where the time goes (conversion alone, a memcpy of the same bytes as the
// floor); and the memory each writer and the reader add at their peak. The
// reader reads our TIFF files in strips; its FreeImage path is timed too.
//
// Usage: bench_imaging [folder] [rounds] [width height] [all] [cpu]
//   folder  scratch files (default: the temporary folder)
//   rounds  timed rounds of each step (default 5); the best of each is shown
//   all     also run every kernel level this processor has (scalar, SSE2, AVX2)
//   cpu     time the process's processor time (every thread, user and system)
//           instead of the wall clock: the work done rather than the wait
// Built natively with -DTOLVANE_BENCHMARKS=ON, and in the Windows builds, where
// files go through the _wfopen path and FreeImage is the DLL.
#ifdef _WIN32
#include <windows.h>  // before FreeImage.h, which otherwise declares Windows types of its own
#undef DeleteFile     // platform::DeleteFile
#endif
#include <FreeImage.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "dialog/run/measure.h"
#include "imaging/helper_thread.h"
#include "imaging/result_convert.h"
#include "imaging/result_reader.h"
#include "imaging/sample_kernels.h"
#include "imaging/tiff_writer.h"
#include "platform/file.h"
#include "platform/platform.h"

using namespace tolvane;

// Heap use through operator new (the writers' own buffers): each block carries
// its size in front.
static size_t g_heapNow = 0, g_heapPeak = 0;
void* operator new(size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  std::memcpy(p, &n, sizeof n);
  g_heapNow += n;
  g_heapPeak = std::max(g_heapPeak, g_heapNow);
  return static_cast<char*>(p) + 16;
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try {
    return operator new(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept {
  if (!p) return;
  char* base = static_cast<char*>(p) - 16;
  size_t n;
  std::memcpy(&n, base, sizeof n);
  g_heapNow -= n;
  std::free(base);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

double ProcessCpuSeconds();  // user + system time of every thread of the process

namespace {

// What a round is timed by: wall-clock time, what a user waits; or (`cpu`
// given) the processor time of every thread of the process, user and system,
// which on a crowded machine leaves out the time spent waiting for a
// processor. Large images are converted on two threads, so their processor
// time is the sum of both threads' work. System time includes the copy into
// the page cache that a write does in the caller's thread.
bool g_cpuTime = false;

double Seconds(const std::function<void()>& f) {
  if (g_cpuTime) {
    const double t0 = ProcessCpuSeconds();
    f();
    return ProcessCpuSeconds() - t0;
  }
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Ours and the baseline alternate, so a disturbance from the rest of the
// machine hits both alike; each keeps its best round. `prepare` runs untimed
// before each of them.
struct Pair { double ours = 1e30, base = 1e30; };
Pair TimePair(int rounds, const std::function<void()>& ours, const std::function<void()>& base,
              const std::function<void()>& prepare = [] {}) {
  Pair p;
  for (int i = 0; i < rounds; ++i) {
    prepare();
    p.ours = std::min(p.ours, Seconds(ours));
    prepare();
    p.base = std::min(p.base, Seconds(base));
  }
  return p;
}

double Best(int rounds, const std::function<void()>& f) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) best = std::min(best, Seconds(f));
  return best;
}

void Line(const std::string& what, Pair p, const char* base) {
  std::printf("%-40s %9.4f %9.4f %7.2f  (%s)\n", what.c_str(), p.ours, p.base, p.ours / p.base, base);
}

void Part(const std::string& what, double s, double floor) {
  std::printf("  %-38s %9.4f           %7.2f x the memcpy floor\n", what.c_str(), s, s / floor);
}

// The same bytes written as one block through the same file functions.
bool WritePlain(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  FILE* f = platform::OpenFile(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return (std::fclose(f) == 0) && ok;
}

std::vector<uint8_t> Slurp(const std::wstring& path) {
  std::vector<uint8_t> out;
  if (FILE* f = platform::OpenFile(path, "rb")) {
    std::fseek(f, 0, SEEK_END);
    out.resize(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
    std::fclose(f);
  }
  return out;
}

FIBITMAP* LoadPlain(const std::wstring& path) {
#ifdef _WIN32
  return FreeImage_LoadU(FIF_TIFF, path.c_str(), 0);
#else
  return FreeImage_Load(FIF_TIFF, platform::ToUtf8(path).c_str(), 0);
#endif
}

long ResidentPeakAddedKb(const std::function<void()>& f);

struct Image {
  int w, h;
  size_t n;
  std::vector<float> p0, p2, p3;
};

void RunKind(const Image& im, bool colour, const std::wstring& dir, int rounds) {
  const char* kind = colour ? "colour" : "mono";
  const size_t n = im.n;
  const float* p2 = colour ? im.p2.data() : im.p0.data();
  for (bool isFloat : {false, true}) {
    const std::string name = std::string(isFloat ? "float " : "16-bit ") + kind;
    const std::wstring file = dir + platform::FromUtf8(std::string("tolvane-bench-") + kind + (isFloat ? "-float" : "-16") + ".tif");
    const std::wstring plainFile = file + L".plain";
    const float scale = isFloat ? 1.0f / 4095.0f : 16.0f;
    auto write = [&] {
      bool ok = isFloat ? WriteTiffFloat(im.p0.data(), p2, im.p3.data(), scale, im.w, im.h, colour, file)
                        : WriteTiff16(im.p0.data(), p2, im.p3.data(), scale, im.w, im.h, colour, file);
      if (!ok) std::printf("write failed\n");
    };
    write();
    std::vector<uint8_t> bytes = Slurp(file);
    // Each write makes a new file, as a run does: rewriting a file in place
    // makes some file systems (ext4) start writing it out at its close.
    Pair w = TimePair(rounds, write, [&] { WritePlain(plainFile, bytes); }, [&] {
      platform::DeleteFile(file);
      platform::DeleteFile(plainFile);
    });
    Line((isFloat ? "WriteTiffFloat " : "WriteTiff16 ") + std::string(kind), w, "plain write");
    // Where the time goes: the conversion into a block of memory, the same
    // bytes copied with memcpy (the floor), the plain write.
    const samples::Kernels& k = samples::Active();
    const size_t spp = colour ? 3 : 1, rowBytes = size_t(im.w) * spp * (isFloat ? 4 : 2);
    const size_t blockRows = std::max<size_t>(1, 1024 * 1024 / std::max<size_t>(rowBytes, 1));  // as the writers
    std::vector<uint8_t> block(blockRows * rowBytes + 64), copy(bytes.size());
    double convert = Best(rounds, [&] {
      for (int y = im.h - 1; y >= 0; --y) {
        const size_t base = size_t(y) * im.w;
        uint8_t* d = block.data() + (size_t(y) % blockRows) * rowBytes;
        if (isFloat) {
          if (colour) k.toRowFloatRgb(p2 + base, im.p0.data() + base, im.p3.data() + base, im.w, scale, (float*)d);
          else k.toRowFloat(im.p0.data() + base, im.w, scale, (float*)d);
        } else {
          if (colour) k.toRow16Rgb(p2 + base, im.p0.data() + base, im.p3.data() + base, im.w, scale, (uint16_t*)d);
          else k.toRow16(im.p0.data() + base, im.w, scale, (uint16_t*)d);
        }
      }
    });
    double floor = Best(rounds, [&] { std::memcpy(copy.data(), bytes.data(), bytes.size()); });
    Part("conversion alone, one thread", convert, floor);
    Part("plain write alone", w.base, floor);
    Part("ours", w.ours, floor);
    Part("memcpy of the file's bytes", floor, floor);
    g_heapPeak = g_heapNow;
    const size_t heap0 = g_heapNow;
    platform::DeleteFile(file);
    long resident = ResidentPeakAddedKb(write);
    std::printf("  peak memory added: heap +%zu KiB, resident %s%ld KiB; file %.1f MiB\n",
                (g_heapPeak - heap0) / 1024, resident < 0 ? "(n/a) " : "+", resident < 0 ? 0 : resident,
                bytes.size() / 1048576.0);
    platform::DeleteFile(plainFile);
    // Memory is short in a 32-bit process: the reader's part needs neither copy.
    std::vector<uint8_t>().swap(copy);
    const size_t fileBytes = bytes.size();
    std::vector<uint8_t>().swap(bytes);

    // The reader on the same file against FreeImage's load alone.
    std::vector<float> q0(n), q2(n), q3(n);
    Pair r = TimePair(rounds, [&] {
      ResultStatus s = ReadResultImage(file, q0.data(), colour ? q2.data() : q0.data(), q3.data(), 1.0f / scale,
                                       im.w, im.h, !isFloat);
      if (s != ResultStatus::Ok) std::printf("read failed: %d\n", int(s));
    }, [&] {
      FIBITMAP* dib = LoadPlain(file);
      if (dib) FreeImage_Unload(dib);
    });
    Line("ReadResultImage " + name, r, "FreeImage_Load");
    // The FreeImage path alone (every result but a TIFF), as the reader was
    // before TIFF results were read in strips.
    Pair rf = TimePair(rounds, [&] {
      ResultStatus s = ReadResultImageWithFreeImage(file, q0.data(), colour ? q2.data() : q0.data(), q3.data(),
                                                    1.0f / scale, im.w, im.h, !isFloat);
      if (s != ResultStatus::Ok) std::printf("read failed: %d\n", int(s));
    }, [&] {
      FIBITMAP* dib = LoadPlain(file);
      if (dib) FreeImage_Unload(dib);
    });
    Line("  through FreeImage " + name, rf, "FreeImage_Load");
    {
      g_heapPeak = g_heapNow;
      const size_t heap0 = g_heapNow;
      long resident = ResidentPeakAddedKb([&] {
        ReadResultImage(file, q0.data(), colour ? q2.data() : q0.data(), q3.data(), 1.0f / scale, im.w, im.h,
                        !isFloat);
      });
      std::printf("  peak memory added by the reader: heap +%zu KiB, resident %s%ld KiB\n", (g_heapPeak - heap0) / 1024,
                  resident < 0 ? "(n/a) " : "+", resident < 0 ? 0 : resident);
    }
    if (FIBITMAP* dib = LoadPlain(file)) {
      const uint8_t* bits = FreeImage_GetBits(dib);
      const float inv = 1.0f / scale;
      float* g2 = colour ? q2.data() : q0.data();
      double conv = Best(rounds, [&] {
        if (isFloat) {
          if (colour) ConvertRgbFloat(bits, im.w, im.h, int64_t(n), q0.data(), g2, q3.data(), inv);
          else ConvertGreyFloat(bits, im.w, im.h, int64_t(n), q0.data(), inv);
        } else {
          if (colour) ConvertRgb16(bits, im.w, im.h, int64_t(n), q0.data(), g2, q3.data(), inv, false, true, true);
          else ConvertGrey16(bits, im.w, im.h, int64_t(n), q0.data(), inv, false, true, true);
        }
      });
      // The floor: the picture's pixel bytes copied into the planes, one after the other.
      const size_t pixelBytes = fileBytes - (isFloat ? (colour ? 240 : 208) : 128);
      double floorIn = Best(rounds, [&] {
        size_t done = 0;
        for (float* q : {q0.data(), q2.data(), q3.data()}) {
          const size_t part = std::min(n * 4, pixelBytes - done);
          std::memcpy(q, bits + done, part);
          done += part;
        }
      });
      Part("conversion alone (threads as in ours)", conv, floorIn);
      Part("FreeImage_Load alone", r.base, floorIn);
      Part("ours", r.ours, floorIn);
      Part("memcpy of the pixel bytes", floorIn, floorIn);
      FreeImage_Unload(dib);
    }
    platform::DeleteFile(file);
  }
  // The measuring scan against a plain sum of the same samples, with eight
  // partial sums so that the sum runs at memory speed.
  volatile float sink = 0;
  auto sum = [&](const float* p) {
    float s[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
      for (int j = 0; j < 8; ++j) s[j] += p[i + j];
    for (; i < n; ++i) s[0] += p[i];
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
  };
  Pair sc = TimePair(rounds * 3, [&] {
    ImageMeasure m = MeasureImage(im.p0.data(), p2, im.p3.data(), im.w, im.h, colour);
    sink = m.maxValue + float(m.isInteger);
  }, [&] { sink = sum(im.p0.data()) + (colour ? sum(im.p2.data()) + sum(im.p3.data()) : 0.0f); });
  Line(std::string("MeasureImage ") + kind, sc, "summing loop");
  (void)sink;
}

}  // namespace

#ifdef _WIN32
double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  auto s = [](FILETIME t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7; };
  return s(kernel) + s(user);
}
#else
#include <time.h>
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
#endif

#ifdef __linux__
#include <fstream>
namespace {
long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return -1;
}
// The resident high-water mark, reset first (clear_refs 5); -1 where refused.
long ResidentPeakAddedKb(const std::function<void()>& f) {
  bool reset = false;
  if (FILE* c = std::fopen("/proc/self/clear_refs", "w")) {
    reset = std::fputs("5", c) >= 0;
    reset = (std::fclose(c) == 0) && reset;
  }
  const long rss0 = StatusKb("VmRSS:");
  f();
  return reset ? StatusKb("VmHWM:") - rss0 : -1;
}
}  // namespace
#else
namespace {
long ResidentPeakAddedKb(const std::function<void()>& f) {
  f();
  return -1;
}
}  // namespace
#endif

int main(int argc, char** argv) {
  std::wstring dir = argc > 1 ? platform::FromUtf8(argv[1]) : platform::TempFolder();
  if (!dir.empty() && dir.back() != L'/' && dir.back() != L'\\') dir += L'/';
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int w = argc > 4 ? std::max(1, std::atoi(argv[3])) : 6000;
  const int h = argc > 4 ? std::max(1, std::atoi(argv[4])) : 4000;
  bool allLevels = false;
  for (int i = 5; i < argc; ++i) {
    allLevels = allLevels || std::strcmp(argv[i], "all") == 0;
    g_cpuTime = g_cpuTime || std::strcmp(argv[i], "cpu") == 0;
  }

  Image im{w, h, size_t(w) * size_t(h), {}, {}, {}};
  // A 12-bit camera's whole numbers, different in each plane.
  im.p0.resize(im.n);
  im.p2.resize(im.n);
  im.p3.resize(im.n);
  for (size_t i = 0; i < im.n; ++i) {
    im.p0[i] = float((i * 2654435761u >> 7) % 4096);
    im.p2[i] = float((i * 40503u >> 3) % 4096);
    im.p3[i] = float((i * 2246822519u >> 11) % 4096);
  }
  std::printf("Imaging benchmark, %d x %d, best of %d rounds, files in %s, %zu-bit build, %s time\n", w, h,
              rounds, platform::ToUtf8(dir).c_str(), sizeof(void*) * 8, g_cpuTime ? "process processor" : "wall-clock");
  std::printf("Conversions of more than %.0f MiB run on two threads.\n", double(ParallelMinimumBytes()) / 1048576.0);
  std::vector<samples::Level> levels{samples::ActiveLevel()};
  if (allLevels) levels = {samples::Level::Scalar, samples::Level::Sse2, samples::Level::Avx2};
  for (samples::Level level : levels) {
    if (!samples::Available(level)) continue;
    samples::UseLevel(level);
    std::printf("\nKernels: %s\n%-40s %9s %9s %7s\n", samples::LevelName(level), "", "ours s", "base s", "ratio");
    for (bool colour : {true, false}) RunKind(im, colour, dir, rounds);
  }
  std::fflush(stdout);
  return 0;
}
