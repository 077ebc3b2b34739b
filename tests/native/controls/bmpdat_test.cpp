#include <gtest/gtest.h>

#include <cstring>

#include "controls/bmpdat.h"

using namespace tolvane;
using tk::RGB;

namespace {

uint32_t Le32(const std::vector<uint8_t>& d, size_t o) {
  return uint32_t(d[o]) | uint32_t(d[o + 1]) << 8 | uint32_t(d[o + 2]) << 16 | uint32_t(d[o + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& d, size_t o) { return uint16_t(d[o] | d[o + 1] << 8); }

class HelpGlyph : public testing::TestWithParam<bool> {
 protected:
  const std::vector<uint8_t>& Data() { return GetParam() ? HelpGlyphDarkData() : HelpGlyphLightData(); }
  tk::TColor Key() { return GetParam() ? RGB(88, 88, 88) : RGB(227, 229, 227); }
};

TEST_P(HelpGlyph, StoredRecordLayout) {
  const std::vector<uint8_t>& d = Data();
  ASSERT_EQ(d.size(), 4u + 822u);
  EXPECT_EQ(Le32(d, 0), 822u);      // length of the BMP that follows
  EXPECT_EQ(d[4], 'B');
  EXPECT_EQ(d[5], 'M');
  EXPECT_EQ(Le32(d, 4 + 2), 822u);  // file size
  EXPECT_EQ(Le32(d, 4 + 6), 0u);    // reserved
  EXPECT_EQ(Le32(d, 4 + 10), 54u);  // pixel data offset
  EXPECT_EQ(Le32(d, 4 + 14), 40u);  // information header size
  EXPECT_EQ(Le32(d, 4 + 18), 16u);  // width
  EXPECT_EQ(Le32(d, 4 + 22), 16u);  // height, positive: bottom-up
  EXPECT_EQ(Le16(d, 4 + 26), 1u);   // planes
  EXPECT_EQ(Le16(d, 4 + 28), 24u);  // bits per pixel
  EXPECT_EQ(Le32(d, 4 + 30), 0u);   // no compression
  EXPECT_EQ(Le32(d, 4 + 34), 768u); // image size
  EXPECT_EQ(Le32(d, 4 + 38), 3779u);
  EXPECT_EQ(Le32(d, 4 + 42), 3779u);
  EXPECT_EQ(Le32(d, 4 + 46), 0u);   // no palette
  EXPECT_EQ(Le32(d, 4 + 50), 0u);
  // The first stored row is the bottom one; its last pixel is the background (B, G, R).
  tk::TColor key = Key();
  size_t last = 4 + 54 + 45;
  EXPECT_EQ(d[last], uint8_t(key >> 16));
  EXPECT_EQ(d[last + 1], uint8_t(key >> 8));
  EXPECT_EQ(d[last + 2], uint8_t(key));
}

TEST_P(HelpGlyph, ReadsBackAsADiscOnTheKeyColour) {
  TBMPDat holder(nullptr);
  ASSERT_TRUE(holder.ReadData(Data().data(), Data().size()));
  tk::TBitmap& b = holder.Bitmap();
  ASSERT_EQ(b.Width(), 16);
  ASSERT_EQ(b.Height(), 16);
  tk::TCanvas* c = b.Canvas();
  EXPECT_EQ(c->GetPixel(0, 0), Key());
  EXPECT_EQ(c->GetPixel(15, 15), Key());
  EXPECT_EQ(c->GetPixel(7, 0), c->GetPixel(0, 7));  // the rim, top and left
  EXPECT_NE(c->GetPixel(7, 0), Key());
  EXPECT_GE(int(c->GetPixel(7, 8) & 0xFF), 245);  // the question mark's stem
  int bluish = 0, white = 0, keyed = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      tk::TColor p = c->GetPixel(x, y);
      if (p == Key()) ++keyed;
      else if (((p >> 16) & 0xFF) > (p & 0xFF) + 40) ++bluish;
      else if ((p & 0xFF) >= 245 && ((p >> 8) & 0xFF) >= 245) ++white;
    }
  EXPECT_GT(bluish, 120);  // a disc of 15 pixels
  EXPECT_GE(white, 14);    // the question mark
  EXPECT_GT(keyed, 40);
  // Written again, the record is the same bytes.
  EXPECT_EQ(holder.WriteData(), Data());
}

INSTANTIATE_TEST_SUITE_P(LightAndDark, HelpGlyph, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Dark" : "Light"; });

TEST(BMPDat, DarkDiscIsLighterThanTheLightOne) {
  TBMPDat light(nullptr), dark(nullptr);
  ASSERT_TRUE(light.ReadData(HelpGlyphLightData().data(), HelpGlyphLightData().size()));
  ASSERT_TRUE(dark.ReadData(HelpGlyphDarkData().data(), HelpGlyphDarkData().size()));
  tk::TColor l = light.Bitmap().Canvas()->GetPixel(3, 7), d = dark.Bitmap().Canvas()->GetPixel(3, 7);
  EXPECT_GT(d & 0xFF, l & 0xFF);
  EXPECT_GT((d >> 16) & 0xFF, (l >> 16) & 0xFF);
}

TEST(BMPDat, SetBitmapCopiesRatherThanAdopts) {
  TBMPDat holder(nullptr);
  tk::TBitmap other(3, 2);
  other.Canvas()->SetPixel(1, 1, RGB(10, 20, 30));
  holder.SetBitmap(other);
  other.Canvas()->SetPixel(1, 1, RGB(99, 99, 99));
  other.SetSize(8, 8);
  EXPECT_EQ(holder.Bitmap().Width(), 3);
  EXPECT_EQ(holder.Bitmap().Canvas()->GetPixel(1, 1), RGB(10, 20, 30));
  tk::TBitmap empty;
  holder.SetBitmap(empty);
  EXPECT_TRUE(holder.Bitmap().Empty());
  EXPECT_EQ(holder.WriteData(), std::vector<uint8_t>(4, 0));  // an empty picture stores length 0
}

TEST(BMPDat, PaddedRowsRoundTrip) {
  tk::TBitmap b(3, 2);  // 9 bytes per row, padded to 12
  b.Canvas()->SetPixel(0, 0, RGB(1, 2, 3));
  b.Canvas()->SetPixel(2, 1, RGB(4, 5, 6));
  std::vector<uint8_t> d = EncodeStoredBitmap(b, 0);
  ASSERT_EQ(d.size(), 4u + 54u + 24u);
  EXPECT_EQ(Le32(d, 4 + 38), 0u);
  EXPECT_EQ(d[4 + 54 + 6], 6);  // bottom row first: pixel (2, 1) as B, G, R
  TBMPDat holder(nullptr);
  ASSERT_TRUE(holder.ReadData(d.data(), d.size()));
  EXPECT_EQ(holder.Bitmap().Canvas()->GetPixel(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(holder.Bitmap().Canvas()->GetPixel(2, 1), RGB(4, 5, 6));
}

TEST(BMPDat, BrokenRecordsLeaveThePictureAlone) {
  TBMPDat holder(nullptr);
  ASSERT_TRUE(holder.ReadData(HelpGlyphLightData().data(), HelpGlyphLightData().size()));
  std::vector<uint8_t> d = HelpGlyphLightData();
  EXPECT_FALSE(holder.ReadData(d.data(), 3));            // no length
  EXPECT_FALSE(holder.ReadData(d.data(), d.size() - 1)); // length longer than the data
  d[4] = 'X';
  EXPECT_FALSE(holder.ReadData(d.data(), d.size()));     // not a BMP
  EXPECT_EQ(holder.Bitmap().Width(), 16);
}

}  // namespace
