// Large images are converted on two threads: the writers' blocks by this
// thread and a helper while this one writes them in order, the reader's rows
// split in two halves. The files and planes must be the same bytes as on one
// thread, for every block count and tail, and a failed write must stop both.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "imaging/helper_thread.h"
#include "imaging/result_convert.h"
#include "imaging/tiff_writer.h"
#include "imaging_test_util.h"
#include "platform/fp_env.h"
#include "tests/fpu_words.h"

using namespace tolvane;
using namespace imaging_test;

namespace {

// Sets the size from which work goes to two threads, and puts it back.
struct MinimumBytes {
  size_t saved = ParallelMinimumBytes();
  explicit MinimumBytes(size_t bytes) { SetParallelMinimumBytes(bytes); }
  ~MinimumBytes() { SetParallelMinimumBytes(saved); }
};

constexpr size_t kOneThread = std::numeric_limits<size_t>::max();

// Samples that exercise every branch of the conversions: halves, values
// beyond the clamp, negatives, NaN, infinities, denormals.
std::vector<float> Plane(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> any(-200.0f, 5000.0f);
  const float specials[] = {0.5f, 1.5f, 2.5f, 4095.5f, -0.5f, 65535.5f, 1e30f, -1e30f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1e-40f, -0.0f};
  std::vector<float> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = rng() % 7 == 0 ? specials[rng() % 13] : std::floor(any(rng)) * 0.5f;
  return p;
}

struct WriterCase {
  const char* name;
  bool isFloat, colour;
  int w, h;
};

class TwoThreadWriters : public ::testing::TestWithParam<WriterCase> {};

TEST_P(TwoThreadWriters, FileIsTheSameBytesAsOnOneThread) {
  const WriterCase& c = GetParam();
  ScratchDir dir;
  const size_t n = size_t(c.w) * size_t(c.h);
  const std::vector<float> p0 = Plane(n, 1), p2 = Plane(n, 2), p3 = Plane(n, 3);
  auto write = [&](size_t minimum, const std::string& name) {
    MinimumBytes m(minimum);
    const float scale = c.isFloat ? 1.0f / 4095.0f : 16.0f;
    auto writer = c.isFloat ? WriteTiffFloat : WriteTiff16;
    EXPECT_TRUE(writer(p0.data(), p2.data(), p3.data(), scale, c.w, c.h, c.colour, dir.WPath(name), nullptr));
    return ReadBytes(dir.Path(name));
  };
  const std::vector<uint8_t> one = write(kOneThread, "one.tif"), two = write(0, "two.tif");
  const size_t pixelBytes = (c.isFloat ? 4u : 2u) * (c.colour ? 3u : 1u);
  ASSERT_GT(one.size(), n * pixelBytes);
  ASSERT_EQ(two.size(), one.size());
  EXPECT_TRUE(two == one) << "first difference at byte "
                          << (std::mismatch(one.begin(), one.end(), two.begin()).first - one.begin());
  // The default size sends an image this large to two threads as well.
  EXPECT_TRUE(write(ParallelMinimumBytes(), "default.tif") == one);
}

// Blocks are 1 MiB of whole rows, four in the ring: one block; fewer blocks
// than the ring; a ring wrapped many times with a short last block; a last
// block of one row; odd widths.
INSTANTIATE_TEST_SUITE_P(
    Imaging, TwoThreadWriters,
    ::testing::Values(WriterCase{"Mono16TwoBlocks", false, false, 1024, 600},
                      WriterCase{"Mono16ThreeBlocks", false, false, 1000, 1500},
                      WriterCase{"Colour16ManyBlocks", false, true, 1001, 1499},
                      WriterCase{"Colour16LastBlockOneRow", false, true, 1024, 170 * 6 + 1},
                      WriterCase{"MonoFloatManyBlocks", true, false, 777, 1801},
                      WriterCase{"ColourFloatManyBlocks", true, true, 1000, 1500},
                      WriterCase{"ColourFloatWideRows", true, true, 30000, 100}),
    [](const ::testing::TestParamInfo<WriterCase>& i) { return std::string(i.param.name); });

// A write that fails half-way (the file size limit) ends both threads and
// reports the failure. Run in a child of its own: the limit is the process's.
TEST(TwoThreadWriters, FailedWriteStopsBothThreadsAndFails) {
  ScratchDir dir;
  const int w = 1000, h = 1500;
  const std::vector<float> plane = Plane(size_t(w) * h, 4);
  for (bool isFloat : {false, true}) {
    const std::string path = dir.Path(isFloat ? "float.tif" : "16.tif");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
      rlimit limit{3 << 20, 3 << 20};
      setrlimit(RLIMIT_FSIZE, &limit);
      SetParallelMinimumBytes(0);
      auto writer = isFloat ? WriteTiffFloat : WriteTiff16;
      const bool ok = writer(plane.data(), plane.data(), plane.data(), 1.0f, w, h, true, platform::FromUtf8(path), nullptr);
      _exit(ok ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the writer did not return";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a write past the limit was reported as success";
    EXPECT_EQ(ReadBytes(path).size(), size_t(3) << 20);
  }
}

enum class Source { Grey16, Rgb16, Rgba16, GreyFloat, RgbFloat };

struct ReaderCase {
  Source source;
  int w, h;
  int64_t pixelCount;  // may end inside a row
  bool sharedPlanes;   // the three planes one array
};

// Converts a picture buffer of random bytes into planes.
std::vector<float> Convert(const ReaderCase& c, const std::vector<uint8_t>& bits, size_t minimum) {
  MinimumBytes m(minimum);
  const size_t n = size_t(c.w) * size_t(c.h);
  std::vector<float> planes(3 * n, -7.0f);
  float* p0 = planes.data();
  float* p2 = c.sharedPlanes ? p0 : p0 + n;
  float* p3 = c.sharedPlanes ? p0 : p0 + 2 * n;
  switch (c.source) {
    case Source::Grey16: ConvertGrey16(bits.data(), c.w, c.h, c.pixelCount, p0, 0.25f, false, true, true); break;
    case Source::Rgb16: ConvertRgb16(bits.data(), c.w, c.h, c.pixelCount, p0, p2, p3, 0.25f, false, false, true); break;
    case Source::Rgba16: ConvertRgb16(bits.data(), c.w, c.h, c.pixelCount, p0, p2, p3, 1.0f, true, true, true); break;
    case Source::GreyFloat: ConvertGreyFloat(bits.data(), c.w, c.h, c.pixelCount, p0, 4095.0f); break;
    case Source::RgbFloat: ConvertRgbFloat(bits.data(), c.w, c.h, c.pixelCount, p0, p2, p3, 4095.0f); break;
  }
  return planes;
}

TEST(TwoThreadReader, PlanesAreTheSameAsOnOneThread) {
  const ReaderCase cases[] = {
      {Source::Grey16, 1001, 999, 1001 * 999, false},   {Source::Grey16, 5, 2, 10, false},
      {Source::Grey16, 7, 3, 16, false},                {Source::Rgb16, 333, 301, 333 * 301, false},
      {Source::Rgb16, 333, 301, 333 * 150 + 17, false}, {Source::Rgb16, 333, 301, 333 * 301, true},
      {Source::Rgba16, 64, 65, 64 * 65, false},         {Source::GreyFloat, 999, 3, 999 * 3, false},
      {Source::RgbFloat, 500, 401, 500 * 401, false},   {Source::RgbFloat, 500, 401, 500 * 401, true},
      {Source::RgbFloat, 3, 1, 3, false},
  };
  std::mt19937 rng(5);
  for (const ReaderCase& c : cases) {
    // Pixel bytes, rows padded to four bytes where the format pads: enough for every source.
    std::vector<uint8_t> bits(size_t(c.w) * 12 * size_t(c.h) + 4 * size_t(c.h));
    for (uint8_t& b : bits) b = uint8_t(rng());
    const std::vector<float> one = Convert(c, bits, kOneThread), two = Convert(c, bits, 0);
    EXPECT_EQ(std::memcmp(one.data(), two.data(), one.size() * sizeof(float)), 0)
        << "source " << int(c.source) << ", " << c.w << " x " << c.h << ", " << c.pixelCount << " pixels";
  }
}

// The helper computes with our words, not with whatever the thread that
// started it had (a new thread inherits them here).
TEST(HelperThread, WorksWithOurFloatingPointWords) {
  fpu::Words seen;
  fpu::Set(0x0F7F, 0xFFC0);  // truncation, FTZ and DAZ, round toward zero
  HelperThread helper;
  const bool started = helper.Start([&] { seen = fpu::Get(); });
  helper.Join();
  fpu::Set(0x037F, 0x1F80);
  ASSERT_TRUE(started);
  EXPECT_EQ(seen.control, platform::kOwnX87Control);
  EXPECT_EQ(seen.mxcsr & ~0x3Fu, platform::kOwnMxcsr);
}

}  // namespace
