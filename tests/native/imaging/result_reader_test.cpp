/*
 * Reads files into host planes through ReadResultImage. The files are saved through FreeImage,
 * written by the TIFF writers here, or copied by tiffcp. Host owns three planes filled with
 * kUntouched and reads a file into them with a given inverse scale and integer flag. Untouched
 * then tells whether a refused read left every plane sample alone. The cases cover each accepted
 * sample type and its plane mapping, rounding only for integer data, refused types and sizes,
 * unreadable files, a format found by content, wide names, and libtiff's own strip layouts.
 */
#include "imaging/result_reader.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "imaging/tiff_writer.h"
#include "imaging_test_util.h"

using namespace tolvane;
using namespace imaging_test;

namespace {

// Fill value for the planes; any sample still equal to it was not written by the reader.
constexpr float kUntouched = -7.0f;

// p0 receives grey, or green for colour files; p2 receives red and p3 blue, as the type test below
// checks.
struct Host {
  int w, h;
  std::vector<float> p0, p2, p3;
  Host(int w_, int h_) : w(w_), h(h_), p0(size_t(w_) * h_, kUntouched), p2(p0), p3(p0) {}
  // Forwards the planes with the inverse scale, then the width and height Host was made with, then
  // the integer flag.
  ResultStatus Read(const std::wstring& file, float inverseScale = 1.0f, bool isInteger = true) {
    return ReadResultImage(file, p0.data(), p2.data(), p3.data(), inverseScale, w, h, isInteger);
  }
  // True only if all three planes still hold kUntouched in every sample.
  bool Untouched() const {
    auto same = [](const std::vector<float>& p) {
      return std::all_of(p.begin(), p.end(), [](float v) { return v == kUntouched; });
    };
    return same(p0) && same(p2) && same(p3);
  }
};

// Sample value for (x, y, channel) in the accepted-type pictures: distinct,
// whole, and within every type's range (negative for the signed type).
double Value(int x, int y, int c, bool negative) {
  // For example, x = 2, y = 1, c = 0 gives 1120. The largest value here, 1243 at x = 4, y = 2, c =
  // 3, fits int16 when negated.
  double v = 1000 + 100 * y + 10 * x + c;
  return negative ? -v : v;
}

struct TypeCase {
  const char* name;
  FREE_IMAGE_TYPE type;
  // 4 for Rgba16, whose fourth channel no plane receives.
  int channels;      // samples per pixel in the picture
  bool isFloat;
  // Set only for Int16, so that the signed read is exercised.
  bool negative;
};

class ResultTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ResultTypes, AcceptedTypeFillsThePlanes) {
  const TypeCase& c = GetParam();
  ScratchDir dir;
  // Width 5: odd, so 16-bit grey and RGB16 rows carry padding.
  const int w = 5, h = 3;
  auto value = [&](int x, int y, int ch) { return Value(x, y, ch, c.negative); };
  bool saved = false;
  // The sample type is chosen to match the scanline layout FreeImage uses for c.type.
  if (c.isFloat) saved = SaveWithFreeImage<float>(dir.Path("r.tif"), c.type, w, h, c.channels, value);
  else if (c.type == FIT_INT16) saved = SaveWithFreeImage<int16_t>(dir.Path("r.tif"), c.type, w, h, c.channels, value);
  else saved = SaveWithFreeImage<uint16_t>(dir.Path("r.tif"), c.type, w, h, c.channels, value);
  ASSERT_TRUE(saved);

  Host host(w, h);
  // Inverse scale 0.5 with integer data: for example, 1121 times 0.5 is 560.5, which rounds to
  // 560.
  ASSERT_EQ(host.Read(dir.WPath("r.tif"), 0.5f, true), ResultStatus::Ok);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;  // buffer rows are copied without flipping
      // Whole values times 0.5 end in .5 for odd ones: rounding to even shows.
      auto want = [&](int ch) { return float(std::nearbyint(value(x, y, ch) * 0.5)); };
      // Grey pictures fill p0 only, and the colour planes keep their fill value.
      if (c.channels == 1) {
        EXPECT_EQ(host.p0[i], want(0)) << x << "," << y;
        EXPECT_EQ(host.p2[i], kUntouched);
        EXPECT_EQ(host.p3[i], kUntouched);
      } else {
        // Channel 0 (red) goes to p2, channel 1 (green) to p0, and channel 2 (blue) to p3.
        EXPECT_EQ(host.p2[i], want(0)) << x << "," << y;
        EXPECT_EQ(host.p0[i], want(1)) << x << "," << y;
        EXPECT_EQ(host.p3[i], want(2)) << x << "," << y;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Imaging, ResultTypes,
    ::testing::Values(TypeCase{"Uint16", FIT_UINT16, 1, false, false},
                      TypeCase{"Int16", FIT_INT16, 1, false, true},
                      TypeCase{"Float", FIT_FLOAT, 1, true, false},
                      TypeCase{"Rgb16", FIT_RGB16, 3, false, false},
                      TypeCase{"Rgba16", FIT_RGBA16, 4, false, false},
                      TypeCase{"Rgbf", FIT_RGBF, 3, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResultReader, SixteenBitResultsAreRoundedOnlyForIntegerData) {
  ScratchDir dir;
  const uint16_t samples[] = {65520, 8, 24, 40, 31};
  ASSERT_TRUE(SaveWithFreeImage<uint16_t>(dir.Path("g.tif"), FIT_UINT16, 5, 1, 1,
                                          [&](int x, int, int) { return samples[x]; }));
  Host host(5, 1);
  // With the integer flag the reader rounds: at 1/16, 8 gives 0.5 then 0, and 40 gives 2.5 then 2.
  ASSERT_EQ(host.Read(dir.WPath("g.tif"), float(1.0 / 16), true), ResultStatus::Ok);
  EXPECT_EQ(host.p0, (std::vector<float>{4095, 0, 2, 2, 2}));
  // Without the flag the same samples keep their fractions.
  ASSERT_EQ(host.Read(dir.WPath("g.tif"), float(1.0 / 16), false), ResultStatus::Ok);
  EXPECT_EQ(host.p0, (std::vector<float>{4095, 0.5f, 1.5f, 2.5f, 1.9375f}));
}

TEST(ResultReader, RefusedTypesLeaveThePlanesUntouched) {
  ScratchDir dir;
  auto one = [](int, int, int) { return 1; };
  // Each file is saved while the table is built; the loop below only checks that every save
  // succeeded.
  struct Case { const char* name; bool saved; } cases[] = {
      {"grey8.tif", SaveWithFreeImage<uint8_t>(dir.Path("grey8.tif"), FIT_BITMAP, 4, 2, 1, one)},
      {"uint32.tif", SaveWithFreeImage<uint32_t>(dir.Path("uint32.tif"), FIT_UINT32, 4, 2, 1, one)},
      {"int32.tif", SaveWithFreeImage<int32_t>(dir.Path("int32.tif"), FIT_INT32, 4, 2, 1, one)},
      {"double.tif", SaveWithFreeImage<double>(dir.Path("double.tif"), FIT_DOUBLE, 4, 2, 1, one)},
      {"rgbaf.tif", SaveWithFreeImage<float>(dir.Path("rgbaf.tif"), FIT_RGBAF, 4, 2, 4, one)},
      {"complex.tif", SaveWithFreeImage<double>(dir.Path("complex.tif"), FIT_COMPLEX, 4, 2, 2, one)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.saved) << c.name;
    Host host(4, 2);
    // Each of these types must be refused before any plane sample is written.
    EXPECT_EQ(host.Read(dir.WPath(c.name)), ResultStatus::UnsupportedType) << c.name;
    EXPECT_TRUE(host.Untouched()) << c.name;
  }
  // An 8-bit colour picture (FreeImage's own bitmap type) likewise.
  FIBITMAP* rgb8 = FreeImage_Allocate(4, 2, 24);
  ASSERT_TRUE(FreeImage_Save(FIF_TIFF, rgb8, dir.Path("rgb8.tif").c_str(), TIFF_NONE));
  FreeImage_Unload(rgb8);
  Host host(4, 2);
  EXPECT_EQ(host.Read(dir.WPath("rgb8.tif")), ResultStatus::UnsupportedType);
  EXPECT_TRUE(host.Untouched());
}

TEST(ResultReader, SidesUpTo24000Accepted) {
  ScratchDir dir;
  // 24000 is the largest side accepted here, and 24001 in either direction gives TooLarge.
  struct Case { int w, h; ResultStatus want; } cases[] = {
      {24000, 1, ResultStatus::Ok}, {1, 24000, ResultStatus::Ok},
      {24001, 1, ResultStatus::TooLarge}, {1, 24001, ResultStatus::TooLarge}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SaveWithFreeImage<uint16_t>(dir.Path("big.tif"), FIT_UINT16, c.w, c.h, 1,
                                            [](int x, int y, int) { return 5 + (x + y) % 7; }));
    Host host(c.w, c.h);
    EXPECT_EQ(host.Read(dir.WPath("big.tif")), c.want) << c.w << "x" << c.h;
    if (c.want == ResultStatus::Ok) {
      EXPECT_EQ(host.p0.front(), 5.0f);
      // The last sample is (w - 1, h - 1): for 24000 by 1 that is 5 + 23999 % 7 = 5 + 3 = 8.
      EXPECT_EQ(host.p0.back(), float(5 + (c.w + c.h - 2) % 7));
    } else {
      EXPECT_TRUE(host.Untouched());
    }
  }
}

// A result of another shape would be poured in with the wrong row length.
TEST(ResultReader, ResultOfAnotherSizeIsRefused) {
  ScratchDir dir;
  ASSERT_TRUE(SaveWithFreeImage<uint16_t>(dir.Path("r.tif"), FIT_UINT16, 5, 3, 1, [](int, int, int) { return 9; }));
  // Every size differs from the file's 5 by 3, including 15 by 1 with the same sample count, so a
  // matching count alone is not enough to be accepted.
  for (auto size : {std::pair<int, int>{3, 5}, {5, 4}, {4, 3}, {15, 1}}) {
    Host host(size.first, size.second);
    EXPECT_EQ(host.Read(dir.WPath("r.tif")), ResultStatus::SizeMismatch) << size.first << "x" << size.second;
    EXPECT_TRUE(host.Untouched());
  }
}

TEST(ResultReader, UnreadableFilesAreNotLoaded) {
  ScratchDir dir;
  {
    FILE* f = std::fopen(dir.Path("junk.tif").c_str(), "wb");
    // fputs stops at the embedded NUL, so the file holds only the three bytes before it.
    std::fputs("II*\0 not really a tiff", f);
    std::fclose(f);
    f = std::fopen(dir.Path("junk.xyz").c_str(), "wb");
    std::fputs("nothing any library knows", f);
    std::fclose(f);
  }
  // A missing file, a header with nothing after it, and content no library reads must all give
  // NotLoaded.
  for (const char* name : {"missing.tif", "junk.tif", "junk.xyz"}) {
    Host host(2, 2);
    EXPECT_EQ(host.Read(dir.WPath(name)), ResultStatus::NotLoaded) << name;
    EXPECT_TRUE(host.Untouched()) << name;
  }
  EXPECT_EQ(LoadResultDib(dir.WPath("missing.tif"), 0), nullptr);
}

TEST(ResultReader, FormatIsFoundByContentBeforeName) {
  ScratchDir dir;
  // Saved as TIFF under a .png name, yet read as Ok, so the format comes from the file's content.
  ASSERT_TRUE(SaveWithFreeImage<float>(dir.Path("result.png"), FIT_FLOAT, 2, 1, 1, [](int x, int, int) { return 3 + x; }));
  Host host(2, 1);
  EXPECT_EQ(host.Read(dir.WPath("result.png")), ResultStatus::Ok);
  EXPECT_EQ(host.p0, (std::vector<float>{3, 4}));
}

TEST(ResultReader, WideFileNames) {
  ScratchDir dir;
  const std::string name = "r\xC3\xA9sultat-\xE6\x98\x9F.tif";  // résultat-星.tif
  ASSERT_TRUE(SaveWithFreeImage<uint16_t>(dir.Path(name), FIT_UINT16, 2, 1, 1, [](int x, int, int) { return 40 + x; }));
  Host host(2, 1);
  EXPECT_EQ(host.Read(dir.WPath(name)), ResultStatus::Ok);
  EXPECT_EQ(host.p0, (std::vector<float>{40, 41}));
  std::vector<float> p(2, 1000);
  // The writer must also create a file under a wide name; Exists looks for it by its UTF-8 path.
  ASSERT_TRUE(WriteTiff16(p.data(), p.data(), p.data(), 1, 2, 1, false, dir.WPath("\xE6\x98\x9F-in.tif")));
  EXPECT_TRUE(Exists(dir.Path("\xE6\x98\x9F-in.tif")));
}

// Files written by libtiff itself (tiffcp) in layouts other than ours.
TEST(ResultReader, LibtiffWrittenLayouts) {
  if (!HaveTool("tiffcp")) GTEST_SKIP() << "tiffcp (libtiff-tools) not installed";
  ScratchDir dir;
  // An odd width, so the 16-bit colour rows are not a multiple of four bytes.
  const int w = 7, h = 5;
  std::vector<float> g(w * h), r(w * h), b(w * h);
  for (int i = 0; i < w * h; ++i) { g[i] = float(i); r[i] = float(500 + i); b[i] = float(900 + i); }
  ASSERT_TRUE(WriteTiff16(g.data(), r.data(), b.data(), 1, w, h, true, dir.WPath("rgb16.tif")));
  // A mono float file from g alone; the mono write passes nullptr for the third plane.
  ASSERT_TRUE(WriteTiffFloat(g.data(), g.data(), nullptr, 1, w, h, false, dir.WPath("float.tif")));
  // LZW, deflate with one row a strip, and uncompressed with two rows a strip.
  for (const char* options : {"-c lzw", "-c zip -r 1", "-c none -r 2"}) {
    for (const char* src : {"rgb16", "float"}) {
      const std::string in = dir.Path(std::string(src) + ".tif"), out = dir.Path("copy.tif");
      bool ok = false;
      imaging_test::Run(std::string("tiffcp ") + options + " '" + in + "' '" + out + "' 2>&1", &ok);
      ASSERT_TRUE(ok) << options << " " << src;
      Host host(w, h);
      ASSERT_EQ(host.Read(platform::FromUtf8(out)), ResultStatus::Ok) << options << " " << src;
      // p0 holds green from the colour file and grey from the float file, and both were written
      // from g.
      EXPECT_EQ(host.p0, g) << options << " " << src;
      if (std::string(src) == "rgb16") {
        EXPECT_EQ(host.p2, r) << options;
        EXPECT_EQ(host.p3, b) << options;
      }
    }
  }
}

}  // namespace
