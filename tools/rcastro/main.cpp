// rc-astro.exe stand-in for tests and the demo; never shipped. It checks its
// command line strictly (cmdline.h), prints progress (with tqdm's timing
// field "[elapsed<remaining, rate]"), banner, model version and
// success lines by the conventions the plug-in parses, and writes a result of
// the input's size and sample type at the -o path (transform.h).
//
// RCASTRO_FAIL makes it fail the ways a real tool does:
//   noresult    prints an error and exits with 1 without writing a result
//   midexit     stops after part of the output with exit code 3, no result
//   unreadable  writes bytes that are no image at the -o path, reports success
//   othersize   writes a result one pixel wider than the input
//   pause:N     sleeps N seconds before finishing normally
//   silent:N    prints "Loading AI model (process P)" with its own process id,
//               prints nothing for N seconds, then finishes normally
//   child:N     starts a second copy of itself in mode idle:N that shares its
//               output, prints "Helper process C started by P", prints nothing
//               for N seconds, waits for the copy, then finishes normally
//   orphan:N    starts a copy in mode idle:N that shares its output, prints
//               "Helper process C started by P" and finishes normally at once,
//               leaving the copy running
//   idle:N      prints nothing, sleeps N seconds and exits with 0
//   whoami      prints "tool program: " and its own path, "tool folder: " and
//               its current folder, "tool command line: " and its command
//               line, then finishes normally, without the banner
//   handles     reports the handles it inherited and exits with 0: one line
//               each "pipe read ends: N" (pipe server ends, the side a reader
//               holds), "pipe write ends: N", "probe V: present" or "probe V:
//               absent" for every handle value V in RCASTRO_PROBE (decimal,
//               comma-separated), "stdin: " and the first line read from
//               standard input or "none", "console window: " and "visible",
//               "hidden" or "no"
//   flood       writes lines until a write fails, then writes "broken pipe
//               after N bytes, error E" into the file RCASTRO_REPORT names and
//               exits with 0; a write that never fails blocks for good
// Exit codes: 0 done, 1 failure, 2 bad command line, 3 midexit.
#include <windows.h>

#include <FreeImage.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  // tqdm's timing field, as at 10 steps a second: elapsed<remaining, rate.
  std::printf("%3d%%|%s| %d/100 [00:%02d<00:%02d, 10.00it/s]\r\n", percent, bar, percent, percent / 10,
              (100 - percent) / 10);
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

// The N of a mode "name:N" in seconds; -1 when fail is not that mode.
int Seconds(const std::string& fail, const char* name) {
  std::string prefix = std::string(name) + ":";
  if (fail.compare(0, prefix.size(), prefix) != 0) return -1;
  return std::atoi(fail.c_str() + prefix.size());
}

void SleepSeconds(int seconds) { Sleep(DWORD(seconds) * 1000); }

// A copy of this program with the same command line in mode idle:N, on our
// own standard handles; null when it cannot be started.
HANDLE StartIdleCopy(int seconds, DWORD& id) {
  wchar_t exe[MAX_PATH];
  if (!GetModuleFileNameW(nullptr, exe, MAX_PATH)) return nullptr;
  std::wstring line = GetCommandLineW();
  std::wstring mode = L"idle:" + std::to_wstring(seconds);
  SetEnvironmentVariableW(L"RCASTRO_FAIL", mode.c_str());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessW(exe, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  if (!ok) return nullptr;
  CloseHandle(pi.hThread);
  id = pi.dwProcessId;
  return pi.hProcess;
}

// See "handles" above. Handle values are multiples of 4; the range covers
// every handle a young process holds.
int ReportHandles() {
  int readEnds = 0, writeEnds = 0;
  for (uintptr_t v = 4; v < 0x10000; v += 4) {
    HANDLE h = reinterpret_cast<HANDLE>(v);
    DWORD flags = 0;
    if (!GetHandleInformation(h, &flags) || GetFileType(h) != FILE_TYPE_PIPE) continue;
    DWORD pipeFlags = 0;
    if (!GetNamedPipeInfo(h, &pipeFlags, nullptr, nullptr, nullptr)) continue;
    if (pipeFlags & PIPE_SERVER_END) ++readEnds;
    else ++writeEnds;
  }
  std::printf("pipe read ends: %d\r\npipe write ends: %d\r\n", readEnds, writeEnds);
  if (const char* probe = std::getenv("RCASTRO_PROBE")) {
    for (const char* p = probe; *p;) {
      char* end = nullptr;
      unsigned long long v = std::strtoull(p, &end, 10);
      if (end == p) break;
      DWORD flags = 0;
      bool present = GetHandleInformation(reinterpret_cast<HANDLE>(uintptr_t(v)), &flags) != 0;
      std::printf("probe %llu: %s\r\n", v, present ? "present" : "absent");
      p = *end == ',' ? end + 1 : end;
    }
  }
  char line[128] = "none";
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD got = 0;
  if (in && in != INVALID_HANDLE_VALUE && GetFileType(in) == FILE_TYPE_DISK &&
      ReadFile(in, line, sizeof line - 1, &got, nullptr) && got > 0) {
    line[got] = '\0';
    line[std::strcspn(line, "\r\n")] = '\0';
  }
  std::printf("stdin: %s\r\n", line);
  HWND console = GetConsoleWindow();
  std::printf("console window: %s\r\n", !console ? "no" : IsWindowVisible(console) ? "visible" : "hidden");
  std::fflush(stdout);
  return 0;
}

// See "flood" above.
int Flood() {
  const char* reportPath = std::getenv("RCASTRO_REPORT");
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  static const char kLine[] = "flooding the output with one line after another\r\n";
  unsigned long long total = 0;
  DWORD written = 0, error = 0;
  for (;;) {
    if (!WriteFile(out, kLine, DWORD(sizeof kLine - 1), &written, nullptr)) {
      error = GetLastError();
      break;
    }
    total += written;
  }
  FILE* f = reportPath ? std::fopen(reportPath, "wb") : nullptr;
  if (!f) return 1;
  std::fprintf(f, "broken pipe after %llu bytes, error %lu\n", total, error);
  std::fclose(f);
  return 0;
}

}  // namespace

int wmain() {
  rcastro::Request req;
  std::wstring error;
  if (!rcastro::ParseCommandLine(GetCommandLineW(), req, error))
    return Fail(2, "error: " + Narrow(error));

  const char* failEnv = std::getenv("RCASTRO_FAIL");
  std::string fail = failEnv ? failEnv : "";
  if (fail == "handles") return ReportHandles();
  if (fail == "flood") return Flood();
  if (int idle = Seconds(fail, "idle"); idle >= 0) {
    SleepSeconds(idle);
    return 0;
  }
  if (int silent = Seconds(fail, "silent"); silent >= 0) {
    std::printf("Loading AI model (process %lu)\r\n", GetCurrentProcessId());
    std::fflush(stdout);
    SleepSeconds(silent);
  }
  if (int helper = Seconds(fail, "orphan"); helper >= 0) {
    DWORD id = 0;
    HANDLE copy = StartIdleCopy(helper, id);
    if (!copy) return Fail(1, "ERROR: cannot start helper process");
    std::printf("Helper process %lu started by %lu\r\n", id, GetCurrentProcessId());
    std::fflush(stdout);
    CloseHandle(copy);
  }
  if (fail == "whoami") {
    wchar_t self[MAX_PATH] = {}, folder[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    GetCurrentDirectoryW(MAX_PATH, folder);
    std::printf("tool program: %s\r\ntool folder: %s\r\ntool command line: %s\r\n", Narrow(self).c_str(),
                Narrow(folder).c_str(), Narrow(GetCommandLineW()).c_str());
    std::fflush(stdout);
  }
  if (int helper = Seconds(fail, "child"); helper >= 0) {
    DWORD id = 0;
    HANDLE copy = StartIdleCopy(helper, id);
    if (!copy) return Fail(1, "ERROR: cannot start helper process");
    std::printf("Helper process %lu started by %lu\r\n", id, GetCurrentProcessId());
    std::fflush(stdout);
    SleepSeconds(helper);
    WaitForSingleObject(copy, INFINITE);
    CloseHandle(copy);
  }

  // The banner is dropped whole with whatever shares its read: after the
  // lines a test reads, it is left out.
  if (fail != "whoami")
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
