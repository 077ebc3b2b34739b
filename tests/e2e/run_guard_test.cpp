// What guards the host's image while a run waits for the tool: the host's
// window is disabled and enabled again after every kind of end, Start reads
// "Stop" and stops the run, the close box stops it too, a quit posted by the
// host ends it and goes back to the host's loop, and a host that frees the
// library from inside the run lives on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "scratch_settings.h"

namespace {

using e2e::BinFolder;
using e2e::CountTempFiles;
using Action = host::StandInHost::TimerAction;

bool ProcessGone(DWORD pid, DWORD waitMs) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return true;
  bool gone = WaitForSingleObject(h, waitMs) == WAIT_OBJECT_0;
  CloseHandle(h);
  return gone;
}

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// The process id the stand-in prints in its silent mode; 0 when not found.
DWORD SilentToolProcess(const std::wstring& log) {
  unsigned long id = 0;
  size_t at = log.find(L"Loading AI model (process ");
  if (at == std::wstring::npos || swscanf(log.c_str() + at, L"Loading AI model (process %lu)", &id) != 1) return 0;
  return DWORD(id);
}

std::wstring LastLine(std::wstring t) {
  while (!t.empty() && (t.back() == L'\n' || t.back() == L'\r')) t.pop_back();
  size_t nl = t.find_last_of(L"\r\n");
  return nl == std::wstring::npos ? t : t.substr(nl + 1);
}

class RunGuard : public ::testing::Test {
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
  // A run on a tool of the given mode; the timer acts inside it.
  void RunAndActAfter(Action action, const wchar_t* toolMode, unsigned ms = 1000) {
    SetEnvironmentVariableW(L"RCASTRO_FAIL", toolMode);
    host_->ClearCalls();
    host_->ArmOnce(action, ms);
    startAnswer_ = host_->SendStart();
    endedAt_ = GetTickCount();
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
  }
  std::wstring StartCaption() {
    HWND b = host::FindButton(host_->Dialog(), L"Start");
    if (!b) b = host::FindButton(host_->Dialog(), L"Stop");
    return b ? host::WindowText(b) : L"(no button)";
  }

  e2e::ScratchSettings settings_;
  std::unique_ptr<host::StandInHost> host_;
  std::vector<float> image_;
  intptr_t startAnswer_ = -1;
  DWORD endedAt_ = 0;
  int tempBefore_ = 0;
};

struct EndCase {
  const char* name;
  Action action;
  const wchar_t* toolMode;
  bool cancelled;    // the run ends as a cancel; else it pours the result
  bool dialogGoes;   // the dialog is released (the host let the plug-in go)
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class HostWindowDuringARun : public RunGuard, public ::testing::WithParamInterface<EndCase> {};

// The host cannot close, crop or resize the image under the run: its window
// is disabled while the tool runs and enabled again however the run ends.
TEST_P(HostWindowDuringARun, IsDisabledAndEnabledAgainAfterTheEnd) {
  const EndCase& c = GetParam();
  ASSERT_TRUE(IsWindowEnabled(host_->MainWindow()));
  ASSERT_EQ(StartCaption(), L"Start");
  RunAndActAfter(c.action, c.toolMode);
  const std::wstring log = host_->LogText();
  ASSERT_TRUE(host_->fired) << Narrow(log);
  EXPECT_FALSE(host_->firedHostEnabled) << "the host's window was usable during the run";
  EXPECT_EQ(host_->firedBusy, 1);  // from the run's state, with Start usable as "Stop"
  EXPECT_EQ(host_->firedStartCaption, L"Stop");
  EXPECT_EQ(startAnswer_, 1);
  EXPECT_TRUE(IsWindowEnabled(host_->MainWindow())) << "the host's window stayed disabled";
  if (c.cancelled) {
    EXPECT_EQ(LastLine(log), L"Run cancelled.") << Narrow(log);
    EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0}));
    EXPECT_EQ(host_->Plane(0), image_);
    EXPECT_LT(endedAt_ - host_->firedAt, 5000u) << "the run went on after it was stopped";
  } else {
    EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0, 8, 2})) << Narrow(log);
    EXPECT_NE(host_->Plane(0), image_);
  }
  if (DWORD tool = SilentToolProcess(log)) EXPECT_TRUE(ProcessGone(tool, 5000));
  EXPECT_EQ(CountTempFiles(), tempBefore_);
  if (c.dialogGoes) {
    host_->Pump();
    EXPECT_EQ(host_->Dialog(), nullptr);
    return;
  }
  EXPECT_EQ(StartCaption(), L"Start");
  EXPECT_EQ(host_->SendBusy(), 0);
  if (c.action == Action::CloseBox) EXPECT_FALSE(IsWindowVisible(host_->Dialog()));
  // The same dialog runs normally again, and the window is enabled after it.
  host_->ClearCalls();
  EXPECT_EQ(host_->SendStart(), 1);
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0, 8, 2})) << Narrow(host_->LogText());
  EXPECT_TRUE(IsWindowEnabled(host_->MainWindow()));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HostWindowDuringARun,
    ::testing::Values(EndCase{"Finishes", Action::Observe, L"pause:2", false, false},
                      EndCase{"CancelRequest", Action::Cancel, L"silent:30", true, false},
                      EndCase{"Escape", Action::EscapeToDialog, L"silent:30", true, false},
                      EndCase{"StopButton", Action::ClickStart, L"silent:30", true, false},
                      EndCase{"CloseBox", Action::CloseBox, L"silent:30", true, false},
                      EndCase{"Finalize", Action::Finalize, L"silent:30", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A window that the host had disabled itself stays disabled after the run.
TEST_F(RunGuard, AHostWindowDisabledBeforeTheRunStaysDisabled) {
  EnableWindow(host_->MainWindow(), FALSE);
  RunAndActAfter(Action::Observe, L"pause:2");
  EXPECT_TRUE(host_->fired);
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0, 8, 2}));
  EXPECT_FALSE(IsWindowEnabled(host_->MainWindow()));
  EnableWindow(host_->MainWindow(), TRUE);
}

// A closing host posts WM_QUIT: the run ends as a cancel, the tool is ended,
// and the quit comes back to the host's own loop with its exit code, once.
TEST_F(RunGuard, QuitDuringARunCancelsItAndComesBackToTheHost) {
  RunAndActAfter(Action::PostQuit, L"silent:30");
  const std::wstring log = host_->LogText();
  ASSERT_TRUE(host_->fired);
  EXPECT_EQ(startAnswer_, 1);
  EXPECT_LT(endedAt_ - host_->firedAt, 5000u) << "the run went on after the quit; the tool sleeps 30 s";
  EXPECT_EQ(LastLine(log), L"Run cancelled.") << Narrow(log);
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_EQ(host_->Plane(0), image_);
  EXPECT_EQ(CountTempFiles(), tempBefore_);
  EXPECT_TRUE(IsWindowEnabled(host_->MainWindow()));
  const DWORD tool = SilentToolProcess(log);
  ASSERT_NE(tool, 0u) << Narrow(log);
  EXPECT_TRUE(ProcessGone(tool, 5000));
  MSG msg;
  std::vector<WPARAM> quits;
  // The host's loop: every quit noted, everything else dispatched.
  for (int i = 0; i < 100000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      quits.push_back(msg.wParam);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(quits, (std::vector<WPARAM>{WPARAM(host::StandInHost::kQuitCode)}));
}

// The stand-in host, as a child process, calls pi_finalize and FreeLibrary
// from a timer while the run waits for the tool: it must live on.
TEST_F(RunGuard, AHostThatFreesTheLibraryDuringARunLivesOn) {
  const std::wstring out = BinFolder() + L"unload-during-run-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE file = CreateFileW(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  std::wstring cmd = L"\"" + BinFolder() + L"host.exe\" --synthetic --size 40 30 --unload-during-run";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = file;
  si.hStdError = file;
  PROCESS_INFORMATION pi{};
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"silent:30");
  BOOL ok = CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
  CloseHandle(file);
  ASSERT_TRUE(ok);
  const bool ended = WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0;
  DWORD code = 99;
  GetExitCodeProcess(pi.hProcess, &code);
  if (!ended) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::string text;
  if (FILE* f = _wfopen(out.c_str(), L"rb")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
  }
  DeleteFileW(out.c_str());
  ASSERT_TRUE(ended) << text;
  EXPECT_EQ(code, 0u) << text;  // a crash in freed code gives an exception code
  EXPECT_NE(text.find("library freed during the run: yes"), std::string::npos) << text;
  EXPECT_NE(text.find("Run cancelled."), std::string::npos) << text;
  EXPECT_NE(text.find("host: dialog gone; went on after unloading"), std::string::npos) << text;
  EXPECT_EQ(CountTempFiles(), tempBefore_);
  EXPECT_NE(GetFileAttributesW(settings_.File().c_str()), INVALID_FILE_ATTRIBUTES) << "settings not written";
  std::wstring wide(text.begin(), text.end());
  const DWORD tool = SilentToolProcess(wide);
  ASSERT_NE(tool, 0u) << text;
  EXPECT_TRUE(ProcessGone(tool, 5000));
}

}  // namespace
