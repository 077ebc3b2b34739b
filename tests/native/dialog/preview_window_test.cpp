// The Preview window without windows: opened from the dialog's button, the
// navigator moving the crop, the crop sizes, Run preview with the POSIX
// stand-in tool, the "after" view going out of date, and Stop / Esc.
#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "dialog/preview_form.h"
#include "preview_host.h"

using namespace tolvane;
namespace pc = previewcases;
namespace fs = std::filesystem;

namespace {

class PreviewWindow : public standin::PreviewHostTest {
 protected:
  TFormPreview* Open() {
    form->ButPreview->Click();
    return form->PreviewForm;
  }
  // What the view must show for planes in the host's crop layout.
  static std::vector<uint32_t> Expected(const pc::Planes& p, int w, int h, bool colour, const DisplayStretch& s) {
    PreviewPlanes planes;
    planes.width = w;
    planes.height = h;
    planes.isColour = colour;
    planes.plane0 = p.p0;
    planes.plane2 = p.p2;
    planes.plane3 = p.p3;
    tk::TBitmap b;
    RenderPlanes(planes, s, b);
    return {b.Pixels(), b.Pixels() + size_t(w) * size_t(h)};
  }
  static std::vector<uint32_t> PixelsOf(tk::TBitmap& b) {
    return {b.Pixels(), b.Pixels() + size_t(b.Width()) * size_t(b.Height())};
  }
  // Thumbnail pixel (tx, ty)'s middle in navigator coordinates.
  static tk::TPoint OnNavigator(TFormPreview* p, int tx, int ty) {
    const tk::TRect pic = p->Navigator->PictureRect();
    const int sx = pic.Width() / p->Navigator->Thumbnail().Width();
    const int sy = pic.Height() / p->Navigator->Thumbnail().Height();
    return {pic.Left + tx * sx + sx / 2, pic.Top + ty * sy + sy / 2};
  }
  void ClickNavigator(TFormPreview* p, tk::TPoint at) {
    p->Navigator->MouseDown(tk::TMouseButton::mbLeft, tk::ssLeft, at.X, at.Y);
    p->Navigator->MouseUp(tk::TMouseButton::mbLeft, 0, at.X, at.Y);
  }
};

// The window opens from the dialog, owned by it, sizeable and above it; it
// reads the image with 16, 1 and 0 alone and shows the thumbnail, the crop
// in the middle, and that crop "before".
TEST_F(PreviewWindow, OpensFromTheDialogAndOnlyReads) {
  const pc::Image im = pc::MonoTwelveBit(700, 600);
  Serve(im);
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->Visible());
  EXPECT_EQ(p->PopupParent, form);
  EXPECT_TRUE(p->StayOnTop);
  EXPECT_TRUE(p->Sizeable);
  EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_TRUE(HostUnchanged(im));
  EXPECT_EQ(TempEntries(), 0u);

  EXPECT_EQ(p->Navigator->Thumbnail().Width(), 256);
  EXPECT_EQ(p->Navigator->Thumbnail().Height(), 219);  // 600 * 256 / 700
  EXPECT_EQ(p->Crop(), (PreviewCrop{94, 44, 512, 512}));
  const pc::Crop crop{94, 44, 512, 512};
  EXPECT_EQ(PixelsOf(p->ViewBefore->Picture()), Expected(pc::Before(im, crop), 512, 512, false, p->Stretch()));
  EXPECT_FALSE(p->ViewAfter->HasPicture());
  EXPECT_FALSE(p->AfterOutOfDate());

  // Asked for again: the same window, the image read again.
  host.commands.clear();
  EXPECT_EQ(Open(), p);
  EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0}));
}

// A click or a drag centres the crop under the mouse, never past the image;
// the "before" view follows.
TEST_F(PreviewWindow, NavigatorMovesTheCropInsideTheImage) {
  const pc::Image im = pc::MonoTwelveBit(1400, 1000);  // thumbnail 256 x 183
  Serve(im);
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  struct { int tx, ty; PreviewCrop crop; } cases[] = {
      {0, 0, {0, 0, 512, 512}},             // top left: moved in
      {255, 182, {888, 488, 512, 512}},     // bottom right: moved in
      {255, 0, {888, 0, 512, 512}},         // top right
      {0, 182, {0, 488, 512, 512}},         // bottom left
  };
  for (auto& c : cases) {
    ClickNavigator(p, OnNavigator(p, c.tx, c.ty));
    EXPECT_EQ(p->Crop(), c.crop) << c.tx << "," << c.ty;
  }
  // In the middle: the crop is centred on the point, within a thumbnail pixel's reach (< 6 image pixels).
  ClickNavigator(p, OnNavigator(p, 128, 91));
  const PreviewCrop mid = p->Crop();
  EXPECT_NEAR(mid.x + 256, 700, 6);
  EXPECT_NEAR(mid.y + 256, 500, 6);
  // A point beside the picture counts as its edge.
  ClickNavigator(p, {p->Navigator->Width() - 1, p->Navigator->Height() - 1});
  EXPECT_EQ(p->Crop(), (PreviewCrop{888, 488, 512, 512}));

  // A drag: pressed at the left edge, moved to the top; the button's release ends it.
  const tk::TPoint a = OnNavigator(p, 0, 91), b = OnNavigator(p, 128, 0);
  p->Navigator->MouseDown(tk::TMouseButton::mbLeft, tk::ssLeft, a.X, a.Y);
  EXPECT_EQ(p->Crop().x, 0);
  p->Navigator->MouseMove(tk::ssLeft, b.X, b.Y);
  EXPECT_EQ(p->Crop().y, 0);
  EXPECT_NEAR(p->Crop().x + 256, 700, 6);
  p->Navigator->MouseUp(tk::TMouseButton::mbLeft, 0, b.X, b.Y);
  const PreviewCrop dropped = p->Crop();
  p->Navigator->MouseMove(0, a.X, a.Y);
  EXPECT_EQ(p->Crop(), dropped);

  const pc::Crop c{dropped.x, dropped.y, dropped.width, dropped.height};
  EXPECT_EQ(PixelsOf(p->ViewBefore->Picture()), Expected(pc::Before(im, c), 512, 512, false, p->Stretch()));
  // The crop's rectangle lies on the thumbnail where the crop lies on the image.
  const tk::TRect r = p->Navigator->CropRect(), pic = p->Navigator->PictureRect();
  EXPECT_EQ(r.Top, pic.Top);
  EXPECT_GT(r.Left, pic.Left);
  EXPECT_LT(r.Right, pic.Right);
  EXPECT_TRUE(HostUnchanged(im));
}

// The arrow keys move the crop an eighth of its side, Shift a whole side,
// never past the image.
TEST_F(PreviewWindow, ArrowKeysMoveTheCrop) {
  Serve(pc::MonoTwelveBit(1400, 1000));
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Crop(), (PreviewCrop{444, 244, 512, 512}));
  struct { uint16_t key; tk::TShiftState shift; PreviewCrop crop; } steps[] = {
      {tk::VK_RIGHT, 0, {508, 244, 512, 512}},
      {tk::VK_DOWN, 0, {508, 308, 512, 512}},
      {tk::VK_LEFT, tk::ssShift, {0, 308, 512, 512}},     // stopped at the left edge
      {tk::VK_UP, tk::ssShift, {0, 0, 512, 512}},         // and at the top
      {tk::VK_DOWN, tk::ssShift, {0, 488, 512, 512}},     // a whole side, then the bottom
      {tk::VK_RIGHT, tk::ssShift, {512, 488, 512, 512}},
  };
  for (auto& s : steps) {
    uint16_t key = s.key;
    p->Navigator->KeyDown(key, s.shift);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(p->Crop(), s.crop) << s.key;
  }
  uint16_t other = 'A';
  p->Navigator->KeyDown(other, 0);
  EXPECT_EQ(other, 'A');
  const pc::Crop c{512, 488, 512, 512};
  EXPECT_EQ(PixelsOf(p->ViewBefore->Picture()),
            Expected(pc::Before(pc::MonoTwelveBit(1400, 1000), c), 512, 512, false, p->Stretch()));
}

// 256, 512 or 1024 a side, the crop's middle kept; the whole side where the image is smaller.
TEST_F(PreviewWindow, CropSizes) {
  Serve(pc::MonoTwelveBit(2000, 700));
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Crop(), (PreviewCrop{744, 94, 512, 512}));
  p->CBCropSize->Select_(0);
  EXPECT_EQ(p->Crop(), (PreviewCrop{872, 222, 256, 256}));
  EXPECT_EQ(p->ViewBefore->Picture().Width(), 256);
  p->CBCropSize->Select_(2);
  EXPECT_EQ(p->Crop(), (PreviewCrop{488, 0, 1024, 700}));
  EXPECT_EQ(p->ViewBefore->Picture().Height(), 700);
  // The size holds for later clicks too.
  ClickNavigator(p, OnNavigator(p, 0, 0));
  EXPECT_EQ(p->Crop(), (PreviewCrop{0, 0, 1024, 700}));
}

// Run preview: the "after" view shows the stand-in's result for the crop in
// the whole image's stretch; moving the crop or changing what the tool would
// be given marks it out of date, and a setting put back makes it current.
TEST_F(PreviewWindow, RunPreviewShowsTheResultUntilItIsOutOfDate) {
  const pc::Image im = pc::ColourFloat(600, 520);
  Serve(im);
  form->PCMain->SetActivePageIndex(1);
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  p->CBCropSize->Select_(0);
  host.commands.clear();
  p->ButRunPreview->Click();
  ASSERT_TRUE(p->ViewAfter->HasPicture()) << Log();
  for (int c : host.commands) EXPECT_TRUE(c == 16 || c == 1 || c == 0) << c;
  EXPECT_TRUE(HostUnchanged(im));
  EXPECT_EQ(TempEntries(), 0u);
  const PreviewCrop ran = p->Crop();
  EXPECT_EQ(ran, (PreviewCrop{172, 132, 256, 256}));
  const pc::Crop crop{ran.x, ran.y, ran.width, ran.height};
  EXPECT_EQ(PixelsOf(p->ViewAfter->Picture()), Expected(pc::ColourAfterNxt(im, crop), 256, 256, true, p->Stretch()));
  EXPECT_EQ(PixelsOf(p->ViewBefore->Picture()), Expected(pc::Before(im, crop), 256, 256, true, p->Stretch()));
  EXPECT_NE(PixelsOf(p->ViewAfter->Picture()), PixelsOf(p->ViewBefore->Picture()));
  EXPECT_EQ((*form->MemoLog->Lines())[0], PreviewLogLine(ran, 600, 520));
  EXPECT_FALSE(p->AfterOutOfDate());
  EXPECT_TRUE(p->ViewAfter->StaleNotice.empty());
  EXPECT_EQ(p->ButRunPreview->Caption(), L"Run preview");

  ClickNavigator(p, OnNavigator(p, 0, 0));
  EXPECT_TRUE(p->AfterOutOfDate());
  EXPECT_FALSE(p->ViewAfter->StaleNotice.empty());
  p->SetCrop(ran);
  EXPECT_FALSE(p->AfterOutOfDate());

  // A setting through its edit, as typing changes it.
  const std::wstring old = form->EdStre->GetText();
  form->EdStre->SetText(L"0.33");
  EXPECT_TRUE(p->AfterOutOfDate());
  EXPECT_FALSE(p->ViewAfter->StaleNotice.empty());
  form->EdStre->SetText(old);
  EXPECT_FALSE(p->AfterOutOfDate());
  EXPECT_TRUE(p->ViewAfter->StaleNotice.empty());
  // Another page: another tool.
  form->PCMain->Select_(0);
  EXPECT_TRUE(p->AfterOutOfDate());
  form->PCMain->Select_(1);

  // Run again after a move: current again, for the new crop.
  ClickNavigator(p, OnNavigator(p, 0, 0));
  p->ButRunPreview->Click();
  EXPECT_FALSE(p->AfterOutOfDate());
  EXPECT_EQ(PixelsOf(p->ViewAfter->Picture()),
            Expected(pc::ColourAfterNxt(im, pc::Crop{0, 0, 256, 256}), 256, 256, true, p->Stretch()));
  EXPECT_TRUE(HostUnchanged(im));
  EXPECT_EQ(TempEntries(), 0u);
}

// While the preview waits for the tool, both buttons read "Stop"; Esc in the
// Preview window, or its Stop, ends it without a result.
TEST_F(PreviewWindow, EscOrStopEndsAPreview) {
  const pc::Image im = pc::MonoTwelveBit(64, 48);
  Serve(im);
  UseSilentTool();
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way == 0 ? "Esc" : "Stop");
    std::vector<std::wstring> captions;
    tk::backend::SetProcessMessagesHook([&] {
      if (!captions.empty() || !form->PreviewInProgress()) return;
      captions = {p->ButRunPreview->Caption(), form->ButStart->Caption()};
      if (way == 0) {
        uint16_t key = tk::VK_ESCAPE;
        p->KeyDown(key, 0);
      } else {
        p->ButRunPreview->Click();
      }
    });
    p->ButRunPreview->Click();
    tk::backend::SetProcessMessagesHook(nullptr);
    EXPECT_EQ(captions, (std::vector<std::wstring>{L"Stop", L"Stop"}));
    const auto* lines = form->MemoLog->Lines();
    EXPECT_EQ((*lines)[lines->Count() - 1], L"Preview cancelled.");
    EXPECT_FALSE(p->ViewAfter->HasPicture());
    EXPECT_EQ(p->ButRunPreview->Caption(), L"Run preview");
    EXPECT_EQ(form->ButStart->Caption(), L"Start");
    EXPECT_FALSE(form->PreviewInProgress());
  }
  EXPECT_TRUE(HostUnchanged(im));
  EXPECT_EQ(TempEntries(), 0u);
}

// Closing the Preview window stops its preview; closing the dialog hides the
// Preview window with it.
TEST_F(PreviewWindow, ClosingStopsThePreviewAndFollowsTheDialog) {
  const pc::Image im = pc::MonoTwelveBit(64, 48);
  Serve(im);
  UseSilentTool();
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  int closes = 0;
  tk::backend::SetProcessMessagesHook([&] {
    if (closes == 0 && form->PreviewInProgress()) {
      ++closes;
      p->Close();
    }
  });
  p->ButRunPreview->Click();
  tk::backend::SetProcessMessagesHook(nullptr);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(p->Visible());
  const auto* lines = form->MemoLog->Lines();
  EXPECT_EQ((*lines)[lines->Count() - 1], L"Preview cancelled.");
  EXPECT_EQ(TempEntries(), 0u);

  EXPECT_EQ(Open(), p);
  EXPECT_TRUE(p->Visible());
  form->Close();
  EXPECT_FALSE(p->Visible());
  EXPECT_FALSE(form->Visible());
}

// During a whole run Run preview waits (disabled); a preview started any
// way makes it read "Stop". A run that changes the image puts the "after"
// view out of date, and the open window shows the image as it is now.
TEST_F(PreviewWindow, RunPreviewFollowsRunsAndAWholeRunPutsTheAfterOutOfDate) {
  const pc::Image im = pc::MonoTwelveBit(300, 200);
  Serve(im);
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  p->CBCropSize->Select_(0);
  p->ButRunPreview->Click();
  ASSERT_TRUE(p->ViewAfter->HasPicture()) << Log();
  EXPECT_FALSE(p->AfterOutOfDate());

  std::vector<std::pair<std::wstring, bool>> duringRun, duringPreview;
  tk::backend::SetProcessMessagesHook([&] {
    auto& seen = form->PreviewInProgress() ? duringPreview : duringRun;
    if (form->RunInProgress() && seen.empty()) seen.push_back({p->ButRunPreview->Caption(), p->ButRunPreview->Enabled()});
  });
  form->ButStartClick(form->ButStart);
  ASSERT_TRUE(form->RunPreview(PreviewCrop{0, 0, 40, 30})) << Log();
  tk::backend::SetProcessMessagesHook(nullptr);
  EXPECT_EQ(duringRun, (std::vector<std::pair<std::wstring, bool>>{{L"Run preview", false}}));
  EXPECT_EQ(duringPreview, (std::vector<std::pair<std::wstring, bool>>{{L"Stop", true}}));
  EXPECT_EQ(p->ButRunPreview->Caption(), L"Run preview");
  EXPECT_TRUE(p->ButRunPreview->Enabled());

  // The run changed the host's image: the "before" view shows it as it is now.
  ASSERT_FALSE(HostUnchanged(im)) << Log();
  EXPECT_TRUE(p->AfterOutOfDate());
  EXPECT_FALSE(p->ViewAfter->StaleNotice.empty());
  pc::Image now = im;
  now.p0 = host.plane0;
  const PreviewCrop c = p->Crop();
  EXPECT_EQ(PixelsOf(p->ViewBefore->Picture()),
            Expected(pc::Before(now, pc::Crop{c.x, c.y, c.width, c.height}), c.width, c.height, false, p->Stretch()));
  p->ButRunPreview->Click();
  EXPECT_FALSE(p->AfterOutOfDate());
  EXPECT_EQ(TempEntries(), 0u);
}

// Opened while a whole run goes, the window reads the image at once; the
// run's end shows it as the run left it.
TEST_F(PreviewWindow, OpenedDuringAWholeRun) {
  const pc::Image im = pc::MonoTwelveBit(300, 200);
  Serve(im);
  std::vector<bool> hadImage;
  tk::backend::SetProcessMessagesHook([&] {
    if (!hadImage.empty() || !form->RunInProgress()) return;
    form->ButPreview->Click();
    hadImage.push_back(form->PreviewForm && form->PreviewForm->HasImage());
  });
  form->ButStartClick(form->ButStart);
  tk::backend::SetProcessMessagesHook(nullptr);
  EXPECT_EQ(hadImage, (std::vector<bool>{true}));
  TFormPreview* p = form->PreviewForm;
  ASSERT_NE(p, nullptr);
  ASSERT_FALSE(HostUnchanged(im)) << Log();
  pc::Image now = im;
  now.p0 = host.plane0;
  const PreviewCrop c = p->Crop();
  EXPECT_EQ(PixelsOf(p->ViewBefore->Picture()),
            Expected(pc::Before(now, pc::Crop{c.x, c.y, c.width, c.height}), c.width, c.height, false, p->Stretch()));
  EXPECT_TRUE(p->ButRunPreview->Enabled());
}

// No image open: the window says so and Run preview starts nothing.
TEST_F(PreviewWindow, WithoutAnImage) {
  host.width = host.height = 0;
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(p->HasImage());
  EXPECT_FALSE(p->Navigator->HasPicture());
  EXPECT_EQ(p->ViewBefore->Notice, L"Please open an image.");
  p->ButRunPreview->Click();
  EXPECT_EQ(Log(), "Please open an image.\r\n");
  EXPECT_EQ(TempEntries(), 0u);
  for (int c : host.commands) EXPECT_TRUE(c == 16 || c == 1 || c == 0) << c;
}

// The crop moved or resized while a preview runs: afterwards the "before"
// view shows the crop the navigator marks, and the "after" view, the tool's
// result for the crop it ran on, says it is out of date.
TEST_F(PreviewWindow, CropChangedDuringAPreview) {
  const pc::Image im = pc::MonoTwelveBit(700, 600);  // thumbnail 256 x 219
  struct {
    const char* name;
    std::function<void(TFormPreview*)> change;
    PreviewCrop crop;
  } cases[] = {
      {"moved", [this](TFormPreview* p) { ClickNavigator(p, OnNavigator(p, 0, 0)); }, {0, 0, 256, 256}},
      {"resized", [](TFormPreview* p) { p->CBCropSize->Select_(1); }, {94, 44, 512, 512}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Serve(im);
    TFormPreview* p = Open();
    ASSERT_NE(p, nullptr);
    p->CBCropSize->Select_(0);
    p->SetCrop(CentredCrop(700, 600, 256));
    bool changed = false;
    tk::backend::SetProcessMessagesHook([&] {
      if (changed || !form->PreviewInProgress()) return;
      changed = true;
      c.change(p);
    });
    p->ButRunPreview->Click();
    tk::backend::SetProcessMessagesHook(nullptr);
    ASSERT_TRUE(changed);
    ASSERT_TRUE(p->ViewAfter->HasPicture()) << Log();
    EXPECT_EQ(p->Crop(), c.crop);
    const pc::Crop now{c.crop.x, c.crop.y, c.crop.width, c.crop.height};
    EXPECT_EQ(PixelsOf(p->ViewBefore->Picture()),
              Expected(pc::Before(im, now), c.crop.width, c.crop.height, false, p->Stretch()));
    EXPECT_TRUE(p->AfterOutOfDate());
    EXPECT_TRUE(HostUnchanged(im));
  }
}

// The host's image changed under a preview's result without a run of ours
// (another image of the same size made current, or the image edited in the
// host): once the window has read it again, the "after" view is out of date.
// The same image read again leaves it current.
TEST_F(PreviewWindow, AnotherImageOrAnEditInTheHostPutsTheAfterOutOfDate) {
  const pc::Image im = pc::MonoTwelveBit(700, 600);
  struct {
    const char* name;
    std::function<void(standin::Host&)> change;
    bool outOfDate;
  } cases[] = {
      {"unchanged", [](standin::Host&) {}, false},
      {"another image", [](standin::Host& h) {
         h.handle = 78;
         for (float& v : h.plane0) v = 4000.0f - v;
       }, true},
      // One sample in the crop's middle, a value the image holds elsewhere: the stretch stays.
      {"edited in the crop", [](standin::Host& h) { h.plane0[size_t(300) * 700 + 350] = 1.0f; }, true},
  };
  for (auto& c : cases) {
    for (bool movedAway : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (movedAway ? ", crop moved away and back" : ""));
      Serve(im);
      host.handle = 77;
      TFormPreview* p = Open();
      ASSERT_NE(p, nullptr);
      p->ButRunPreview->Click();
      ASSERT_TRUE(p->ViewAfter->HasPicture()) << Log();
      ASSERT_FALSE(p->AfterOutOfDate());
      const PreviewCrop ran = p->Crop();
      if (movedAway) {
        p->SetCrop(PreviewCrop{0, 0, 512, 512});
        c.change(host);
        p->SetCrop(ran);  // read again from the host as the crop comes back
      } else {
        c.change(host);
        Open();  // the Preview button reads the image again
      }
      EXPECT_EQ(p->AfterOutOfDate(), c.outOfDate);
      EXPECT_EQ(p->ViewAfter->StaleNotice.empty(), !c.outOfDate);
    }
  }
}

// The dialog owns the Preview window and deletes it with itself. While one of
// the window's handlers is on the stack (its move or size loop serves the
// host's messages meanwhile), the dialog counts as busy, and a release of it
// waits until that handler has returned, as it waits for the dialog's own.
TEST_F(PreviewWindow, ReleaseOfTheDialogWaitsForAHandlerOfThePreviewWindow) {
  Serve(pc::MonoTwelveBit(64, 48));
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  FormTolvane = form;  // cleared by the dialog's destructor
  {
    tk::TForm::HandlerScope handler(p);  // as the back end holds one around each message of the window
    EXPECT_TRUE(form->InHandler());
    form->Release();
    tk::backend::ProcessMessages();
    EXPECT_EQ(FormTolvane, form) << "deleted under a handler of its Preview window";
  }
  EXPECT_EQ(FormTolvane, form);  // posted again, not deleted from under the handler
  tk::backend::ProcessMessages();
  EXPECT_EQ(FormTolvane, nullptr);
  form = nullptr;  // deleted with its Preview window
}

// The window lays its views out from its client size at any size and DPI:
// the navigator's column keeps its size, the views share the rest.
TEST_F(PreviewWindow, LayoutFollowsTheSizeAndTheDpi) {
  Serve(pc::MonoTwelveBit(300, 200));
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  for (int dpi : {96, 144}) {
    p->ScaleForPixelsPerInch(dpi);
    for (auto [w, h] : {std::pair{p->ScaleValue(1314), p->ScaleValue(546)}, std::pair{1500, 900}}) {
      SCOPED_TRACE(std::to_string(dpi) + " dpi, " + std::to_string(w) + " x " + std::to_string(h));
      p->ClientResized_(w, h);
      EXPECT_EQ(p->Navigator->Width(), p->ScaleValue(256) + 2);
      EXPECT_EQ(p->ViewBefore->Top(), p->ViewAfter->Top());
      EXPECT_EQ(p->ViewBefore->Width(), p->ViewAfter->Width());
      EXPECT_GT(p->ViewBefore->Left(), p->Navigator->Left() + p->Navigator->Width());
      EXPECT_GT(p->ViewAfter->Left(), p->ViewBefore->Left() + p->ViewBefore->Width());
      EXPECT_LE(p->ViewAfter->Left() + p->ViewAfter->Width(), w);
      EXPECT_GE(p->ViewAfter->Left() + p->ViewAfter->Width(), w - p->ScaleValue(8) - 1);
      EXPECT_EQ(p->ViewBefore->Top() + p->ViewBefore->Height(), h - p->ScaleValue(8));
      EXPECT_LE(p->ButRunPreview->Left() + p->ButRunPreview->Width(), p->Navigator->Left() + p->Navigator->Width());
    }
  }
}

}  // namespace
