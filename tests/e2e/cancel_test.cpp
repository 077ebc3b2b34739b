// Stopping a run from outside while the stand-in tool prints nothing: the
// cancel request (message 1044 with 1023), Esc in the dialog, and the host
// letting the plug-in go (pi_finalize, or pi_initialize again) from a timer
// that fires inside the run's message pumping, once the tool's log line shows
// that it runs. The tool would stay silent for 300 s: a run that ends within
// 120 s of the action (it takes well under a second) was stopped by it. The
// latency is printed, not judged.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "scratch_settings.h"

namespace {

using e2e::BinFolder;
using e2e::CountTempFiles;
using Action = host::StandInHost::TimerAction;

// True when the process has ended within the wait (or is gone already).
bool ProcessGone(DWORD pid, DWORD waitMs) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return true;
  bool gone = WaitForSingleObject(h, waitMs) == WAIT_OBJECT_0;
  CloseHandle(h);
  return gone;
}

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

class CancelE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    tempBefore_ = CountTempFiles();
    host_ = std::make_unique<host::StandInHost>();
    ASSERT_TRUE(host_->Load(BinFolder() + L"tolvane.dll"));
    host_->Initialize();
    host_->Activate();
    host_->Pump();
    for (int i = 0; i < 40 * 30; ++i) image_.push_back(float(50 + (i * 31) % 2000));
    host_->SetMono(40, 30, image_);
    ASSERT_TRUE(host_->SelectPage(0));
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    host_->Finalize();
    host_->Pump();
    host_.reset();
    EXPECT_EQ(CountTempFiles(), tempBefore_) << "temporary files left behind";
  }
  // Starts a run on a tool that stays silent after printing marker; the
  // timer acts inside the run once the log shows it. Returns the milliseconds
  // from the timer's action to the run's end.
  DWORD RunAndActWhenLogged(Action action, const wchar_t* toolMode, const wchar_t* marker) {
    SetEnvironmentVariableW(L"RCASTRO_FAIL", toolMode);
    host_->ClearCalls();
    host_->ArmOnceWhenLogShows(action, marker);
    startAnswer_ = host_->SendStart();
    DWORD end = GetTickCount();
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    const DWORD ms = host_->fired ? end - host_->firedAt : DWORD(-1);
    if (host_->fired) std::printf("the run ended %lu ms after the action\n", ms);
    return ms;
  }
  // Process ids the stand-in printed: its helper's and its own.
  std::vector<DWORD> ToolProcesses(const std::wstring& log) {
    std::vector<DWORD> ids;
    unsigned long a = 0, b = 0;
    size_t at = log.find(L"Helper process ");
    if (at != std::wstring::npos && swscanf(log.c_str() + at, L"Helper process %lu started by %lu", &a, &b) == 2) {
      ids.push_back(DWORD(a));
      ids.push_back(DWORD(b));
    }
    return ids;
  }
  std::wstring LastLine(const std::wstring& log) {
    std::wstring t = log;
    while (!t.empty() && (t.back() == L'\n' || t.back() == L'\r')) t.pop_back();
    size_t nl = t.find_last_of(L"\r\n");
    return nl == std::wstring::npos ? t : t.substr(nl + 1);
  }
  void ExpectANormalRunNow() {
    host_->ClearCalls();
    EXPECT_EQ(host_->SendStart(), 1);
    host_->Pump();
    EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0, 8, 2})) << Narrow(host_->LogText());
    EXPECT_NE(host_->Plane(0), image_);
  }

  e2e::ScratchSettings settings_;
  std::unique_ptr<host::StandInHost> host_;
  std::vector<float> image_;
  intptr_t startAnswer_ = -1;
  int tempBefore_ = 0;
};

struct CancelCase {
  const char* name;
  Action action;
};
void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class CancelRequest : public CancelE2E, public ::testing::WithParamInterface<CancelCase> {};

// The tool and the helper it started are ended; the host hears nothing more.
TEST_P(CancelRequest, DuringTheToolsSilenceEndsItsProcessesAndTouchesNothing) {
  const DWORD ms = RunAndActWhenLogged(GetParam().action, L"child:300", L"Helper process ");
  const std::wstring log = host_->LogText();
  ASSERT_TRUE(host_->fired) << Narrow(log);
  EXPECT_EQ(host_->firedBusy, 1);  // the timer fired inside the run
  if (GetParam().action == Action::Cancel) {
    EXPECT_EQ(host_->firedAnswer, 1);
  }
  EXPECT_EQ(startAnswer_, 1);
  EXPECT_LT(ms, 120000u) << "the run went on after the cancel (the tool is silent for 300 s)";
  EXPECT_EQ(LastLine(log), L"Run cancelled.") << Narrow(log);
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_EQ(host_->Plane(0), image_);
  EXPECT_EQ(CountTempFiles(), tempBefore_);
  const std::vector<DWORD> ids = ToolProcesses(log);
  ASSERT_EQ(ids.size(), 2u) << Narrow(log);
  for (DWORD id : ids) EXPECT_TRUE(ProcessGone(id, 30000)) << "process " << id << " still runs";
  EXPECT_EQ(host_->SendBusy(), 0);
  // The cancel request without a run answers 0.
  EXPECT_EQ(host_->Send(1044, 1023, 1023), 0);
  // The same dialog runs normally again.
  ExpectANormalRunNow();
}

INSTANTIATE_TEST_SUITE_P(Ways, CancelRequest,
                         ::testing::Values(CancelCase{"Message1044", Action::Cancel},
                                           CancelCase{"EscInTheDialog", Action::EscapeToDialog},
                                           CancelCase{"EscInTheLog", Action::EscapeToLog}),
                         [](const auto& info) { return std::string(info.param.name); });

// The host lets the plug-in go while a run waits for the tool: the run is
// cancelled, the dialog is destroyed only after the run has unwound, and the
// settings are written.
class LetGoDuringARun : public CancelE2E, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(LetGoDuringARun, CancelsTheRunAndReleasesTheDialogAfterIt) {
  const DWORD ms = RunAndActWhenLogged(GetParam().action, L"silent:300", L"Loading AI model");
  ASSERT_TRUE(host_->fired);
  EXPECT_EQ(host_->firedBusy, 1);
  EXPECT_EQ(host_->firedAnswer, 1);
  EXPECT_EQ(startAnswer_, 1);  // the run came back through the dialog alive
  EXPECT_LT(ms, 120000u) << "the run went on after the host let the plug-in go (the tool is silent for 300 s)";
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_EQ(host_->Plane(0), image_);
  EXPECT_EQ(CountTempFiles(), tempBefore_);
  EXPECT_NE(GetFileAttributesW(settings_.File().c_str()), INVALID_FILE_ATTRIBUTES) << "settings not written";
  host_->Pump();
  EXPECT_EQ(host_->Dialog(), nullptr);
  // The host goes on: a new activation makes a new dialog that works.
  host_->Initialize();
  host_->Activate();
  host_->Pump();
  ASSERT_NE(host_->Dialog(), nullptr);
  ASSERT_TRUE(host_->SelectPage(0));
  ExpectANormalRunNow();
}

INSTANTIATE_TEST_SUITE_P(Host, LetGoDuringARun,
                         ::testing::Values(CancelCase{"Finalize", Action::Finalize},
                                           CancelCase{"InitializeAgain", Action::Initialize}),
                         [](const auto& info) { return std::string(info.param.name); });

// Closing the dialog's window during a run stops the run, then hides the
// dialog: hidden, it would leave nothing to press over the disabled host.
TEST_F(CancelE2E, CloseBoxDuringARunStopsItAndHides) {
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"pause:30");
  HWND d = host_->Dialog();
  host_->ClearCalls();
  PostMessageW(d, WM_CLOSE, 0, 0);  // dispatched by the run's own message pumping
  EXPECT_EQ(host_->SendStart(), 1);
  SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
  EXPECT_TRUE(IsWindow(d));
  EXPECT_FALSE(IsWindowVisible(d));
  EXPECT_EQ(LastLine(host_->LogText()), L"Run cancelled.");
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_EQ(host_->Plane(0), image_);
}

}  // namespace
