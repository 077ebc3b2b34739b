// The settings folder: "Config" beside the program whenever it exists (a file
// an administrator or an older version put there is read from there), then
// the per-user folder. Choosing it writes nothing anywhere.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dialog/settings_store.h"
#include "platform/platform.h"

namespace {

// A folder of this test's own, standing for both the program's folder and HOME.
class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/tolvane-config-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
    const char* home = std::getenv("HOME");
    oldHome_ = home ? home : "";
    setenv("HOME", (dir_ + "/home").c_str(), 1);
    ASSERT_EQ(mkdir((dir_ + "/home").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ + "/home/AppData").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir_ + "/home/AppData/Local").c_str(), 0755), 0);
  }
  void TearDown() override {
    setenv("HOME", oldHome_.c_str(), 1);
    std::system(("rm -rf '" + dir_ + "'").c_str());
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
  std::string dir_, oldHome_;
};

TEST_F(ScratchFolder, ConfigBesideTheProgramWinsAndNothingIsWrittenThere) {
  const std::wstring app = L"Velmorix";
  ASSERT_EQ(mkdir((dir_ + "/home/AppData/Local/Velmorix").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir_ + "/Config").c_str(), 0755), 0);
  EXPECT_EQ(tolvane::ConfigFolderIn(Wide(dir_ + "/"), app), Wide(dir_ + "/Config/"));
  EXPECT_EQ(tolvane::ConfigFolderIn(Wide(dir_ + "/"), L"VelmorixDemo"), Wide(dir_ + "/Config/"));
  EXPECT_EQ(Entries(dir_ + "/Config"), 0) << "a file was made in the program's folder";
  EXPECT_EQ(Entries(dir_), 2);  // Config and home, nothing else
}

// A Config folder that takes no files (under Program Files, say) is still the
// one: the settings someone placed in it are read.
TEST_F(ScratchFolder, ConfigThatCannotBeWrittenIsStillUsed) {
  ASSERT_EQ(mkdir((dir_ + "/home/AppData/Local/Velmorix").c_str(), 0755), 0);
  // Not even root can make a file here.
  ASSERT_EQ(symlink("/proc/1", (dir_ + "/Config").c_str()), 0);
  ASSERT_TRUE(platform::DirectoryExists(Wide(dir_ + "/Config/")));
  EXPECT_EQ(tolvane::ConfigFolderIn(Wide(dir_ + "/"), L"Velmorix"), Wide(dir_ + "/Config/"));
}

TEST_F(ScratchFolder, WithoutConfigThePerUserFolderOfTheApplication) {
  struct Case {
    const char* made;      // the per-user folders that exist
    const wchar_t* app;
    const char* expected;  // below dir_, or "" for none
  } cases[] = {
      {"Velmorix", L"Velmorix", "/home/AppData/Local/Velmorix/"},
      {"VelmorixDemo", L"Velmorix", ""},
      {"VelmorixDemo", L"VelmorixDemo", "/home/AppData/Local/VelmorixDemo/"},
      {"", L"Velmorix", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.made);
    const std::string local = dir_ + "/home/AppData/Local/";
    std::system(("rm -rf '" + local + "'*").c_str());
    if (*c.made) {
      ASSERT_EQ(mkdir((local + c.made).c_str(), 0755), 0);
    }
    const std::wstring expected = *c.expected ? Wide(dir_ + c.expected) : L"";
    EXPECT_EQ(tolvane::ConfigFolderIn(Wide(dir_ + "/"), c.app), expected);
    EXPECT_EQ(Entries(local), *c.made ? 1 : 0);
  }
}

}  // namespace
