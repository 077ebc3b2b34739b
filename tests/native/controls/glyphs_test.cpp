/*
 * Tests the glyph helpers: fading a glyph to a disabled look, inverting greys for a dark face,
 * adapting a glyph when the face colour changes sides, and cutting stock icons out of a shared
 * strip. MakeGlyph and MakeStrip build small bitmaps with a kKey pixel in the top-left corner, and
 * several tests check that such key pixels come through untouched. The fixture starts from the
 * light system colours. Afterwards it restores them and clears the global IconStripLight and
 * IconStripDark pointers, because LoadStockIcon reads both those strips and the active theme.
 */
#include <gtest/gtest.h>

#include "controls/drawing.h"
#include "controls/glyphs.h"
#include "platform/platform.h"

using namespace tolvane;
using tk::RGB;

namespace {

// The key colour that the fade and inversion routines leave unchanged and that the loaders set as
// TransparentColor.
const TColor kKey = RGB(255, 0, 255);

// A 4 x 2 glyph: key in the top-left, then the given greys / colours.
void MakeGlyph(TBitmap& b, std::initializer_list<TColor> rest) {
  b.SetSize(0, 0);
  b.SetSize(4, 2);
  b.Canvas()->SetPixel(0, 0, kKey);
  // Colours follow the key in row-major order: index i goes to (i % 4, i / 4), so the fifth colour
  // lands at (1, 1).
  int i = 1;
  for (TColor c : rest) {
    b.Canvas()->SetPixel(i % 4, i / 4, c);
    ++i;
  }
}

TColor Grey(int v) { return RGB(v, v, v); }

class GlyphTest : public testing::Test {
 protected:
  void SetUp() override { platform::UseLightColors(); }
  void TearDown() override {
    platform::UseLightColors();
    IconStripLight = IconStripDark = nullptr;
  }
};

// The strong fade mixes one quarter glyph with three quarters face. Black on face 240 gives 720 /
// 4 = 180, and (200, 100, 0) gives (230, 205, 180).
TEST_F(GlyphTest, FadeStrongIsThreeQuartersFace) {
  TBitmap src, dst;
  MakeGlyph(src, {RGB(0, 0, 0), kKey, RGB(200, 100, 0)});
  dst.Assign(src);
  FadeGlyph(src, dst, true);  // light face 240
  EXPECT_EQ(dst.Canvas()->GetPixel(0, 0), kKey);
  EXPECT_EQ(dst.Canvas()->GetPixel(1, 0), Grey(180));
  EXPECT_EQ(dst.Canvas()->GetPixel(2, 0), kKey);  // key pixels stay
  EXPECT_EQ(dst.Canvas()->GetPixel(3, 0), RGB((200 + 720) / 4, (100 + 720) / 4, 180));
}

// The weak fade is four fifths glyph plus one fifth face. Black gives 240 / 5 = 48, and blue 255
// gives (240 + 1020) / 5 = 252.
TEST_F(GlyphTest, FadeWeakIsFourFifthsGlyph) {
  TBitmap src, dst;
  MakeGlyph(src, {RGB(0, 0, 0), RGB(100, 50, 255)});
  dst.Assign(src);
  FadeGlyph(src, dst, false);
  EXPECT_EQ(dst.Canvas()->GetPixel(1, 0), Grey(48));
  EXPECT_EQ(dst.Canvas()->GetPixel(2, 0), RGB((240 + 400) / 5, (240 + 200) / 5, (240 + 1020) / 5));
}

// With the lifted face of 61, the strong fade uses 3 * 61 = 183 where the light face used 720.
TEST_F(GlyphTest, FadeOnDarkFaceLiftsTheFaceBy16) {
  platform::UseDarkColors();  // face 0x2D = 45, red below 104: face becomes 61
  TBitmap src, dst;
  MakeGlyph(src, {RGB(200, 100, 0)});
  dst.Assign(src);
  FadeGlyph(src, dst, true);
  EXPECT_EQ(dst.Canvas()->GetPixel(1, 0), RGB((200 + 183) / 4, (100 + 183) / 4, 183 / 4));
}

// MakeDisabledGlyph copies the source into dst, marks dst transparent in kKey and applies the
// strong fade there, leaving src as it was.
TEST_F(GlyphTest, MakeDisabledGlyphCopiesMarksTransparentAndFades) {
  TBitmap src, dst;
  MakeGlyph(src, {RGB(0, 0, 0)});
  MakeDisabledGlyph(dst, src);
  ASSERT_EQ(dst.Width(), 4);
  EXPECT_TRUE(dst.Transparent);
  EXPECT_EQ(dst.TransparentColor, kKey);
  EXPECT_EQ(dst.Canvas()->GetPixel(1, 0), Grey(180));
  EXPECT_EQ(src.Canvas()->GetPixel(1, 0), Grey(0));  // the source is untouched
}

// Greys from 50 to 255 map to 305 - g, so 50 becomes 255 and 255 becomes 50. Grey 10 would give
// 295 and is capped at 255. A coloured pixel is judged by its green and comes out grey: 305 - 120
// = 185. Key pixels are skipped.
TEST_F(GlyphTest, PlainInversionMapsFiftyToWhiteAndBack) {
  TBitmap b;
  MakeGlyph(b, {Grey(50), Grey(255), Grey(10), RGB(0, 120, 255), kKey});
  InvertGlyph(b, true, false);
  EXPECT_EQ(b.Canvas()->GetPixel(1, 0), Grey(255));
  EXPECT_EQ(b.Canvas()->GetPixel(2, 0), Grey(50));
  EXPECT_EQ(b.Canvas()->GetPixel(3, 0), Grey(255));
  EXPECT_EQ(b.Canvas()->GetPixel(0, 1), Grey(185));  // green 120 decides, as a grey
  EXPECT_EQ(b.Canvas()->GetPixel(1, 1), kKey);
  EXPECT_EQ(b.Canvas()->GetPixel(0, 0), kKey);
}

// Over 50..255 the forward and backward plain rules undo each other exactly. Greys below 50 are
// left out because the forward rule caps them at 255.
TEST_F(GlyphTest, PlainInversionTwiceRestoresGreys) {
  for (int g = 50; g <= 255; ++g) {
    TBitmap b;
    MakeGlyph(b, {Grey(g)});
    InvertGlyph(b, true, false);
    InvertGlyph(b, false, false);
    EXPECT_EQ(b.Canvas()->GetPixel(1, 0), Grey(g)) << g;
  }
}

// Forward with gamma, black becomes 154 and white becomes 0. The backward rule returns both ends
// exactly.
TEST_F(GlyphTest, GammaInversionEnds) {
  TBitmap b;
  MakeGlyph(b, {Grey(0), Grey(255)});
  InvertGlyph(b, true, true);
  EXPECT_EQ(b.Canvas()->GetPixel(1, 0), Grey(154));
  EXPECT_EQ(b.Canvas()->GetPixel(2, 0), Grey(0));
  InvertGlyph(b, false, true);
  EXPECT_EQ(b.Canvas()->GetPixel(1, 0), Grey(0));
  EXPECT_EQ(b.Canvas()->GetPixel(2, 0), Grey(255));
}

// Away from the ends, the round trip can drift by up to 2 levels through rounding, so it is
// compared with a tolerance.
TEST_F(GlyphTest, GammaRulesUndoEachOtherUpToRounding) {
  for (int g = 0; g <= 255; ++g) {
    TBitmap b;
    MakeGlyph(b, {Grey(g)});
    InvertGlyph(b, true, true);
    InvertGlyph(b, false, true);
    EXPECT_NEAR(RedByte(b.Canvas()->GetPixel(1, 0)), g, 2) << g;
  }
}

// A glyph is inverted only when the old and new faces fall on different sides of the line on green
// between 103 and 104. Light to light leaves 60 alone. Light to dark applies the plain forward
// rule, 305 - 60 = 245. Dark to light with gamma takes 245 back to 0. An empty bitmap and a null
// pointer are both accepted without effect.
TEST_F(GlyphTest, AdaptInvertsOnlyWhenTheFaceCrosses) {
  TBitmap b;
  MakeGlyph(b, {Grey(60)});
  AdaptGlyph(RGB(240, 240, 240), RGB(200, 200, 200), &b, false);  // light to light
  EXPECT_EQ(b.Canvas()->GetPixel(1, 0), Grey(60));
  AdaptGlyph(RGB(240, 240, 240), RGB(255, 103, 255), &b, false);  // green below 104: dark
  EXPECT_EQ(b.Canvas()->GetPixel(1, 0), Grey(245));
  AdaptGlyph(RGB(0, 103, 0), RGB(0, 104, 0), &b, true);  // back to light, gamma rule
  EXPECT_EQ(b.Canvas()->GetPixel(1, 0), Grey(255 - 255));  // 245^2.2/255 rounds to 255
  TBitmap empty;
  AdaptGlyph(RGB(255, 255, 255), 0, &empty, false);
  AdaptGlyph(RGB(255, 255, 255), 0, nullptr, false);
  EXPECT_TRUE(empty.Empty());
}

// A strip of three 4 x 4 icons, icon n filled with colour n+1 on a key border.
void MakeStrip(TBitmap& s, TColor base) {
  // Icon n sits at x = 4n with only its top-left pixel keyed. The rest of it is base + n, which
  // lands in the red byte: icon 1 of RGB(10, 0, 0) holds (11, 0, 0), and icon 2 of RGB(0, 0, 10)
  // holds (2, 0, 10).
  s.SetSize(12, 4);
  for (int n = 0; n < 3; ++n)
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        s.Canvas()->SetPixel(n * 4 + x, y, (x == 0 && y == 0) ? kKey : base + TColor(n));
}

// With both strip pointers null, the call returns false and leaves the target's size and pixels as
// they were.
TEST_F(GlyphTest, LoadStockIconRefusesWhileStripsAreEmpty) {
  TBitmap g(16, 16);
  g.Canvas()->SetPixel(3, 3, RGB(1, 2, 3));
  EXPECT_FALSE(LoadStockIcon(L"01_Help", g));
  EXPECT_EQ(g.Width(), 16);
  EXPECT_EQ(g.Canvas()->GetPixel(3, 3), RGB(1, 2, 3));
}

// The two leading digits pick the icon index. Here 01 reads icon 1 from the light strip, and after
// the switch to dark colours, 02 reads icon 2 from the dark strip. The target is also marked
// transparent in kKey.
TEST_F(GlyphTest, LoadStockIconCopiesIconOfTheThemesStrip) {
  TBitmap light, dark;
  MakeStrip(light, RGB(10, 0, 0));
  MakeStrip(dark, RGB(0, 0, 10));
  IconStripLight = &light;
  IconStripDark = &dark;
  TBitmap g(16, 16);
  ASSERT_TRUE(LoadStockIcon(L"01_Help", g));
  EXPECT_EQ(g.Width(), 4);  // resized to the icon side
  EXPECT_EQ(g.Height(), 4);
  EXPECT_EQ(g.Canvas()->GetPixel(2, 2), RGB(11, 0, 0));
  EXPECT_TRUE(g.Transparent);
  EXPECT_EQ(g.TransparentColor, kKey);
  platform::UseDarkColors();
  ASSERT_TRUE(LoadStockIcon(L"02_Any", g));
  EXPECT_EQ(g.Canvas()->GetPixel(1, 3), RGB(2, 0, 10));  // icon 2 of the dark strip
}

// Every listed name fails: a wrong separator, a non-digit index, index 03 beyond the three icons
// of these strips, and the short forms shown. A failed call keeps the target at 16 wide. An empty
// target bitmap is refused even with a valid name.
TEST_F(GlyphTest, LoadStockIconRefusesBadNames) {
  TBitmap light, dark;
  MakeStrip(light, RGB(10, 0, 0));
  MakeStrip(dark, RGB(0, 0, 10));
  IconStripLight = &light;
  IconStripDark = &dark;
  TBitmap g(16, 16);
  for (const wchar_t* name : {L"", L"01-Help", L"01_H", L"0A_Help", L"03_Help", L"INV", L"INVGAMMA"})
    EXPECT_FALSE(LoadStockIcon(name, g)) << name;
  EXPECT_EQ(g.Width(), 16);
  TBitmap empty;
  EXPECT_FALSE(LoadStockIcon(L"01_Help", empty));
}

// LoadGlyph16 resizes any bitmap to 16 x 16 and writes table entry x + 16 * y to (x, y). The
// bitmap is then keyed on the colour of its top-left entry, which is 0 here.
TEST_F(GlyphTest, LoadGlyph16FillsRowMajorAndMarksTransparent) {
  GlyphTable t;
  for (size_t i = 0; i < t.size(); ++i) t[i] = TColor(i);
  TBitmap g(3, 5);
  LoadGlyph16(g, t);
  ASSERT_EQ(g.Width(), 16);
  ASSERT_EQ(g.Height(), 16);
  EXPECT_EQ(g.Canvas()->GetPixel(5, 0), 5u);
  EXPECT_EQ(g.Canvas()->GetPixel(0, 1), 16u);
  EXPECT_EQ(g.Canvas()->GetPixel(15, 15), 255u);
  EXPECT_TRUE(g.Transparent);
  EXPECT_EQ(g.TransparentColor, 0u);
}

// For each stock table, the corners hold the white key, (2, 7) lies inside the disc in its main
// tone, and (0, 7) on the rim has another tone.
TEST_F(GlyphTest, StockGlyphsAreDiscsOnWhite) {
  struct Stock {
    const GlyphTable* table;
    TColor main;
  };
  for (Stock s : {Stock{&StockGlyphOk, RGB(77, 156, 40)}, Stock{&StockGlyphCancel, RGB(209, 80, 68)},
                  Stock{&StockGlyphHelp, RGB(67, 119, 168)}}) {
    const GlyphTable& t = *s.table;
    EXPECT_EQ(t[0], tk::clWhite);         // key colour
    EXPECT_EQ(t[15 + 16 * 15], tk::clWhite);
    EXPECT_EQ(t[2 + 16 * 7], s.main);     // inside the disc, left of the mark
    EXPECT_NE(t[0 + 16 * 7], s.main);     // the rim is another tone
  }
  // The tick and the cross are cut out in the key colour; the question mark is
  // near-white, not the key.
  EXPECT_EQ(StockGlyphOk[6 + 16 * 9], tk::clWhite);
  EXPECT_EQ(StockGlyphCancel[7 + 16 * 6], tk::clWhite);
  EXPECT_EQ(StockGlyphHelp[7 + 16 * 8], RGB(250, 250, 250));
}

}  // namespace
