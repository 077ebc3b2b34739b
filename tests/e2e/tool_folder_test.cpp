// The tool in a folder off the program search, named by the settings file:
// the plug-in as a host loads it starts the tool from there.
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

// Fixture that moves rc-astro.exe out of the bin folder and puts a copy into a temp folder of its
// own, so the host finds the program only through a folder the settings name.
class ToolFolderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = BinFolder();
    // The moved-aside name carries the process id, so runs in different processes do not reuse one
    // name.
    hidden_ = bin_ + L"rc-astro.exe.moved-aside-e2e-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(MoveFileW((bin_ + L"rc-astro.exe").c_str(), hidden_.c_str()));
    folder_ = platform::TempFolder() + L"tolvane-e2e-tool-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(folder_.c_str(), nullptr);
    // The copy is taken from hidden_, because the original has just been moved there; FALSE lets
    // it replace a copy left in the folder.
    ASSERT_TRUE(CopyFileW(hidden_.c_str(), (folder_ + L"rc-astro.exe").c_str(), FALSE));
    // The FreeImage DLLs are copied beside the tool as well; a failed copy here is not asserted.
    for (const wchar_t* dll : {L"FreeImage64.dll", L"FreeImage.dll"})
      CopyFileW((bin_ + dll).c_str(), (folder_ + dll).c_str(), FALSE);
  }
  // The host is finalized and pumped while it still exists; the copied files and the folder go
  // next, and last the moved-aside program returns to bin for later tests.
  void TearDown() override {
    if (host_) {
      host_->Finalize();
      host_->Pump();
      host_.reset();
    }
    for (const wchar_t* f : {L"rc-astro.exe", L"FreeImage64.dll", L"FreeImage.dll"}) DeleteFileW((folder_ + f).c_str());
    RemoveDirectoryW(folder_.c_str());
    MoveFileW(hidden_.c_str(), (bin_ + L"rc-astro.exe").c_str());
  }
  // Writes a settings file holding one entry: UTF-8 BOM, the encoded key, a '%' separator, the
  // folder and CRLF; ofstream truncates any earlier file.
  void WriteSettings(const std::wstring& folder) {
    std::ofstream f(platform::ToUtf8(settings_.File()), std::ios::binary);
    f << "\xEF\xBB\xBF" << platform::ToUtf8(tolvane::TAutosaver::EncodeKey(L"FormTolvane", L"TOOLFOLDER"))
      << "%" << platform::ToUtf8(folder) << "\r\n";
  }
  // Load, Initialize, Activate and Pump run in this order; a failed Load ends only this helper,
  // not the calling test.
  void StartHost() {
    host_ = std::make_unique<host::StandInHost>();
    ASSERT_TRUE(host_->Load(bin_ + L"tolvane.dll"));
    host_->Initialize();
    host_->Activate();
    host_->Pump();
  }

  e2e::ScratchSettings settings_;
  std::unique_ptr<host::StandInHost> host_;
  std::wstring bin_, hidden_, folder_;
};

TEST_F(ToolFolderRun, SettingsFileNamesTheToolsFolder) {
  WriteSettings(folder_);
  StartHost();
  // Eight samples fill the 4 x 2 mono plane that SetMono is given.
  std::vector<float> in = {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000};
  host_->SetMono(4, 2, in);
  ASSERT_TRUE(host_->SelectPage(0));
  host_->ClearCalls();
  EXPECT_EQ(host_->SendStart(), 1);
  host_->Pump();
  const std::wstring log = host_->LogText();
  const std::string narrow = platform::ToUtf8(log);
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0, 8, 2})) << narrow;
  EXPECT_EQ(host_->Plane(0)[2], 1000.0f) << narrow;  // the stand-in halves BlurXterminator's samples
  // After the argument line, the program that was started.
  const size_t args = log.find(L"\n  bxt ");
  ASSERT_NE(args, std::wstring::npos) << narrow;
  // The line after the argument line must begin with the program path; compare returns 0 only when
  // all of program's characters match there.
  const size_t next = log.find(L'\n', args + 1);
  const std::wstring program = L"Program: " + folder_ + L"rc-astro.exe\r\n";
  EXPECT_EQ(log.compare(next + 1, program.size(), program), 0) << narrow;
}

TEST_F(ToolFolderRun, WithoutTheEntryTheSearchDoesNotFindIt) {
  StartHost();
  host_->SetMono(4, 2, {0, 1000, 2000, 3000, 4000, 5000, 6000, 7000});
  host_->ClearCalls();
  EXPECT_EQ(host_->SendStart(), 1);  // by message: reported, never asked
  host_->Pump();
  const std::wstring log = host_->LogText();
  EXPECT_NE(log.find(L"ERROR: cannot launch: rc-astro.exe"), std::wstring::npos) << platform::ToUtf8(log);
  EXPECT_EQ(log.find(L"Program: "), std::wstring::npos);
  // No tool ran, so index 2 keeps its input 2000, where the first test saw it halved to 1000.
  EXPECT_EQ(host_->Plane(0)[2], 2000.0f);
}

}  // namespace
