// The plug-in's lifetime as real hosts drive it: loaded from a plug-in folder
// of its own, finalized and unloaded (or the host gone) without another
// message dispatched, loaded twice in one process. Hosts that must not share
// this test program's FreeImage run as their own processes (host.exe).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialog/run/measure.h"
#include "fits.h"
#include "host.h"
#include "imaging/tiff_writer.h"
#include "scratch_settings.h"

namespace {

using e2e::BinFolder;

#ifdef _WIN64
const wchar_t kFreeImage[] = L"FreeImage64.dll";
#else
const wchar_t kFreeImage[] = L"FreeImage.dll";
#endif

bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadAll(const std::wstring& path) {
  std::ifstream f(path.c_str(), std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Removes a folder tree (our scratch folders only).
void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring n = fd.cFileName;
      if (n == L"." || n == L"..") continue;
      std::wstring p = dir + L"\\" + n;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(p);
      else DeleteFileW(p.c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

// A folder of its own per test under the temporary folder.
class Scratch {
 public:
  Scratch() {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (c == '/') c = '-';
    root_ = std::wstring(tmp) + L"tolvane-life-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::wstring(name.begin(), name.end());
    RemoveTree(root_);
    CreateDirectoryW(root_.c_str(), nullptr);
  }
  ~Scratch() { RemoveTree(root_); }
  std::wstring Dir(const std::wstring& sub) const {
    std::wstring d = root_ + L"\\" + sub;
    CreateDirectoryW(d.c_str(), nullptr);
    return d + L"\\";
  }
  std::wstring Root() const { return root_ + L"\\"; }

 private:
  std::wstring root_;
};

void CopyFrom(const std::wstring& fromFolder, const wchar_t* name, const std::wstring& toFolder) {
  ASSERT_TRUE(CopyFileW((fromFolder + name).c_str(), (toFolder + name).c_str(), FALSE))
      << "copy " << std::string(name, name + lstrlenW(name));
}

struct HostResult {
  DWORD exitCode = DWORD(-1);
  std::string out;
};

// Runs a host.exe with its standard output in a file, in folder cwd.
HostResult RunHost(const std::wstring& exe, const std::wstring& args, const std::wstring& cwd,
                   const std::wstring& outFile) {
  HostResult r;
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out = CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return r;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = out;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  std::wstring line = L"\"" + exe + L"\" " + args;
  if (CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, cwd.c_str(), &si, &pi)) {
    if (WaitForSingleObject(pi.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &r.exitCode);
    else TerminateProcess(pi.hProcess, 99);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(out);
  r.out = ReadAll(outFile);
  return r;
}

// A small whole-number star field the host serves from a FITS file.
host::FitsImage TestImage() {
  host::FitsImage img;
  img.width = 24;
  img.height = 16;
  img.planes = 1;
  for (int i = 0; i < img.width * img.height; ++i) img.data.push_back(float(100 + (i * 53) % 3000));
  return img;
}

// A host in a folder of its own with the plug-in in Plugins\ below it.
class PluginFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostDir = scratch.Dir(L"host");
    pluginDir = scratch.Dir(L"host\\Plugins");
    scratch.Dir(L"host\\Config");  // the settings stay in here
    CopyFrom(BinFolder(), L"host.exe", hostDir);
    CopyFrom(BinFolder(), L"tolvane.dll", pluginDir);
    input = TestImage();
    ASSERT_TRUE(host::WriteFits(scratch.Root() + L"in.fits", input));
  }
  HostResult Run(const std::wstring& cwd) {
    const std::wstring args = L"--plugin Plugins\\tolvane.dll --fits \"" + scratch.Root() + L"in.fits\" --out \"" +
                              scratch.Root() + L"out.fits\" --log \"" + scratch.Root() + L"log.txt\"";
    return RunHost(hostDir + L"host.exe", args, cwd, scratch.Root() + L"stdout.txt");
  }
  // A folder holding the stand-in tool and its FreeImage, for the host to start
  // in. The tool is never taken from the host's current folder: the folder is
  // put on PATH as well, where the tool's search finds it.
  std::wstring ToolFolder() {
    const std::wstring toolDir = scratch.Dir(L"tool");
    CopyFrom(BinFolder(), L"rc-astro.exe", toolDir);
    CopyFrom(BinFolder(), kFreeImage, toolDir);
    DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    std::wstring path(n, L'\0');
    path.resize(GetEnvironmentVariableW(L"PATH", &path[0], n));
    if (!pathSet_) oldPath_ = path;
    pathSet_ = true;
    SetEnvironmentVariableW(L"PATH", (toolDir + L";" + oldPath_).c_str());
    return toolDir;
  }
  void TearDown() override {
    if (pathSet_) SetEnvironmentVariableW(L"PATH", oldPath_.c_str());
  }
  bool pathSet_ = false;
  std::wstring oldPath_;
  std::vector<float> Output() {
    host::FitsImage out;
    std::string err;
    EXPECT_TRUE(host::ReadFits(scratch.Root() + L"out.fits", out, err)) << err;
    return out.data;
  }

  Scratch scratch;
  std::wstring hostDir, pluginDir;
  host::FitsImage input;
};

// FreeImage beside the plug-in only; the tool (with its own FreeImage) is
// found in the host's current folder, where the normal search would also
// find that other FreeImage: the one beside the plug-in must be taken.
TEST_F(PluginFolderTest, FreeImageBesideThePluginIsUsedAndTheRunWorks) {
  CopyFrom(BinFolder(), kFreeImage, pluginDir);
  const std::wstring toolDir = ToolFolder();
  HostResult r = Run(toolDir);
  EXPECT_EQ(r.exitCode, 0u) << r.out;
  EXPECT_NE(r.out.find("=== 100% ==="), std::string::npos) << r.out;
  std::vector<float> out = Output();
  ASSERT_EQ(out.size(), input.data.size());
  EXPECT_NE(out, input.data);  // the tool's change came back
  std::string path(pluginDir.begin(), pluginDir.end());
  EXPECT_NE(r.out.find("freeimage: " + path), std::string::npos) << r.out;
}

// Once a run has bound FreeImage, a module of its name is loaded: whatever in
// the host's process later loads FreeImage by its bare name gets our DLL,
// even with another FreeImage in the host's current folder. It must read a
// PNG as the official DLL does.
TEST_F(PluginFolderTest, BareNameFreeImageAfterARunIsOursAndOpensAPng) {
  CopyFrom(BinFolder(), kFreeImage, pluginDir);
  const std::wstring toolDir = ToolFolder();
  // The sample's path is a path of the build machine: copied while this
  // program's current folder is on its drive.
  const std::wstring png = scratch.Root() + L"picture.png";
  ASSERT_TRUE(CopyFileA(TOLVANE_FORMAT_SAMPLES "/rgb8.png", std::string(png.begin(), png.end()).c_str(), FALSE));
  const std::wstring args = L"--plugin Plugins\\tolvane.dll --fits \"" + scratch.Root() + L"in.fits\" --open-png \"" +
                            png + L"\"";
  HostResult r = RunHost(hostDir + L"host.exe", args, toolDir, scratch.Root() + L"stdout.txt");
  EXPECT_EQ(r.exitCode, 0u) << r.out;
  const std::string ours(pluginDir.begin(), pluginDir.end());
  const std::string dll(kFreeImage, kFreeImage + lstrlenW(kFreeImage));
  EXPECT_NE(r.out.find("bare-name freeimage: " + ours + dll + " opened the PNG: format 13, 64 x 48, 24 bits"),
            std::string::npos)
      << r.out;
}

TEST_F(PluginFolderTest, WithoutFreeImageItLoadsSaysWhatIsMissingAndStartsNothing) {
  HostResult r = Run(hostDir);
  EXPECT_EQ(r.exitCode, 1u) << r.out;  // loaded, ran, nothing updated
  std::string name(kFreeImage, kFreeImage + lstrlenW(kFreeImage));
  EXPECT_EQ(ReadAll(scratch.Root() + L"log.txt"),
            "Plugin error: cannot load " + name + " (put it beside tolvane.dll).");
  EXPECT_NE(r.out.find("host commands:\r\n"), std::string::npos) << r.out;  // the host was never asked
  EXPECT_EQ(Output(), input.data);
  EXPECT_TRUE(Exists(hostDir + L"Config\\Tolvane.ini"));
}

// ---- unloading without a message loop --------------------------------------------------

// A host folder with the plug-in and its FreeImage beside host.exe.
class UnloadTest : public PluginFolderTest {
 protected:
  void SetUp() override {
    PluginFolderTest::SetUp();
    CopyFrom(BinFolder(), kFreeImage, pluginDir);
  }
  std::wstring Ini() { return hostDir + L"Config\\Tolvane.ini"; }
};

TEST_F(UnloadTest, HostExitsStraightAfterFinalize) {
  HostResult r = RunHost(hostDir + L"host.exe", L"--plugin Plugins\\tolvane.dll --no-run --exit-after-finalize",
                         hostDir, scratch.Root() + L"stdout.txt");
  EXPECT_EQ(r.exitCode, 0u) << r.out;
  EXPECT_TRUE(Exists(Ini())) << "settings not written";
}

TEST_F(UnloadTest, HostExitsStraightAfterARunAndFinalize) {
  const std::wstring toolDir = ToolFolder();
  HostResult r = RunHost(hostDir + L"host.exe",
                         L"--plugin Plugins\\tolvane.dll --synthetic --exit-after-finalize", toolDir,
                         scratch.Root() + L"stdout.txt");
  EXPECT_EQ(r.exitCode, 0u) << r.out;
  EXPECT_TRUE(Exists(Ini())) << "settings not written";
}

// A run large enough for the conversions to share the work with a helper
// thread, by a host with a Delphi program's floating-point words, which frees
// the library straight after finalizing: nothing of ours may run afterwards.
TEST_F(UnloadTest, HostFreesTheLibraryStraightAfterALargeRun) {
  const std::wstring toolDir = ToolFolder();
  for (const wchar_t* page : {L"0", L"1"}) {
    HostResult r = RunHost(hostDir + L"host.exe",
                           std::wstring(L"--plugin Plugins\\tolvane.dll --synthetic --size 2001 1500 --fpu 1372:1900 "
                                        L"--unload-after-finalize --page ") + page,
                           toolDir, scratch.Root() + L"stdout.txt");
    EXPECT_EQ(r.exitCode, 0u) << r.out;
    EXPECT_NE(r.out.find("=== 100% ==="), std::string::npos) << r.out;
  }
}

TEST_F(UnloadTest, HostFreesTheLibraryStraightAfterFinalizeAndGoesOn) {
  HostResult r = RunHost(hostDir + L"host.exe", L"--plugin Plugins\\tolvane.dll --no-run --unload-after-finalize",
                         hostDir, scratch.Root() + L"stdout.txt");
  EXPECT_EQ(r.exitCode, 0u) << r.out;
  EXPECT_NE(r.out.find("host: went on after unloading"), std::string::npos) << r.out;
  EXPECT_TRUE(Exists(Ini())) << "settings not written";
}

BOOL CALLBACK CountDialog(HWND h, LPARAM l) {
  wchar_t t[128];
  GetWindowTextW(h, t, 128);
  if (lstrcmpW(t, L"Plugin for RC-Astro BXT, NXT, SXT") == 0) ++*reinterpret_cast<int*>(l);
  return TRUE;
}

int CountDialogs() {
  int n = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountDialog, reinterpret_cast<LPARAM>(&n));
  return n;
}

// In this process: finalize and free at once, twice over; each load shows
// the dialog again, and nothing is left that a later message could reach.
TEST(Lifetime, LoadActivateFinalizeUnloadTwiceInOneProcess) {
  e2e::ScratchSettings settings;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    host::StandInHost h;
    ASSERT_TRUE(h.Load(BinFolder() + L"tolvane.dll"));
    h.Initialize();
    h.Activate();
    h.Pump();
    HWND d = h.Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(IsWindowVisible(d));
    EXPECT_EQ(h.Finalize(), 1);
    EXPECT_EQ(CountDialogs(), 0) << "finalize left the dialog alive";
    EXPECT_TRUE(Exists(settings.File())) << "settings not written by finalize";
    DeleteFileW(settings.File().c_str());
    h.UnloadWithoutPumping();
    // The host goes on: any window of ours left would now run freed code.
    for (int i = 0; i < 10; ++i) {
      h.Pump();
      Sleep(5);
    }
    EXPECT_EQ(CountDialogs(), 0);
  }
}

// Within one load: after finalize, a new initialize and activate show a new
// dialog (the window classes are made again).
TEST(Lifetime, ActivateAfterFinalizeShowsTheDialogAgain) {
  e2e::ScratchSettings settings;
  host::StandInHost h;
  ASSERT_TRUE(h.Load(BinFolder() + L"tolvane.dll"));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    h.Initialize();
    h.Activate();
    h.Pump();
    HWND d = h.Dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(IsWindowVisible(d));
    h.SetNoImage();
    EXPECT_EQ(h.SendStart(), 1);  // the dialog works, not only shows
    EXPECT_EQ(h.LogText(), L"Please open an image.");
    h.Finalize();
    EXPECT_EQ(CountDialogs(), 0);
  }
}

// A second initialize while a dialog is up lets it go as finalize would.
TEST(Lifetime, SecondInitializeReleasesTheOldDialog) {
  e2e::ScratchSettings settings;
  host::StandInHost h;
  ASSERT_TRUE(h.Load(BinFolder() + L"tolvane.dll"));
  h.Initialize();
  h.Activate();
  h.Pump();
  ASSERT_EQ(CountDialogs(), 1);
  h.Initialize();
  h.Pump();
  EXPECT_EQ(CountDialogs(), 0);
  EXPECT_TRUE(Exists(settings.File()));
  h.Activate();
  h.Pump();
  EXPECT_EQ(CountDialogs(), 1);
  h.Finalize();
}

// ---- failures said honestly, with the temporary folder of the test's own ----------------

namespace failures {

// Points the plug-in's temporary folder (read when its dialog is made) at a
// scratch folder, or at one that does not exist.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t old[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TMP", old, MAX_PATH);
    oldTmp_ = old;
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
  }
  void Open(const std::wstring& tempFolder) {
    SetEnvironmentVariableW(L"TMP", tempFolder.c_str());
    host_ = std::make_unique<host::StandInHost>();
    ASSERT_TRUE(host_->Load(BinFolder() + L"tolvane.dll"));
    host_->Initialize();
    host_->Activate();
    host_->Pump();
    SetEnvironmentVariableW(L"TMP", oldTmp_.empty() ? nullptr : oldTmp_.c_str());
    for (int i = 0; i < 40 * 30; ++i) image_.push_back(float(10 + (i * 7) % 1000));
    host_->SetMono(40, 30, image_);
    ASSERT_TRUE(host_->SelectPage(0));
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"TMP", oldTmp_.empty() ? nullptr : oldTmp_.c_str());
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    if (host_) {
      host_->Finalize();
      host_.reset();
    }
  }
  std::wstring Start() {
    host_->ClearCalls();
    EXPECT_EQ(host_->SendStart(), 1);
    host_->Pump();
    std::wstring log = host_->LogText();
    while (!log.empty() && (log.back() == L'\n' || log.back() == L'\r')) log.pop_back();
    return log;
  }
  static std::wstring LastLine(const std::wstring& log) {
    size_t nl = log.find_last_of(L"\r\n");
    return nl == std::wstring::npos ? log : log.substr(nl + 1);
  }
  // Something at every result name the run could pick from now until 20 s
  // after the last one is placed: the names follow the clock (one a 16 ms),
  // and on a busy machine the placing itself takes a while. The names repeat
  // every 160 s, so at most that many are placed.
  void PlaceAtEveryResultName(const std::wstring& folder, const std::function<void(const std::wstring&)>& place) {
    RECT r;
    GetWindowRect(host_->Dialog(), &r);
    const DWORD first = GetTickCount();
    for (DWORD t = first; LONG(t - (GetTickCount() + 20000u)) < 0 && t - first < 160000u; t += 16u)
      place(folder + L"Out" + tolvane::TempFileName(r.left, r.top, t));
  }
  static int CountFiles(const std::wstring& folder) {
    int n = 0;
    WIN32_FIND_DATAW fd;
    HANDLE f = FindFirstFileW((folder + L"OutTemp*").c_str(), &fd);
    if (f == INVALID_HANDLE_VALUE) return 0;
    do ++n;
    while (FindNextFileW(f, &fd));
    FindClose(f);
    return n;
  }

  e2e::ScratchSettings settings_;
  Scratch scratch_;
  std::unique_ptr<host::StandInHost> host_;
  std::vector<float> image_;
  std::wstring oldTmp_;
};

TEST_F(TempFolderTest, InputThatCannotBeWrittenStopsTheRunBeforeTheTool) {
  const std::wstring missing = scratch_.Root() + L"no-such-folder\\";
  Open(missing);
  const std::wstring log = Start();
  EXPECT_EQ(log.find(L"Opening"), std::wstring::npos) << "the tool was started";
  const std::wstring prefix = L"Plugin error: cannot write temporary file " + missing + L"Temp";
  EXPECT_EQ(LastLine(log).substr(0, prefix.size()), prefix) << std::string(log.begin(), log.end());
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_EQ(host_->Plane(0), image_);
}

TEST_F(TempFolderTest, AnOldResultIsDeletedBeforeTheToolAndNeverRead) {
  const std::wstring temp = scratch_.Dir(L"temp");
  Open(temp);
  std::vector<float> other(image_.size(), 5000.0f);
  PlaceAtEveryResultName(temp, [&](const std::wstring& p) {
    tolvane::WriteTiff16(other.data(), other.data(), other.data(), 1.0f, 40, 30, false, p);
  });
  const int placed = CountFiles(temp);
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"noresult");
  const std::wstring log = Start();
  EXPECT_EQ(CountFiles(temp), placed - 1) << "no old result stood at the run's name";
  EXPECT_EQ(LastLine(log), L"Plugin error: cannot find result image.");
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_EQ(host_->Plane(0), image_);
}

TEST_F(TempFolderTest, AnOldResultThatCannotBeDeletedStopsTheRun) {
  const std::wstring temp = scratch_.Dir(L"temp");
  Open(temp);
  PlaceAtEveryResultName(temp, [&](const std::wstring& p) {
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_READONLY, nullptr);
    CloseHandle(h);
  });
  const std::wstring log = Start();
  const std::wstring prefix = L"Plugin error: cannot delete the old result file " + temp + L"OutTemp";
  EXPECT_EQ(LastLine(log).substr(0, prefix.size()), prefix) << std::string(log.begin(), log.end());
  EXPECT_EQ(log.find(L"Opening"), std::wstring::npos) << "the tool was started";
  EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0}));
  EXPECT_EQ(host_->Plane(0), image_);
  // Writable again, so that the scratch folder can be removed.
  WIN32_FIND_DATAW fd;
  HANDLE f = FindFirstFileW((temp + L"*").c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do SetFileAttributesW((temp + fd.cFileName).c_str(), FILE_ATTRIBUTE_NORMAL);
    while (FindNextFileW(f, &fd));
    FindClose(f);
  }
}

}  // namespace failures

}  // namespace
