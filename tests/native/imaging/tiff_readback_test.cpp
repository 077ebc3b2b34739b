// The writers' files read back by independent readers: libtiff (through its
// tiffinfo tool) and FreeImage, and through our own result reader.
#include <algorithm>
#include <string>

#include "imaging/result_reader.h"
#include "imaging/tiff_writer.h"
#include "imaging_test_util.h"

using namespace tolvane;
using namespace imaging_test;

namespace {

// One writer configuration and what each independent reader should report for it; libtiffLines
// holds up to three substrings that must appear in the tiffinfo output, and a null entry is
// skipped.
struct ReadBackCase {
  const char* name;
  bool isFloat;
  bool colour;
  FREE_IMAGE_TYPE type;
  const char* libtiffLines[3];
};

class TiffReadBack : public ::testing::TestWithParam<ReadBackCase> {
 protected:
  // Odd width, so FreeImage pads the 16-bit rows; values distinct per plane,
  // row and column, whole numbers so every reader must give them back exactly.
  static constexpr int kW = 5, kH = 3;
  // Plane 0 runs 100..198, plane 2 20000..20154 and plane 3 40000..40182, all below 65535, so at
  // scale 1 the 16-bit writer neither clamps nor rounds them.
  std::vector<float> p0, p2, p3;
  ScratchDir dir;
  void SetUp() override {
    for (int i = 0; i < kW * kH; ++i) {
      p0.push_back(float(100 + i * 7));
      p2.push_back(float(20000 + i * 11));
      p3.push_back(float(40000 + i * 13));
    }
    const ReadBackCase& c = GetParam();
    // Both writers take the same arguments, so one pointer serves every case; a grey file passes
    // plane 0 again as plane 2, which the result-reader test mirrors.
    auto write = c.isFloat ? WriteTiffFloat : WriteTiff16;
    ASSERT_TRUE(write(p0.data(), c.colour ? p2.data() : p0.data(), p3.data(), 1.0f, kW, kH, c.colour,
                      dir.WPath("w.tif"), nullptr));
  }
  // The sample a correct reader finds at plane index i, channel c (0 red, 1 green, 2 blue).
  float Expected(int i, int channel) const {
    if (!GetParam().colour) return p0[i];
    // The file's channel order is plane 2, plane 0, plane 3, so red comes from p2 and green from
    // p0.
    return channel == 0 ? p2[i] : channel == 1 ? p0[i] : p3[i];
  }
};

TEST_P(TiffReadBack, LibtiffDecodesTheFile) {
  if (!HaveTool("tiffinfo")) GTEST_SKIP() << "tiffinfo (libtiff-tools) not installed";
  const ReadBackCase& c = GetParam();
  std::string info;
  // Fills info with the tool's report, which the checks below search, and returns the strip as
  // libtiff reads it.
  std::vector<uint8_t> strip = LibtiffStripBytes(dir.Path("w.tif"), &info);
  for (const char* line : c.libtiffLines)
    if (line) {
      EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
    }
  EXPECT_EQ(info.find("Warning"), std::string::npos) << info;
  EXPECT_EQ(info.find("Error"), std::string::npos) << info;
  std::vector<uint8_t> file = ReadBytes(dir.Path("w.tif"));
  // Uncompressed pixel bytes: Int16Colour is 5*3*3*2 = 90 and FloatColour 5*3*3*4 = 180.
  const size_t pixelBytes = size_t(kW) * kH * (c.colour ? 3 : 1) * (c.isFloat ? 4 : 2);
  ASSERT_EQ(strip.size(), pixelBytes) << info;
  // The strip must equal the file's last pixelBytes bytes, so pixels follow every header field and
  // nothing trails them.
  EXPECT_TRUE(std::equal(strip.begin(), strip.end(), file.end() - pixelBytes));
}

TEST_P(TiffReadBack, FreeImageLoadsTheSamples) {
  const ReadBackCase& c = GetParam();
  const std::string path = dir.Path("w.tif");
  ASSERT_EQ(FreeImage_GetFileType(path.c_str(), 0), FIF_TIFF);
  FIBITMAP* dib = FreeImage_Load(FIF_TIFF, path.c_str(), 0);
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(FreeImage_GetImageType(dib), c.type);
  ASSERT_EQ(FreeImage_GetWidth(dib), unsigned(kW));
  ASSERT_EQ(FreeImage_GetHeight(dib), unsigned(kH));
  const int channels = c.colour ? 3 : 1;
  for (int y = 0; y < kH; ++y) {  // FreeImage's scan line 0 is the bottom, as plane row 0
    const BYTE* line = FreeImage_GetScanLine(dib, y);
    for (int x = 0; x < kW; ++x)
      for (int ch = 0; ch < channels; ++ch) {
        // Samples are interleaved within a scan line, so pixel x, channel ch sits at
        // x*channels+ch; for colour, x=2 and ch=1 give k=7.
        const int k = x * channels + ch;
        float got = c.isFloat ? reinterpret_cast<const float*>(line)[k]
                              : float(reinterpret_cast<const uint16_t*>(line)[k]);
        EXPECT_EQ(got, Expected(y * kW + x, ch)) << x << "," << y << " channel " << ch;
      }
  }
  FreeImage_Unload(dib);
}

TEST_P(TiffReadBack, ResultReaderRestoresThePlanes) {
  const ReadBackCase& c = GetParam();
  // Filled with -1, which no written sample holds, so any sample the reader leaves untouched fails
  // the comparison.
  std::vector<float> q0(kW * kH, -1), q2(kW * kH, -1), q3(kW * kH, -1);
  // A grey image gets plane 2 aliased to plane 0, the same way SetUp wrote it.
  float* r2 = c.colour ? q2.data() : q0.data();
  ASSERT_EQ(ReadResultImage(dir.WPath("w.tif"), q0.data(), r2, q3.data(), 1.0f, kW, kH, true), ResultStatus::Ok);
  EXPECT_EQ(q0, p0);
  if (c.colour) {
    EXPECT_EQ(q2, p2);
    EXPECT_EQ(q3, p3);
  }
}

// The last argument names each instantiation after its case, such as FloatMono.
INSTANTIATE_TEST_SUITE_P(
    Imaging, TiffReadBack,
    ::testing::Values(
        ReadBackCase{"Int16Mono", false, false, FIT_UINT16,
                     {"Bits/Sample: 16", "Photometric Interpretation: min-is-black", "Image Width: 5 Image Length: 3"}},
        ReadBackCase{"Int16Colour", false, true, FIT_RGB16,
                     {"Bits/Sample: 16", "Photometric Interpretation: RGB color", "Samples/Pixel: 3"}},
        ReadBackCase{"FloatMono", true, false, FIT_FLOAT,
                     {"Sample Format: IEEE floating point", "Bits/Sample: 32", "Software: Velmorix"}},
        ReadBackCase{"FloatColour", true, true, FIT_RGBF,
                     {"Sample Format: IEEE floating point", "Photometric Interpretation: RGB color",
                      "Planar Configuration: single image plane"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The run as a whole: scale into 16 bits, write, read back with the inverse.
TEST(TiffRoundTrip, ScaledWholeNumbersComeBackExactly) {
  ScratchDir dir;
  std::vector<float> plane = {0, 1, 2, 4095, 17, 3000};
  // Scale 16 lifts 4095 to 65520, still inside 16 bits, and 1/16 is a power of two, so the inverse
  // is exact in float and every whole number returns unchanged.
  const float scale = 16.0f, inverse = float(1.0 / 16.0);
  ASSERT_TRUE(WriteTiff16(plane.data(), plane.data(), plane.data(), scale, 3, 2, false, dir.WPath("s.tif")));
  std::vector<float> back(6, -1);
  ASSERT_EQ(ReadResultImage(dir.WPath("s.tif"), back.data(), back.data(), back.data(), inverse, 3, 2, true),
            ResultStatus::Ok);
  EXPECT_EQ(back, plane);
}

}  // namespace
