// The preview without a window: the POSIX stand-in tool on a crop of the host
// image. The "after" planes must hold the stand-in's result for the crop as
// computed apart (preview_cases.h), the host's planes stay byte for byte, the
// host hears only 16, 1 and 0, and no temporary file is left.
#include <chrono>
#include <cstring>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "dialog/preview.h"
#include "preview_host.h"

using namespace tolvane;
namespace pc = previewcases;
namespace fs = std::filesystem;

namespace {

TEST(PreviewCropFit, MovedAndCutInside) {
  struct { PreviewCrop in; int w, h; PreviewCrop out; } cases[] = {
      {{10, 10, 16, 8}, 40, 30, {10, 10, 16, 8}},
      {{30, 25, 16, 8}, 40, 30, {24, 22, 16, 8}},    // past the bottom right
      {{-5, -7, 16, 8}, 40, 30, {0, 0, 16, 8}},      // before the top left
      {{0, 0, 512, 512}, 37, 23, {0, 0, 37, 23}},    // larger than the image
      {{3, 3, 0, -2}, 37, 23, {3, 3, 1, 1}},         // no area: one pixel
  };
  for (auto& c : cases) EXPECT_EQ(FitCrop(c.in, c.w, c.h), c.out) << c.in.x << "," << c.in.y;
  EXPECT_EQ(CentredCrop(700, 600), (PreviewCrop{94, 44, 512, 512}));
  EXPECT_EQ(CentredCrop(701, 601), (PreviewCrop{94, 44, 512, 512}));
  EXPECT_EQ(CentredCrop(37, 23), (PreviewCrop{0, 0, 37, 23}));
  EXPECT_EQ(CentredCrop(300, 2000, 1024), (PreviewCrop{0, 488, 300, 1024}));
}

struct CropCase {
  std::string name;
  int w, h;
  bool colour;
  bool byDefault;  // RunPreview() with its default crop
  PreviewCrop wanted;
  PreviewCrop expected;
};

void PrintTo(const CropCase& c, std::ostream* os) { *os << c.name; }

class PreviewBase : public standin::PreviewHostTest {
 protected:
  void ExpectIdle() {
    EXPECT_TRUE(form->ButStart->Enabled());
    EXPECT_FALSE(form->RunInProgress());
    EXPECT_FALSE(form->PreviewInProgress());
    EXPECT_EQ(form->GauLog->Progress(), 0);
    EXPECT_EQ(form->GauLog->Text(), L"0%");
  }
  std::wstring Line(int i) { return (*form->MemoLog->Lines())[i]; }
};

class Preview : public PreviewBase, public ::testing::WithParamInterface<CropCase> {};

TEST_P(Preview, AfterIsTheStandInsResultForTheCrop) {
  const CropCase& c = GetParam();
  const pc::Image im = c.colour ? pc::ColourFloat(c.w, c.h) : pc::MonoTwelveBit(c.w, c.h);
  Serve(im);
  form->PCMain->SetActivePageIndex(c.colour ? 1 : 0);
  const bool ok = c.byDefault ? form->RunPreview() : form->RunPreview(c.wanted);
  ASSERT_TRUE(ok) << Log();
  EXPECT_EQ(form->PreviewArea, c.expected);
  const pc::Crop crop{c.expected.x, c.expected.y, c.expected.width, c.expected.height};
  EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_TRUE(HostUnchanged(im));
  EXPECT_EQ(TempEntries(), 0u);

  const pc::Planes before = pc::Before(im, crop);
  const pc::Planes after = c.colour ? pc::ColourAfterNxt(im, crop) : pc::MonoAfterBxt(im, crop);
  const PreviewPlanes& got = form->PreviewAfter;
  EXPECT_EQ(got.width, crop.w);
  EXPECT_EQ(got.height, crop.h);
  EXPECT_EQ(got.isColour, c.colour);
  EXPECT_EQ(form->PreviewBefore.plane0, before.p0);
  EXPECT_EQ(form->PreviewBefore.plane2, before.p2);
  EXPECT_EQ(got.plane0, after.p0);
  EXPECT_EQ(got.plane2, after.p2);
  EXPECT_EQ(got.plane3, after.p3);

  // The log: the preview and its crop first, then what a run shows.
  ASSERT_GE(form->MemoLog->Lines()->Count(), 3);
  EXPECT_EQ(Line(0), PreviewLogLine(c.expected, c.w, c.h));
  EXPECT_EQ(Line(0).rfind(L"Preview of ", 0), 0u);
  EXPECT_EQ(Line(1), c.colour ? L"Opening NoiseXterminator ..." : L"Opening BlurXterminator ...");
  EXPECT_NE(Log().find("=== 100% ==="), std::string::npos);
  ExpectIdle();
}

constexpr PreviewCrop kAny{0, 0, 0, 0};

std::vector<CropCase> Cases() {
  std::vector<CropCase> v;
  for (bool colour : {false, true}) {
    const std::string kind = colour ? "Colour" : "Mono";
    auto add = [&](const char* where, PreviewCrop wanted, PreviewCrop expected) {
      v.push_back(CropCase{kind + where, 41, 30, colour, false, wanted, expected});
    };
    add("TopLeft", {0, 0, 16, 8}, {0, 0, 16, 8});
    add("TopRight", {25, 0, 16, 8}, {25, 0, 16, 8});
    add("BottomLeft", {0, 22, 16, 8}, {0, 22, 16, 8});
    add("BottomRight", {25, 22, 16, 8}, {25, 22, 16, 8});
    add("TopEdge", {12, 0, 17, 8}, {12, 0, 17, 8});
    add("LeftEdge", {0, 11, 15, 9}, {0, 11, 15, 9});
    add("RightEdge", {26, 11, 15, 9}, {26, 11, 15, 9});
    add("BottomEdge", {12, 21, 17, 9}, {12, 21, 17, 9});
    add("OutsideMovedIn", {100, -5, 16, 8}, {25, 0, 16, 8});
    v.push_back(CropCase{kind + "SmallerThanTheCrop", 37, 23, colour, true, kAny, {0, 0, 37, 23}});
  }
  v.push_back(CropCase{"MonoDefaultCrop", 700, 600, false, true, kAny, {94, 44, 512, 512}});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Crops, Preview, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.name; });

class PreviewRun : public PreviewBase {};

struct CancelCase {
  const char* name;
  std::function<intptr_t(TFormTolvane*)> cancel;  // returns what the request answered
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class PreviewCancel : public PreviewRun, public ::testing::WithParamInterface<CancelCase> {};

// While the preview waits for the tool: the busy request says 1, Start and a
// remote start do nothing, a second preview is refused; then the cancel ends
// it, and nothing of the host is touched.
TEST_P(PreviewCancel, DuringTheToolsSilence) {
  const pc::Image im = pc::ColourFloat(30, 20);
  Serve(im);
  UseSilentTool();
  std::vector<intptr_t> busy, remoteStart, answers;
  std::vector<bool> secondPreview;
  tk::backend::SetProcessMessagesHook([&] {
    if (!answers.empty() || !form->PreviewInProgress()) return;
    tk::TMessage m{kRemoteMessage, kRemoteBusy, intptr_t(kRemoteBusy), -1, false};
    form->WndProc(m);
    busy.push_back(m.Result);
    tk::TMessage s{kRemoteMessage, kRemoteStart, intptr_t(kRemoteStart), -1, false};
    form->WndProc(s);
    remoteStart.push_back(s.Result);
    form->ButStartClick(form->ButStart);
    secondPreview.push_back(form->RunPreview());
    answers.push_back(GetParam().cancel(form));
  });
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(form->RunPreview(PreviewCrop{5, 5, 10, 10}));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  tk::backend::SetProcessMessagesHook(nullptr);
  ASSERT_EQ(answers.size(), 1u) << Log();
  EXPECT_EQ(answers[0], 1);
  EXPECT_EQ(busy, (std::vector<intptr_t>{1}));
  EXPECT_EQ(remoteStart, (std::vector<intptr_t>{0}));
  EXPECT_EQ(secondPreview, (std::vector<bool>{false}));
  EXPECT_LT(seconds, 60.0) << "the tool sleeps 300 s";
  const auto* lines = form->MemoLog->Lines();
  EXPECT_EQ((*lines)[lines->Count() - 1], L"Preview cancelled.");
  EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_TRUE(HostUnchanged(im));
  EXPECT_TRUE(form->PreviewAfter.Empty());
  EXPECT_EQ(TempEntries(), 0u);
  ExpectIdle();

  // Everything works again afterwards: a preview, then a run.
  UseStandIn();
  form->PCMain->SetActivePageIndex(1);
  host.commands.clear();
  ASSERT_TRUE(form->RunPreview(PreviewCrop{5, 5, 10, 10})) << Log();
  EXPECT_EQ(form->PreviewAfter.plane0, pc::ColourAfterNxt(im, pc::Crop{5, 5, 10, 10}).p0);
  host.commands.clear();
  form->ButStartClick(form->ButStart);
  EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0, 8, 2})) << Log();
  EXPECT_EQ(TempEntries(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, PreviewCancel,
    ::testing::Values(CancelCase{"Escape",
                                 [](TFormTolvane* f) -> intptr_t {
                                   uint16_t key = tk::VK_ESCAPE;
                                   f->KeyDown(key, 0);
                                   return key == 0 ? 1 : 0;
                                 }},
                      CancelCase{"Message1044",
                                 [](TFormTolvane* f) -> intptr_t {
                                   tk::TMessage m{kRemoteMessage, kRemoteCancel, intptr_t(kRemoteCancel), -1, false};
                                   f->WndProc(m);
                                   return m.Result;
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

// A tool that ends without a result: said in the log, nothing kept, the host
// not told, and no file left.
TEST_F(PreviewRun, NoResultIsSaidAndNothingIsKept) {
  const pc::Image im = pc::MonoTwelveBit(20, 10);
  Serve(im);
  setenv("RCASTRO_FAIL", "noresult", 1);
  EXPECT_FALSE(form->RunPreview());
  const auto* lines = form->MemoLog->Lines();
  EXPECT_EQ((*lines)[lines->Count() - 1], L"Plugin error: cannot find result image.");
  EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_TRUE(HostUnchanged(im));
  EXPECT_TRUE(form->PreviewAfter.Empty());
  EXPECT_EQ(TempEntries(), 0u);
  ExpectIdle();
}

TEST_F(PreviewRun, ResultOfAnotherSizeIsRefused) {
  const pc::Image im = pc::MonoTwelveBit(20, 10);
  Serve(im);
  setenv("RCASTRO_FAIL", "othersize", 1);
  EXPECT_FALSE(form->RunPreview());
  EXPECT_NE(Log().find("Plugin error: the result image has another size."), std::string::npos) << Log();
  EXPECT_TRUE(form->PreviewAfter.Empty());
  EXPECT_TRUE(HostUnchanged(im));
  EXPECT_EQ(TempEntries(), 0u);
}

// While a run goes, a preview is refused and the run is not disturbed; the
// run does not count as a preview.
TEST_F(PreviewRun, RefusedDuringARun) {
  const pc::Image im = pc::MonoTwelveBit(20, 10);
  Serve(im);
  std::vector<bool> refused, previewing;
  tk::backend::SetProcessMessagesHook([&] {
    if (!refused.empty() || !form->RunInProgress()) return;
    previewing.push_back(form->PreviewInProgress());
    refused.push_back(!form->RunPreview());
  });
  form->ButStartClick(form->ButStart);
  tk::backend::SetProcessMessagesHook(nullptr);
  EXPECT_EQ(refused, (std::vector<bool>{true}));
  EXPECT_EQ(previewing, (std::vector<bool>{false}));
  EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0, 8, 2})) << Log();
  EXPECT_EQ(Log().find("Preview"), std::string::npos);
}

// An image without pixels: said in the log, no tool, no file.
TEST_F(PreviewRun, ImageWithoutPixels) {
  host.width = 0;
  host.height = 0;
  EXPECT_FALSE(form->RunPreview());
  EXPECT_EQ(Log(), "Plugin error: the image has no pixels to preview.\r\n");
  EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_EQ(TempEntries(), 0u);
}

}  // namespace
