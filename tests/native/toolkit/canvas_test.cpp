/*
 * Pins down how TCanvas draws into a TBitmap and how TBitmap loads a BMP. Lines leave out their
 * end point and are clipped at the bitmap's edges. System colours are resolved only when drawing
 * happens. A transparent source skips its key colour. Polygons are outlined with the pen and
 * filled with the brush. A 24-bit BMP stored bottom row first comes out top row first. Pixels that
 * are never drawn read as white, and pixels outside the bitmap read as clNone.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "toolkit/graphics.h"

using namespace tk;

TEST(Canvas, LineToLeavesOutTheEndPoint) {
  TBitmap b(10, 10);
  TCanvas* c = b.Canvas();
  c->Brush.Color = clWhite;
  c->FillRect({0, 0, 10, 10});
  c->Pen.Color = clRed;
  c->MoveTo(1, 2);
  c->LineTo(5, 2);
  // Pixels 1 to 4 turn red: the start point is drawn, while (5, 2) below and (0, 2) before the
  // start stay white.
  for (int x = 1; x < 5; ++x) EXPECT_EQ(c->GetPixel(x, 2), clRed) << x;
  EXPECT_EQ(c->GetPixel(5, 2), clWhite);
  EXPECT_EQ(c->GetPixel(0, 2), clWhite);
  // The pen ends on the left-out end point, so a following LineTo would draw (5, 2) as its own
  // start.
  EXPECT_EQ(c->PenPos().X, 5);
}

TEST(Canvas, DiagonalLineAndClipping) {
  TBitmap b(4, 4);
  TCanvas* c = b.Canvas();
  c->Pen.Color = clBlue;
  c->MoveTo(-2, -2);
  c->LineTo(6, 6);  // runs off both ends without harm
  // With no FillRect, the diagonal's four in-range pixels are blue and everything else keeps the
  // bitmap's initial white.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c->GetPixel(i, i), clBlue);
  EXPECT_EQ(c->GetPixel(1, 0), clWhite);
  // Reading outside the 4 x 4 bitmap gives clNone.
  EXPECT_EQ(c->GetPixel(9, 9), clNone);
}

TEST(Canvas, FrameRectAndSystemColours) {
  platform::UseLightColors();
  TBitmap b(5, 4);
  TCanvas* c = b.Canvas();
  c->Brush.Color = clBtnFace;  // resolved when drawn
  c->FrameRect({0, 0, 5, 4});
  // Under the light colours clBtnFace resolves to 240, 240, 240 on every edge of the one-pixel
  // frame, while the interior (2, 1) is left untouched.
  EXPECT_EQ(c->GetPixel(0, 0), RGB(240, 240, 240));
  EXPECT_EQ(c->GetPixel(4, 3), RGB(240, 240, 240));
  EXPECT_EQ(c->GetPixel(2, 1), clWhite);
}

TEST(Canvas, TransparentDrawSkipsKeyColour) {
  TBitmap src(2, 1);
  src.Canvas()->SetPixel(0, 0, clFuchsia);
  src.Canvas()->SetPixel(1, 0, clLime);
  src.Transparent = true;
  src.TransparentColor = clFuchsia;
  TBitmap dst(2, 1);
  // The destination is never filled, so where the fuchsia pixel is skipped the initial white
  // shows.
  dst.Canvas()->Draw(0, 0, src);
  EXPECT_EQ(dst.Canvas()->GetPixel(0, 0), clWhite);
  EXPECT_EQ(dst.Canvas()->GetPixel(1, 0), clLime);
}

TEST(Canvas, PolygonFillsInside) {
  TBitmap b(10, 10);
  TCanvas* c = b.Canvas();
  c->Brush.Color = clRed;
  c->Pen.Color = clBlack;
  c->Polygon({{1, 1}, {8, 1}, {8, 8}, {1, 8}});
  EXPECT_EQ(c->GetPixel(4, 4), clRed);
  // The corner vertex gets the pen colour and the inside gets the brush.
  EXPECT_EQ(c->GetPixel(1, 1), clBlack);
  EXPECT_EQ(c->GetPixel(9, 9), clWhite);
}

TEST(Bitmap, LoadsBottomUp24BitBmp) {
  // 2 x 2, 24 bits, rows padded to 8 bytes, bottom row first.
  uint8_t bmp[54 + 16] = {'B', 'M'};
  // Writes v little-endian, as BMP header fields are stored.
  auto put32 = [&](int o, uint32_t v) { for (int i = 0; i < 4; ++i) bmp[o + i] = uint8_t(v >> (8 * i)); };
  put32(2, sizeof bmp);
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, 2);
  bmp[26] = 1;
  bmp[28] = 24;
  uint8_t* px = bmp + 54;
  px[0] = 255;           // bottom-left blue (B G R)
  // Each row is 2 × 3 = 6 bytes padded to 8, so the second stored row (the top one) starts at 8;
  // its second pixel starts at 8 + 3, and its red byte is the third of B G R, at 8 + 5.
  px[8 + 5] = 255;       // top-right red
  TBitmap b;
  ASSERT_TRUE(b.LoadFromBmp(bmp, sizeof bmp));
  EXPECT_EQ(b.Canvas()->GetPixel(0, 1), clBlue);
  EXPECT_EQ(b.Canvas()->GetPixel(1, 0), clRed);
  // The top-left pixel's bytes stay zero, which gives black.
  EXPECT_EQ(b.Canvas()->GetPixel(0, 0), clBlack);
}
