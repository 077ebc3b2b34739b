// The dialog on denser screens, in a real host process under a prefix whose
// DPI is 144 or 192. The screen's DPI is read once when a process starts, so
// each case runs this program again as a child after setting the prefix's
// LogPixels, and puts the old value back afterwards for the tests that follow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "prefix_dpi.h"
#include "scratch_settings.h"
#include "child_by_text.h"
#include "../win/screenshot.h"

namespace {

const wchar_t kChildVariable[] = L"TOLVANE_DPI_CHILD";

class HighDpi : public ::testing::TestWithParam<int> {};

TEST_P(HighDpi, DialogIsLaidOutForTheScreen) {
  DWORD code;
  {
    e2e::PrefixLogPixels dpi{DWORD(GetParam())};
    ASSERT_TRUE(dpi.Set());
    code = e2e::RunChildAtDpi(kChildVariable, GetParam(), L"HighDpiChild.*");
  }
  EXPECT_EQ(code, 0u) << "the child at " << GetParam() << " DPI failed (its output is above)";
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96) << "this process keeps the DPI it started with";
  ReleaseDC(nullptr, dc);
}

INSTANTIATE_TEST_SUITE_P(Prefix, HighDpi, ::testing::Values(144, 192),
                         [](const auto& info) { return "Dpi" + std::to_string(info.param); });

// ---- the child ---------------------------------------------------------------

struct Box {
  int l, t, w, h;
};
// The layout table at 144 and 192 DPI, worked out by hand: edges times 1.5 or
// 2, halves rounded up; the font -11 times 1.5 or 2, halves down. Positions
// in the parent's client area.
struct Expected {
  int dpi;
  int clientW, clientH, fontHeight;
  Box start, memo, lunar, pages;
};
const Expected kExpected[] = {
    {144, 521, 575, -16, {390, 527, 122, 42}, {12, 408, 500, 110}, {15, 18, 204, 30}, {3, 3, 516, 404}},
    {192, 694, 766, -22, {520, 702, 162, 56}, {16, 544, 666, 146}, {20, 24, 272, 40}, {4, 4, 688, 538}},
};

// The window's rectangle in its parent's client coordinates.
Box InParent(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
  return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
}

void ExpectBox(const char* what, HWND h, const Box& want) {
  ASSERT_NE(h, nullptr) << what;
  Box b = InParent(h);
  EXPECT_EQ(b.l, want.l) << what;
  EXPECT_EQ(b.t, want.t) << what;
  EXPECT_EQ(b.w, want.w) << what;
  EXPECT_EQ(b.h, want.h) << what;
}

int FontHeight(HWND h) {
  auto f = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
  LOGFONTW lf{};
  return f && GetObjectW(f, sizeof lf, &lf) ? int(lf.lfHeight) : 0;
}

BOOL CALLBACK LowestChild(HWND h, LPARAM l) {
  auto* deepest = reinterpret_cast<int*>(l);
  if (!IsWindowVisible(h)) return TRUE;
  RECT r;
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, GetAncestor(h, GA_ROOT), reinterpret_cast<POINT*>(&r), 2);
  if (r.bottom > *deepest) *deepest = int(r.bottom);
  return TRUE;
}

TEST(HighDpiChild, LayoutFontsPlaceAndScreenshots) {
  const char* v = std::getenv("TOLVANE_DPI_CHILD");
  if (!v) GTEST_SKIP() << "runs as a child of HighDpi.* under a prefix with another DPI";
  const int dpi = std::atoi(v);
  const Expected* want = nullptr;
  for (const Expected& e : kExpected)
    if (e.dpi == dpi) want = &e;
  ASSERT_NE(want, nullptr) << dpi;
  HDC dc = GetDC(nullptr);
  ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSY), dpi) << "the prefix did not take the DPI";
  ReleaseDC(nullptr, dc);

  e2e::ScratchSettings settings;
  auto host = std::make_unique<host::StandInHost>();
  ASSERT_TRUE(host->Load(e2e::BinFolder() + L"tolvane.dll"));
  host->Initialize();
  host->Activate();
  host->Pump();
  HWND d = host->Dialog();
  ASSERT_NE(d, nullptr);

  RECT client;
  GetClientRect(d, &client);
  EXPECT_EQ(client.right, want->clientW);
  EXPECT_EQ(client.bottom, want->clientH);
  HWND start = e2e::VisibleChildWithText(d, L"Start");
  ExpectBox("ButStart", start, want->start);
  HWND memo = host::FindChildByClass(d, L"Edit", ES_MULTILINE | ES_READONLY);
  ExpectBox("MemoLog", memo, want->memo);
  EXPECT_EQ(FontHeight(memo), want->fontHeight);
  HWND lunar = e2e::VisibleChildWithText(d, L"Lunar/ planetary mode");
  ExpectBox("CBLunar", lunar, want->lunar);
  HWND tabs = host::FindChildByClass(d, L"SysTabControl32", 0);
  ExpectBox("PCMain", tabs, want->pages);
  EXPECT_EQ(FontHeight(tabs), want->fontHeight);
  // The tab strip is as high as its scaled text needs, and the first page sits below it.
  RECT item{};
  SendMessageW(tabs, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_GT(item.bottom - item.top, -want->fontHeight) << "tab height";
  HWND sheet = GetParent(GetParent(lunar));  // check box, group box, page
  EXPECT_GE(InParent(sheet).t, int(item.bottom));

  // Nothing clipped: every visible control ends inside the client area.
  int deepest = 0;
  EnumChildWindows(d, LowestChild, reinterpret_cast<LPARAM>(&deepest));
  EXPECT_LE(deepest, want->clientH);
  EXPECT_GT(deepest, want->clientH - 10 * dpi / 96);

  // Centred on the work area of the host window's monitor.
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(host->MainWindow(), MONITOR_DEFAULTTONEAREST), &mi);
  RECT w;
  GetWindowRect(d, &w);
  EXPECT_LE(std::abs((w.left + w.right) - (mi.rcWork.left + mi.rcWork.right)), 1);
  EXPECT_LE(std::abs((w.top + w.bottom) - (mi.rcWork.top + mi.rcWork.bottom)), 1);

  const std::string tag = "dialog-dpi" + std::to_string(dpi);
  auto light = testwin::CaptureClient(d);
  EXPECT_TRUE(testwin::SavePng(light, testwin::ArtifactPath(tag + "-light.png")));
  const int idx[] = {COLOR_BTNFACE, COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNTEXT, COLOR_BTNSHADOW, COLOR_GRAYTEXT};
  const std::vector<uint32_t> dark = {RGB(45, 45, 45),    RGB(32, 32, 32), RGB(255, 255, 255),
                                      RGB(255, 255, 255), RGB(80, 80, 80), RGB(140, 140, 140)};
  {
    testwin::SysColours colours(idx);
    colours.Set(dark);
    SendMessageW(d, WM_SYSCOLORCHANGE, 0, 0);
    host->Pump();
    auto shot = testwin::CaptureClient(d);
    EXPECT_TRUE(testwin::SavePng(shot, testwin::ArtifactPath(tag + "-dark.png")));
    // Between the Preview button (to 211 at 96 DPI) and the help button (from
    // 217): the face; low in the log, below its three lines: the window colour.
    EXPECT_EQ(shot.At(213 * dpi / 96, want->start.t + 10), dark[0]);
    EXPECT_EQ(shot.At(want->memo.l + want->memo.w / 3, want->memo.t + want->memo.h - 8 * dpi / 96), dark[1]);
  }
  SendMessageW(d, WM_SYSCOLORCHANGE, 0, 0);
  host->Pump();

  // Moved to a screen of the other DPI: Windows says so with WM_DPICHANGED and
  // a suggested rectangle (Wine 8 never sends it, so the test does).
  const Expected& other = kExpected[want == &kExpected[0] ? 1 : 0];
  RECT suggested{20, 10, 30, 20};  // on screen at either size
  SendMessageW(d, 0x02E0, MAKEWPARAM(other.dpi, other.dpi), reinterpret_cast<LPARAM>(&suggested));
  host->Pump();
  GetClientRect(d, &client);
  EXPECT_EQ(client.right, other.clientW);
  EXPECT_EQ(client.bottom, other.clientH);
  ExpectBox("ButStart after the move", start, other.start);
  ExpectBox("CBLunar after the move", lunar, other.lunar);
  EXPECT_EQ(FontHeight(memo), other.fontHeight);
  RECT moved;
  GetWindowRect(d, &moved);
  EXPECT_EQ(moved.left, suggested.left);  // the place Windows suggests, our own size
  EXPECT_EQ(moved.top, suggested.top);
  auto shot = testwin::CaptureClient(d);
  EXPECT_TRUE(testwin::SavePng(shot, testwin::ArtifactPath(tag + "-moved-to-" + std::to_string(other.dpi) + ".png")));
  // And back: the layout of this screen again, to the pixel.
  SendMessageW(d, 0x02E0, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&w));
  host->Pump();
  GetClientRect(d, &client);
  EXPECT_EQ(client.right, want->clientW);
  EXPECT_EQ(client.bottom, want->clientH);
  ExpectBox("ButStart back", start, want->start);
  ExpectBox("MemoLog back", memo, want->memo);
  EXPECT_EQ(FontHeight(memo), want->fontHeight);

  host->Finalize();
  host->Pump();
}

}  // namespace
