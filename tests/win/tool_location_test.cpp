// Pointing the dialog at rc-astro.exe when the program search cannot find it:
// the file-open dialog is answered through its seam, the tool stands in a
// folder of its own, and the copy beside this program is moved aside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog/main_form.h"
#include "dialog/run/host_callback.h"
#include "dialog/tool_location.h"
#include "platform/platform.h"
// Windows' headers come after ours.
#include "e2e/scratch_settings.h"
#include "platform/win32.h"

using namespace tolvane;

namespace {

std::vector<float> g_plane;
std::vector<int> g_commands;
intptr_t TOLVANE_STDCALL Host(uint8_t command, intptr_t, intptr_t first, intptr_t second) {
  g_commands.push_back(command);
  switch (command) {
    case hcCurrentImage: return 1;
    case hcGetSize:
      *reinterpret_cast<int32_t*>(first) = 4;
      *reinterpret_cast<int32_t*>(second) = 2;
      return 0;
    case hcGetPlane: *reinterpret_cast<float**>(first) = g_plane.data(); return 0;
    default: return 0;
  }
}

int g_asks = 0;
tk::TForm* g_owner = nullptr;
std::wstring g_answer;
std::wstring Answer(tk::TForm* owner) {
  ++g_asks;
  g_owner = owner;
  return g_answer;
}

class ToolLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = e2e::BinFolder();
    hidden_ = bin_ + L"rc-astro.exe.moved-aside-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(MoveFileW((bin_ + L"rc-astro.exe").c_str(), hidden_.c_str()));
    folder_ = platform::TempFolder() + L"tolvane-tool-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    empty_ = platform::TempFolder() + L"tolvane-notool-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder_.c_str(), nullptr);
    CreateDirectoryW(empty_.c_str(), nullptr);
    // The tool and the FreeImage it needs, off the program search.
    ASSERT_TRUE(CopyFileW(hidden_.c_str(), (folder_ + L"rc-astro.exe").c_str(), FALSE));
    for (const wchar_t* dll : {L"FreeImage64.dll", L"FreeImage.dll"})
      CopyFileW((bin_ + dll).c_str(), (folder_ + dll).c_str(), FALSE);
    saved_ = AskForToolFile;
    AskForToolFile = Answer;
    g_asks = 0;
    g_owner = nullptr;
    g_answer.clear();
    g_commands.clear();
    g_plane = {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000};
    SetHostCallback(Host);
  }
  void TearDown() override {
    delete form_;
    AskForToolFile = saved_;
    SetHostCallback(nullptr);
    for (const wchar_t* f : {L"rc-astro.exe", L"FreeImage64.dll", L"FreeImage.dll"}) DeleteFileW((folder_ + f).c_str());
    RemoveDirectoryW(folder_.c_str());
    RemoveDirectoryW(empty_.c_str());
    MoveFileW(hidden_.c_str(), (bin_ + L"rc-astro.exe").c_str());
  }
  TFormTolvane* Open() {
    form_ = new TFormTolvane(nullptr);
    form_->ShowForm();
    form_->PCMain->SetActivePageIndex(0);
    return form_;
  }
  void Close() {
    delete form_;
    form_ = nullptr;
  }
  std::wstring Log() {
    std::wstring all;
    for (const std::wstring& l : form_->MemoLog->Lines()->Lines()) all += l + L"\n";
    return all;
  }
  bool Updated() { return g_commands.size() >= 2 && g_commands.back() == hcImageUpdated; }
  LRESULT RemoteStart() {
    return SendMessageW(static_cast<HWND>(form_->Handle()), kRemoteMessage, kRemoteStart, kRemoteStart);
  }

  e2e::ScratchSettings settings_;
  std::wstring bin_, hidden_, folder_, empty_;
  std::wstring (*saved_)(tk::TForm*) = nullptr;
  TFormTolvane* form_ = nullptr;
};

std::string Narrow(const std::wstring& w) { return platform::ToUtf8(w); }

TEST_F(ToolLocation, RemoteStartNeverAsks) {
  g_answer = folder_ + L"rc-astro.exe";  // were it asked, the run would succeed
  Open();
  EXPECT_EQ(RemoteStart(), 1);
  EXPECT_EQ(g_asks, 0);
  EXPECT_NE(Log().find(L"ERROR: cannot launch: rc-astro.exe\n"), std::wstring::npos) << Narrow(Log());
  EXPECT_FALSE(Updated());
  EXPECT_TRUE(form_->ToolFolder.empty());
  EXPECT_EQ(g_plane[1], 1000.0f);
}

TEST_F(ToolLocation, StartByHandAsksThenRunsWithTheChosenTool) {
  g_answer = folder_ + L"rc-astro.exe";
  Open();
  form_->ButStart->Click();
  EXPECT_EQ(g_asks, 1);
  EXPECT_EQ(g_owner, form_);  // the dialog owns the question
  EXPECT_EQ(form_->ToolFolder, folder_);
  const auto& lines = form_->MemoLog->Lines()->Lines();
  ASSERT_GE(lines.size(), 3u) << Narrow(Log());
  EXPECT_EQ(lines[0], L"Opening BlurXterminator ...");
  EXPECT_EQ(lines[1].rfind(L"  bxt ", 0), 0u);
  EXPECT_EQ(lines[2], L"Program: " + folder_ + L"rc-astro.exe");
  EXPECT_EQ(Log().find(L"ERROR"), std::wstring::npos) << Narrow(Log());
  EXPECT_TRUE(Updated()) << Narrow(Log());
  EXPECT_EQ(g_plane[2], 1000.0f);  // the stand-in halves BlurXterminator's samples

  // Kept in the settings file: the next dialog starts it, also by message, without asking.
  Close();
  Open();
  EXPECT_EQ(form_->ToolFolder, folder_);
  g_commands.clear();
  EXPECT_EQ(RemoteStart(), 1);
  EXPECT_EQ(g_asks, 1);
  EXPECT_TRUE(Updated()) << Narrow(Log());
}

TEST_F(ToolLocation, AFolderThatLostTheToolAsksAgain) {
  Open();
  form_->ToolFolder = empty_;
  g_answer.clear();  // the user cancels
  form_->ButStart->Click();
  EXPECT_EQ(g_asks, 1);
  EXPECT_NE(Log().find(L"Program: " + empty_ + L"rc-astro.exe\n"), std::wstring::npos) << Narrow(Log());
  EXPECT_NE(Log().find(L"ERROR: cannot launch: " + empty_ + L"rc-astro.exe\n"), std::wstring::npos) << Narrow(Log());
  EXPECT_FALSE(Updated());
  EXPECT_EQ(form_->ToolFolder, empty_);

  // A file chosen where rc-astro.exe is not: not kept, not started.
  g_answer = empty_ + L"other.exe";
  form_->ButStart->Click();
  EXPECT_EQ(g_asks, 2);
  EXPECT_EQ(form_->ToolFolder, empty_);
  EXPECT_FALSE(Updated());

  // The tool chosen again: the run goes ahead with it.
  g_answer = folder_ + L"rc-astro.exe";
  form_->ButStart->Click();
  EXPECT_EQ(g_asks, 3);
  EXPECT_EQ(form_->ToolFolder, folder_);
  EXPECT_TRUE(Updated()) << Narrow(Log());
}

}  // namespace
