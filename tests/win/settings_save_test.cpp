// The settings file is replaced whole: a write cut short (through the write
// seam, since Wine runs as root and no folder can be made read-only) leaves
// the old file, and two processes saving at once always leave one whole file.
// The second test starts this program twice more as the two savers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialog/settings_store.h"
#include "platform/file.h"
#include "platform/platform.h"
// Windows' headers come after ours.
#include "platform/win32.h"

using namespace tolvane;

namespace {

std::string ReadBytes(const std::wstring& path) {
  std::string out;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  CloseHandle(h);
  return out;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

// What a save left beside the file: names that begin with the file's name.
std::vector<std::wstring> LeftBeside(const std::wstring& path) {
  std::vector<std::wstring> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((path + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  const std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
  do
    if (name != fd.cFileName) out.push_back(fd.cFileName);
  while (FindNextFileW(h, &fd));
  FindClose(h);
  return out;
}

std::wstring ScratchFile(const char* test) {
  return platform::TempFolder() + L"tolvane-save-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         platform::FromUtf8(test) + L".ini";
}

// A store of many lines, so that one save is many writes; which one is told apart by its first word.
void Fill(TAutosaver& store, const wchar_t* who) {
  for (int i = 0; i < 3000; ++i) store.Entries().Add(std::wstring(who) + L" process, line " + std::to_wstring(i));
}

TEST(SettingsSave, AWriteCutShortLeavesTheOldFile) {
  const std::wstring path = ScratchFile("cut");
  // Foreign lines in UTF-16 with a byte-order mark, as a hand-edited file may be.
  const std::wstring foreign = L"[Tolvane]\r\nStern=\u661F\r\n";
  std::string old = "\xFF\xFE";
  for (wchar_t c : foreign) old += std::string{char(c & 0xFF), char(c >> 8)};
  WriteBytes(path, old);
  TAutosaver store;
  ASSERT_TRUE(store.LoadFile(path));
  Fill(store, L"new");
  const std::wstring whole = path + L".whole";
  ASSERT_TRUE(store.SaveFile(whole));
  const int64_t size = int64_t(ReadBytes(whole).size());
  DeleteFileW(whole.c_str());
  for (int64_t cut : {int64_t(0), int64_t(1), int64_t(100), size / 2, size - 1}) {
    SCOPED_TRACE(cut);
    platform::SetWriteLimitForTests(cut);
    const bool ok = store.SaveFile(path);
    platform::SetWriteLimitForTests(-1);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ReadBytes(path) == old) << "the old file was changed";
    EXPECT_EQ(LeftBeside(path).size(), 0u);
  }
  ASSERT_TRUE(store.SaveFile(path));
  const std::string back = ReadBytes(path);
  EXPECT_EQ(back.size(), size_t(size));
  EXPECT_TRUE(back.compare(0, old.size(), old) == 0) << "the foreign lines and the mark were not kept";
  EXPECT_EQ(LeftBeside(path).size(), 0u);
  DeleteFileW(path.c_str());
}

// Started as one of the two savers: saves its own store to the file again and
// again; the exit code tells the parent how many saves failed (0 to 255).
int SaveInALoop(const std::wstring& path, const wchar_t* who, int saves) {
  TAutosaver store;
  Fill(store, who);
  int failed = 0;
  for (int i = 0; i < saves; ++i) failed += !store.SaveFile(path);
  return failed > 255 ? 255 : failed;
}

HANDLE StartSaver(const std::wstring& path, const wchar_t* who) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  SetEnvironmentVariableW(L"TOLVANE_SAVER_FILE", path.c_str());
  SetEnvironmentVariableW(L"TOLVANE_SAVER_NAME", who);
  std::wstring cmd = L"\"" + std::wstring(self) + L"\" --gtest_filter=SettingsSave.TwoProcessesSavingAtOnce";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableW(L"TOLVANE_SAVER_FILE", nullptr);
  SetEnvironmentVariableW(L"TOLVANE_SAVER_NAME", nullptr);
  if (!ok) return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

TEST(SettingsSave, TwoProcessesSavingAtOnce) {
  constexpr int kSaves = 150;
  wchar_t file[MAX_PATH], name[64];
  if (GetEnvironmentVariableW(L"TOLVANE_SAVER_FILE", file, MAX_PATH) &&
      GetEnvironmentVariableW(L"TOLVANE_SAVER_NAME", name, 64)) {
    std::exit(SaveInALoop(file, name, kSaves));  // a saver: the parent judges
  }
  const std::wstring path = ScratchFile("two");
  std::string whole[2];
  const wchar_t* who[2] = {L"first", L"second"};
  for (int k = 0; k < 2; ++k) {
    TAutosaver store;
    Fill(store, who[k]);
    ASSERT_TRUE(store.SaveFile(path));
    whole[k] = ReadBytes(path);
  }
  ASSERT_NE(whole[0], whole[1]);
  HANDLE savers[2] = {StartSaver(path, who[0]), StartSaver(path, who[1])};
  ASSERT_TRUE(savers[0] && savers[1]);
  // Read as a host starting now would, for as long as either saves: every
  // load succeeds and finds one whole file.
  int reads = 0, broken = 0, unread = 0;
  TAutosaver reader;
  while (WaitForMultipleObjects(2, savers, TRUE, 0) == WAIT_TIMEOUT) {
    std::string now;
    ++reads;
    unread += !platform::ReadWholeFile(path, now);
    broken += now != whole[0] && now != whole[1];
    unread += !reader.LoadFile(path);
    broken += reader.Entries().Count() != 3000;
  }
  DWORD failed[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    GetExitCodeProcess(savers[k], &failed[k]);
    CloseHandle(savers[k]);
    // A save may give up while the other process or the reader holds the
    // file; each must have got through most of the time.
    EXPECT_LT(failed[k], DWORD(kSaves / 2)) << "saves of the " << platform::ToUtf8(who[k]) << " process that failed";
  }
  std::printf("two savers: %d reads, %lu and %lu of %d saves failed\n", reads, failed[0], failed[1], kSaves);
  EXPECT_EQ(unread, 0) << "of " << reads << " reads";
  EXPECT_EQ(broken, 0) << "of " << reads << " reads";
  const std::string last = ReadBytes(path);
  EXPECT_TRUE(last == whole[0] || last == whole[1]);
  EXPECT_EQ(LeftBeside(path).size(), 0u);
  DeleteFileW(path.c_str());
}

}  // namespace
