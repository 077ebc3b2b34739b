// The settings folder beside the program is used only when files can be made
// in it; the probe leaves nothing behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dialog/settings_store.h"
#include "platform/file.h"
#include "platform/platform.h"

namespace {

// A folder of this test's own, removed afterwards.
class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/tolvane-config-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    unlink((dir_ + "/Config").c_str());
    rmdir((dir_ + "/Config").c_str());
    rmdir(dir_.c_str());
  }
  std::wstring Wide(const std::string& s) const { return platform::FromUtf8(s); }
  int Entries(const std::string& d) const {
    int n = 0;
    if (DIR* h = opendir(d.c_str())) {
      while (dirent* e = readdir(h)) n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
      closedir(h);
    }
    return n;
  }
  std::string dir_;
};

TEST_F(ScratchFolder, ProbeTellsWritableFromNotAndLeavesNothing) {
  EXPECT_TRUE(platform::CanCreateFilesIn(Wide(dir_ + "/")));
  EXPECT_TRUE(platform::CanCreateFilesIn(Wide(dir_)));
  EXPECT_EQ(Entries(dir_), 0);
  EXPECT_FALSE(platform::CanCreateFilesIn(Wide(dir_ + "/missing/")));
  // Not even root can make a file here.
  EXPECT_FALSE(platform::CanCreateFilesIn(L"/proc/1/"));
}

TEST_F(ScratchFolder, ConfigBesideTheProgramOnlyWhenWritable) {
  const std::wstring app = L"NoSuchApp" + std::to_wstring(getpid());
  ASSERT_EQ(mkdir((dir_ + "/Config").c_str(), 0755), 0);
  EXPECT_EQ(tolvane::ConfigFolderIn(Wide(dir_ + "/"), app), Wide(dir_ + "/Config/"));
  EXPECT_EQ(Entries(dir_ + "/Config"), 0);
  // A Config folder that exists but takes no files: the next candidate, here none.
  ASSERT_EQ(rmdir((dir_ + "/Config").c_str()), 0);
  ASSERT_EQ(symlink("/proc/1", (dir_ + "/Config").c_str()), 0);
  ASSERT_TRUE(platform::DirectoryExists(Wide(dir_ + "/Config/")));
  EXPECT_EQ(tolvane::ConfigFolderIn(Wide(dir_ + "/"), app), L"");
}

}  // namespace
