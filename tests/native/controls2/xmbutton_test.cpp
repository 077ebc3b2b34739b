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

// Installed through SetWindowsBuildQueryForTesting so the button picks the Win10 face; TearDown
// sets the query back to nullptr.
uint32_t Win10Build() { return 19045; }

// A 16 x 16 glyph: white key at the top-left, the rest one colour.
std::unique_ptr<tk::TBitmap> Glyph(TColor c, int w = 16, int h = 16) {
  auto b = std::make_unique<tk::TBitmap>(w, h);
  b->Canvas()->Brush.Color = c;
  b->Canvas()->FillRect({0, 0, w, h});
  b->Canvas()->SetPixel(0, 0, tk::clWhite);
  return b;
}

// Each test has a 30 by 24 button on a shown light-coloured form and counts OnClick. TearDown
// restores light colours and clears the build query so neither leaks into the next test.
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
    // Rows are scanned top to bottom and left to right, so the first match is the pixel right of
    // the key; the colour must not appear in the face itself.
    for (int y = 0; y < button->Height(); ++y)
      for (int x = 0; x < button->Width(); ++x)
        if (At(x, y) == c) return {x - 1, y};  // (0, 0) of the glyph is the key
    return {-1, -1};
  }

  tk::TForm form{nullptr};
  TXMButton* button = nullptr;
  int clicks = 0;
};

// One table row: the scheme and Windows build that choose the painter, the button's flags, and the
// painter expected to draw it. The painter takes face colour, down, focused, enabled and hot.
struct FaceCase {
  const char* name;
  bool dark, win10, down, focused, enabled, hot;
  void (*painter)(tk::TCanvas*, const TRect&, TColor, bool, bool, bool, bool);
};

class XMButtonFace : public XMButton, public testing::WithParamInterface<FaceCase> {};

// The buffer must equal the painter's output for clBtnFace with the same flags. Hot is passed only
// when enabled, so the disabled row with hover set expects a face that is not hot.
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

// The light scheme without a build query uses the Win11 painter, and the Win10 query picks the
// Win10 painter. The dark scheme uses the dark painter even with the Win10 query set.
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
      // Parameter names may hold only letters, digits and underscores, so spaces and commas in the
      // case names become _.
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// With HideFocus a focused button paints as unfocused; the sample at (0, 12) on the left edge is
// compared with an unfocused Win11 face.
TEST_F(XMButton, HideFocusDropsTheFocusedLook) {
  button->SetFocus();
  button->SetHideFocus(true);
  button->Repaint();
  tk::TBitmap expected(30, 24);
  DrawButtonFaceWin11(expected.Canvas(), {0, 0, 30, 24}, tk::ColorToRGB(tk::clBtnFace), false, false,
                      true, false);
  EXPECT_EQ(At(0, 12), expected.Canvas()->GetPixel(0, 12));
}

// Assigning a bitmap sets both kinds to bkCustom and makes it transparent. bkNone hides the bitmap
// without discarding it, and assigning nullptr empties it and falls back to bkNone.
TEST_F(XMButton, KindNoneDrawsNoGlyphAndSetBitmapSwitchesKinds) {
  auto red = Glyph(kRed);
  button->SetBitmap(red.get());
  EXPECT_EQ(button->BitmapKind(), TBitmapKind::bkCustom);
  EXPECT_EQ(button->BuiltKind, TBitmapKind::bkCustom);
  EXPECT_TRUE(button->Bitmap().Transparent);
  button->Repaint();
  // (30 - 16 + 1) / 2 = 7: with no caption the 16-wide glyph is centred across the 30 columns.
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
  // (24 - 16 + 1) / 2 = 4, plus OffY 2, puts the glyph's top row at 6.
  EXPECT_EQ(GlyphOrigin(kRed).Y, (24 - 16 + 1) / 2 + 2);
  button->SetCaption(L"Go");
  button->Repaint();
  // With a caption the glyph is placed within a square as wide as the button is high. That gives
  // (24 - 16) / 2 = 4, plus OffX 3 and one more column, for column 8, and row 4 + OffY 2 = 6.
  EXPECT_EQ(GlyphOrigin(kRed).X, (24 - 16) / 2 + 3 + 1);
  EXPECT_EQ(GlyphOrigin(kRed).Y, (24 - 16) / 2 + 2);
  // SetDown repaints at once with a one-pixel shift right and down, to column 9 and row 7.
  button->SetDown(true);
  EXPECT_EQ(GlyphOrigin(kRed).X, (24 - 16) / 2 + 3 + 2);
  EXPECT_EQ(GlyphOrigin(kRed).Y, (24 - 16) / 2 + 3);
}

// Disabling clears Hot and keeps it clear. The glyph is drawn only faded, at column (24 - 16) / 2
// + 1 = 5, and the caption is drawn in Grey(149).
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
  // MouseEnter on a disabled button leaves Hot false.
  button->MouseEnter();
  EXPECT_FALSE(button->Hot);
  // A new bitmap rebuilds an existing disabled image at once.
  auto blue = Glyph(RGB(0, 0, 255));
  button->SetBitmap(blue.get());
  EXPECT_EQ(button->DisabledImage().Canvas()->GetPixel(5, 5), RGB(180, 180, (255 + 720) / 4));
}

// bkHelp rebuilds the bitmap from StockGlyphHelp, a 16 by 16 table read row by row, so index i is
// pixel (i % 16, i / 16). It also sets the icon name.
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

// With icon name INV, each level becomes 305 minus itself when the face turns dark, so 60 becomes
// 245 and the white key stays. A repaint on the same face changes nothing, and going back to light
// turns 245 back into 60.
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
  // A new icon name resets FaceKeyColor to kInitialFaceKey, so the next paint adapts again from
  // the light key.
  button->SetIconName(L"INVGAMMA");
  EXPECT_EQ(button->FaceKeyColor, kInitialFaceKey);
}

// The disabled image is rebuilt from the re-adapted glyph, so the dark fade differs from the one
// taken on the light face.
TEST_F(XMButton, DisabledImageFollowsAReadaptedGlyph) {
  auto grey = Glyph(Grey(60));
  button->SetBitmap(grey.get());
  button->SetIconName(L"INV");
  button->SetEnabled(false);
  button->Repaint();
  TColor lightFaded = button->DisabledImage().Canvas()->GetPixel(5, 5);
  platform::UseDarkColors();
  button->Repaint();
  // The dark value below works out to (245 + 183) / 4 = 107.
  EXPECT_NE(button->DisabledImage().Canvas()->GetPixel(5, 5), lightFaded);
  // Face 45 is dark: lifted to 61 before fading the inverted 245.
  EXPECT_EQ(button->DisabledImage().Canvas()->GetPixel(5, 5), Grey((245 + 3 * 61) / 4));
}

// Entering and leaving set Hot and repaint at once with the hot Win11 face, but neither
// OnMouseEnter nor OnMouseLeave is raised. HotTrack only reads back what was set.
TEST_F(XMButton, HoverRepaintsButRaisesNoEvents) {
  int enters = 0, leaves = 0;
  button->OnMouseEnter = [&](tk::TObject*) { ++enters; };
  button->OnMouseLeave = [&](tk::TObject*) { ++leaves; };
  button->MouseEnter();
  EXPECT_TRUE(button->Hot);
  tk::TBitmap hot(30, 24);
  DrawButtonFaceWin11(hot.Canvas(), {0, 0, 30, 24}, tk::ColorToRGB(tk::clBtnFace), false, false, true, true);
  EXPECT_EQ(At(15, 1), hot.Canvas()->GetPixel(15, 1));  // repainted at once, hot
  button->MouseLeave();
  EXPECT_FALSE(button->Hot);
  EXPECT_EQ(enters, 0);
  EXPECT_EQ(leaves, 0);
  button->SetHotTrack(true);
  EXPECT_TRUE(button->HotTrack());
}

// Clicks and keys belong to the native push button: the control reacts to none
// of them itself, only to the button's click notice.
TEST_F(XMButton, AddsNoInputHandlingOfItsOwn) {
  // A left press and release, Space down and up, and Enter as a key press raise no click, and
  // WM_GETDLGCODE answers 0.
  button->MouseDown(kLeft, tk::ssLeft, 5, 5);
  button->MouseUp(kLeft, 0, 5, 5);
  uint16_t space = tk::VK_SPACE;
  button->KeyDown(space, 0);
  button->KeyUp(space, 0);
  wchar_t enter = L'\r';
  button->KeyPress(enter);
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(enter, L'\r');  // not swallowed
  EXPECT_EQ(button->Perform(tk::WM_GETDLGCODE, 0, 0), 0);
  // Only a CN_COMMAND whose notice code, in the high word of the first parameter, is zero raises
  // OnClick; code 5 leaves the count at one.
  button->Perform(tk::CN_COMMAND, 0 /* BN_CLICKED */, 0);
  EXPECT_EQ(clicks, 1);
  button->Perform(tk::CN_COMMAND, 5u << 16 /* BN_DOUBLECLICKED */, 0);
  EXPECT_EQ(clicks, 1);
}

// DRAWITEMSTRUCT as the parent reflects it.
struct DrawItem {
  // The button reads this through the pointer passed with CN_DRAWITEM, so field order and types
  // follow the reflected structure. The rectangle covers the whole 30 by 24 button.
  unsigned ctlType = 4, ctlId = 0, itemId = 0, itemAction = 1, itemState = 0;
  void* window = nullptr;
  void* dc = nullptr;
  int32_t left = 0, top = 0, right = 30, bottom = 24;
  uintptr_t itemData = 0;
};

// An itemState bit set and the HideFocus setting, with the pressed, focused and enabled flags the
// Win11 face is expected to receive.
struct ItemStateCase {
  const char* name;
  unsigned itemState;
  bool hideFocus;
  bool pressed, focused, enabled;
};

class XMButtonItemState : public XMButton, public testing::WithParamInterface<ItemStateCase> {};

// CN_DRAWITEM returns 1 and paints from itemState alone. 0x1 presses, 0x10 focuses unless
// HideFocus is on, 0x4 disables, and hot is never passed.
TEST_P(XMButtonItemState, TheDrawItemStateGivesTheLook) {
  const ItemStateCase& c = GetParam();
  button->SetHideFocus(c.hideFocus);
  DrawItem d;
  d.itemState = c.itemState;
  EXPECT_EQ(button->Perform(tk::CN_DRAWITEM, 0, reinterpret_cast<intptr_t>(&d)), 1);
  EXPECT_EQ(button->FocusedLook(), c.focused);
  tk::TBitmap expected(30, 24);
  DrawButtonFaceWin11(expected.Canvas(), {0, 0, 30, 24}, tk::ColorToRGB(tk::clBtnFace), c.pressed,
                      c.focused, c.enabled, false);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(At(x, y), expected.Canvas()->GetPixel(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Table, XMButtonItemState,
                         testing::Values(ItemStateCase{"plain", 0, false, false, false, true},
                                         ItemStateCase{"selected", 0x1, false, true, false, true},
                                         ItemStateCase{"focus", 0x10, false, false, true, true},
                                         ItemStateCase{"focus_hidden", 0x10, true, false, false, true},
                                         ItemStateCase{"disabled", 0x4, false, false, false, false},
                                         ItemStateCase{"selected_focus", 0x11, false, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// BM_SETSTYLE only records whether the default push style was given, and each later call replaces
// the flag.
TEST_F(XMButton, DefaultButtonNoticeIsOnlyStored) {
  constexpr unsigned kBmSetStyle = 0x00F4;
  button->Perform(kBmSetStyle, 1 /* BS_DEFPUSHBUTTON */, 1);
  EXPECT_TRUE(button->DefaultFlag());
  button->Perform(kBmSetStyle, 0 /* BS_PUSHBUTTON */, 1);
  EXPECT_FALSE(button->DefaultFlag());
}

// The shared buffer appears with the first button at width 32 and grows to exactly a larger
// button's size on paint. It is not shrunk for a smaller button, and goes away only when the last
// button is destroyed.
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
