// The dialog's standard controls are the same in every host: the stand-in host
// has no manifest of its own (it gets version 5 of the common controls), yet
// the plug-in's windows are made in its own activation context (version 6).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host.h"
#include "scratch_settings.h"

namespace {

using e2e::BinFolder;

// Only the combo box of version 6 keeps a number of visible list items (30
// unless set): version 5 does not know the message and answers 0.
LRESULT VisibleItems(HWND combo) { return SendMessageW(combo, CB_GETMINVISIBLE, 0, 0); }

TEST(CommonControls, VersionSixInAHostWithoutAManifest) {
  e2e::ScratchSettings settings;
  host::StandInHost h;
  ASSERT_TRUE(h.Load(BinFolder() + L"tolvane.dll"));
  h.Initialize();
  HWND own = CreateWindowExW(0, L"ComboBox", L"", WS_POPUP | CBS_DROPDOWNLIST, 0, 0, 60, 120, nullptr, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(VisibleItems(own), 0) << "the host's own controls are version 5";
  DestroyWindow(own);

  h.Activate();
  h.Pump();
  HWND combo = host::FindChildByClass(h.Dialog(), L"ComboBox", 0);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(VisibleItems(combo), 30);
  h.Finalize();
  h.Pump();
}

}  // namespace
