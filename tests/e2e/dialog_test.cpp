// The dialog in a real host process: settings surviving a restart of the host,
// the help button without its document, and screenshots light and dark.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host.h"
#include "scratch_settings.h"
#include "child_by_text.h"
#include "../win/screenshot.h"

namespace {

using e2e::BinFolder;

// The text as code points, so that a look-alike character shows.
std::string CodePoints(const std::wstring& s) {
  std::string out;
  for (wchar_t c : s) {
    if (c >= 32 && c < 127) out.push_back(char(c));
    else out += "<" + std::to_string(unsigned(c)) + ">";
  }
  return out;
}

void Click(HWND h) {
  SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
  SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
}

void TypeInto(HWND edit, const std::wstring& text) {
  SetFocus(edit);
  SendMessageW(edit, EM_SETSEL, 0, -1);
  for (wchar_t c : text) SendMessageW(edit, WM_CHAR, c, 1);
}

std::wstring g_boxText;
void CALLBACK DismissBox(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = FindWindowW(L"#32770", L"Error");
  if (!box) return;
  wchar_t t[512] = {};
  GetDlgItemTextW(box, 0xFFFF, t, 512);
  g_boxText = t;
  PostMessageW(box, WM_COMMAND, IDOK, 0);
}

class DialogE2E : public ::testing::Test {
 protected:
  void TearDown() override {
    if (host_) {
      host_->Finalize();
      host_->Pump();
      host_.reset();
    }
  }
  void StartHost() {
    host_ = std::make_unique<host::StandInHost>();
    ASSERT_TRUE(host_->Load(BinFolder() + L"tolvane.dll"));
    host_->Initialize();
    host_->Activate();
    host_->Pump();
    host_->SetMono(8, 8, std::vector<float>(64, 300.0f));
  }
  void StopHost() {
    host_->Finalize();
    host_->Pump();
    host_.reset();  // unloads the library
  }
  e2e::ScratchSettings settings_;
  std::wstring config_ = settings_.Folder();
  std::unique_ptr<host::StandInHost> host_;
};

TEST_F(DialogE2E, SettingsAndPageSurviveAHostRestart) {
  StartHost();
  ASSERT_TRUE(host_->SelectPage(2));
  HWND cpu = e2e::VisibleChildWithText(host_->Dialog(), L"CPU only");
  ASSERT_NE(cpu, nullptr);
  Click(cpu);
  HWND overlap = e2e::VisibleChildWithText(host_->Dialog(), L"0.2");
  ASSERT_NE(overlap, nullptr);
  TypeInto(overlap, L"0.4");
  host_->SendStart();
  const std::wstring args = L"  sxt --device cpu --overlap 0.4 --overwrite";
  EXPECT_NE(host_->LogText().find(args), std::wstring::npos) << std::string(host_->LogText().begin(), host_->LogText().end());
  StopHost();

  std::ifstream ini(std::string(config_.begin(), config_.end()) + "Tolvane.ini", std::ios::binary);
  int lines = 0;
  for (std::string l; std::getline(ini, l);) ++lines;
  EXPECT_EQ(lines, 29);

  StartHost();  // a new load of the library: everything comes from the file
  host_->SendStart();
  const std::wstring log = host_->LogText();
  EXPECT_NE(log.find(L"Opening StarXterminator ..."), std::wstring::npos);
  EXPECT_NE(log.find(args), std::wstring::npos) << CodePoints(log) << "\nlooking for " << CodePoints(args);
}

TEST_F(DialogE2E, HelpWithoutTheDocumentShowsTheErrorAndStaysUsable) {
  const std::wstring doc = BinFolder() + L"Tolvane-Readme.htm", hidden = doc + L".hidden";
  MoveFileW(doc.c_str(), hidden.c_str());
  StartHost();
  HWND help = ChildWindowFromPoint(host_->Dialog(), POINT{230, 365});
  ASSERT_NE(help, nullptr);
  g_boxText.clear();
  UINT_PTR timer = SetTimer(nullptr, 0, 100, DismissBox);
  SendMessageW(help, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(help, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  KillTimer(nullptr, timer);
  MoveFileW(hidden.c_str(), doc.c_str());
  EXPECT_EQ(g_boxText, L"\"Tolvane-Readme.htm\" not found.\rYou may find this file inside the zip archive.");
  EXPECT_EQ(host_->SendStart(), 1);  // the dialog still works
  EXPECT_NE(host_->LogText().find(L"=== 100% ==="), std::wstring::npos);
}

// Start is the platform's push button: a click message, and Enter through the
// dialog manager once it has the focus, each start one run.
TEST_F(DialogE2E, StartIsANativeButtonThatClicksAndTakesEnter) {
  StartHost();
  HWND start = e2e::VisibleChildWithText(host_->Dialog(), L"Start");
  ASSERT_NE(start, nullptr);
  wchar_t cls[16] = {};
  GetClassNameW(start, cls, 16);
  EXPECT_EQ(lstrcmpiW(cls, L"Button"), 0);
  EXPECT_EQ(GetWindowLongPtrW(start, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  // A whole run ends with the host told that the pixels are in (command 2).
  auto ran = [&] { return !host_->Commands().empty() && host_->Commands().back() == 2; };
  host_->ClearCalls();
  SendMessageW(start, BM_CLICK, 0, 0);
  host_->Pump();
  EXPECT_TRUE(ran());
  host_->ClearCalls();
  SendMessageW(start, WM_KEYDOWN, VK_RETURN, 0);  // the button itself ignores Enter
  host_->Pump();
  EXPECT_FALSE(ran());
  SetFocus(start);
  MSG enter{start, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(IsDialogMessageW(host_->Dialog(), &enter));
  host_->Pump();
  EXPECT_TRUE(ran());
}

TEST_F(DialogE2E, ScreenshotsLightAndDark) {
  StartHost();
  HWND d = host_->Dialog();
  auto light = testwin::CaptureClient(d);
  testwin::SavePng(light, testwin::ArtifactPath("dialog-light.png"));
  const int idx[] = {COLOR_BTNFACE, COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNTEXT, COLOR_BTNSHADOW, COLOR_GRAYTEXT};
  const std::vector<uint32_t> dark = {RGB(45, 45, 45),    RGB(32, 32, 32), RGB(255, 255, 255),
                                      RGB(255, 255, 255), RGB(80, 80, 80), RGB(140, 140, 140)};
  {
    testwin::SysColours colours(idx);
    colours.Set(dark);
    SendMessageW(d, WM_SYSCOLORCHANGE, 0, 0);
    host_->Pump();
    auto shot = testwin::CaptureClient(d);
    testwin::SavePng(shot, testwin::ArtifactPath("dialog-dark.png"));
    // Between the Preview button and the help button lies the dialog's own face colour.
    EXPECT_EQ(light.At(212, 364), colours.Saved(0));
    EXPECT_EQ(shot.At(212, 364), dark[0]);
    // The log's background is the window colour.
    EXPECT_EQ(shot.At(100, 330), dark[1]);
  }
  SendMessageW(d, WM_SYSCOLORCHANGE, 0, 0);
  host_->Pump();
}

}  // namespace
