// The plug-in as a host sees it: loaded from its DLL, driven through its
// exports and window message 1044.
#include <gtest/gtest.h>

#include <memory>

#include "host.h"
#include "scratch_settings.h"

namespace {

std::wstring DllPath() { return e2e::BinFolder() + L"tolvane.dll"; }

// Adds one to the int behind l for each window whose title is exactly the dialog's caption, and
// returns TRUE so the enumeration goes on and every match is counted.
BOOL CALLBACK CountDialogs(HWND h, LPARAM l) {
  wchar_t t[128];
  GetWindowTextW(h, t, 128);
  if (lstrcmpW(t, L"Plugin for RC-Astro BXT, NXT, SXT") == 0) ++*reinterpret_cast<int*>(l);
  return TRUE;
}

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<host::StandInHost>();
    ASSERT_TRUE(host_->Load(DllPath()));
  }
  // Finalize runs here even when a test already finalized; Pump then dispatches whatever finalize
  // left queued while the host still exists, before reset destroys it.
  void TearDown() override {
    host_->Finalize();
    host_->Pump();
    host_.reset();
  }
  e2e::ScratchSettings settings_;
  std::unique_ptr<host::StandInHost> host_;
};

TEST_F(PluginTest, InitializeFillsTheNamesAndAnswersOne) {
  EXPECT_EQ(host_->Initialize(), 1);
  EXPECT_EQ(host_->PluginName(), "RC-Astro BXT, NXT, SXT");
  EXPECT_EQ(host_->PluginDescription(), "BlurXterminator, NoiseXterminator, StarXterminator");
}

TEST_F(PluginTest, ActivateTwiceShowsOneDialogOwnedByTheHost) {
  host_->Initialize();
  host_->Activate();
  // The second Activate must reuse the dialog, so the count below is 1, not 2.
  host_->Activate();
  host_->Pump();
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountDialogs, reinterpret_cast<LPARAM>(&count));
  EXPECT_EQ(count, 1);
  HWND d = host_->Dialog();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(IsWindowVisible(d));
  EXPECT_EQ(GetWindow(d, GW_OWNER), host_->MainWindow());
  EXPECT_TRUE(GetWindowLongPtrW(d, GWL_EXSTYLE) & WS_EX_TOPMOST);
  RECT rc;
  // A client rectangle always starts at 0,0, so right and bottom are the width and height, 347 by
  // 383.
  GetClientRect(d, &rc);
  EXPECT_EQ(rc.right, 347);
  EXPECT_EQ(rc.bottom, 383);
}

TEST_F(PluginTest, FinalizeBeforeActivateDoesNothing) {
  host_->Initialize();
  EXPECT_EQ(host_->Finalize(), 1);
  host_->Pump();
  EXPECT_EQ(host_->Dialog(), nullptr);
  // With no dialog made, finalize must send the host no command at all.
  EXPECT_TRUE(host_->Calls().empty());
}

// A host may unload the library or exit without dispatching another
// message: an idle dialog is gone, its settings saved, when finalize returns.
TEST_F(PluginTest, FinalizeDestroysAnIdleDialogAtOnceAndSavesTheSettings) {
  host_->Initialize();
  host_->Activate();
  ASSERT_NE(host_->Dialog(), nullptr);
  host_->Finalize();
  EXPECT_EQ(host_->Dialog(), nullptr);
  EXPECT_NE(GetFileAttributesW(settings_.File().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PluginTest, CloseBoxOnlyHides) {
  host_->Initialize();
  host_->Activate();
  HWND d = host_->Dialog();
  // Sent straight to the window: the HWND must survive hidden, and the next Activate must show
  // that same HWND again.
  SendMessageW(d, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(d));
  EXPECT_FALSE(IsWindowVisible(d));
  host_->Activate();
  EXPECT_EQ(host_->Dialog(), d);
  EXPECT_TRUE(IsWindowVisible(d));
}

TEST_F(PluginTest, StartWithoutImageLogsAndAnswersOne) {
  host_->Initialize();
  host_->Activate();
  host_->SetNoImage();
  EXPECT_EQ(host_->SendStart(), 1);
  EXPECT_EQ(host_->LogText(), L"Please open an image.");
  EXPECT_EQ(host_->Commands(), std::vector<int>({16}));
}

TEST_F(PluginTest, StartAsksForImageSizeAndThreePlanes) {
  host_->Initialize();
  host_->Activate();
  host_->SetMono(4, 3, std::vector<float>(12, 100.0f));
  EXPECT_EQ(host_->SendStart(), 1);
  auto cmds = host_->Commands();
  ASSERT_GE(cmds.size(), 5u);
  // Only the first five commands are checked; calls[2] to calls[4] are the three commands 0, whose
  // second fields must read 0, 2 and 3 in that order.
  EXPECT_EQ(std::vector<int>(cmds.begin(), cmds.begin() + 5), std::vector<int>({16, 1, 0, 0, 0}));
  auto& calls = host_->Calls();
  EXPECT_EQ(calls[0].handle, 4096);
  EXPECT_EQ(calls[2].second, 0);
  EXPECT_EQ(calls[3].second, 2);
  EXPECT_EQ(calls[4].second, 3);
}

TEST_F(PluginTest, RequestCodesMustMatch) {
  host_->Initialize();
  host_->Activate();
  EXPECT_EQ(host_->SendBusy(), 0);                  // idle
  // Message 1044 whose parameters are not request codes gets ordinary handling, which answers 0
  // and records no call.
  EXPECT_EQ(host_->Send(1044, 1021, 1022), 0);      // not a request: ordinary handling
  EXPECT_TRUE(host_->Calls().empty());              // and no run
}

}  // namespace
