// A dialog without windows whose runs start the POSIX stand-in rc-astro.exe
// (tools/rcastro/main_posix.cpp) through the program search, and a host served
// by a test callback that records the commands it hears. Every test has its
// own scratch folder (process id and test name) for the temporary files and
// the settings.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dialog/main_form.h"
#include "dialog/run/host_callback.h"
#include "dialog/settings_store.h"
#include "platform/platform.h"
#include "toolkit/backend.h"
#include "toolkit/backend_test.h"

namespace standin {

namespace fs = std::filesystem;

struct Host {
  int width = 0, height = 0;
  std::vector<float> plane0, plane2, plane3;  // monochrome: plane0 alone serves 0, 2 and 3
  bool colour = false;
  intptr_t handle = 77;  // what command 16 answers: another value, another image
  std::vector<int> commands;
};
inline Host* g_host = nullptr;

inline intptr_t HostCall(uint8_t command, intptr_t, intptr_t first, intptr_t second) {
  Host& h = *g_host;
  h.commands.push_back(command);
  switch (command) {
    case tolvane::hcCurrentImage: return h.handle;
    case tolvane::hcGetSize:
      *reinterpret_cast<int32_t*>(first) = h.width;
      *reinterpret_cast<int32_t*>(second) = h.height;
      return 0;
    case tolvane::hcGetPlane: {
      float* p = h.plane0.data();
      if (h.colour && second == 2) p = h.plane2.data();
      if (h.colour && second == 3) p = h.plane3.data();
      *reinterpret_cast<float**>(first) = p;
      return 0;
    }
    default: return 0;
  }
}

class StandInToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '-';
    root = fs::temp_directory_path() / ("tolvane-standin-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(root);
    fs::create_directories(root / "temp");
    fs::create_directories(root / "AppData/Local/Velmorix");
    oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("HOME", root.c_str(), 1);
    setenv("PATH", (std::string(TOLVANE_STANDIN_TOOL_DIR) + ":" + oldPath).c_str(), 1);
    unsetenv("RCASTRO_FAIL");
    g_host = &host;
    tolvane::SetHostCallback(&HostCall);
    tolvane::Autosaver().Entries().Clear();
    form = new tolvane::TFormTolvane(nullptr);
    form->TempFolder = ::platform::FromUtf8((root / "temp").string()) + L"/";
    form->ShowForm();
  }
  void TearDown() override {
    tk::backend::SetProcessMessagesHook(nullptr);
    delete form;
    tk::backend::ProcessMessages();
    tolvane::SetHostCallback(nullptr);
    g_host = nullptr;
    setenv("HOME", oldHome.c_str(), 1);
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("RCASTRO_FAIL");
    fs::remove_all(root);
  }
  size_t TempEntries() { return size_t(std::distance(fs::directory_iterator(root / "temp"), {})); }
  std::string Log() { return ::platform::ToUtf8(form->MemoLog->Lines()->Text()); }

  fs::path root;
  std::string oldHome, oldPath;
  Host host;
  tolvane::TFormTolvane* form = nullptr;
};

}  // namespace standin
