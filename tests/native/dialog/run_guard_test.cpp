// The run's guards without windows: the owner window (the host's) disabled
// while the tool runs and enabled again after every end, Start reading
// "Stop" and stopping the run, the close box stopping it, the busy answer
// from the run's own state, and a quit taken during the run kept until the
// run has ended, then posted again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialog/main_form.h"
#include "dialog/run/host_callback.h"
#include "dialog/settings_store.h"
#include "platform/platform.h"
#include "toolkit/backend.h"
#include "toolkit/backend_test.h"

using namespace tolvane;
using namespace tk;
namespace fs = std::filesystem;

namespace {

std::vector<float>* g_plane = nullptr;
std::vector<int>* g_commands = nullptr;

intptr_t HostCall(uint8_t command, intptr_t, intptr_t first, intptr_t second) {
  g_commands->push_back(command);
  switch (command) {
    case hcCurrentImage: return 77;
    case hcGetSize:
      *reinterpret_cast<int32_t*>(first) = 4;
      *reinterpret_cast<int32_t*>(second) = 2;
      return 0;
    case hcGetPlane: *reinterpret_cast<float**>(first) = g_plane->data(); return 0;
    default: return 0;
  }
}

// Stays silent for long unless it is ended; "copy" mode writes a result.
const char kTool[] = R"(#!/bin/sh
prev=""; out=""
for a in "$@"; do [ "$prev" = "-o" ] && out=$a; prev=$a; done
case "$GUARD_TEST_MODE" in
  copy) cp "$GUARD_TEST_RESULT" "$out" ;;
  *) echo "Loading the model"; sleep 20 ;;
esac
)";

class RunGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '-';
    root = fs::temp_directory_path() / ("tolvane-guard-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(root);
    fs::create_directories(root / "bin");
    fs::create_directories(root / "temp");
    fs::create_directories(root / "AppData/Local/Velmorix");
    oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("HOME", root.c_str(), 1);
    setenv("PATH", ((root / "bin").string() + ":" + oldPath).c_str(), 1);
    setenv("GUARD_TEST_MODE", "silent", 1);
    {
      std::ofstream f(root / "bin/rc-astro.exe");
      f << kTool;
    }
    fs::permissions(root / "bin/rc-astro.exe", fs::perms::owner_all);
    plane = {0, 100, 200, 300, 400, 500, 600, 4095};
    original = plane;
    g_plane = &plane;
    g_commands = &commands;
    SetHostCallback(&HostCall);
    Autosaver().Entries().Clear();
    Application().Handle = &hostWindow;
    backend::TakePostedQuits();
    form = new TFormTolvane(nullptr);
    form->TempFolder = platform::FromUtf8((root / "temp").string()) + L"/";
    form->ShowForm();
  }
  void TearDown() override {
    backend::SetProcessMessagesHook(nullptr);
    delete form;
    backend::ProcessMessages();
    Application().Handle = nullptr;
    SetHostCallback(nullptr);
    setenv("HOME", oldHome.c_str(), 1);
    setenv("PATH", oldPath.c_str(), 1);
    unsetenv("GUARD_TEST_MODE");
    fs::remove_all(root);
  }
  std::wstring LastLine() {
    auto* l = form->MemoLog->Lines();
    return l->Count() ? (*l)[l->Count() - 1] : L"";
  }
  intptr_t Busy() {
    TMessage m{kRemoteMessage, kRemoteBusy, intptr_t(kRemoteBusy), -1, false};
    form->WndProc(m);
    return m.Result;
  }
  // What the run looked like while it pumped, the first time.
  struct Seen {
    bool taken = false;
    bool ownerEnabled = true;
    std::wstring caption;
    intptr_t busy = -1;
  };
  // Starts a run; at its first pump the state is noted and act runs.
  Seen RunAndAct(const std::function<void()>& act) {
    Seen seen;
    backend::SetProcessMessagesHook([&] {
      if (seen.taken || !form->RunInProgress()) return;
      seen.taken = true;
      seen.ownerEnabled = backend::WindowEnabled(&hostWindow);
      seen.caption = form->ButStart->Caption();
      seen.busy = Busy();
      act();
    });
    commands.clear();
    form->ButStartClick(form->ButStart);
    backend::SetProcessMessagesHook(nullptr);
    return seen;
  }
  void ExpectIdleAndUntouched() {
    EXPECT_EQ(LastLine(), L"Run cancelled.");
    EXPECT_EQ(commands, (std::vector<int>{16, 1, 0, 0, 0}));
    EXPECT_EQ(plane, original);
    EXPECT_TRUE(backend::WindowEnabled(&hostWindow));
    EXPECT_EQ(form->ButStart->Caption(), L"Start");
    EXPECT_FALSE(form->RunInProgress());
    EXPECT_EQ(Busy(), 0);
    EXPECT_TRUE(fs::is_empty(root / "temp"));
  }

  fs::path root;
  std::string oldHome, oldPath;
  int hostWindow = 0;  // stands for the host's window handle
  std::vector<float> plane, original;
  std::vector<int> commands;
  TFormTolvane* form = nullptr;
};

struct StopCase {
  const char* name;
  std::function<void(TFormTolvane*)> stop;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopTest : public RunGuardTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, StopsTheRunWithTheHostWindowDisabledMeanwhile) {
  const Seen seen = RunAndAct([&] { GetParam().stop(form); });
  ASSERT_TRUE(seen.taken);
  EXPECT_FALSE(seen.ownerEnabled);
  EXPECT_EQ(seen.caption, L"Stop");
  EXPECT_EQ(seen.busy, 1);
  ExpectIdleAndUntouched();
  EXPECT_TRUE(backend::TakePostedQuits().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, StopTest,
    ::testing::Values(StopCase{"StopButton", [](TFormTolvane* f) { f->ButStart->Click(); }},
                      StopCase{"CloseBox", [](TFormTolvane* f) { f->Close(); }},
                      StopCase{"Escape",
                               [](TFormTolvane* f) {
                                 uint16_t key = VK_ESCAPE;
                                 f->KeyDown(key, 0);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunGuardTest, CloseBoxWhenIdleOnlyHides) {
  form->Close();
  EXPECT_FALSE(form->Visible());
  EXPECT_FALSE(form->CancelRequested());
}

// A start request during the run is not a click on "Stop".
TEST_F(RunGuardTest, StartRequestDuringARunNeitherStartsNorStops) {
  intptr_t answer = -1;
  RunAndAct([&] {
    TMessage m{kRemoteMessage, kRemoteStart, intptr_t(kRemoteStart), -1, false};
    form->WndProc(m);
    answer = m.Result;
    EXPECT_FALSE(form->CancelRequested());
    form->RequestCancel();
  });
  EXPECT_EQ(answer, 0);
  ExpectIdleAndUntouched();
}

TEST_F(RunGuardTest, QuitDuringARunIsKeptUntilItHasEndedThenPostedOnce) {
  RunAndAct([&] { backend::QueueQuit(5); });
  ExpectIdleAndUntouched();
  EXPECT_EQ(backend::TakePostedQuits(), (std::vector<int>{5}));
  EXPECT_FALSE(Application().QuitPending());
  // Without a run, a quit goes straight back.
  backend::QueueQuit(6);
  backend::ProcessMessages();
  EXPECT_EQ(backend::TakePostedQuits(), (std::vector<int>{6}));
}

// A failure inside the run (the host throwing at the result) still enables
// the host's window and gives Start back.
TEST_F(RunGuardTest, AFailureStillEnablesTheHostWindow) {
  setenv("GUARD_TEST_MODE", "copy", 1);
  const fs::path result = root / "result.tif";
  setenv("GUARD_TEST_RESULT", result.c_str(), 1);
  std::ofstream(result) << "not a picture";
  g_commands = &commands;
  struct Thrower {
    static intptr_t Call(uint8_t command, intptr_t h, intptr_t a, intptr_t b) {
      if (command == hcBeforeUpdate) throw std::runtime_error("host failure");
      return HostCall(command, h, a, b);
    }
  };
  SetHostCallback(&Thrower::Call);
  EXPECT_THROW(form->ButStartClick(form->ButStart), std::runtime_error);
  EXPECT_TRUE(backend::WindowEnabled(&hostWindow));
  EXPECT_EQ(form->ButStart->Caption(), L"Start");
  EXPECT_FALSE(form->RunInProgress());
  unsetenv("GUARD_TEST_RESULT");
}

}  // namespace
