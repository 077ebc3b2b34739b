// An image with a side over 24000 pixels is refused before anything is
// written: the result reader would refuse the tool's result after its whole
// run. Nothing is started and the host hears nothing after the size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialog/main_form.h"
#include "dialog/run/host_callback.h"
#include "dialog/settings_store.h"
#include "platform/platform.h"
#include "toolkit/backend.h"

using namespace tolvane;
namespace fs = std::filesystem;

namespace {

// The host's state as HostCall reports it: the image size, one plane returned for every plane
// request, and the commands in the order they arrived.
struct Host {
  int width = 0, height = 0;
  std::vector<float> plane;  // monochrome: one array for indices 0, 2 and 3
  std::vector<int> commands;
};
// Global so the plain HostCall function can reach the fixture's Host; SetUp sets it and TearDown
// clears it.
Host* g_host = nullptr;

// Each command is logged before it is answered, so even those that get the default 0 appear in the
// log. The plane request hands out host.plane's own storage, so any write through it would show in
// host.plane.
intptr_t HostCall(uint8_t command, intptr_t, intptr_t first, intptr_t second) {
  g_host->commands.push_back(command);
  switch (command) {
    case hcCurrentImage: return 5;
    case hcGetSize:
      *reinterpret_cast<int32_t*>(first) = g_host->width;
      *reinterpret_cast<int32_t*>(second) = g_host->height;
      return 0;
    case hcGetPlane: *reinterpret_cast<float**>(first) = g_host->plane.data(); return 0;
    default: return 0;
  }
}

class BigImage : public ::testing::Test {
 protected:
  // Each test gets its own temporary root with HOME and PATH pointing into it, so the form finds
  // the script at bin/rc-astro.exe and writes under root/temp; TearDown restores both variables.
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("tolvane-big-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "temp");
    fs::create_directories(root / "AppData/Local/Velmorix");
    oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("HOME", root.c_str(), 1);
    setenv("PATH", ((root / "bin").string() + ":" + oldPath).c_str(), 1);
    // The stand-in tool only leaves a mark and writes no result.
    {
      std::ofstream f(root / "bin/rc-astro.exe");
      f << "#!/bin/sh\necho started > '" << (root / "tool-started").string() << "'\n";
    }
    fs::permissions(root / "bin/rc-astro.exe", fs::perms::owner_all);
    g_host = &host;
    SetHostCallback(&HostCall);
    Autosaver().Entries().Clear();
    form = new TFormTolvane(nullptr);
    form->TempFolder = platform::FromUtf8((root / "temp").string()) + L"/";
    form->ShowForm();
  }
  void TearDown() override {
    delete form;
    tk::backend::ProcessMessages();
    SetHostCallback(nullptr);
    g_host = nullptr;
    setenv("HOME", oldHome.c_str(), 1);
    setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(root);
  }
  // Fills the plane with 3.0 plus one 1000.0 at index 0, clears the command log and the started
  // mark, and leaves an older line in the memo. It then presses Start and returns the memo's
  // lines; the one-line log expected after a refusal shows the older line was cleared.
  std::vector<std::wstring> Start(int width, int height) {
    host.width = width;
    host.height = height;
    host.plane.assign(size_t(width) * size_t(height), 3.0f);
    host.plane[0] = 1000.0f;
    host.commands.clear();
    fs::remove(root / "tool-started");
    form->MemoLog->Lines()->Add(L"a line of an earlier run");
    form->ButStartClick(form->ButStart);
    return form->MemoLog->Lines()->Lines();
  }

  fs::path root;
  std::string oldHome, oldPath;
  Host host;
  TFormTolvane* form = nullptr;
};

// For both 24001 × 2 and 2 × 24001, the log holds only the size error, the tool never ran and temp
// stays empty. The plane is unchanged apart from the seeded value, and the form is ready to start
// again.
TEST_F(BigImage, ASideOver24000IsRefusedBeforeAnythingIsWritten) {
  for (auto [w, h] : {std::pair{24001, 2}, std::pair{2, 24001}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const std::vector<float> before(size_t(w) * size_t(h), 3.0f);
    const std::vector<std::wstring> log = Start(w, h);
    EXPECT_EQ(log, std::vector<std::wstring>{
                       L"Plugin error: the image is larger than 24000 pixels on a side; the result could not be read."});
    EXPECT_EQ(host.commands, (std::vector<int>{16, 1, 0, 0, 0}));  // no 8, no 2
    EXPECT_FALSE(fs::exists(root / "tool-started")) << "the tool was started";
    EXPECT_TRUE(fs::is_empty(root / "temp")) << "a temporary file was written";
    // Undoing the seeded 1000 lets the plane be compared with an all-3.0 copy; equality shows that
    // nothing wrote to it.
    host.plane[0] = 3.0f;
    EXPECT_EQ(host.plane, before);
    EXPECT_TRUE(form->ButStart->Enabled());
    EXPECT_FALSE(form->RunInProgress());
  }
}

// 24000 itself is read back, so it goes to the tool.
TEST_F(BigImage, ASideOf24000GoesToTheTool) {
  // 24000 passes the size check, so the tool runs; it writes no result, which ends in the
  // missing-result error, and temp is still left empty.
  const std::vector<std::wstring> log = Start(24000, 2);
  EXPECT_TRUE(fs::exists(root / "tool-started"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), L"Plugin error: cannot find result image.");
  EXPECT_TRUE(fs::is_empty(root / "temp"));
}

}  // namespace
