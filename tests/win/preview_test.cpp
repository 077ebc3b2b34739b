// The preview with the Windows stand-in rc-astro.exe (found by the program
// search, beside this executable) and a host served by a test callback: the
// "after" planes hold the stand-in's result for the crop (computed apart in
// preview_cases.h), the host's planes stay byte for byte, the host hears only
// 16, 1 and 0, and no temporary file is left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dialog/main_form.h"
#include "dialog/run/host_callback.h"
#include "dialog/settings_store.h"
#include "dialog/tool_location.h"
#include "platform/platform.h"
#include "preview_cases.h"
#include "preview_host.h"
// Windows' headers come after ours.
#include "e2e/scratch_settings.h"
#include "platform/win32.h"

using namespace tolvane;
namespace pc = previewcases;
using namespace winpreview;

namespace {

std::string Narrow(const std::wstring& w) { return platform::ToUtf8(w); }

class PreviewWin : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    tempBefore_ = e2e::CountTempFiles();
    g_commands.clear();
    // Should the tool not be found, the question where it is would wait for
    // an answer for good: answer "nowhere", so that the test fails instead.
    savedAsk_ = AskForToolFile;
    AskForToolFile = [](tk::TForm*) { return std::wstring(); };
    SetHostCallback(Host);
    // From the defaults: an earlier dialog in this process may have kept a tool folder.
    Autosaver().Entries().Clear();
    form_ = new TFormTolvane(nullptr);
    form_->ShowForm();
  }
  void TearDown() override {
    delete form_;
    AskForToolFile = savedAsk_;
    SetHostCallback(nullptr);
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    EXPECT_EQ(e2e::CountTempFiles(), tempBefore_) << "temporary files left behind";
  }
  std::wstring Log() {
    std::wstring all;
    for (const std::wstring& l : form_->MemoLog->Lines()->Lines()) all += l + L"\n";
    return all;
  }
  void Serve(const pc::Image& im) {
    g_image = im;
    original_ = im;
  }
  bool HostUnchanged() {
    return Same(g_image.p0, original_.p0) && Same(g_image.p2, original_.p2) && Same(g_image.p3, original_.p3);
  }

  e2e::ScratchSettings settings_;
  TFormTolvane* form_ = nullptr;
  pc::Image original_;
  int tempBefore_ = 0;
  std::wstring (*savedAsk_)(tk::TForm*) = nullptr;
};

struct CropCase {
  const char* name;
  int w, h;
  bool colour;
  bool byDefault;
  PreviewCrop wanted, expected;
};
void PrintTo(const CropCase& c, std::ostream* os) { *os << c.name; }

class PreviewCrops : public PreviewWin, public ::testing::WithParamInterface<CropCase> {};

TEST_P(PreviewCrops, AfterIsTheStandInsResultForTheCrop) {
  const CropCase& c = GetParam();
  Serve(c.colour ? pc::ColourFloat(c.w, c.h) : pc::MonoTwelveBit(c.w, c.h));
  form_->PCMain->SetActivePageIndex(c.colour ? 1 : 0);
  ASSERT_TRUE(c.byDefault ? form_->RunPreview() : form_->RunPreview(c.wanted)) << Narrow(Log());
  EXPECT_EQ(form_->PreviewArea, c.expected);
  EXPECT_EQ(g_commands, (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_TRUE(HostUnchanged());
  const pc::Crop crop{c.expected.x, c.expected.y, c.expected.width, c.expected.height};
  const pc::Planes want = c.colour ? pc::ColourAfterNxt(original_, crop) : pc::MonoAfterBxt(original_, crop);
  EXPECT_EQ(form_->PreviewAfter.plane0, want.p0);
  EXPECT_EQ(form_->PreviewAfter.plane2, want.p2);
  EXPECT_EQ(form_->PreviewAfter.plane3, want.p3);
  const auto& lines = form_->MemoLog->Lines()->Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], PreviewLogLine(c.expected, c.w, c.h));
  EXPECT_NE(Log().find(L"=== 100% ==="), std::wstring::npos) << Narrow(Log());
  EXPECT_TRUE(form_->ButStart->Enabled());
  EXPECT_FALSE(form_->RunInProgress());
  EXPECT_EQ(form_->GauLog->Text(), L"0%");
}

INSTANTIATE_TEST_SUITE_P(
    Crops, PreviewCrops,
    ::testing::Values(
        CropCase{"MonoTopLeft", 41, 30, false, false, {0, 0, 16, 8}, {0, 0, 16, 8}},
        CropCase{"MonoBottomRight", 41, 30, false, false, {25, 22, 16, 8}, {25, 22, 16, 8}},
        CropCase{"MonoRightEdge", 41, 30, false, false, {26, 11, 15, 9}, {26, 11, 15, 9}},
        CropCase{"MonoSmallerThanTheCrop", 37, 23, false, true, {}, {0, 0, 37, 23}},
        CropCase{"MonoDefaultCrop", 700, 600, false, true, {}, {94, 44, 512, 512}},
        CropCase{"ColourTopRight", 41, 30, true, false, {25, 0, 16, 8}, {25, 0, 16, 8}},
        CropCase{"ColourBottomLeft", 41, 30, true, false, {0, 22, 16, 8}, {0, 22, 16, 8}},
        CropCase{"ColourBottomEdge", 41, 30, true, false, {12, 21, 17, 9}, {12, 21, 17, 9}},
        CropCase{"ColourOutsideMovedIn", 41, 30, true, false, {100, -5, 16, 8}, {25, 0, 16, 8}},
        CropCase{"ColourSmallerThanTheCrop", 37, 23, true, true, {}, {0, 0, 37, 23}}),
    [](const auto& info) { return std::string(info.param.name); });

// Message 1044 with the cancel code, posted before the preview and dispatched
// by its own message pumping while the stand-in is silent for 300 s.
TEST_F(PreviewWin, CancelByMessageEndsTheToolAndTouchesNothing) {
  Serve(pc::ColourFloat(30, 20));
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"silent:300");
  const HWND dialog = static_cast<HWND>(form_->Handle());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(PostMessageW(dialog, kRemoteMessage, kRemoteCancel, kRemoteCancel));
  const DWORD start = GetTickCount();
  EXPECT_FALSE(form_->RunPreview(PreviewCrop{5, 5, 10, 10}));
  const DWORD ms = GetTickCount() - start;
  EXPECT_LT(ms, 120000u) << "the stand-in is silent for 300 s";
  const auto& lines = form_->MemoLog->Lines()->Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), L"Preview cancelled.") << Narrow(Log());
  EXPECT_EQ(g_commands, (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_TRUE(HostUnchanged());
  EXPECT_TRUE(form_->PreviewAfter.Empty());
  EXPECT_TRUE(form_->ButStart->Enabled());
  EXPECT_FALSE(form_->RunInProgress());

  // And the next one goes through.
  SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
  form_->PCMain->SetActivePageIndex(1);
  g_commands.clear();
  ASSERT_TRUE(form_->RunPreview(PreviewCrop{5, 5, 10, 10})) << Narrow(Log());
  EXPECT_EQ(form_->PreviewAfter.plane2, pc::ColourAfterNxt(original_, pc::Crop{5, 5, 10, 10}).p2);
}

TEST_F(PreviewWin, NoResultIsSaidAndNothingIsKept) {
  Serve(pc::MonoTwelveBit(20, 10));
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"noresult");
  EXPECT_FALSE(form_->RunPreview());
  const auto& lines = form_->MemoLog->Lines()->Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), L"Plugin error: cannot find result image.") << Narrow(Log());
  EXPECT_EQ(g_commands, (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_TRUE(HostUnchanged());
  EXPECT_TRUE(form_->PreviewAfter.Empty());
}

}  // namespace
