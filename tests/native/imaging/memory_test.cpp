// Reading and writing when memory runs out, in a child process whose address
// space is limited to what it has mapped plus a little (as a 32-bit host's
// fills up): the strip reader needs no second copy of the image, FreeImage's
// failed allocation is told from a bad file, and the writers say why they
// failed. Nothing is thrown.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/result_reader.h"
#include "imaging/tiff_writer.h"
#include "imaging_test_util.h"

using namespace tolvane;
using namespace imaging_test;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizer = true;  // the sanitizer reserves terabytes of address space
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizer = true;
#else
constexpr bool kSanitizer = false;
#endif
#else
constexpr bool kSanitizer = false;
#endif

// Large blocks get mappings of their own and give them back when freed (no
// threshold that grows with use), and there is one arena: a helper thread's
// arena reserves 64 MiB up front, where the allocator falls back once a new
// mapping is refused. Neither freed memory of earlier tests nor such a
// reserve may serve the blocks an address-space limit is meant to refuse.
const bool kOwnMappingsForLargeBlocks = mallopt(M_MMAP_THRESHOLD, 64 * 1024) &&
                                        mallopt(M_TRIM_THRESHOLD, 128 * 1024) && mallopt(M_ARENA_MAX, 1);

// Lets this process map only `more` bytes beyond what it has mapped now.
bool LimitAddressSpace(size_t more) {
  std::ifstream status("/proc/self/status");
  std::string key;
  size_t kib = 0;
  while (status >> key)
    if (key == "VmSize:" && status >> kib) break;
  if (kib == 0) return false;
  const rlim_t limit = rlim_t(kib) * 1024 + more;
  const rlimit r{limit, limit};
  return setrlimit(RLIMIT_AS, &r) == 0;
}

constexpr int kW = 2000, kH = 1500;  // a colour float file of 36 MB

struct Image {
  std::vector<float> g, r, b;
  Image() : g(size_t(kW) * kH), r(g.size()), b(g.size()) {
    for (size_t i = 0; i < g.size(); ++i) {
      g[i] = float(i % 1000);
      r[i] = float(i % 3000);
      b[i] = float(i % 7);
    }
  }
};

// The status of a read in a child limited to `more` bytes more, as its exit code.
template <typename Read>
void ExpectInChild(size_t more, Read read, ResultStatus want) {
  EXPECT_EXIT(
      {
        if (!LimitAddressSpace(more)) std::_Exit(100);
        std::_Exit(int(read()));
      },
      ::testing::ExitedWithCode(int(want)), "");
}

class LowMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kSanitizer) GTEST_SKIP() << "address-space limits and the sanitizer do not mix";
    GTEST_FLAG_SET(death_test_style, "fast");
  }
};

TEST_F(LowMemory, StripReaderNeedsNoSecondCopyWhereFreeImageRunsOut) {
  ScratchDir dir;
  Image im;
  ASSERT_TRUE(WriteTiffFloat(im.g.data(), im.r.data(), im.b.data(), 1.0f, kW, kH, true, dir.WPath("f.tif")));
  std::vector<float> g(im.g.size(), -1), r(g), b(g);
  const std::wstring file = dir.WPath("f.tif");
  // 16 MiB more: the strip reader reads the 36 MB file into the planes...
  ExpectInChild(16u << 20, [&] {
    const ResultStatus s = ReadResultImage(file, g.data(), r.data(), b.data(), 1.0f, kW, kH, true);
    return s == ResultStatus::Ok && g == im.g && r == im.r && b == im.b ? s : ResultStatus::NotLoaded;
  }, ResultStatus::Ok);
  // ...where FreeImage cannot hold the picture, and says so.
  ExpectInChild(16u << 20, [&] {
    const ResultStatus s = ReadResultImageWithFreeImage(file, g.data(), r.data(), b.data(), 1.0f, kW, kH, true);
    return s == ResultStatus::OutOfMemory && std::all_of(g.begin(), g.end(), [](float v) { return v == -1; })
               ? s
               : ResultStatus::Ok;
  }, ResultStatus::OutOfMemory);
  // With room, both read it as before.
  ASSERT_EQ(ReadResultImageWithFreeImage(file, g.data(), r.data(), b.data(), 1.0f, kW, kH, true), ResultStatus::Ok);
  EXPECT_EQ(g, im.g);
}

// A file FreeImage cannot read at all stays "not loaded" in the same child.
TEST_F(LowMemory, BadFileIsNotTakenForLackOfMemory) {
  ScratchDir dir;
  {
    std::ofstream f(dir.Path("junk.tif"), std::ios::binary);
    f << "II*" << '\0' << "not a directory";
  }
  std::vector<float> g(16, -1);
  const std::wstring file = dir.WPath("junk.tif");
  ExpectInChild(16u << 20, [&] {
    return ReadResultImageWithFreeImage(file, g.data(), g.data(), g.data(), 1.0f, 4, 4, true);
  }, ResultStatus::NotLoaded);
}

// Large strips are read whole into a buffer of their own; when it cannot be
// had, nothing is written.
TEST_F(LowMemory, StripBufferOutOfMemoryLeavesThePlanes) {
  if (!HaveTool("tiffcp")) GTEST_SKIP() << "tiffcp (libtiff-tools) not installed";
  ScratchDir dir;
  Image im;
  ASSERT_TRUE(WriteTiffFloat(im.g.data(), im.r.data(), im.b.data(), 1.0f, kW, kH, true, dir.WPath("f.tif")));
  bool ok = false;
  imaging_test::Run("tiffcp -c none -r 170 " + dir.Path("f.tif") + " " + dir.Path("big-strips.tif") + " 2>&1", &ok);
  ASSERT_TRUE(ok);
  std::vector<float> g(im.g.size(), -1), r(g), b(g);
  const std::wstring file = dir.WPath("big-strips.tif");
  ExpectInChild(1u << 20, [&] {
    const ResultStatus s = ReadResultImage(file, g.data(), r.data(), b.data(), 1.0f, kW, kH, true);
    return std::all_of(g.begin(), g.end(), [](float v) { return v == -1; }) ? s : ResultStatus::Ok;
  }, ResultStatus::OutOfMemory);
}

TEST_F(LowMemory, WritersSayMemoryRanOut) {
  ScratchDir dir;
  Image im;
  for (bool isFloat : {false, true}) {
    const std::wstring file = dir.WPath(isFloat ? "w-float.tif" : "w-16.tif");
    EXPECT_EXIT(
        {
          if (!LimitAddressSpace(256u << 10)) std::_Exit(100);
          WriteFailure why = WriteFailure::None;
          const bool written =
              isFloat ? WriteTiffFloat(im.g.data(), im.r.data(), im.b.data(), 1.0f, kW, kH, true, file, &why)
                      : WriteTiff16(im.g.data(), im.r.data(), im.b.data(), 1.0f, kW, kH, true, file, &why);
          std::_Exit(written ? 1 : why == WriteFailure::Memory ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "")
        << (isFloat ? "float" : "16-bit");
  }
  // A file that cannot be created is not a lack of memory.
  WriteFailure why = WriteFailure::None;
  EXPECT_FALSE(WriteTiff16(im.g.data(), im.g.data(), im.g.data(), 1.0f, 4, 4, false, dir.WPath("no/such.tif"), &why));
  EXPECT_EQ(why, WriteFailure::File);
  EXPECT_TRUE(WriteTiff16(im.g.data(), im.g.data(), im.g.data(), 1.0f, 4, 4, false, dir.WPath("ok.tif"), &why));
  EXPECT_EQ(why, WriteFailure::None);
}

TEST(FreeImageMessages, AllocationFailuresAreToldApart) {
  struct Case { const char* text; bool memory; } cases[] = {
      {"Memory allocation failed", true},
      {"DIB allocation failed, maybe caused by an invalid image size or by a lack of memory", true},
      {"No space for strip buffer", true},
      {"Warning: parsing error. Image may be incomplete or contain invalid data !", false},
      {"Unable to handle this format: bitspersample = 12, samplesperpixel = 1, photometric = 1", false},
      {"Corrupted tiled TIFF file", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FreeImageSaysOutOfMemory(c.text), c.memory) << c.text;
  EXPECT_FALSE(FreeImageSaysOutOfMemory(nullptr));
}

}  // namespace
