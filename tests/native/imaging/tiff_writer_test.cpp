/*
 * Checks the 16-bit and float TIFF writers against the exact bytes they must produce. Header
 * layouts are rebuilt field by field with Le and compared with the start of each file. Pixel bytes
 * are then found after fixed header sizes (128 for 16-bit, 208 for grey float, 240 for colour
 * float) to test scaling, clamping, rounding, row order and channel order. The rest covers
 * TiffCanDescribe's limits and writes that are refused, overwrite, or fail on a missing folder, a
 * full device or a disk that fills part-way.
 */
#include "imaging/tiff_writer.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

#include "imaging_test_util.h"

using namespace tolvane;
using namespace imaging_test;

namespace {

enum class Kind { Int16, Float };

// Picks the writer for kind, so parameterised tests run both with identical arguments.
bool Write(Kind kind, const float* p0, const float* p2, const float* p3, float scale, int w, int h,
           bool colour, const std::wstring& path) {
  return kind == Kind::Int16 ? WriteTiff16(p0, p2, p3, scale, w, h, colour, path)
                             : WriteTiffFloat(p0, p2, p3, scale, w, h, colour, path);
}

// Format A header, built from its field table.
std::vector<uint8_t> ExpectedHeader16(uint32_t w, uint32_t h, bool colour) {
  const uint32_t spp = colour ? 3 : 1;
  Le le;
  // "II" marks little-endian, then magic 42, the directory at offset 8, nine 12-byte entries (tag,
  // type, count, value) and a zero link ending at 122. The three 16s fill 122..127: colour points
  // entry 258 at them, while grey stores 16 inline but still writes them, so both headers are 128
  // bytes and pixels start at 128 (entry 273).
  le.text("II", 2).u16(42).u32(8).u16(9)
      .entry(254, 4, 1, 0)
      .entry(256, 3, 1, w)
      .entry(257, 3, 1, h)
      .entry(258, 3, spp, colour ? 122 : 16)
      .entry(259, 3, 1, 1)
      .entry(262, 3, 1, colour ? 2 : 1)
      .entry(273, 4, 1, 128)
      .entry(277, 3, 1, spp)
      .entry(279, 4, 1, w * h * spp * 2)
      .u32(0).u16(16).u16(16).u16(16);
  return le.b;
}

// Format B header, built from its field tables. Sides keep their low 16 bits.
std::vector<uint8_t> ExpectedHeaderFloat(uint32_t w, uint32_t h, bool colour) {
  const uint32_t spp = colour ? 3 : 1;
  const uint32_t w16 = w & 0xFFFF, h16 = h & 0xFFFF;
  Le le;
  // The directory has 14 entries for grey and 15 for colour (planar configuration added), so it
  // ends at 8+2+14*12+4 = 182, or 194 for colour.
  le.text("II", 2).u16(42).u32(8).u16(colour ? 15 : 14)
      .entry(256, 4, 1, w16)
      .entry(257, 4, 1, h16)
      .entry(258, 3, spp, colour ? 194 : 32)
      .entry(259, 3, 1, 1)
      .entry(262, 3, 1, colour ? 2 : 1)
      .entry(273, 4, 1, colour ? 240 : 208)
      .entry(277, 3, 1, spp)
      .entry(278, 4, 1, h16)
      .entry(279, 4, 1, w * h * 4 * spp)
      .entry(282, 5, 1, colour ? 200 : 182)
      .entry(283, 5, 1, colour ? 208 : 190);
  if (colour) le.entry(284, 3, 1, 1);
  // Software is 9 ASCII bytes stored out of line; sample format 3 (IEEE float) is inline for grey,
  // while colour points at three 3s.
  le.entry(296, 3, 1, 1)
      .entry(305, 2, 9, colour ? 216 : 198)
      .entry(339, 3, spp, colour ? 226 : 3)
      .u32(0);
  // From the directory end, colour first puts its three 32s; then come the 1/1 resolution
  // rationals, the nine-byte text and one zero byte, ending at 208 for grey. Colour continues with
  // three 3s at 226 and eight zeros, ending at 240.
  if (colour) le.u16(32).u16(32).u16(32);
  le.u32(1).u32(1).u32(1).u32(1).text("Velmorix", 9).zeros(1);
  if (colour) le.u16(3).u16(3).u16(3).zeros(8);
  return le.b;
}

struct HeaderCase {
  const char* name;
  Kind kind;
  bool colour;
  int w, h;
  size_t fileSize;
};

class TiffHeader : public ::testing::TestWithParam<HeaderCase> {};

// Only the header prefix is compared; the file-size check covers the pixel part.
TEST_P(TiffHeader, MatchesTheLayoutByteForByte) {
  const HeaderCase& c = GetParam();
  ScratchDir dir;
  std::vector<float> plane(size_t(c.w) * c.h, 7.0f);
  ASSERT_TRUE(Write(c.kind, plane.data(), plane.data(), plane.data(), 1.0f, c.w, c.h, c.colour, dir.WPath("t.tif")));
  std::vector<uint8_t> file = ReadBytes(dir.Path("t.tif"));
  ASSERT_EQ(file.size(), c.fileSize);
  std::vector<uint8_t> expected = c.kind == Kind::Int16 ? ExpectedHeader16(c.w, c.h, c.colour)
                                                        : ExpectedHeaderFloat(c.w, c.h, c.colour);
  ASSERT_LE(expected.size(), file.size());
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + expected.size()), expected);
}

// Height zero leaves a header-only file; 65535 is the widest accepted side, e.g. float colour 240
// + 65535*3*4 = 786420 bytes.
INSTANTIATE_TEST_SUITE_P(
    Imaging, TiffHeader,
    ::testing::Values(HeaderCase{"Int16Mono3x2", Kind::Int16, false, 3, 2, 140},
                      HeaderCase{"Int16Colour3x2", Kind::Int16, true, 3, 2, 164},
                      HeaderCase{"FloatMono3x2", Kind::Float, false, 3, 2, 232},
                      HeaderCase{"FloatColour3x2", Kind::Float, true, 3, 2, 312},
                      HeaderCase{"Int16HeightZero", Kind::Int16, true, 3, 0, 128},
                      HeaderCase{"FloatHeightZero", Kind::Float, false, 3, 0, 208},
                      HeaderCase{"FloatColourHeightZero", Kind::Float, true, 5, 0, 240},
                      HeaderCase{"Int16WidestSide", Kind::Int16, false, 65535, 1, 128 + 131070},
                      HeaderCase{"FloatColourWidestSide", Kind::Float, true, 65535, 1, 240 + 786420}),
    [](const auto& info) { return std::string(info.param.name); });

// Pixel bytes of a one-row grey image holding `samples`.
std::vector<uint8_t> PixelsOfOneRow(Kind kind, const std::vector<float>& samples, float scale) {
  ScratchDir dir;
  const int w = int(samples.size());
  EXPECT_TRUE(Write(kind, samples.data(), samples.data(), nullptr, scale, w, 1, false, dir.WPath("r.tif")));
  std::vector<uint8_t> file = ReadBytes(dir.Path("r.tif"));
  size_t header = kind == Kind::Int16 ? 128 : 208;
  // A file shorter than the header yields no bytes, so the caller's size check fails instead of
  // reading past the end.
  return file.size() < header ? std::vector<uint8_t>() : std::vector<uint8_t>(file.begin() + header, file.end());
}

TEST(TiffWriter16, ScalesClampsAndRoundsHalvesToEven) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Scale 16: 4095 gives 65520, 5000 gives 80000 and clamps to 65535, -3 clamps to 0, 0.9 gives
  // 14.4 and becomes 14, while 0.5 and 1.5 (from 0.03125 and 0.09375) round to the even 0 and 2.
  // NaN and -inf become 0, inf 65535.
  struct Row { float scale; std::vector<float> in; std::vector<uint16_t> out; } rows[] = {
      {16.0f, {4095, 5000, -3, 0.9f, 0.03125f, 0.09375f}, {65520, 65535, 0, 14, 0, 2}},
      {1.0f, {0.5f, 1.5f, 2.5f, 3.5f, 65534.5f, 65535.4f, 70000, -0.5f}, {0, 2, 2, 4, 65534, 65535, 65535, 0}},
      {1.0f, {nan, inf, -inf, -nan}, {0, 65535, 0, 0}},
      // The product is taken in double: 0.1f * 5 is 0.50000000745 and rounds up.
      {5.0f, {0.1f}, {1}},
  };
  for (const Row& r : rows) {
    std::vector<uint8_t> px = PixelsOfOneRow(Kind::Int16, r.in, r.scale);
    ASSERT_EQ(px.size(), r.out.size() * 2);
    for (size_t i = 0; i < r.out.size(); ++i)
      EXPECT_EQ(GetLe16(px, i * 2), r.out[i]) << "sample " << r.in[i] << " scale " << r.scale;
  }
}

TEST(TiffWriterFloat, ScalesInDoubleWithoutClamping) {
  // Float samples are only multiplied: 100000 and 50000 become 1 and 0.5, 300000 stays 3 with no
  // clamp at 1, and a negative keeps its sign.
  const float scale = 1.0f / 100000.0f;
  std::vector<float> in = {100000, 50000, -200, 300000, 0};
  std::vector<uint8_t> px = PixelsOfOneRow(Kind::Float, in, scale);
  ASSERT_EQ(px.size(), in.size() * 4);
  EXPECT_EQ(GetLeFloat(px, 0), 1.0f);
  EXPECT_EQ(GetLeFloat(px, 4), 0.5f);
  // The single-precision neighbour of the double product, kept negative.
  EXPECT_EQ(GetLeFloat(px, 8), -0.0019999998621642590f);
  EXPECT_EQ(GetLeFloat(px, 12), 3.0f);  // above 1 passes unchanged
  EXPECT_EQ(GetLeFloat(px, 16), 0.0f);
}

// Planes where every sample says which plane, row and column it came from.
struct Planes {
  int w, h;
  std::vector<float> p0, p2, p3;
  Planes(int w_, int h_) : w(w_), h(h_), p0(size_t(w_) * h_), p2(p0.size()), p3(p0.size()) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        size_t i = size_t(y) * w + x;
        p0[i] = float(1000 + y * 100 + x);
        p2[i] = float(20000 + y * 100 + x);
        p3[i] = float(30000 + y * 100 + x);
      }
  }
};

class TiffPixelOrder : public ::testing::TestWithParam<Kind> {};

TEST_P(TiffPixelOrder, TopRowFirstAndRedGreenBlueFromPlanes203) {
  const Kind kind = GetParam();
  Planes pl(3, 4);
  ScratchDir dir;
  ASSERT_TRUE(Write(kind, pl.p0.data(), pl.p2.data(), pl.p3.data(), 1.0f, 3, 4, true, dir.WPath("c.tif")));
  std::vector<uint8_t> file = ReadBytes(dir.Path("c.tif"));
  const size_t header = kind == Kind::Int16 ? 128 : 240, bytes = kind == Kind::Int16 ? 2 : 4;
  ASSERT_EQ(file.size(), header + 3 * 4 * 3 * bytes);
  auto sample = [&](size_t index) {
    size_t at = header + index * bytes;
    return kind == Kind::Int16 ? float(GetLe16(file, at)) : GetLeFloat(file, at);
  };
  for (int fileRow = 0; fileRow < 4; ++fileRow)
    for (int x = 0; x < 3; ++x) {
      // File row r holds plane row 3-r, and its pixel x starts at sample (r*3+x)*3; for r=0 and
      // x=0 that is plane index 9, so sample 0 must be p2[9] = 20300.
      size_t i = size_t(3 - fileRow) * 3 + x, first = (size_t(fileRow) * 3 + x) * 3;
      EXPECT_EQ(sample(first), pl.p2[i]) << fileRow << "," << x;
      EXPECT_EQ(sample(first + 1), pl.p0[i]) << fileRow << "," << x;
      EXPECT_EQ(sample(first + 2), pl.p3[i]) << fileRow << "," << x;
    }
}

TEST_P(TiffPixelOrder, BrightTopRowComesFirst) {
  const Kind kind = GetParam();
  // Plane row 1 is the top of a two-row picture.
  std::vector<float> plane = {10, 10, 60000, 60000};
  ScratchDir dir;
  ASSERT_TRUE(Write(kind, plane.data(), plane.data(), nullptr, 1.0f, 2, 2, false, dir.WPath("b.tif")));
  std::vector<uint8_t> file = ReadBytes(dir.Path("b.tif"));
  if (kind == Kind::Int16) {
    ASSERT_EQ(file.size(), 128u + 8);
    // Offset 134 is 128 + 3*2, the last sample of the second file row, which is plane row 0.
    EXPECT_EQ(GetLe16(file, 128), 60000);
    EXPECT_EQ(GetLe16(file, 134), 10);
  } else {
    ASSERT_EQ(file.size(), 208u + 16);
    EXPECT_EQ(GetLeFloat(file, 208), 60000.0f);
    EXPECT_EQ(GetLeFloat(file, 220), 10.0f);
  }
}

TEST_P(TiffPixelOrder, MonochromeReadsPlane0AloneEvenWhenPlane2IsTheSameArray) {
  const Kind kind = GetParam();
  Planes pl(3, 2);
  ScratchDir dir;
  // plane3 is null: a grey file must not touch it.
  ASSERT_TRUE(Write(kind, pl.p0.data(), pl.p0.data(), nullptr, 1.0f, 3, 2, false, dir.WPath("m.tif")));
  std::vector<uint8_t> file = ReadBytes(dir.Path("m.tif"));
  const size_t header = kind == Kind::Int16 ? 128 : 208, bytes = kind == Kind::Int16 ? 2 : 4;
  ASSERT_EQ(file.size(), header + 6 * bytes);
  for (size_t k = 0; k < 6; ++k) {
    // k 0..2 form the first file row and come from plane row 1 (indices 3..5); k 3..5 come from
    // plane row 0 (indices 0..2).
    size_t at = header + k * bytes, i = (1 - k / 3) * 3 + k % 3;
    EXPECT_EQ(kind == Kind::Int16 ? float(GetLe16(file, at)) : GetLeFloat(file, at), pl.p0[i]) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Imaging, TiffPixelOrder, ::testing::Values(Kind::Int16, Kind::Float),
                         [](const auto& info) { return info.param == Kind::Int16 ? "Int16" : "Float"; });

TEST(TiffCanDescribe, SidesBelow65536AndStripsThatFit32Bits) {
  // Sides must lie in 0..65535 and w*h*samples*bytes must fit the 32-bit strip byte count:
  // 65535*65535*1 = 4294836225 passes, while 32768*32768*4 = 2^32 does not.
  struct Case { int w, h; bool colour; int bytes; bool ok; } cases[] = {
      {0, 0, false, 4, true},          {65535, 1, true, 4, true},      {65536, 1, false, 2, false},
      {1, 65536, false, 2, false},     {-1, 10, false, 2, false},      {10, -1, true, 4, false},
      {32768, 32767, false, 4, true},  // 4294836224 bytes
      {32768, 32768, false, 4, false},  // exactly 4 GiB: one more than 32 bits hold
      {32768, 32768, false, 2, true},  {37838, 37838, true, 2, false},  // 8.6e9 bytes
      {26754, 26754, true, 2, true},   // 4294659096 bytes
      {26755, 26755, true, 2, false},  // 4294980150 bytes
      {65535, 65535, false, 1, true},  {INT32_MIN, INT32_MIN, false, 4, false}};
  for (const Case& c : cases)
    EXPECT_EQ(TiffCanDescribe(c.w, c.h, c.colour, c.bytes), c.ok) << c.w << "x" << c.h << " colour " << c.colour << " bytes " << c.bytes;
  // Without a sample size the larger (float) one is assumed.
  EXPECT_FALSE(TiffCanDescribe(32768, 32768, false));
  EXPECT_TRUE(TiffCanDescribe(32768, 32767, false));
}

TEST(TiffWriter, SizesTheHeadersCannotHoldAreRefusedBeforeTheFileIsCreated) {
  ScratchDir dir;
  float sample = 1;
  // One side is out of range even where the other is zero, so a product that fits does not let
  // these through.
  struct Case { int w, h; } cases[] = {{65536, 0}, {0, 70000}, {-3, 2}, {2, -3}};
  for (Kind kind : {Kind::Int16, Kind::Float})
    for (const Case& c : cases) {
      EXPECT_FALSE(Write(kind, &sample, &sample, &sample, 1.0f, c.w, c.h, true, dir.WPath("no.tif"))) << c.w << "x" << c.h;
      // The refusal must come before the file is opened, so no file of any length is left behind.
      EXPECT_FALSE(Exists(dir.Path("no.tif")));
    }
}

TEST(TiffWriter, ExistingFileIsOverwritten) {
  ScratchDir dir;
  std::vector<float> big(100, 1.0f), small(6, 2.0f);
  for (Kind kind : {Kind::Int16, Kind::Float}) {
    // The smaller second write must truncate: its size matches the 3x2 grey header cases, 140 and
    // 232.
    ASSERT_TRUE(Write(kind, big.data(), big.data(), big.data(), 1, 10, 10, true, dir.WPath("o.tif")));
    ASSERT_TRUE(Write(kind, small.data(), small.data(), nullptr, 1, 3, 2, false, dir.WPath("o.tif")));
    EXPECT_EQ(ReadBytes(dir.Path("o.tif")).size(), kind == Kind::Int16 ? 140u : 232u);
  }
}

TEST(TiffWriter, MissingFolderFails) {
  ScratchDir dir;
  std::vector<float> plane(6, 1.0f);
  for (Kind kind : {Kind::Int16, Kind::Float})
    EXPECT_FALSE(Write(kind, plane.data(), plane.data(), nullptr, 1, 3, 2, false, dir.WPath("none/x.tif")));
}

TEST(TiffWriter, FullDeviceFails) {
  if (!Exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Small enough that every byte sits in the stdio buffer until the end: the
  // failure shows only when the buffer is flushed.
  std::vector<float> plane(6, 1.0f);
  for (Kind kind : {Kind::Int16, Kind::Float}) {
    EXPECT_FALSE(Write(kind, plane.data(), plane.data(), nullptr, 1, 3, 2, false, L"/dev/full"));
    EXPECT_FALSE(Write(kind, plane.data(), plane.data(), plane.data(), 1, 3, 2, true, L"/dev/full"));
  }
}

TEST(TiffWriter, DiskFilledMidwayFailsAndLeavesThePartialFile) {
  ScratchDir dir;
  const std::string mnt = dir.Path("small");
  ::mkdir(mnt.c_str(), 0700);
  // Mounting needs privileges the test may lack, so the test skips rather than fails.
  if (::mount("tolvane-test", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here";
  // Pixels take 200*200*3*2 = 240000 bytes in 16-bit and 480000 in float, both far beyond the 64
  // KB filesystem.
  std::vector<float> plane(200 * 200, 1000.0f);  // 240 KB as 16-bit colour
  const bool ok16 = WriteTiff16(plane.data(), plane.data(), plane.data(), 1, 200, 200, true,
                                platform::FromUtf8(mnt + "/a.tif"));
  // The file cut short by the full disk must be non-empty and smaller than the complete 128 +
  // 240000 bytes.
  const size_t partial = ReadBytes(mnt + "/a.tif").size();
  ::unlink((mnt + "/a.tif").c_str());
  const bool okFloat = WriteTiffFloat(plane.data(), plane.data(), plane.data(), 1, 200, 200, true,
                                      platform::FromUtf8(mnt + "/b.tif"));
  ::umount(mnt.c_str());
  EXPECT_FALSE(ok16);
  EXPECT_FALSE(okFloat);
  EXPECT_GT(partial, 0u);
  EXPECT_LT(partial, 128u + 240000u);
}

}  // namespace
