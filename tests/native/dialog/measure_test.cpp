#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dialog/run/measure.h"
#include "imaging/helper_thread.h"

using namespace tolvane;

// The worked examples of the scale rule, with the factors written out (hex
// where the decimal form would not be exact): the scale and the reader's
// inverse factor, 1 / scale in double precision rounded to single.
struct ScaleCase {
  float maxValue;
  bool integerIn;
  float scale;
  float inverse;
  bool integerOut;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << "maximum " << c.maxValue; }

class ChooseScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ChooseScaleTest, FollowsTheRules) {
  const ScaleCase& c = GetParam();
  bool isInteger = c.integerIn;
  const float scale = ChooseScale(c.maxValue, isInteger);
  EXPECT_EQ(scale, c.scale);
  EXPECT_EQ(InverseScale(scale), c.inverse);
  EXPECT_EQ(isInteger, c.integerOut);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseScaleTest,
    ::testing::Values(
        ScaleCase{4095, true, 16, 0.0625f, true},                        // 16.0037: fraction below 0.2 is cut
        ScaleCase{300, true, 218.45f, 0x1.2c012cp-8f, true},             // fraction 0.45 stays; 1/218.45 = 0.0045777066
        ScaleCase{65535, true, 1, 1, true},                              // 16-bit writer, unchanged
        ScaleCase{100000, true, 0x1.4f8b58p-17f, 100000, true},          // 0.00001: floating-point writer, back by 100000
        ScaleCase{4, true, 16383.75f, 0x1.0001p-14f, false},             // small whole numbers are not trusted
        ScaleCase{0, true, 65534996.0f, 0x1.0625e4p-26f, false},         // 65535 / 0.001f, a whole number already
        ScaleCase{-3, true, 65534996.0f, 0x1.0625e4p-26f, false},        // all samples negative: the same floor
        ScaleCase{30000, false, 2, 0.5f, false}));                       // 2.1845 -> 2

TEST(MeasureImage, IntegerTestLooksAtEvery256thSampleOfPlaneZero) {
  std::vector<float> p(600, 7.0f);
  p[1] = 7.5f;      // never looked at
  p[256] = 3.995f;  // fraction 0.995: still whole
  p[512] = -1.5f;   // fraction -0.5: below 0.01, still whole
  EXPECT_TRUE(MeasureImage(p.data(), p.data(), p.data(), 600, 1, false).isInteger);
  p[512] = 2.5f;
  EXPECT_FALSE(MeasureImage(p.data(), p.data(), p.data(), 600, 1, false).isInteger);
  p[512] = 3.005f;
  EXPECT_TRUE(MeasureImage(p.data(), p.data(), p.data(), 600, 1, false).isInteger);
}

TEST(MeasureImage, ColourMaximumTakesEveryPlane) {
  // Red brighter than green must not clip in the 16-bit file.
  std::vector<float> g(4, 100), r(4, 100), b(4, 100);
  r[2] = 5000;
  b[3] = 3000;
  EXPECT_EQ(MeasureImage(g.data(), r.data(), b.data(), 2, 2, true).maxValue, 5000);
  EXPECT_EQ(MeasureImage(g.data(), r.data(), b.data(), 2, 2, false).maxValue, 100);
}

TEST(MeasureImage, NonFiniteSamplesAreLeftOut) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> p{1, inf, std::nanf(""), 42, -inf};
  ImageMeasure m = MeasureImage(p.data(), p.data(), p.data(), 5, 1, false);
  EXPECT_EQ(m.maxValue, 42);
}

TEST(MeasureImage, EmptyOrNegativeSizeMakesNoPass) {
  std::vector<float> p{9};
  EXPECT_EQ(MeasureImage(p.data(), p.data(), p.data(), 0, 5, false).maxValue, 0);
  EXPECT_EQ(MeasureImage(p.data(), p.data(), p.data(), -1, 3, false).maxValue, 0);
  EXPECT_EQ(MeasureImage(p.data(), p.data(), p.data(), 1, 1, false).maxValue, 9);
}

TEST(TempFileName, PadsAndKeepsTheSign) {
  EXPECT_EQ(TempFileName(-8, 120, 42 * 16), L"Temp-0081200042.tif");
  EXPECT_EQ(TempFileName(1234, -2001, 16 * 123456), L"Temp234-0013456.tif");
  EXPECT_EQ(TempFileName(0, 0, 0xFFFFFFFFu), L"Temp0000005455.tif");  // (2^32-1)/16 mod 10000, unsigned
}

// Large images are measured in two halves on two threads: a maximum or a
// fraction in either half, in any plane, is found, whatever the threads do.
TEST(MeasureImage, LargeImagesGiveTheSameMeasureOnTwoThreads) {
  const int w = 1023, h = 1025;  // 1048575 samples: halves of unequal size
  const size_t n = size_t(w) * h;
  struct Case {
    const char* what;
    int plane;   // where the largest finite sample is: 0, 2 or 3
    size_t at;   // and at which sample
    size_t fractionAt;  // a non-whole sample in plane 0, or n for none
    float expectedMax;
    bool expectedInteger;
  } cases[] = {
      {"first half", 0, 5, n, 9000, true},
      {"second half", 0, n - 1, n, 9000, true},
      {"blue, second half", 3, n - 2, n, 9000, true},
      {"red, first half", 2, 1000, n, 9000, true},
      {"fraction in the second half", 0, 3, 256 * 3000, 9000, false},
      {"fraction at the split", 0, 3, (n / 2) / 256 * 256, 9000, false},
      {"fraction in the first half", 0, n - 3, 256 * 7, 9000, false},
      {"fraction off the tested samples", 0, 3, 256 * 3000 + 1, 9000, true},
  };
  for (const Case& c : cases) {
    std::vector<float> planes[4];
    for (int p : {0, 2, 3}) {
      planes[p].assign(n, 100.0f);
      for (size_t i = 17; i < n; i += 4099) planes[p][i] = i % 2 ? std::numeric_limits<float>::infinity()
                                                              : std::numeric_limits<float>::quiet_NaN();
    }
    planes[c.plane][c.at] = c.expectedMax;
    if (c.fractionAt < n) planes[0][c.fractionAt] = 7.5f;
    for (size_t minimum : {size_t(0), std::numeric_limits<size_t>::max()}) {
      const size_t saved = ParallelMinimumBytes();
      SetParallelMinimumBytes(minimum);
      const ImageMeasure m = MeasureImage(planes[0].data(), planes[2].data(), planes[3].data(), w, h, true);
      SetParallelMinimumBytes(saved);
      EXPECT_EQ(m.maxValue, c.expectedMax) << c.what << (minimum ? ", one thread" : ", two threads");
      EXPECT_EQ(m.isInteger, c.expectedInteger) << c.what << (minimum ? ", one thread" : ", two threads");
    }
  }
}

// The result reader takes sides up to 24000; a larger image is refused before the run.
TEST(ResultReaderTakes, SidesUpTo24000) {
  struct Case {
    int width, height;
    bool takes;
  } cases[] = {{24000, 24000, true}, {24001, 2, false}, {2, 24001, false}, {1, 1, true},
               {0, 0, true}, {65536, 1, false}, {2147483647, 1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(ResultReaderTakes(c.width, c.height), c.takes) << c.width << " x " << c.height;
}
