// Which rc-astro.exe a run starts, as a host's open dialog leaves things: the
// host's current folder is the folder of the user's images, and a program of
// the tool's name lying there must not run. The tool is on PATH; the one
// beside the host is moved aside for the test.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dialog/settings_store.h"
#include "platform/platform.h"
// Windows' headers come after ours.
#include "host.h"
#include "scratch_settings.h"

namespace {

using e2e::BinFolder;

class ToolSearchRun : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = BinFolder();
    // The process and the test: no two runs share the folder or the moved-aside name.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : test)
      if (c == '/') c = '-';
    const std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + std::wstring(test.begin(), test.end());
    hidden_ = bin_ + L"rc-astro.exe.moved-aside-search-" + tag;
    ASSERT_TRUE(MoveFileW((bin_ + L"rc-astro.exe").c_str(), hidden_.c_str()));
    root_ = platform::TempFolder() + L"tolvane-e2e-search-" + tag + L"\\";
    onPath_ = root_ + L"tools\\";
    images_ = root_ + L"images\\";
    for (const std::wstring& f : {root_, onPath_, images_}) CreateDirectoryW(f.c_str(), nullptr);
    for (const std::wstring& f : {onPath_, images_}) {
      Copy(hidden_, f + L"rc-astro.exe");
      for (const wchar_t* dll : {L"FreeImage64.dll", L"FreeImage.dll"}) Copy(bin_ + dll, f + dll);
    }
    wchar_t buf[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, buf);
    oldCurrent_ = buf;
    DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    oldPath_.resize(n);
    oldPath_.resize(GetEnvironmentVariableW(L"PATH", &oldPath_[0], n));
    SetEnvironmentVariableW(L"PATH", (onPath_ + L";" + oldPath_).c_str());
    SetEnvironmentVariableW(L"RCASTRO_FAIL", L"whoami");
    // As after an open dialog in the host.
    SetCurrentDirectoryW(images_.c_str());
  }
  void TearDown() override {
    if (host_) {
      host_->Finalize();
      host_->Pump();
      host_.reset();
    }
    SetCurrentDirectoryW(oldCurrent_.c_str());
    SetEnvironmentVariableW(L"PATH", oldPath_.c_str());
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    for (const std::wstring& f : made_) DeleteFileW(f.c_str());
    for (const std::wstring& f : {onPath_, images_, root_}) RemoveDirectoryW(f.c_str());
    MoveFileW(hidden_.c_str(), (bin_ + L"rc-astro.exe").c_str());
  }
  void Copy(const std::wstring& from, const std::wstring& to) {
    if (CopyFileW(from.c_str(), to.c_str(), FALSE)) made_.push_back(to);
  }
  std::wstring RunAndLog() {
    host_ = std::make_unique<host::StandInHost>();
    EXPECT_TRUE(host_->Load(bin_ + L"tolvane.dll"));
    host_->Initialize();
    host_->Activate();
    host_->Pump();
    host_->SetMono(4, 2, {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000});
    EXPECT_TRUE(host_->SelectPage(2));
    host_->ClearCalls();
    EXPECT_EQ(host_->SendStart(), 1);
    host_->Pump();
    return host_->LogText();
  }
  std::wstring Without(const std::wstring& folder) { return folder.substr(0, folder.size() - 1); }

  e2e::ScratchSettings settings_;
  std::unique_ptr<host::StandInHost> host_;
  std::wstring bin_, hidden_, root_, onPath_, images_, oldCurrent_, oldPath_;
  std::vector<std::wstring> made_;
};

TEST_F(ToolSearchRun, AProgramInTheCurrentFolderNeverRuns) {
  const std::wstring log = RunAndLog();
  const std::string narrow = platform::ToUtf8(log);
  EXPECT_NE(log.find(L"tool program: " + onPath_ + L"rc-astro.exe"), std::wstring::npos) << narrow;
  EXPECT_EQ(log.find(L"tool program: " + images_), std::wstring::npos) << narrow;
  // The command line's text is the one the tool always got.
  EXPECT_NE(log.find(L"tool command line: \"rc-astro.exe\" sxt --overlap 0.2 --overwrite -o \""), std::wstring::npos)
      << narrow;
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0, 8, 2})) << narrow;
}

// A folder chosen for the tool sets the program's path only: the tool starts
// in the host's current folder, where relative temporary names would lie.
TEST_F(ToolSearchRun, AChosenToolFolderIsNotTheToolsWorkingFolder) {
  {
    std::ofstream f(platform::ToUtf8(settings_.File()), std::ios::binary);
    f << "\xEF\xBB\xBF" << platform::ToUtf8(tolvane::TAutosaver::EncodeKey(L"FormTolvane", L"TOOLFOLDER")) << "%"
      << platform::ToUtf8(onPath_) << "\r\n";
  }
  SetEnvironmentVariableW(L"PATH", oldPath_.c_str());  // only the chosen folder has it now
  const std::wstring log = RunAndLog();
  const std::string narrow = platform::ToUtf8(log);
  EXPECT_NE(log.find(L"tool program: " + onPath_ + L"rc-astro.exe"), std::wstring::npos) << narrow;
  EXPECT_NE(log.find(L"tool folder: " + Without(images_) + L"\r"), std::wstring::npos) << narrow;
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0, 8, 2})) << narrow;
}

}  // namespace
