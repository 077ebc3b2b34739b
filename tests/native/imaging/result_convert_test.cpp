/*
 * Checks the half-to-even rounding and clamping helpers, and the four conversions that move
 * FreeImage-style scanline buffers into float planes. Each conversion test builds a Buffer whose
 * rows are padded to four bytes with 0xEE. It fills the Buffer with known samples, runs one
 * conversion, and compares the planes against hand-worked values. Plane samples start at
 * kUntouched, so any sample a conversion must not reach can be checked afterwards. Rounding is
 * also run under the other FPU rounding modes to show that its result does not follow the mode.
 */
#include "imaging/result_convert.h"

#include <cfenv>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/rounding.h"
#include "imaging_test_util.h"

using namespace tolvane;
using namespace imaging_test;

namespace {

// Fill value for output planes; a sample that still holds it after a call was not written by the
// conversion.
constexpr float kUntouched = -7.0f;

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  // 0.49999999999999994 is the largest double below 0.5 and must go to 0. 4503599627370495.5 is
  // 2^52 - 0.5, where doubles are spaced 0.5 apart, so the half is exact and goes to the even
  // 2^52. Infinities and 1e300 pass through unchanged.
  struct Case { double in, out; } cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {1.9375, 2},
      {0.49999999999999994, 0}, {4503599627370495.5, 4503599627370496.0}, {1e300, 1e300}, {-3.2, -3},
      {-0.3, 0}, {-1e-300, 0}, {-4503599627370495.5, -4503599627370496.0}, {INFINITY, INFINITY},
      {-INFINITY, -INFINITY}, {65535.5, 65536}, {12345.5, 12346}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
  // NaN never compares equal, so it is checked with isnan instead of in the table.
  EXPECT_TRUE(std::isnan(RoundHalfEven(NAN)));
}

// A host may leave the FPU rounding upward or toward zero; our rounding must not follow.
TEST(Rounding, IndependentOfTheFpuRoundingMode) {
  // The mode is saved here and set back after the loop, so later tests run under the mode they
  // started with.
  const int saved = std::fegetround();
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    EXPECT_EQ(RoundHalfEven(2.5), 2.0) << mode;
    EXPECT_EQ(RoundHalfEven(-2.5), -2.0) << mode;
    EXPECT_EQ(RoundHalfEven(2.4), 2.0) << mode;
    EXPECT_EQ(RoundHalfEven(-2.6), -3.0) << mode;
    // Under FE_UPWARD this still gives 0, not 1: the half goes to the even neighbour.
    EXPECT_EQ(ClampRound(0.5, 0, 65535), 0.0) << mode;
  }
  std::fesetround(saved);
}

TEST(Rounding, ClampRoundLimitsFirstThenRounds) {
  // NaN maps to lo (0, or 5 in the second NaN case), infinities map to the limits, and 10.5 with
  // hi 10.5 is kept in range and then rounds to the even 10.
  struct Case { double in, lo, hi, out; } cases[] = {
      {70000, 0, 65535, 65535}, {65535.5, 0, 65535, 65535}, {-0.4, 0, 65535, 0},
      {2.5, 0, 65535, 2}, {10.5, 0, 10.5, 10}, {NAN, 0, 65535, 0}, {NAN, 5, 9, 5},
      {INFINITY, 0, 65535, 65535}, {-INFINITY, 0, 65535, 0}};
  for (const Case& c : cases) EXPECT_EQ(ClampRound(c.in, c.lo, c.hi), c.out) << c.in;
  // The integer Clamp gives lo below the range, hi above it, and the value itself inside.
  EXPECT_EQ(Clamp(5, 1, 3), 3);
  EXPECT_EQ(Clamp(-5, 1, 3), 1);
  EXPECT_EQ(Clamp(2, 1, 3), 2);
}

// A buffer laid out as FreeImage keeps it: rows of `rowBytes`, pad bytes 0xEE.
struct Buffer {
  std::vector<uint8_t> bytes;
  size_t rowBytes;
  Buffer(int height, size_t pixelBytes, int width) {
    // Rounds pixelBytes * width up to a multiple of four: 2 bytes by 3 pixels is 6, giving 8; 6
    // bytes by 3 pixels is 18, giving 20.
    rowBytes = (pixelBytes * width + 3) & ~size_t(3);
    // Padding is 0xEE rather than zero, so a pad byte read as a sample would give a value no test
    // expects.
    bytes.assign(rowBytes * height, 0xEE);
  }
  // index counts 16-bit samples within the row, not pixels, so channel c of pixel x sits at x *
  // channels + c.
  void U16(int row, size_t index, uint16_t v) { std::memcpy(&bytes[row * rowBytes + index * 2], &v, 2); }
  // Same as U16, with 4-byte samples.
  void F32(int row, size_t index, float v) { std::memcpy(&bytes[row * rowBytes + index * 4], &v, 4); }
};

TEST(ConvertGrey16, ScalesAndRoundsOnlyWhenAsked) {
  const uint16_t in[] = {65520, 8, 24, 40, 31};
  Buffer buf(1, 2, 5);
  for (int i = 0; i < 5; ++i) buf.U16(0, i, in[i]);
  std::vector<float> out(5, kUntouched);
  // At 1/16 with rounding: 65520 gives 4095, 8 gives 0.5 then 0, 24 gives 1.5 then 2, 40 gives 2.5
  // then 2, and 31 gives 1.9375 then 2. The second call keeps the fractions.
  ConvertGrey16(buf.bytes.data(), 5, 1, 5, out.data(), float(1.0 / 16), false, true, true);
  EXPECT_EQ(out, (std::vector<float>{4095, 0, 2, 2, 2}));
  ConvertGrey16(buf.bytes.data(), 5, 1, 5, out.data(), float(1.0 / 16), false, false, true);
  EXPECT_EQ(out, (std::vector<float>{4095, 0.5f, 1.5f, 2.5f, 1.9375f}));
}

TEST(ConvertGrey16, SignedSamples) {
  Buffer buf(1, 2, 3);
  buf.U16(0, 0, uint16_t(-100));
  buf.U16(0, 1, uint16_t(-32768));
  buf.U16(0, 2, 32767);
  std::vector<float> out(3, kUntouched);
  // Read as signed, 0xFF9C is -100 and halves to -50. -32768 halves to -16384. 32767 gives
  // 16383.5, which rounds to the even 16384.
  ConvertGrey16(buf.bytes.data(), 3, 1, 3, out.data(), 0.5f, true, true, true);
  EXPECT_EQ(out, (std::vector<float>{-50, -16384, 16384}));  // 16383.5 to even
  // Read unsigned, the same bits give 65536 - 100 = 65436 and 32768.
  ConvertGrey16(buf.bytes.data(), 3, 1, 3, out.data(), 1.0f, false, false, true);
  EXPECT_EQ(out, (std::vector<float>{65436, 32768, 32767}));
}

TEST(ConvertGrey16, OddWidthRowsSkipTheirTwoPaddingBytes) {
  Buffer buf(2, 2, 3);  // 6 bytes of samples, 2 of padding a row
  ASSERT_EQ(buf.rowBytes, 8u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) buf.U16(y, x, uint16_t(10 * y + x));
  std::vector<float> out(6, kUntouched);
  // Row 1 starts at byte 8, so 10, 11 and 12 follow 0, 1 and 2 in the plane with no sample taken
  // from the padding.
  ConvertGrey16(buf.bytes.data(), 3, 2, 6, out.data(), 1.0f, false, true, true);
  EXPECT_EQ(out, (std::vector<float>{0, 1, 2, 10, 11, 12}));
}

TEST(ConvertRgb16, PlanesTakeRedGreenBlueAndOddRowsArePadded) {
  Buffer buf(2, 6, 3);  // 18 bytes a row, padded to 20
  ASSERT_EQ(buf.rowBytes, 20u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      buf.U16(y, x * 3, uint16_t(20000 + 10 * y + x));
      buf.U16(y, x * 3 + 1, uint16_t(1000 + 10 * y + x));
      buf.U16(y, x * 3 + 2, uint16_t(30000 + 10 * y + x));
    }
  std::vector<float> g(6, kUntouched), r(6, kUntouched), b(6, kUntouched);
  // The buffer's first sample of each pixel lands in r, the second in g, the third in b, though g
  // is the first plane argument.
  ConvertRgb16(buf.bytes.data(), 3, 2, 6, g.data(), r.data(), b.data(), 1.0f, false, true, true);
  EXPECT_EQ(r, (std::vector<float>{20000, 20001, 20002, 20010, 20011, 20012}));
  EXPECT_EQ(g, (std::vector<float>{1000, 1001, 1002, 1010, 1011, 1012}));
  EXPECT_EQ(b, (std::vector<float>{30000, 30001, 30002, 30010, 30011, 30012}));
}

TEST(ConvertRgb16, AlphaIsSkipped) {
  Buffer buf(1, 8, 3);
  for (int x = 0; x < 3; ++x) {
    buf.U16(0, x * 4, uint16_t(100 + x));
    buf.U16(0, x * 4 + 1, uint16_t(200 + x));
    buf.U16(0, x * 4 + 2, uint16_t(300 + x));
    buf.U16(0, x * 4 + 3, 65535);
  }
  std::vector<float> g(3, kUntouched), r(3, kUntouched), b(3, kUntouched);
  // The eighth argument set means four samples a pixel, and the fourth (65535) is read by no
  // plane. Scale 2 with rounding off gives 100 times 2 = 200, and so on.
  ConvertRgb16(buf.bytes.data(), 3, 1, 3, g.data(), r.data(), b.data(), 2.0f, true, false, true);
  EXPECT_EQ(r, (std::vector<float>{200, 202, 204}));
  EXPECT_EQ(g, (std::vector<float>{400, 402, 404}));
  EXPECT_EQ(b, (std::vector<float>{600, 602, 604}));
}

TEST(ConvertFloat, AlwaysRounded) {
  Buffer grey(1, 4, 4);
  const float in[] = {2.5f, 3.5f, -2.5f, 0.123456f};
  for (int i = 0; i < 4; ++i) grey.F32(0, i, in[i]);
  std::vector<float> out(4, kUntouched);
  // The float conversions take no rounding flag and round half to even every time: 2.5 gives 2,
  // 3.5 gives 4, -2.5 gives -2, and 0.123456 gives 0.
  ConvertGreyFloat(grey.bytes.data(), 4, 1, 4, out.data(), 1.0f);
  EXPECT_EQ(out, (std::vector<float>{2, 4, -2, 0}));

  Buffer rgb(1, 12, 1);
  rgb.F32(0, 0, 0.5f);
  rgb.F32(0, 1, 0.123456f);
  rgb.F32(0, 2, 1.0f);
  float g = kUntouched, r = kUntouched, b = kUntouched;
  // 0.123456 times 100000 is about 12345.6, which rounds to 12346. 0.5 gives exactly 50000.
  ConvertRgbFloat(rgb.bytes.data(), 1, 1, 1, &g, &r, &b, 100000.0f);
  EXPECT_EQ(r, 50000.0f);
  EXPECT_EQ(g, 12346.0f);
  EXPECT_EQ(b, 100000.0f);
}

TEST(ConvertRgb, OneArrayForAllPlanesEndsWithBlue) {
  Buffer rgb16(1, 6, 2);
  Buffer rgbf(1, 12, 2);
  for (int x = 0; x < 2; ++x) {
    rgb16.U16(0, x * 3, 10);
    rgb16.U16(0, x * 3 + 1, 20);
    rgb16.U16(0, x * 3 + 2, uint16_t(31 + x));
    rgbf.F32(0, x * 3, 10);
    rgbf.F32(0, x * 3 + 1, 20);
    rgbf.F32(0, x * 3 + 2, 30.5f + x);
  }
  std::vector<float> mono(2, kUntouched);
  // With one array passed for all three planes, the stored value is blue's. 31 * 0.5 = 15.5 rounds
  // to 16, and 32 * 0.5 = 16.
  ConvertRgb16(rgb16.bytes.data(), 2, 1, 2, mono.data(), mono.data(), mono.data(), 0.5f, false, true, true);
  EXPECT_EQ(mono, (std::vector<float>{16, 16}));  // 15.5 and 16 rounded
  // 30.5 and 31.5 go to the even 30 and 32.
  ConvertRgbFloat(rgbf.bytes.data(), 2, 1, 2, mono.data(), mono.data(), mono.data(), 1.0f);
  EXPECT_EQ(mono, (std::vector<float>{30, 32}));  // 30.5 and 31.5 to even
}

// Every conversion stops at pixelCount, in the middle of a row: a 4 x 2
// picture into planes of 5 samples leaves the guard samples after them alone.
TEST(Convert, StopsAtPixelCountMidRow) {
  // Each case runs one conversion on a 4 by 2 picture with a pixel count of 5.
  struct Case { const char* name; size_t pixelBytes; std::function<void(const uint8_t*, float*, float*, float*)> run; };
  const Case cases[] = {
      {"grey16", 2, [](const uint8_t* b, float* g, float*, float*) { ConvertGrey16(b, 4, 2, 5, g, 1, false, true, true); }},
      {"rgb16", 6, [](const uint8_t* b, float* g, float* r, float* bl) { ConvertRgb16(b, 4, 2, 5, g, r, bl, 1, false, true, true); }},
      {"rgba16", 8, [](const uint8_t* b, float* g, float* r, float* bl) { ConvertRgb16(b, 4, 2, 5, g, r, bl, 1, true, true, true); }},
      {"float", 4, [](const uint8_t* b, float* g, float*, float*) { ConvertGreyFloat(b, 4, 2, 5, g, 1); }},
      {"rgbf", 12, [](const uint8_t* b, float* g, float* r, float* bl) { ConvertRgbFloat(b, 4, 2, 5, g, r, bl, 1); }},
  };
  for (const Case& c : cases) {
    Buffer buf(2, c.pixelBytes, 4);
    // Zeroed samples convert to 0, which differs from kUntouched, so written and unwritten plane
    // samples are told apart.
    std::fill(buf.bytes.begin(), buf.bytes.end(), 0);  // every sample 0
    std::vector<float> g(8, kUntouched), r(8, kUntouched), b(8, kUntouched);
    c.run(buf.bytes.data(), g.data(), r.data(), b.data());
    const bool colour = c.pixelBytes >= 6;
    for (int i = 0; i < 8; ++i) {
      // Samples 0 to 4 are the whole first row plus the first sample of the second row.
      const float want = i < 5 ? 0.0f : kUntouched;
      EXPECT_EQ(g[i], want) << c.name << " " << i;
      // Grey conversions must leave r and b alone entirely.
      EXPECT_EQ(r[i], colour ? want : kUntouched) << c.name << " " << i;
      EXPECT_EQ(b[i], colour ? want : kUntouched) << c.name << " " << i;
    }
  }
}

}  // namespace
