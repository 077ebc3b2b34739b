#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dialog/preview_image.h"

using namespace tolvane;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A ramp offset + i * step (i = 0 .. n-1) stored out of order (i * 7919 mod n,
// 7919 a prime that divides none of the sizes used), so that nothing rests
// on the samples coming sorted.
std::vector<float> ShuffledRamp(size_t n, float offset, float step) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[(i * 7919) % n] = offset + float(i) * step;
  return v;
}

uint32_t Grey(uint8_t l) { return uint32_t(l) << 16 | uint32_t(l) << 8 | l; }
uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

// Planes in the host's layout (row 0 the bottom) from rows written top first.
std::vector<float> FromPicture(const std::vector<std::vector<float>>& rowsTopFirst) {
  std::vector<float> p;
  for (auto r = rowsTopFirst.rbegin(); r != rowsTopFirst.rend(); ++r) p.insert(p.end(), r->begin(), r->end());
  return p;
}

// --- The stretch ---------------------------------------------------------

struct RampCase {
  const char* name;
  int w, h;
  float offset, step;
  float black, white;  // the ranks ceil(n/10)-1 and n-ceil(n/1000) of the ramp
};

TEST(PreviewImageStretch, RampGivesExactPercentiles) {
  const RampCase cases[] = {
      // 100 of 1000 samples at or below 99; 1 of 1000 at or above 999
      {"thousand", 40, 25, 0.0f, 1.0f, 99.0f, 999.0f},
      // 200 of 2000 at or below 199; 2 of 2000 at or above 1998
      {"two thousand", 50, 40, 0.0f, 1.0f, 199.0f, 1998.0f},
      // 1235 of 12345 (10.004 %) at or below; 13 (0.105 %) at or above
      {"uneven count", 12345, 1, 0.0f, 1.0f, 1234.0f, 12332.0f},
      // below ten samples the least is black and the greatest white
      {"seven", 7, 1, 0.0f, 1.0f, 0.0f, 6.0f},
      // negative and fractional values keep their order
      {"negative quarters", 25, 40, -125.0f, 0.25f, -100.25f, 124.75f},
      // 16-bit camera counts, several per histogram bucket
      {"camera counts", 256, 256, 1000.0f, 1.0f, 7553.0f, 66470.0f},
  };
  for (const auto& c : cases) {
    const std::vector<float> p = ShuffledRamp(size_t(c.w) * size_t(c.h), c.offset, c.step);
    const DisplayStretch s = MeasureDisplayStretch(p.data(), nullptr, nullptr, false, c.w, c.h);
    EXPECT_EQ(s.black, c.black) << c.name;
    EXPECT_EQ(s.white, c.white) << c.name;
  }
}

TEST(PreviewImageStretch, ColourPlanesArePooled) {
  // Red 0..999, green 1000..1999, blue 2000..2999: one stretch over 3000
  // samples, not three, so the channels keep their balance.
  const std::vector<float> r = ShuffledRamp(1000, 0, 1), g = ShuffledRamp(1000, 1000, 1),
                           b = ShuffledRamp(1000, 2000, 1);
  const DisplayStretch s = MeasureDisplayStretch(r.data(), g.data(), b.data(), true, 40, 25);
  EXPECT_EQ(s.black, 299.0f);
  EXPECT_EQ(s.white, 2997.0f);
  // The same red plane as a monochrome image: green and blue are not read.
  const DisplayStretch mono = MeasureDisplayStretch(r.data(), g.data(), b.data(), false, 40, 25);
  EXPECT_EQ(mono.black, 99.0f);
  EXPECT_EQ(mono.white, 999.0f);
}

TEST(PreviewImageStretch, NaNAndInfinityAreNotCounted) {
  // The ramp 0..999 with 300 NaN and infinite samples among it (65 x 20): had
  // they been counted, -inf would be black and the ranks would move.
  std::vector<float> p;
  const std::vector<float> ramp = ShuffledRamp(1000, 0, 1);
  const float odd[] = {kNaN, -kInf, kInf};
  for (size_t i = 0, k = 0; i < 1000; ++i) {
    p.push_back(ramp[i]);
    if (i % 10 < 3) p.push_back(odd[k++ % 3]);
  }
  ASSERT_EQ(p.size(), 1300u);
  const DisplayStretch s = MeasureDisplayStretch(p.data(), nullptr, nullptr, false, 65, 20);
  EXPECT_EQ(s.black, 99.0f);
  EXPECT_EQ(s.white, 999.0f);
  // Colour too: the non-finite samples of every plane are left out.
  const std::vector<float> g = ShuffledRamp(1300, 5000, 1);
  std::vector<float> b(1300, kNaN);
  const DisplayStretch c = MeasureDisplayStretch(p.data(), g.data(), b.data(), true, 65, 20);
  EXPECT_EQ(c.black, 229.0f);   // rank 229 of 2300
  EXPECT_EQ(c.white, 6297.0f);  // rank 2297 of 2300
}

struct FlatCase {
  const char* name;
  std::vector<float> samples;
  float black;
  float white;  // NaN: anything above black
};

TEST(PreviewImageStretch, FlatImagesStillHaveWhiteAboveBlack) {
  std::vector<float> darkFrame(10000, 0.0f);
  darkFrame[4321] = 50.0f;  // one star in 10000: too few for the 0.1 %
  const FlatCase cases[] = {
      {"constant", std::vector<float>(100, 7.0f), 7.0f, 8.0f},
      {"constant negative", std::vector<float>(100, -3.0f), -3.0f, -2.0f},
      {"all NaN", std::vector<float>(100, kNaN), 0.0f, 1.0f},
      {"all infinite", std::vector<float>(100, kInf), 0.0f, 1.0f},
      {"dark frame, one star", darkFrame, 0.0f, 50.0f},
      {"constant too large for + 1", std::vector<float>(100, 1e30f), 1e30f, kNaN},
      {"constant greatest float", std::vector<float>(100, FLT_MAX), FLT_MAX, kNaN},
  };
  for (const auto& c : cases) {
    const int n = int(c.samples.size());
    const DisplayStretch s = MeasureDisplayStretch(c.samples.data(), nullptr, nullptr, false, n, 1);
    EXPECT_EQ(s.black, c.black) << c.name;
    if (std::isnan(c.white))
      EXPECT_GT(s.white, s.black) << c.name;
    else
      EXPECT_EQ(s.white, c.white) << c.name;
    EXPECT_EQ(StretchLevel(s.black, s), 0) << c.name;
    EXPECT_EQ(StretchLevel(s.white, s), 255) << c.name;
  }
}

TEST(PreviewImageStretch, LevelsFollowTheSquareRootCurve) {
  const DisplayStretch s{100.0f, 500.0f};
  const struct { float v; int level; } cases[] = {
      {kNaN, 0},   {-kInf, 0},  {50, 0},     {100, 0},
      {101, 13},   // sqrt(1/400) = 0.05: 12.75
      {200, 128},  // a quarter of the way: sqrt = 0.5, 127.5 rounds up
      {244, 153},  // 0.36: 0.6
      {356, 204},  // 0.64: 0.8
      {499.99f, 255}, {500, 255}, {1e9f, 255}, {kInf, 255},
  };
  for (const auto& c : cases) EXPECT_EQ(int(StretchLevel(c.v, s)), c.level) << c.v;
}

// --- Pictures ------------------------------------------------------------

// Levels under the stretch {0, 100}: 0 -> 0, 4 -> 51, 16 -> 102, 25 -> 128,
// 36 -> 153, 64 -> 204, 100 -> 255.
const DisplayStretch kHundred{0.0f, 100.0f};

TEST(PreviewImageRender, RowsFlipAndMonoIsGrey) {
  // Host layout: the bottom row first.
  const std::vector<float> p0 = {0, 4, 16,     // bottom row
                                 36, 64, 100};  // top row
  tk::TBitmap out(5, 5);                        // a picture of another size is resized
  RenderPlanes(p0.data(), nullptr, nullptr, false, 3, 2, kHundred, out);
  ASSERT_EQ(out.Width(), 3);
  ASSERT_EQ(out.Height(), 2);
  const uint32_t want[] = {Grey(153), Grey(204), Grey(255), Grey(0), Grey(51), Grey(102)};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out.Pixels()[i], want[i]) << i;
}

TEST(PreviewImageRender, ColourMapsPlanesToRedGreenBlue) {
  const std::vector<float> p0 = {0, 4, 16, 36, 64, 100};
  const std::vector<float> p2 = {100, 64, 36, 16, 4, 0};
  const std::vector<float> p3 = {25, 25, 25, 4, 4, 4};
  PreviewPlanes planes;
  planes.width = 3;
  planes.height = 2;
  planes.isColour = true;
  planes.plane0 = p0;
  planes.plane2 = p2;
  planes.plane3 = p3;
  tk::TBitmap out;
  RenderPlanes(planes, kHundred, out);
  ASSERT_EQ(out.Width(), 3);
  ASSERT_EQ(out.Height(), 2);
  const uint32_t want[] = {Rgb(153, 102, 51), Rgb(204, 51, 51),  Rgb(255, 0, 51),
                           Rgb(0, 255, 128),  Rgb(51, 204, 128), Rgb(102, 153, 128)};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out.Pixels()[i], want[i]) << i;
}

TEST(PreviewImageThumbnail, Sizes) {
  const struct { int w, h, maxSide, tw, th; } cases[] = {
      {6000, 4000, 256, 256, 171},   // 170.67
      {4000, 6000, 256, 171, 256},
      {9576, 6388, 256, 256, 171},   // 61 MP: 170.77
      {300, 299, 256, 256, 255},     // 255.15
      {256, 256, 256, 256, 256},
      {100, 50, 256, 100, 50},       // smaller than the thumbnail: as it is
      {1, 1, 256, 1, 1},
      {1, 1000, 256, 1, 256},        // 0.256, at least 1
      {1000, 1, 256, 256, 1},
      {3000, 5, 256, 256, 1},        // 0.43
      {6000, 4000, 1024, 1024, 683}, // 682.67
      {0, 10, 256, 0, 0},            // no image
  };
  for (const auto& c : cases) {
    const ThumbnailSize t = ThumbnailSizeFor(c.w, c.h, c.maxSide);
    EXPECT_EQ(t.width, c.tw) << c.w << " x " << c.h;
    EXPECT_EQ(t.height, c.th) << c.w << " x " << c.h;
  }
}

// 7 x 4 with a thumbnail of 3 x 2: columns {0,1} {2,3} {4,5,6}, rows {0,1}
// {2,3}. Each block's mean is one of the levels above; its samples differ, so
// stretching before averaging (or taking one sample) would show otherwise.
const std::vector<std::vector<float>> kBlocks = {
    {0, 8, /**/ 10, 22, /**/ 30, 42, 36},     // means 4, 16, 36
    {8, 0, /**/ 16, 16, /**/ 36, 36, 36},
    {60, 68, /**/ 25, 25, /**/ 90, 110, 100},  // means 64, 25, 100
    {64, 64, /**/ 20, 30, /**/ 95, 105, 100},
};

TEST(PreviewImageThumbnail, EachPixelIsTheMeanOfItsBlock) {
  const std::vector<float> p0 = FromPicture(kBlocks);
  tk::TBitmap out;
  RenderThumbnail(p0.data(), nullptr, nullptr, false, 7, 4, kHundred, 3, out);
  ASSERT_EQ(out.Width(), 3);
  ASSERT_EQ(out.Height(), 2);
  const uint32_t want[] = {Grey(51), Grey(102), Grey(153), Grey(204), Grey(128), Grey(255)};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out.Pixels()[i], want[i]) << i;

  // One column of 5 into 1 x 2: rows {0, 1} and {2, 3, 4}.
  const std::vector<float> column = FromPicture({{0}, {8}, {16}, {10}, {22}});
  RenderThumbnail(column.data(), nullptr, nullptr, false, 1, 5, kHundred, 2, out);
  ASSERT_EQ(out.Width(), 1);
  ASSERT_EQ(out.Height(), 2);
  EXPECT_EQ(out.Pixels()[0], Grey(51));
  EXPECT_EQ(out.Pixels()[1], Grey(102));
}

TEST(PreviewImageThumbnail, ColourMeansLeaveOutNaNAndInfinity) {
  const std::vector<float> p0 = FromPicture(kBlocks);
  const std::vector<float> p2(28, 25.0f);
  std::vector<std::vector<float>> blue = kBlocks;
  blue[1][4] = kNaN;  // the top right block: 30, 42, 36, 36 still mean 36
  blue[1][5] = -kInf;
  for (int y = 2; y < 4; ++y)
    for (int x = 4; x < 7; ++x) blue[size_t(y)][size_t(x)] = kNaN;  // no sample counts: black
  const std::vector<float> p3 = FromPicture(blue);
  tk::TBitmap out;
  RenderThumbnail(p0.data(), p2.data(), p3.data(), true, 7, 4, kHundred, 3, out);
  ASSERT_EQ(out.Width(), 3);
  ASSERT_EQ(out.Height(), 2);
  const uint32_t want[] = {Rgb(51, 128, 51),  Rgb(102, 128, 102), Rgb(153, 128, 153),
                           Rgb(204, 128, 204), Rgb(128, 128, 128), Rgb(255, 128, 0)};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out.Pixels()[i], want[i]) << i;
}

// --- Between the thumbnail and the image -----------------------------------

struct RectCase {
  const char* name;
  int w, h;
  PreviewCrop crop;
  tk::TRect rect;  // on ThumbnailSizeFor(w, h)
};

TEST(PreviewImageMapping, CropRectangleAtCornersAndEdges) {
  const RectCase cases[] = {
      // 6000 x 4000 -> 256 x 171: 512 pixels are 21.8 thumbnail pixels
      {"top left", 6000, 4000, {0, 0, 512, 512}, {0, 0, 22, 22}},
      {"bottom right", 6000, 4000, {5488, 3488, 512, 512}, {234, 149, 256, 171}},
      {"centred", 6000, 4000, CentredCrop(6000, 4000), {117, 75, 139, 96}},
      {"past the edge is moved in", 6000, 4000, {5900, -50, 512, 512}, {234, 0, 256, 22}},
      {"whole small image", 300, 200, {0, 0, 300, 200}, {0, 0, 256, 171}},
      {"under one thumbnail pixel", 60000, 100, {30000, 0, 100, 100}, {128, 0, 129, 1}},
      {"last column under one pixel", 60000, 100, {59900, 0, 100, 100}, {255, 0, 256, 1}},
      // 512 -> 256: edges on half pixels; the rectangle holds the pixels whose
      // centres (image columns and rows 1, 3, 5 ...) lie in the crop
      {"edges on half pixels", 512, 512, {1, 3, 2, 2}, {0, 1, 1, 2}},
  };
  for (const auto& c : cases) {
    const ThumbnailSize t = ThumbnailSizeFor(c.w, c.h);
    const tk::TRect r = CropOnThumbnail(c.crop, c.w, c.h, t.width, t.height);
    EXPECT_EQ(r, c.rect) << c.name << ": " << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
  }
}

TEST(PreviewImageMapping, CropFromAPointAtCornersAndEdges) {
  const struct { const char* name; int w, h, size, tx, ty; PreviewCrop crop; } cases[] = {
      {"top left", 6000, 4000, 512, 0, 0, {0, 0, 512, 512}},
      {"bottom right", 6000, 4000, 512, 255, 170, {5488, 3488, 512, 512}},
      // pixel (128, 85)'s centre is image point (3011, 2000)
      {"middle", 6000, 4000, 512, 128, 85, {2755, 1744, 512, 512}},
      {"1024 in the middle", 6000, 4000, 1024, 128, 85, {2499, 1488, 1024, 1024}},
      {"dragged off the left", 6000, 4000, 512, -10, 500, {0, 3488, 512, 512}},
      {"image smaller than the crop", 300, 200, 512, 200, 100, {0, 0, 300, 200}},
      {"narrow image", 37, 5000, 256, 0, 128, {0, 2381, 37, 256}},
  };
  for (const auto& c : cases) {
    const ThumbnailSize t = ThumbnailSizeFor(c.w, c.h);
    EXPECT_EQ(CropAtThumbnailPoint(c.tx, c.ty, t.width, t.height, c.w, c.h, c.size), c.crop) << c.name;
  }
}

TEST(PreviewImageMapping, RoundTripContainsThePoint) {
  // Every thumbnail pixel of several images and crop sizes: the crop from a
  // point lies inside the image with its full size, and its rectangle lies
  // inside the thumbnail and covers the point.
  const struct { int w, h; } images[] = {{6000, 4000}, {700, 600}, {300, 200}, {37, 5000}, {60000, 90}, {1, 1}};
  for (const auto& im : images) {
    const ThumbnailSize t = ThumbnailSizeFor(im.w, im.h);
    for (int size : {1, 2, 256, 512, 1024}) {
      int failures = 0;
      for (int ty = 0; ty < t.height && failures < 3; ++ty)
        for (int tx = 0; tx < t.width && failures < 3; ++tx) {
          const PreviewCrop c = CropAtThumbnailPoint(tx, ty, t.width, t.height, im.w, im.h, size);
          const tk::TRect r = CropOnThumbnail(c, im.w, im.h, t.width, t.height);
          const bool ok = c == FitCrop(c, im.w, im.h) && c.width == std::min(size, im.w) &&
                          c.height == std::min(size, im.h) && r.Left >= 0 && r.Top >= 0 &&
                          r.Right <= t.width && r.Bottom <= t.height && r.Width() >= 1 && r.Height() >= 1 &&
                          r.Contains(tx, ty);
          if (!ok) ++failures;
          EXPECT_TRUE(ok) << im.w << " x " << im.h << ", crop " << size << ", point " << tx << "," << ty
                          << ": crop " << c.x << "," << c.y << " " << c.width << "x" << c.height << ", rect "
                          << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
        }
    }
  }
}

}  // namespace
