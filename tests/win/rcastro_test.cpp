// The stand-in rc-astro.exe itself: its failure modes and its documented
// transforms, as the end-to-end tests rely on them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dialog/command_line.h"
#include "platform/platform.h"
#include "platform/process.h"

#include "platform/win32.h"

#include <FreeImage.h>

using namespace tolvane;

namespace {

class StandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring tmp = platform::TempFolder();
    std::wstring tag = std::to_wstring(GetCurrentProcessId());
    in = tmp + L"TolvaneStandIn" + tag + L".tif";
    out = tmp + L"OutTolvaneStandIn" + tag + L".tif";
    // Deletes any leftover output first, so the FileExists checks see only what this test's own
    // runs wrote.
    DeleteFileW(out.c_str());
  }
  void TearDown() override {
    // Passing nullptr removes the variable, so a failure mode set by one test does not carry over
    // into the next.
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    DeleteFileW(in.c_str());
    DeleteFileW(out.c_str());
  }
  void WriteInput(FIBITMAP* b) {
    // The helper unloads the bitmap, so callers hand it over. A failed ASSERT returns only from
    // this helper, not from the test.
    ASSERT_TRUE(FreeImage_SaveU(FIF_TIFF, b, in.c_str(), TIFF_NONE));
    FreeImage_Unload(b);
  }
  void WriteGrey16() {
    FIBITMAP* b = FreeImage_AllocateT(FIT_UINT16, 4, 2, 16);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(b, y))[x] = uint16_t(20000 * x + y);
    WriteInput(b);
  }
  // Runs the tool to its end; returns its exit code.
  int Run(const std::wstring& args, const wchar_t* fail = nullptr) {
    // With no fail argument, the variable is removed and the tool runs normally.
    SetEnvironmentVariableW(L"RCASTRO_FAIL", fail);
    platform::ChildProcess child;
    // -100 marks a child that could not be started, apart from the exit codes the tests expect.
    if (!child.Start(BuildCommandLine(L"rc-astro.exe", args, out, in), L"")) return -100;
    char buf[512];
    // Output is read and thrown away until Read returns 0, so the child is not left stalled on a
    // full pipe before Wait.
    while (child.Read(buf, 511) > 0) {
    }
    return child.Wait();
  }
  std::wstring in, out;
};

TEST_F(StandIn, FailureModes) {
  WriteGrey16();
  const std::wstring args = L"sxt --overlap 0.2 --overwrite";
  // noresult exits 1 and midexit exits 3, both without an output file. unreadable exits 0 but
  // writes a file FreeImage cannot identify. othersize writes a 5x2 image for the 4x2 input.
  // pause:1 delays at least a second before a normal result.
  EXPECT_EQ(Run(args, L"noresult"), 1);
  EXPECT_FALSE(platform::FileExists(out));
  EXPECT_EQ(Run(args, L"midexit"), 3);
  EXPECT_FALSE(platform::FileExists(out));

  EXPECT_EQ(Run(args, L"unreadable"), 0);
  ASSERT_TRUE(platform::FileExists(out));
  EXPECT_EQ(FreeImage_GetFileTypeU(out.c_str(), 0), FIF_UNKNOWN);
  DeleteFileW(out.c_str());

  EXPECT_EQ(Run(args, L"othersize"), 0);
  FIBITMAP* b = FreeImage_LoadU(FIF_TIFF, out.c_str(), 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(FreeImage_GetWidth(b), 5u);
  EXPECT_EQ(FreeImage_GetHeight(b), 2u);
  FreeImage_Unload(b);
  DeleteFileW(out.c_str());

  // The DWORD subtraction of tick counts stays correct across a wraparound.
  DWORD start = GetTickCount();
  EXPECT_EQ(Run(args, L"pause:1"), 0);
  EXPECT_GE(GetTickCount() - start, 1000u);
  EXPECT_TRUE(platform::FileExists(out));
}

// Runs the tool to its end and returns everything it printed.
std::string Output(const std::wstring& line) {
  platform::ChildProcess child;
  if (!child.Start(line, L"")) return "(not started)";
  std::string all;
  char buf[512];
  // Only the n bytes actually read are appended. The exit suffix goes last, which is why the tests
  // compare the final 8 characters with "(exit 0)".
  for (size_t n; (n = child.Read(buf, 511)) > 0;) all.append(buf, n);
  all += "(exit " + std::to_string(child.Wait()) + ")";
  return all;
}

TEST_F(StandIn, SilentModesPrintTheirLineThenNothingForTheirTime) {
  WriteGrey16();
  const std::wstring line = BuildCommandLine(L"rc-astro.exe", L"sxt --overlap 0.2 --overwrite", out, in);

  // idle:1 prints nothing at all and writes no file. silent:1 prints its loading line, stays quiet
  // for its time, and then reports success.
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"idle:1");
  DWORD start = GetTickCount();
  EXPECT_EQ(Output(line), "(exit 0)");
  EXPECT_GE(GetTickCount() - start, 1000u);
  EXPECT_FALSE(platform::FileExists(out));

  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"silent:1");
  start = GetTickCount();
  std::string silent = Output(line);
  EXPECT_GE(GetTickCount() - start, 1000u);
  EXPECT_EQ(silent.rfind("Loading AI model (process ", 0), 0u) << silent;
  EXPECT_NE(silent.find("written: success"), std::string::npos) << silent;
  EXPECT_EQ(silent.substr(silent.size() - 8), "(exit 0)");
  EXPECT_TRUE(platform::FileExists(out));
  DeleteFileW(out.c_str());

  // The helper shares the output, so it ends only when both have ended.
  SetEnvironmentVariableW(L"RCASTRO_FAIL", L"child:1");
  std::string parent = Output(line);
  EXPECT_EQ(parent.rfind("Helper process ", 0), 0u) << parent;
  // 15 is the length of "Helper process ", so strtoul parses the id that follows it.
  DWORD helper = DWORD(std::strtoul(parent.c_str() + 15, nullptr, 10));
  ASSERT_NE(helper, 0u);
  // If the helper can no longer be opened, the check is skipped. Otherwise a zero-timeout wait
  // must find it already ended, because Output returned only once the shared output closed.
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, helper);
  if (h) {
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    CloseHandle(h);
  }
  EXPECT_NE(parent.find("written: success"), std::string::npos) << parent;
  EXPECT_EQ(parent.substr(parent.size() - 8), "(exit 0)");
}

TEST_F(StandIn, BadCommandLineExitsWithTwo) {
  WriteGrey16();
  // An overlap of 0.25, or --lp given to bxt, counts as a bad command line.
  EXPECT_EQ(Run(L"sxt --overlap 0.25 --overwrite"), 2);
  EXPECT_EQ(Run(L"bxt --lp --overlap 0.2 --overwrite"), 2);
  EXPECT_FALSE(platform::FileExists(out));
}

TEST_F(StandIn, UnreadableInputGivesNoResult) {
  // The input keeps its .tif name but holds bytes that are not an image.
  FILE* f = _wfopen(in.c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  std::fputs("garbage", f);
  std::fclose(f);
  EXPECT_EQ(Run(L"sxt --overlap 0.2 --overwrite"), 1);
  EXPECT_FALSE(platform::FileExists(out));
}

TEST_F(StandIn, NxtMirrorsRowsAndSwapsRedAndBlueOfFloatRgb) {
  // Kept in memory as floats, so a 387 build compares rounded values.
  FIRGBF v[2][3];
  FIBITMAP* b = FreeImage_AllocateT(FIT_RGBF, 3, 2, 96);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Worked example: at x=2, y=1 the pixel is red 0.2, green 1.2, blue 2.0.
      v[y][x] = {0.1f * x, 0.2f + y, 0.5f * x + y};
      reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(b, y))[x] = v[y][x];
    }
  WriteInput(b);
  EXPECT_EQ(Run(L"nxt --dn 0.9 --it 2 --overlap 0.2 --overwrite"), 0);
  FIBITMAP* r = FreeImage_LoadU(FIF_TIFF, out.c_str(), 0);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(FreeImage_GetImageType(r), FIT_RGBF);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      FIRGBF p = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(r, y))[x];
      // Output column x comes from input column 2 - x of the same row: red and blue are exchanged
      // and green is unchanged.
      const FIRGBF& m = v[y][2 - x];
      EXPECT_EQ(p.red, m.blue);
      EXPECT_EQ(p.green, m.green);
      EXPECT_EQ(p.blue, m.red);
    }
  FreeImage_Unload(r);
}

TEST_F(StandIn, SxtCutsBrightSixteenBitSamples) {
  WriteGrey16();  // 0, 20000, 40000, 60000 (+ row)
  EXPECT_EQ(Run(L"sxt --device cpu --overlap 0.2 --overwrite"), 0);
  FIBITMAP* r = FreeImage_LoadU(FIF_TIFF, out.c_str(), 0);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(FreeImage_GetImageType(r), FIT_UINT16);
  for (int y = 0; y < 2; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(FreeImage_GetScanLine(r, y));
    // Only the brightest sample, 60000 + y at x=3, is cut to 0. The samples at x=0 and x=2 come
    // back unchanged, and x=1 is not checked.
    EXPECT_EQ(row[0], y);
    EXPECT_EQ(row[2], 40000 + y);
    EXPECT_EQ(row[3], 0);
  }
  FreeImage_Unload(r);
}

}  // namespace
