// The painted push button: which face painter and flags it uses, where the
// glyph goes, stock glyphs built at paint time, glyph adaptation to the face,
// the disabled look, hot tracking, clicks and the shared paint buffer.
#include <gtest/gtest.h>

#include <memory>

#include "controls/drawing.h"
#include "controls/glyphs.h"
#include "controls/painters.h"
#include "controls/xmbutton.h"
#include "platform/platform.h"
#include "toolkit/forms.h"

using namespace tolvane;
using tk::RGB;
using tk::TColor;

namespace {

const tk::TMouseButton kLeft = tk::TMouseButton::mbLeft;
constexpr TColor kRed = RGB(255, 0, 0);
TColor Grey(int v) { return RGB(v, v, v); }

uint32_t Win10Build() { return 19045; }

// A 16 x 16 glyph: white key at the top-left, the rest one colour.
std::unique_ptr<tk::TBitmap> Glyph(TColor c, int w = 16, int h = 16) {
  auto b = std::make_unique<tk::TBitmap>(w, h);
  b->Canvas()->Brush.Color = c;
  b->Canvas()->FillRect({0, 0, w, h});
  b->Canvas()->SetPixel(0, 0, tk::clWhite);
  return b;
}

class XMButton : public testing::Test {
 protected:
  void SetUp() override {
    platform::UseLightColors();
    form.Show();
    button = new TXMButton(&form);
    button->SetParent(&form);
    button->SetBounds(0, 0, 30, 24);
    button->OnClick = [this](tk::TObject*) { ++clicks; };
  }
  void TearDown() override {
    platform::UseLightColors();
    SetWindowsBuildQueryForTesting(nullptr);
  }
  TColor At(int x, int y) { return button->Buffer().Canvas()->GetPixel(x, y); }
  // Where the red glyph's top-left non-key pixel landed, or {-1, -1}.
  tk::TPoint GlyphOrigin(TColor c) {
    for (int y = 0; y < button->Height(); ++y)
      for (int x = 0; x < button->Width(); ++x)
        if (At(x, y) == c) return {x - 1, y};  // (0, 0) of the glyph is the key
    return {-1, -1};
  }

  tk::TForm form{nullptr};
  TXMButton* button = nullptr;
  int clicks = 0;
};

struct FaceCase {
  const char* name;
  bool dark, win10, down, focused, enabled, hot;
  void (*painter)(tk::TCanvas*, const TRect&, TColor, bool, bool, bool, bool);
};

class XMButtonFace : public XMButton, public testing::WithParamInterface<FaceCase> {};

TEST_P(XMButtonFace, PaintsWithThePainterOfTheLookAndItsFlags) {
  const FaceCase& c = GetParam();
  if (c.dark) platform::UseDarkColors();
  if (c.win10) SetWindowsBuildQueryForTesting(Win10Build);
  else SetWindowsBuildQueryForTesting(nullptr);
  button->SetEnabled(c.enabled);
  if (c.focused) button->SetFocus();
  if (c.hot) button->MouseEnter();
  button->SetDown(c.down);
  button->Repaint();
  tk::TBitmap expected(30, 24);
  c.painter(expected.Canvas(), {0, 0, 30, 24}, tk::ColorToRGB(tk::clBtnFace), c.down, c.focused,
            c.enabled, c.hot && c.enabled);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 30; ++x)
      ASSERT_EQ(At(x, y), expected.Canvas()->GetPixel(x, y)) << c.name << " at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Table, XMButtonFace,
    testing::Values(FaceCase{"win11", false, false, false, false, true, false, DrawButtonFaceWin11},
                    FaceCase{"win11 hot", false, false, false, false, true, true, DrawButtonFaceWin11},
                    FaceCase{"win11 down", false, false, true, false, true, false, DrawButtonFaceWin11},
                    FaceCase{"win11 focused", false, false, false, true, true, false, DrawButtonFaceWin11},
                    FaceCase{"win10", false, true, false, false, true, true, DrawButtonFaceWin10},
                    FaceCase{"dark", true, true, false, true, true, false, DrawButtonFaceDark},
                    FaceCase{"disabled, no hover", false, false, false, false, false, true,
                             DrawButtonFaceWin11}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(XMButton, HideFocusDropsTheFocusedLook) {
  button->SetFocus();
  button->SetHideFocus(true);
  button->Repaint();
  tk::TBitmap expected(30, 24);
  DrawButtonFaceWin11(expected.Canvas(), {0, 0, 30, 24}, tk::ColorToRGB(tk::clBtnFace), false, false,
                      true, false);
  EXPECT_EQ(At(0, 12), expected.Canvas()->GetPixel(0, 12));
}

TEST_F(XMButton, KindNoneDrawsNoGlyphAndSetBitmapSwitchesKinds) {
  auto red = Glyph(kRed);
  button->SetBitmap(red.get());
  EXPECT_EQ(button->BitmapKind(), TBitmapKind::bkCustom);
  EXPECT_EQ(button->BuiltKind, TBitmapKind::bkCustom);
  EXPECT_TRUE(button->Bitmap().Transparent);
  button->Repaint();
  EXPECT_EQ(GlyphOrigin(kRed).X, (30 - 16 + 1) / 2);
  button->SetBitmapKind(TBitmapKind::bkNone);  // the bitmap stays, unseen
  EXPECT_EQ(button->Bitmap().Width(), 16);
  EXPECT_EQ(GlyphOrigin(kRed).X, -1);
  button->SetBitmapKind(TBitmapKind::bkCustom);
  button->SetBitmap(nullptr);
  EXPECT_EQ(button->BitmapKind(), TBitmapKind::bkNone);
  EXPECT_TRUE(button->Bitmap().Empty());
}

TEST_F(XMButton, GlyphPositionWithAndWithoutCaption) {
  auto red = Glyph(kRed);
  button->SetBitmap(red.get());
  button->SetOffX(3);
  button->SetOffY(2);
  button->Repaint();
  // No caption: centred, OffX ignored, OffY applied.
  EXPECT_EQ(GlyphOrigin(kRed).X, (30 - 16 + 1) / 2);
  EXPECT_EQ(GlyphOrigin(kRed).Y, (24 - 16 + 1) / 2 + 2);
  button->SetCaption(L"Go");
  button->Repaint();
  EXPECT_EQ(GlyphOrigin(kRed).X, (24 - 16) / 2 + 3 + 1);
  EXPECT_EQ(GlyphOrigin(kRed).Y, (24 - 16) / 2 + 2);
  button->SetDown(true);
  EXPECT_EQ(GlyphOrigin(kRed).X, (24 - 16) / 2 + 3 + 2);
  EXPECT_EQ(GlyphOrigin(kRed).Y, (24 - 16) / 2 + 3);
}

TEST_F(XMButton, DisabledShowsTheFadedGlyphAndGreyCaption) {
  auto red = Glyph(kRed);
  button->SetBounds(0, 0, 80, 24);
  button->SetBitmap(red.get());
  button->SetCaption(L"Go");
  button->MouseEnter();
  EXPECT_TRUE(button->Hot);
  button->SetEnabled(false);
  button->Repaint();
  EXPECT_FALSE(button->Hot);
  EXPECT_FALSE(button->DisabledImage().Empty());
  const TColor faded = RGB((255 + 3 * 240) / 4, 180, 180);  // a quarter glyph, three quarters face
  EXPECT_EQ(GlyphOrigin(kRed).X, -1);
  EXPECT_EQ(GlyphOrigin(faded).X, (24 - 16) / 2 + 1);
  bool greyCaption = false;  // clGrayText 109 lifted by 40
  for (int x = 0; x < 80 && !greyCaption; ++x)
    for (int y = 0; y < 24; ++y) greyCaption |= At(x, y) == Grey(149);
  EXPECT_TRUE(greyCaption);
  button->MouseEnter();
  EXPECT_FALSE(button->Hot);
  // A new bitmap rebuilds an existing disabled image at once.
  auto blue = Glyph(RGB(0, 0, 255));
  button->SetBitmap(blue.get());
  EXPECT_EQ(button->DisabledImage().Canvas()->GetPixel(5, 5), RGB(180, 180, (255 + 720) / 4));
}

TEST_F(XMButton, StockGlyphIsBuiltAtPaintTimeAndReplacesTheBitmap) {
  auto red = Glyph(kRed);
  button->SetBitmap(red.get());
  button->SetBitmapKind(TBitmapKind::bkHelp);  // repaints: the stock glyph replaces red
  EXPECT_EQ(button->BuiltKind, TBitmapKind::bkHelp);
  EXPECT_EQ(button->IconName(), L"01_Help");
  EXPECT_EQ(button->FaceKeyColor, tk::ColorToRGB(tk::clBtnFace));  // adapted once, lookup failed
  for (int i : {0, 17, 120, 255})
    EXPECT_EQ(button->Bitmap().Canvas()->GetPixel(i % 16, i / 16), StockGlyphHelp[size_t(i)]) << i;
  // A bitmap assigned after that paint stays.
  button->SetBitmap(red.get());
  button->Repaint();
  EXPECT_EQ(button->Bitmap().Canvas()->GetPixel(5, 5), kRed);
  EXPECT_EQ(GlyphOrigin(kRed).X, (30 - 16 + 1) / 2);
  button->SetBitmapKind(TBitmapKind::bkOk);
  EXPECT_EQ(button->Bitmap().Canvas()->GetPixel(5, 5), StockGlyphOk[5 + 16 * 5]);
}

TEST_F(XMButton, InvGlyphFollowsTheFaceBetweenLightAndDark) {
  auto grey = Glyph(Grey(60));
  button->SetBitmap(grey.get());
  button->SetIconName(L"INV");
  button->Repaint();  // first paint on a light face: no inversion
  EXPECT_EQ(button->Bitmap().Canvas()->GetPixel(5, 5), Grey(60));
  platform::UseDarkColors();
  button->Repaint();
  EXPECT_EQ(button->Bitmap().Canvas()->GetPixel(5, 5), Grey(305 - 60));
  EXPECT_EQ(button->Bitmap().Canvas()->GetPixel(0, 0), tk::clWhite);  // key untouched
  button->Repaint();  // same face: not inverted again
  EXPECT_EQ(button->Bitmap().Canvas()->GetPixel(5, 5), Grey(245));
  platform::UseLightColors();
  button->Repaint();
  EXPECT_EQ(button->Bitmap().Canvas()->GetPixel(5, 5), Grey(60));
  // A new icon name adapts again from the light starting key.
  platform::UseDarkColors();
  button->Repaint();
  button->SetIconName(L"INVGAMMA");
  EXPECT_EQ(button->FaceKeyColor, kInitialFaceKey);
}

TEST_F(XMButton, DisabledImageFollowsAReadaptedGlyph) {
  auto grey = Glyph(Grey(60));
  button->SetBitmap(grey.get());
  button->SetIconName(L"INV");
  button->SetEnabled(false);
  button->Repaint();
  TColor lightFaded = button->DisabledImage().Canvas()->GetPixel(5, 5);
  platform::UseDarkColors();
  button->Repaint();
  EXPECT_NE(button->DisabledImage().Canvas()->GetPixel(5, 5), lightFaded);
  // Face 45 is dark: lifted to 61 before fading the inverted 245.
  EXPECT_EQ(button->DisabledImage().Canvas()->GetPixel(5, 5), Grey((245 + 3 * 61) / 4));
}

TEST_F(XMButton, HotTracking) {
  button->MouseEnter();
  EXPECT_TRUE(button->Hot);
  button->MouseLeave();
  EXPECT_FALSE(button->Hot);
  button->SetHotTrack(true);
  EXPECT_TRUE(button->HotTrack());
}

TEST_F(XMButton, ClickSemantics) {
  button->MouseDown(kLeft, tk::ssLeft, 5, 5);
  EXPECT_TRUE(button->Pressed());
  EXPECT_TRUE(button->Focused());
  button->MouseUp(kLeft, 0, 5, 5);
  EXPECT_EQ(clicks, 1);
  // Released outside: no click.
  button->MouseDown(kLeft, tk::ssLeft, 5, 5);
  button->MouseMove(tk::ssLeft, 40, 5);
  EXPECT_FALSE(button->Pressed());
  button->MouseUp(kLeft, 0, 40, 5);
  EXPECT_EQ(clicks, 1);
  // A double click is a second press.
  button->MouseDown(kLeft, tk::ssLeft, 5, 5);
  button->MouseUp(kLeft, 0, 5, 5);
  button->MouseDown(kLeft, tk::ssLeft | tk::ssDouble, 5, 5);
  button->MouseUp(kLeft, 0, 5, 5);
  EXPECT_EQ(clicks, 3);
  // Keys.
  uint16_t space = tk::VK_SPACE;
  button->KeyDown(space, 0);
  EXPECT_TRUE(button->Pressed());
  button->KeyUp(space, 0);
  wchar_t enter = L'\r';
  button->KeyPress(enter);
  EXPECT_EQ(clicks, 5);
  button->SetEnabled(false);
  button->MouseDown(kLeft, tk::ssLeft, 5, 5);
  button->MouseUp(kLeft, 0, 5, 5);
  enter = L'\r';
  button->KeyPress(enter);
  EXPECT_EQ(clicks, 5);
}

TEST(XMButtonBuffer, SharedByAllAndCountedByInstance) {
  EXPECT_EQ(TXMButton::SharedPaintBuffer(), nullptr);
  auto a = std::make_unique<TXMButton>(nullptr);
  tk::TBitmap* shared = TXMButton::SharedPaintBuffer();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->Width(), 32);
  auto b = std::make_unique<TXMButton>(nullptr);
  EXPECT_EQ(TXMButton::SharedPaintBuffer(), shared);
  b->SetBounds(0, 0, 100, 20);
  b->Repaint();
  EXPECT_EQ(shared->Width(), 100);
  EXPECT_EQ(shared->Height(), 20);  // exactly the button's size
  a->SetBounds(0, 0, 10, 10);
  a->Repaint();  // a smaller button leaves the buffer as it is
  EXPECT_EQ(shared->Width(), 100);
  a.reset();
  EXPECT_EQ(TXMButton::SharedPaintBuffer(), shared);
  b.reset();
  EXPECT_EQ(TXMButton::SharedPaintBuffer(), nullptr);
}

}  // namespace
