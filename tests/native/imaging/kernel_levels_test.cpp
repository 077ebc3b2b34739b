// The writers, the reader's conversions and the measuring scan on every kernel
// level this processor has, against bytes and values built here from the
// scalar reference: several write blocks with a short last one, padded rows of
// odd width, a stop in the middle of a row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dialog/run/measure.h"
#include "imaging/result_convert.h"
#include "imaging/sample_kernels.h"
#include "imaging/tiff_writer.h"
#include "imaging_test_util.h"

using namespace tolvane;
using namespace imaging_test;

namespace {

// Runs each case on every available level and goes back to the best one after.
class KernelLevels : public ::testing::TestWithParam<samples::Level> {
 protected:
  void SetUp() override {
    if (!samples::Available(GetParam())) GTEST_SKIP() << "no " << samples::LevelName(GetParam()) << " here";
    saved_ = samples::ActiveLevel();
    samples::UseLevel(GetParam());
    ASSERT_EQ(samples::ActiveLevel(), GetParam());
  }
  void TearDown() override { samples::UseLevel(saved_); }
  samples::Level saved_ = samples::Level::Scalar;
};

// Samples of every sort, halves and clamp edges among them.
std::vector<float> Samples(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  const float special[] = {0.5f, 2.5f, -0.5f, 65535.5f, 4095.5f, NAN, INFINITY, -INFINITY, -0.0f, 1e-40f, 7e4f};
  std::vector<float> v(n);
  for (float& x : v) {
    uint32_t r = rng();
    x = r % 5 == 0 ? special[r / 5 % 11] : r % 5 == 1 ? float(r % 8192) * 0.5f
                                                      : std::uniform_real_distribution<float>(-5, 5000)(rng);
  }
  return v;
}

// Write blocks are 1 MiB: with 4000 pixels a row, 300 rows make several
// blocks of each kind (43 rows of 16-bit colour, 21 of float colour, 131 and
// 65 of mono), the last one short every time.
TEST_P(KernelLevels, WritersGiveTheReferenceBytes) {
  ScratchDir dir;
  const int w = 4000, h = 300;
  const size_t n = size_t(w) * h;
  std::vector<float> p0 = Samples(n, 1), p2 = Samples(n, 2), p3 = Samples(n, 3);
  for (bool colour : {true, false}) {
    for (bool isFloat : {false, true}) {
      const float scale = isFloat ? 1.0f / 4095.0f : 16.5f;
      const std::string name = std::string(colour ? "colour" : "mono") + (isFloat ? "-float" : "-16") + ".tif";
      ASSERT_TRUE(isFloat ? WriteTiffFloat(p0.data(), colour ? p2.data() : p0.data(), p3.data(), scale, w, h, colour,
                                           dir.WPath(name))
                          : WriteTiff16(p0.data(), colour ? p2.data() : p0.data(), p3.data(), scale, w, h, colour,
                                        dir.WPath(name)));
      const std::vector<uint8_t> file = ReadBytes(dir.Path(name));
      Le want;
      for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
          const size_t i = size_t(y) * w + x;
          const float px[3] = {colour ? p2[i] : p0[i], p0[i], p3[i]};
          for (int c = 0; c < (colour ? 3 : 1); ++c) {
            const float s = colour ? px[c] : p0[i];
            if (isFloat) want.f32(samples::ToFloat(s, scale));
            else want.u16(samples::To16(s, scale));
          }
        }
      const size_t header = isFloat ? (colour ? 240 : 208) : 128;
      ASSERT_EQ(file.size(), header + want.b.size()) << name;
      EXPECT_TRUE(std::equal(want.b.begin(), want.b.end(), file.begin() + header)) << name;
    }
  }
}

// A FreeImage-like buffer of odd width (16-bit rows padded to 4 bytes), read
// into planes that stop in the middle of the last row.
TEST_P(KernelLevels, ConversionsGiveTheReferenceValues) {
  const int w = 37, h = 5;
  const int64_t count = int64_t(w) * h - 11;
  std::mt19937 rng(7);
  const std::vector<float> f = Samples(size_t(w) * h * 3, 4);
  for (size_t pixelBytes : {2u, 6u, 8u, 4u, 12u}) {
    const bool isFloat = pixelBytes % 4 == 0 && pixelBytes != 8;
    const size_t rowBytes = (pixelBytes * w + 3) & ~size_t(3);
    std::vector<uint8_t> buf(rowBytes * h);
    for (size_t i = 0; i < buf.size(); ++i) buf[i] = uint8_t(rng());
    if (isFloat) std::memcpy(buf.data(), f.data(), std::min(buf.size(), f.size() * 4));
    for (bool round : {false, true}) {
      const float inv = 1.0f / 16.5f;
      const bool isSigned = round;  // grey samples read as signed in the rounded pass
      std::vector<float> g(size_t(w) * h, -7.0f), r = g, b = g;
      switch (pixelBytes) {
        case 2: ConvertGrey16(buf.data(), w, h, count, g.data(), inv, isSigned, round, true); break;
        case 6: ConvertRgb16(buf.data(), w, h, count, g.data(), r.data(), b.data(), inv, false, round, true); break;
        case 8: ConvertRgb16(buf.data(), w, h, count, g.data(), r.data(), b.data(), inv, true, round, true); break;
        case 4: ConvertGreyFloat(buf.data(), w, h, count, g.data(), inv); break;
        default: ConvertRgbFloat(buf.data(), w, h, count, g.data(), r.data(), b.data(), inv); break;
      }
      const bool colour = pixelBytes >= 6;
      for (int64_t i = 0; i < int64_t(w) * h; ++i) {
        const uint8_t* p = buf.data() + size_t(i / w) * rowBytes + size_t(i % w) * pixelBytes;
        auto sample = [&](int c) {
          if (isFloat) return double(samples::LoadFloat(p + 4 * c));
          uint16_t raw = samples::LoadU16(p + 2 * c);
          return pixelBytes == 2 && isSigned ? double(int16_t(raw)) : double(raw);
        };
        const bool rounded = isFloat || round;
        const float wantG = i >= count ? -7.0f : samples::FromSample(sample(colour ? 1 : 0), inv, rounded);
        const std::string what = std::to_string(pixelBytes) + " bytes a pixel, sample " + std::to_string(i);
        EXPECT_EQ(std::memcmp(&g[size_t(i)], &wantG, 4), 0) << what << ": " << g[size_t(i)] << " vs " << wantG;
        if (colour) {
          const float wantR = i >= count ? -7.0f : samples::FromSample(sample(0), inv, rounded);
          const float wantB = i >= count ? -7.0f : samples::FromSample(sample(2), inv, rounded);
          EXPECT_EQ(std::memcmp(&r[size_t(i)], &wantR, 4), 0) << what;
          EXPECT_EQ(std::memcmp(&b[size_t(i)], &wantB, 4), 0) << what;
        } else {
          EXPECT_EQ(r[size_t(i)], -7.0f) << what;
        }
        if (testing::Test::HasFailure()) return;
      }
    }
  }
}

// The scan reads every sample of every plane once and tests every 256th of
// plane0 for a fraction, across its slices.
TEST_P(KernelLevels, MeasuringScanFindsTheLargestFiniteSampleAnywhere) {
  const int w = 1001, h = 600;  // 600600 samples: plane0 is scanned in three slices
  const size_t n = size_t(w) * h;
  std::vector<float> p0(n, 3.0f), p2(n, 2.0f), p3(n, 1.0f);
  for (size_t i = 0; i < n; i += 97) p0[i] = NAN;
  for (size_t i = 5; i < n; i += 89) p2[i] = INFINITY;
  for (size_t at : {size_t(0), size_t(262143), size_t(262144), size_t(500000), n - 1}) {
    for (int plane = 0; plane < 3; ++plane) {
      std::vector<float>& p = plane == 0 ? p0 : plane == 1 ? p2 : p3;
      const float old = p[at];
      p[at] = 70000.0f;
      ImageMeasure m = MeasureImage(p0.data(), p2.data(), p3.data(), w, h, true);
      EXPECT_EQ(m.maxValue, 70000.0f) << "plane " << plane << " at " << at;
      EXPECT_TRUE(m.isInteger);
      p[at] = old;
    }
  }
  // A fraction at index 256 * 1100 (in the second slice) is seen; at 256 * 1100 + 1 it is not.
  p0[281601] = 0.5f;
  EXPECT_TRUE(MeasureImage(p0.data(), p0.data(), p0.data(), w, h, false).isInteger);
  p0[281600] = 0.5f;
  EXPECT_FALSE(MeasureImage(p0.data(), p0.data(), p0.data(), w, h, false).isInteger);
}

INSTANTIATE_TEST_SUITE_P(Imaging, KernelLevels,
                         ::testing::Values(samples::Level::Scalar, samples::Level::Sse2, samples::Level::Avx2),
                         [](const auto& info) { return std::string(samples::LevelName(info.param)); });

}  // namespace
