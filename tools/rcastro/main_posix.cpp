// rc-astro.exe stand-in for the native soak: the Windows stand-in's strict
// command-line check, output conventions, failure modes (RCASTRO_FAIL) and
// result (transform.h), on POSIX, without its pauses. The shell has split the
// command line; it is put back together in the plug-in's grammar to be checked.
#include <FreeImage.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmdline.h"
#include "transform.h"

namespace {

std::wstring Wide(const char* s) {
  std::string n(s);
  return std::wstring(n.begin(), n.end());  // the soak's paths and options are ASCII
}

std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

int Fail(int code, const char* message) {
  std::fprintf(stderr, "rc-astro: %s\r\n", message);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // "exe" MODE OPTIONS -o "out" "in"
  std::wstring line = L"\"rc-astro.exe\"";
  for (int i = 1; i < argc; ++i) {
    const bool path = i >= 2 && (std::string(argv[i - 1]) == "-o" || i == argc - 1);
    line += path ? L" \"" + Wide(argv[i]) + L"\"" : L" " + Wide(argv[i]);
  }
  rcastro::Request req;
  std::wstring error;
  if (!rcastro::ParseCommandLine(line, req, error)) return Fail(2, ("error: " + Narrow(error)).c_str());
  const char* failEnv = std::getenv("RCASTRO_FAIL");
  const std::string fail = failEnv ? failEnv : "";

  std::printf("    ____  ______      ___         __\r\n   / __ \\/ ____/     /   |  _____/ /__\r\n");
  std::printf("Mode %s, reading %s\r\n", Narrow(req.mode).c_str(), Narrow(req.inFile).c_str());
  if (req.mode == L"bxt")
    std::printf("Using AI model ML version %s, tile size 512\r\n", req.mlVersion.empty() ? "5" : Narrow(req.mlVersion).c_str());
  std::fflush(stdout);

  const std::string in = Narrow(req.inFile), out = Narrow(req.outFile);
  FREE_IMAGE_FORMAT fif = FreeImage_GetFileType(in.c_str(), 0);
  FIBITMAP* image = fif == FIF_UNKNOWN ? nullptr : FreeImage_Load(fif, in.c_str(), 0);
  if (!image) return Fail(1, "ERROR: cannot read input image");
  if (!rcastro::SupportedType(FreeImage_GetImageType(image))) {
    FreeImage_Unload(image);
    return Fail(1, "ERROR: unsupported sample type");
  }
  for (int p = 0; p <= 100; p += 25) {
    if (fail == "midexit" && p == 50) {
      FreeImage_Unload(image);
      return 3;
    }
    std::printf("%3d%%|##########| %d/100 [00:%02d<00:%02d, 10.00it/s]\r\n", p, p, p / 10, (100 - p) / 10);
    std::fflush(stdout);
  }
  if (fail == "noresult") {
    FreeImage_Unload(image);
    return Fail(1, "ERROR: processing failed");
  }
  if (fail == "unreadable") {
    FreeImage_Unload(image);
    FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) return Fail(1, "ERROR: cannot write result");
    std::fputs("this is not an image file\n", f);
    std::fclose(f);
  } else {
    FIBITMAP* result = rcastro::MakeResult(image, req.mode, fail == "othersize");
    FreeImage_Unload(image);
    if (!result) return Fail(1, "ERROR: cannot process image");
    const bool saved = FreeImage_Save(FIF_TIFF, result, out.c_str(), TIFF_NONE) != 0;
    FreeImage_Unload(result);
    if (!saved) return Fail(1, "ERROR: cannot write result");
  }
  std::printf("Result image written: success\r\n");
  return 0;
}
