// The keyboard in the host's own message loop, of the three kinds real hosts
// have: typed as a person would (SendInput), every key meant for the dialog
// reaches it and runs no host command, whatever the loop does first.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "scratch_settings.h"

namespace {

using e2e::BinFolder;
using Loop = host::StandInHost::LoopKind;

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

struct EditSearch {
  HWND group = nullptr;
  std::vector<HWND> edits;
};

BOOL CALLBACK FindGroup(HWND h, LPARAM l) {
  if (host::WindowText(h) == L"Stellar objects") {
    reinterpret_cast<EditSearch*>(l)->group = h;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CollectEdits(HWND h, LPARAM l) {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  if (lstrcmpiW(cls, L"Edit") == 0) reinterpret_cast<EditSearch*>(l)->edits.push_back(h);
  return TRUE;
}

// The two edits of "Stellar objects", top first: EdSteSharpen, EdSteHalos.
std::vector<HWND> StellarEdits(HWND dialog) {
  EditSearch s;
  EnumChildWindows(dialog, FindGroup, reinterpret_cast<LPARAM>(&s));
  if (!s.group) return {};
  EnumChildWindows(s.group, CollectEdits, reinterpret_cast<LPARAM>(&s));
  std::sort(s.edits.begin(), s.edits.end(), [](HWND a, HWND b) {
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    return ra.top < rb.top;
  });
  return s.edits;
}

void Key(std::vector<INPUT>& in, WORD vk) {
  for (DWORD up : {DWORD(0), DWORD(KEYEVENTF_KEYUP)}) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.dwFlags = up;
    in.push_back(i);
  }
}

class HostLoop : public ::testing::TestWithParam<Loop> {
 protected:
  void SetUp() override {
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    host_ = std::make_unique<host::StandInHost>();
    ASSERT_TRUE(host_->Load(BinFolder() + L"tolvane.dll"));
    host_->Initialize();
    host_->Activate();
    host_->Pump();
    host_->SetMono(4, 2, {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000});
    ASSERT_TRUE(host_->SelectPage(0));
    dialog_ = host_->Dialog();
    ASSERT_NE(dialog_, nullptr);
    SetForegroundWindow(dialog_);
    host_->Pump();
  }
  void TearDown() override {
    host_->Finalize();
    host_->Pump();
    host_.reset();
  }
  // Types the keys into window with SendInput, then runs the host's loop
  // until done() or 15 s.
  bool TypeInto(HWND window, const std::vector<INPUT>& keys, const std::function<bool()>& done) {
    SetForegroundWindow(dialog_);
    SetFocus(window);
    if (GetFocus() != window) return false;
    std::vector<INPUT> in = keys;
    if (SendInput(UINT(in.size()), in.data(), sizeof(INPUT)) != in.size()) return false;
    return host_->RunLoop(GetParam(), 15000, done);
  }

  e2e::ScratchSettings settings_;
  std::unique_ptr<host::StandInHost> host_;
  HWND dialog_ = nullptr;
};

// Home, Delete, digits and the point into EdSteSharpen, then Tab: the value
// reaches the next run's command line, the focus the next edit, and the host
// hears nothing.
TEST_P(HostLoop, TypingIntoANumericEditStaysInTheDialog) {
  const std::vector<HWND> edits = StellarEdits(dialog_);
  ASSERT_EQ(edits.size(), 2u);
  std::vector<INPUT> keys;
  Key(keys, VK_HOME);
  for (int i = 0; i < 6; ++i) Key(keys, VK_DELETE);
  for (WORD k : {WORD('0'), WORD(VK_OEM_PERIOD), WORD('3')}) Key(keys, k);
  Key(keys, VK_TAB);
  const bool moved = TypeInto(edits[0], keys, [&] { return GetFocus() == edits[1]; });
  EXPECT_TRUE(moved) << "the focus is not on the next edit; the text reads " << Narrow(host::WindowText(edits[0]));
  EXPECT_EQ(host::WindowText(edits[0]).substr(0, 3), L"0.3");
  EXPECT_EQ(host_->hostCommands, 0) << "the host ran commands for our keys";
  EXPECT_EQ(host_->hostKeys, 0) << "the host took our keys";
  host_->ClearCalls();
  EXPECT_EQ(host_->SendStart(), 1);
  const std::wstring log = host_->LogText();
  EXPECT_NE(log.find(L"  bxt --ss 0.3 "), std::wstring::npos) << Narrow(log);
}

// Enter on the focused Start button starts a run, from the host's dispatch.
TEST_P(HostLoop, EnterOnStartRunsAndTheHostHearsOnlyTheRun) {
  HWND start = host::FindButton(dialog_, L"Start");
  ASSERT_NE(start, nullptr);
  host_->ClearCalls();
  std::vector<INPUT> keys;
  Key(keys, VK_RETURN);
  const bool ran = TypeInto(start, keys, [&] {
    const auto c = host_->Commands();
    return !c.empty() && c.back() == 2;
  });
  EXPECT_TRUE(ran) << Narrow(host_->LogText());
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0, 8, 2}));
  EXPECT_EQ(host_->hostCommands, 0);
  EXPECT_EQ(host_->hostKeys, 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostLoop, ::testing::Values(Loop::Plain, Loop::Mfc, Loop::Delphi),
                         [](const auto& info) {
                           switch (info.param) {
                             case Loop::Plain: return std::string("Plain");
                             case Loop::Mfc: return std::string("MfcAccelerators");
                             default: return std::string("DelphiKeyOffering");
                           }
                         });

}  // namespace
