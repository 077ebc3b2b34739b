// The Preview window with real windows and the Windows stand-in rc-astro.exe:
// owned by the dialog, above it and sizeable; Run preview paints the stand-in's
// result for the crop on the screen, light and dark; and a child process at
// 144 DPI. Screenshots of each go to the artifacts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialog/main_form.h"
#include "dialog/preview_form.h"
#include "dialog/run/host_callback.h"
#include "dialog/settings_store.h"
#include "dialog/tool_location.h"
#include "platform/platform.h"
#include "preview_cases.h"
#include "../win/preview_host.h"
#include "toolkit/scaling.h"
// Windows' headers come after ours.
#include "prefix_dpi.h"
#include "scratch_settings.h"
#include "../win/screenshot.h"

using namespace tolvane;
namespace pc = previewcases;
using namespace winpreview;

namespace {

const wchar_t kChildVariable[] = L"TOLVANE_PREVIEW_DPI";

HWND H(const tk::TControl* c) { return static_cast<HWND>(c->Handle()); }

const int kColourIndexes[] = {COLOR_BTNFACE, COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNTEXT, COLOR_BTNSHADOW, COLOR_GRAYTEXT};
struct Theme {
  const char* name;
  std::vector<uint32_t> colours;  // for kColourIndexes; empty: the prefix's own
};
const Theme kThemes[] = {
    {"light", {}},
    {"dark", {RGB(45, 45, 45), RGB(32, 32, 32), RGB(255, 255, 255), RGB(255, 255, 255), RGB(80, 80, 80), RGB(140, 140, 140)}},
};

class PreviewWindowWin : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    tempBefore_ = e2e::CountTempFiles();
    g_commands.clear();
    savedAsk_ = AskForToolFile;
    AskForToolFile = [](tk::TForm*) { return std::wstring(); };  // fail rather than wait for an answer
    SetHostCallback(Host);
    Autosaver().Entries().Clear();
    g_image = pc::ColourFloat(900, 700);
    original_ = g_image;
    form_ = new TFormTolvane(nullptr);
    form_->ShowForm();
    form_->PCMain->SetActivePageIndex(1);
    testwin::PumpMessages();
  }
  void TearDown() override {
    delete form_;
    testwin::PumpMessages();
    AskForToolFile = savedAsk_;
    SetHostCallback(nullptr);
    EXPECT_EQ(e2e::CountTempFiles(), tempBefore_) << "temporary files left behind";
  }
  TFormPreview* Open() {
    SendMessageW(H(form_->ButPreview), BM_CLICK, 0, 0);
    testwin::PumpMessages();
    return form_->PreviewForm;
  }
  bool HostUnchanged() {
    return Same(g_image.p0, original_.p0) && Same(g_image.p2, original_.p2) && Same(g_image.p3, original_.p3);
  }
  std::string Log() { return platform::ToUtf8(form_->MemoLog->Lines()->Text()); }

  // Runs the preview through its button, as a click does, and checks the
  // result against the stand-in's for the crop.
  void RunAndCheck(TFormPreview* p) {
    g_commands.clear();
    SendMessageW(H(p->ButRunPreview), BM_CLICK, 0, 0);
    testwin::PumpMessages();
    ASSERT_TRUE(p->ViewAfter->HasPicture()) << Log();
    for (int c : g_commands) EXPECT_TRUE(c == 16 || c == 1 || c == 0) << c;
    EXPECT_TRUE(HostUnchanged());
    const PreviewCrop c = p->Crop();
    const pc::Planes after = pc::ColourAfterNxt(original_, pc::Crop{c.x, c.y, c.width, c.height});
    PreviewPlanes planes;
    planes.width = c.width;
    planes.height = c.height;
    planes.isColour = true;
    planes.plane0 = after.p0;
    planes.plane2 = after.p2;
    planes.plane3 = after.p3;
    tk::TBitmap want;
    RenderPlanes(planes, p->Stretch(), want);
    tk::TBitmap& got = p->ViewAfter->Picture();
    ASSERT_EQ(got.Width(), want.Width());
    ASSERT_EQ(got.Height(), want.Height());
    EXPECT_EQ(std::memcmp(got.Pixels(), want.Pixels(), size_t(want.Width()) * size_t(want.Height()) * 4), 0);
    EXPECT_FALSE(p->AfterOutOfDate());
  }

  // The screen shows the "after" picture at 1:1 where the view puts it.
  static void ExpectAfterOnScreen(TFormPreview* p, const testwin::Shot& shot) {
    TPreviewView* v = p->ViewAfter;
    const tk::TPoint at = v->PictureOrigin();
    const tk::TBitmap& pic = v->Picture();
    int compared = 0, differing = 0;
    for (int y = std::max(at.Y, 0); y < std::min(at.Y + pic.Height(), v->Height()); ++y)
      for (int x = std::max(at.X, 0); x < std::min(at.X + pic.Width(), v->Width()); ++x) {
        const uint32_t want = pic.Pixels()[size_t(y - at.Y) * size_t(pic.Width()) + size_t(x - at.X)];
        const uint32_t seen = shot.pixels[size_t(v->Top() + y) * size_t(shot.width) + size_t(v->Left() + x)];
        ++compared;
        if (want != seen) ++differing;
      }
    EXPECT_GT(compared, 10000);
    EXPECT_EQ(differing, 0) << "of " << compared << " pixels";
  }

  e2e::ScratchSettings settings_;
  TFormTolvane* form_ = nullptr;
  pc::Image original_;
  int tempBefore_ = 0;
  std::wstring (*savedAsk_)(tk::TForm*) = nullptr;
};

TEST_F(PreviewWindowWin, OwnedByTheDialogAboveItAndSizeable) {
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  const HWND h = H(p);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_EQ(GetWindow(h, GW_OWNER), H(form_));
  EXPECT_TRUE(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLongPtrW(h, GWL_STYLE) & WS_THICKFRAME);
  EXPECT_EQ(g_commands, (std::vector<int>{16, 1, 0, 0, 0}));

  // Sized as a user sizes it: the client area and the views follow.
  RECT r;
  GetWindowRect(h, &r);
  SetWindowPos(h, nullptr, 0, 0, r.right - r.left + 240, r.bottom - r.top + 120, SWP_NOMOVE | SWP_NOZORDER);
  testwin::PumpMessages();
  RECT c;
  GetClientRect(h, &c);
  EXPECT_EQ(p->ClientWidth(), c.right);
  EXPECT_EQ(p->ClientHeight(), c.bottom);
  RECT v;
  GetWindowRect(H(p->ViewAfter), &v);
  MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&v), 2);
  EXPECT_NEAR(v.right, c.right - p->ScaleValue(8), 1);
  EXPECT_EQ(v.bottom, c.bottom - p->ScaleValue(8));
  // Never smaller than its minimum client area.
  MINMAXINFO mm{};
  SendMessageW(h, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
  EXPECT_GT(mm.ptMinTrackSize.x, p->ScaleValue(p->MinClientWidth));
  EXPECT_GT(mm.ptMinTrackSize.y, p->ScaleValue(p->MinClientHeight));

  // The navigator takes the focus and its arrow keys.
  const PreviewCrop before = p->Crop();
  SetFocus(H(p->Navigator));
  EXPECT_EQ(GetFocus(), H(p->Navigator));
  EXPECT_TRUE(SendMessageW(H(p->Navigator), WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS);
  SendMessageW(H(p->Navigator), WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(p->Crop().x, before.x + 64);

  // The close box hides it; the dialog stays, and the button brings it back.
  SendMessageW(h, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_TRUE(IsWindowVisible(H(form_)));
  EXPECT_EQ(Open(), p);
  EXPECT_TRUE(IsWindowVisible(h));
}

TEST_F(PreviewWindowWin, RunPreviewPaintsTheResultLightAndDark) {
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  RunAndCheck(p);
  testwin::SysColours colours(kColourIndexes);
  for (const Theme& theme : kThemes) {
    SCOPED_TRACE(theme.name);
    if (!theme.colours.empty()) {
      colours.Set(theme.colours);
      for (HWND w : {H(form_), H(p)}) SendMessageW(w, WM_SYSCOLORCHANGE, 0, 0);
    }
    const testwin::Shot shot = testwin::CaptureClientSettled(H(p));
    ExpectAfterOnScreen(p, shot);
    // The window's own face follows the theme (the corner is bare background).
    EXPECT_EQ(shot.At(1, shot.height - 2), GetSysColor(COLOR_BTNFACE));
    EXPECT_TRUE(testwin::SavePng(shot, testwin::ArtifactPath(std::string("preview-") + theme.name + ".png")));
  }
  // Moved: the "after" view says it is out of date.
  p->SetCrop(PreviewCrop{0, 0, 512, 512});
  EXPECT_TRUE(p->AfterOutOfDate());
  EXPECT_FALSE(p->ViewAfter->StaleNotice.empty());
  EXPECT_TRUE(testwin::SavePng(testwin::CaptureClientSettled(H(p)), testwin::ArtifactPath("preview-out-of-date.png")));
}

// Moved to a screen of another DPI (Wine never sends WM_DPICHANGED, so the
// test does): laid out once for the new DPI, never scaled twice, and no
// larger than that screen's work area (1280 x 1024 here: 1314 x 546 at 96
// DPI is too wide at 144 and too tall at 192); back at 96, laid out again.
TEST_F(PreviewWindowWin, MovedToAScreenOfAnotherDpi) {
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  const HWND h = H(p);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi);
  auto expectLaidOut = [&](int dpi) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    EXPECT_EQ(p->PixelsPerInch(), dpi);
    RECT c, w, v, n;
    GetClientRect(h, &c);
    GetWindowRect(h, &w);
    EXPECT_EQ(c.right, p->ClientWidth());
    EXPECT_EQ(c.bottom, p->ClientHeight());
    GetWindowRect(H(p->Navigator), &n);
    EXPECT_EQ(n.right - n.left, p->ScaleValue(256) + 2);
    EXPECT_EQ(n.bottom - n.top, p->ScaleValue(256) + 2);
    GetWindowRect(H(p->ViewAfter), &v);
    MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&v), 2);
    EXPECT_NEAR(v.right, c.right - p->ScaleValue(8), 1);
    EXPECT_EQ(v.bottom, c.bottom - p->ScaleValue(8));
    EXPECT_EQ(p->LabBefore->Font().Height, tk::ScaleFontHeight(tk::TFont().Height, dpi, 96));
    EXPECT_LE(w.right - w.left, mi.rcWork.right - mi.rcWork.left) << "client " << c.right << " x " << c.bottom;
    EXPECT_LE(w.bottom - w.top, mi.rcWork.bottom - mi.rcWork.top) << "client " << c.right << " x " << c.bottom;
  };
  expectLaidOut(96);
  for (int dpi : {144, 192, 96}) {
    RECT suggested{mi.rcWork.left, mi.rcWork.top, mi.rcWork.left + 10, mi.rcWork.top + 10};
    SendMessageW(h, 0x02E0, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    testwin::PumpMessages();
    expectLaidOut(dpi);
  }
}

TEST(PreviewWindowDpi, At144) {
  DWORD code;
  {
    e2e::PrefixLogPixels dpi{144};
    ASSERT_TRUE(dpi.Set());
    code = e2e::RunChildAtDpi(kChildVariable, 144, L"PreviewWindowChild.*");
  }
  EXPECT_EQ(code, 0u) << "the child at 144 DPI failed (its output is above)";
}

class PreviewWindowChild : public PreviewWindowWin {};

TEST_F(PreviewWindowChild, ScaledAndPainted) {
  const char* v = std::getenv("TOLVANE_PREVIEW_DPI");
  if (!v) GTEST_SKIP() << "runs as a child of PreviewWindowDpi.At144 under a prefix with that DPI";
  const int dpi = std::atoi(v);
  TFormPreview* p = Open();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->PixelsPerInch(), dpi);
  EXPECT_EQ(p->Navigator->Width(), p->ScaleValue(256) + 2);
  RECT c;
  GetClientRect(H(p), &c);
  EXPECT_EQ(c.right, p->ClientWidth());
  EXPECT_GE(c.right, p->ScaleValue(p->MinClientWidth));
  RunAndCheck(p);
  const testwin::Shot shot = testwin::CaptureClientSettled(H(p));
  ExpectAfterOnScreen(p, shot);
  EXPECT_TRUE(testwin::SavePng(shot, testwin::ArtifactPath("preview-dpi" + std::to_string(dpi) + ".png")));
}

}  // namespace
