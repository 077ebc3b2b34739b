// rc-astro.exe stand-in for tests and the demo; never shipped. It checks its
// command line strictly (cmdline.h), prints progress, banner, model version and
// success lines by the conventions the plug-in parses, and writes a result of
// the input's size and sample type at the -o path (transform.h).
//
// RCASTRO_FAIL makes it fail the ways a real tool does:
//   noresult    prints an error and exits with 1 without writing a result
//   midexit     stops after part of the output with exit code 3, no result
//   unreadable  writes bytes that are no image at the -o path, reports success
//   othersize   writes a result one pixel wider than the input
//   pause:N     sleeps N seconds before finishing normally
// Exit codes: 0 done, 1 failure, 2 bad command line, 3 midexit.
#include <windows.h>

#include <FreeImage.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmdline.h"
#include "transform.h"

namespace {

void Say(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void Progress(int percent) {
  char bar[11];
  for (int i = 0; i < 10; ++i) bar[i] = i < percent / 10 ? '#' : ' ';
  bar[10] = '\0';
  std::printf("%3d%%|%s| %d/100\r\n", percent, bar, percent);
  std::fflush(stdout);
  Sleep(25);
}

std::string Narrow(const std::wstring& w) {
  int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), int(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.c_str(), int(w.size()), &s[0], n, nullptr, nullptr);
  return s;
}

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "rc-astro: %s\r\n", message.c_str());
  std::fflush(stderr);
  return code;
}

}  // namespace

int wmain() {
  rcastro::Request req;
  std::wstring error;
  if (!rcastro::ParseCommandLine(GetCommandLineW(), req, error))
    return Fail(2, "error: " + Narrow(error));

  const char* failEnv = std::getenv("RCASTRO_FAIL");
  std::string fail = failEnv ? failEnv : "";

  Say("    ____  ______      ___         __\r\n"
      "   / __ \\/ ____/     /   |  _____/ /__________\r\n"
      "  / /_/ / /   ______/ /| | / ___/ __/ ___/ __ \\\r\n");
  Sleep(25);
  std::string mode = Narrow(req.mode);
  std::printf("Mode %s, reading %s\r\n", mode.c_str(), Narrow(req.inFile).c_str());
  std::fflush(stdout);
  Sleep(25);
  if (req.mode == L"bxt") {
    std::string version = req.mlVersion.empty() ? "5" : Narrow(req.mlVersion);
    std::printf("Using AI model ML version %s, tile size 512\r\n", version.c_str());
  } else {
    std::printf("Using AI model for %s\r\n", mode.c_str());
  }
  std::fflush(stdout);
  Sleep(25);

  FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeU(req.inFile.c_str(), 0);
  if (fif == FIF_UNKNOWN) fif = FreeImage_GetFIFFromFilenameU(req.inFile.c_str());
  FIBITMAP* in = fif == FIF_UNKNOWN ? nullptr : FreeImage_LoadU(fif, req.inFile.c_str(), 0);
  if (!in) return Fail(1, "ERROR: cannot read input image");
  if (!rcastro::SupportedType(FreeImage_GetImageType(in))) {
    FreeImage_Unload(in);
    return Fail(1, "ERROR: unsupported sample type");
  }

  for (int p = 0; p <= 100; p += 10) {
    if (fail == "midexit" && p == 50) {
      FreeImage_Unload(in);
      return 3;
    }
    Progress(p);
  }
  if (fail.compare(0, 6, "pause:") == 0) Sleep(DWORD(std::atoi(fail.c_str() + 6)) * 1000);
  if (fail == "noresult") {
    FreeImage_Unload(in);
    return Fail(1, "ERROR: processing failed");
  }

  if (fail == "unreadable") {
    FreeImage_Unload(in);
    FILE* f = _wfopen(req.outFile.c_str(), L"wb");
    if (!f) return Fail(1, "ERROR: cannot write result");
    std::fputs("this is not an image file\n", f);
    std::fclose(f);
  } else {
    FIBITMAP* out = rcastro::MakeResult(in, req.mode, fail == "othersize");
    FreeImage_Unload(in);
    if (!out) return Fail(1, "ERROR: cannot process image");
    bool saved = FreeImage_SaveU(FIF_TIFF, out, req.outFile.c_str(), TIFF_NONE) != 0;
    FreeImage_Unload(out);
    if (!saved) return Fail(1, "ERROR: cannot write result");
  }
  Say("Result image written: success\r\n");
  return 0;
}
