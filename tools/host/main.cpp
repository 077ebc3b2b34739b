// The demo: a stand-in host loads the plug-in of its own bitness from its
// folder, opens an image, starts a run on the chosen page through message
// 1044 and prints the dialog's log. --shot saves the dialog as it looks after
// the run, --preview the image before and after side by side (both PNG).
//   host.exe [--fits FILE | --synthetic [--size W H]] [--page 0|1|2] [--out FILE.fits] [--log FILE]
//            [--plugin PATH] [--no-run] [--exit-after-finalize | --unload-after-finalize]
//            [--shot FILE.png] [--preview FILE.png] [--fpu X87:MXCSR] [--unload-during-run]
//            [--open-png FILE.png] [--preview-window FILE.png]
// --plugin loads the plug-in by the full path given (relative: to the host's
// folder), as hosts with a plug-in folder do. The last two finalize the
// plug-in and then exit at once, or free it at once and go on for a while,
// without dispatching a message in between, as some hosts do.
// Exit code: 0 when the run updated the image (or with --no-run), 1 when
// not, 2 when the plug-in could not be loaded.
// --unload-during-run calls pi_finalize and frees the library from a timer
// while the run waits for the tool, as a host that closes may do, then goes
// on; it prints the log and exits with 0 when the run ended as a cancel and
// the dialog is gone.
// --size sets the synthetic image's width and height (default 320 x 240).
// --fpu runs the host with those floating-point control words (hexadecimal,
// e.g. 1372:1900 as a Delphi program does) and fails (exit code 3) when a call
// into the plug-in left other words behind.
// --open-png does, after the run and the plug-in's unloading, what another
// plug-in or program in the host's process might: loads FreeImage by its bare
// name and opens that PNG through its official exports (exit code 4 when it
// cannot).
// --preview-window opens the plug-in's Preview window from the dialog before
// the run, runs a preview on its default crop and saves the window as a PNG
// (exit code 5 when the window or its result is missing); the image is
// unchanged by it, and the run goes on as without it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

#include "fits.h"
#include "host.h"
#include "pictures.h"

namespace {

std::wstring ExeFolder() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring p(buf, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

// A small star field: background, noise and Gaussian stars, 12-bit whole numbers.
host::FitsImage Synthetic(int width, int height) {
  host::FitsImage img;
  img.width = width;
  img.height = height;
  img.planes = 1;
  img.data.resize(size_t(img.width) * size_t(img.height));
  uint32_t seed = 12345;
  auto rnd = [&] { seed = seed * 1664525u + 1013904223u; return (seed >> 8) / double(1 << 24); };
  for (auto& v : img.data) v = float(200 + std::floor(rnd() * 20));
  for (int s = 0; s < 60; ++s) {
    double cx = rnd() * img.width, cy = rnd() * img.height, peak = 300 + rnd() * 3500, sig = 0.8 + rnd() * 1.5;
    for (int y = int(cy) - 8; y <= int(cy) + 8; ++y)
      for (int x = int(cx) - 8; x <= int(cx) + 8; ++x) {
        if (x < 0 || y < 0 || x >= img.width || y >= img.height) continue;
        double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        float& v = img.data[size_t(y) * size_t(img.width) + size_t(x)];
        v = float(std::min(4095.0, std::floor(v + peak * std::exp(-r2 / (2 * sig * sig)))));
      }
  }
  return img;
}

std::string Narrow(const std::wstring& s) {
  int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 1), '\0');
  WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, &out[0], n, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

// The name the official DLL of this bitness has, and its export names.
#ifdef _WIN64
#define HOST_FI_DLL L"FreeImage64.dll"
#define HOST_FI_EXPORT(name, bytes) #name
#else
#define HOST_FI_DLL L"FreeImage.dll"
#define HOST_FI_EXPORT(name, bytes) "_" #name "@" #bytes
#endif

bool OpenPngByBareName(const std::wstring& png) {
  HMODULE m = LoadLibraryW(HOST_FI_DLL);
  if (!m) {
    std::printf("bare-name freeimage: cannot load %ls\n", HOST_FI_DLL);
    return false;
  }
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(m, path, MAX_PATH);
  using GetFileTypeU = int(__stdcall*)(const wchar_t*, int);
  using LoadU = void*(__stdcall*)(int, const wchar_t*, int);
  using Query = unsigned(__stdcall*)(void*);
  using Unload = void(__stdcall*)(void*);
  auto getFileType = reinterpret_cast<GetFileTypeU>(reinterpret_cast<void*>(GetProcAddress(m, HOST_FI_EXPORT(FreeImage_GetFileTypeU, 8))));
  auto load = reinterpret_cast<LoadU>(reinterpret_cast<void*>(GetProcAddress(m, HOST_FI_EXPORT(FreeImage_LoadU, 12))));
  auto width = reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(m, HOST_FI_EXPORT(FreeImage_GetWidth, 4))));
  auto height = reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(m, HOST_FI_EXPORT(FreeImage_GetHeight, 4))));
  auto bpp = reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(m, HOST_FI_EXPORT(FreeImage_GetBPP, 4))));
  auto unload = reinterpret_cast<Unload>(reinterpret_cast<void*>(GetProcAddress(m, HOST_FI_EXPORT(FreeImage_Unload, 4))));
  bool ok = false;
  if (getFileType && load && width && height && bpp && unload) {
    const int format = getFileType(png.c_str(), 0);
    if (void* dib = format >= 0 ? load(format, png.c_str(), 0) : nullptr) {
      std::printf("bare-name freeimage: %ls opened the PNG: format %d, %u x %u, %u bits\n", path, format, width(dib),
                  height(dib), bpp(dib));
      unload(dib);
      ok = true;
    } else {
      std::printf("bare-name freeimage: %ls cannot open the PNG (format %d)\n", path, format);
    }
  } else {
    std::printf("bare-name freeimage: %ls lacks an export\n", path);
  }
  FreeLibrary(m);
  return ok;
}

struct OwnedFind {
  HWND owner;
  HWND found;
};

BOOL CALLBACK FindPreviewWindow(HWND h, LPARAM l) {
  auto* f = reinterpret_cast<OwnedFind*>(l);
  if (GetWindow(h, GW_OWNER) == f->owner && host::WindowText(h) == L"Preview") {
    f->found = h;
    return FALSE;
  }
  return TRUE;
}

// Opens the Preview window from the dialog, runs a preview as a click on its
// button does, saves the window, and closes it again. The host must hear
// nothing but reads.
bool PreviewWindowShot(host::StandInHost& h, const std::wstring& png) {
  HWND button = host::FindButton(h.Dialog(), L"Preview");
  if (!button) {
    std::fprintf(stderr, "host: the dialog has no Preview button\n");
    return false;
  }
  SendMessageW(button, BM_CLICK, 0, 0);
  h.Pump();
  OwnedFind f{h.Dialog(), nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindPreviewWindow, reinterpret_cast<LPARAM>(&f));
  HWND run = f.found ? host::FindButton(f.found, L"Run preview") : nullptr;
  if (!run) {
    std::fprintf(stderr, "host: no Preview window with a Run preview button\n");
    return false;
  }
  const size_t before = h.Commands().size();
  SendMessageW(run, BM_CLICK, 0, 0);  // returns when the preview has ended
  h.Pump();
  const std::vector<int> commands = h.Commands();
  bool onlyReads = true;
  std::printf("preview: host commands:");
  for (size_t i = before; i < commands.size(); ++i) {
    std::printf(" %d", commands[i]);
    onlyReads = onlyReads && (commands[i] == 16 || commands[i] == 1 || commands[i] == 0);
  }
  const std::wstring log = h.LogText();
  std::printf("\n--- dialog log after the preview ---\n%ls\n------------------\n", log.c_str());
  const bool ran = log.rfind(L"Preview of ", 0) == 0 && log.find(L"Plugin error") == std::wstring::npos &&
                   log.find(L"Preview cancelled.") == std::wstring::npos;
  const bool saved = host::SaveWindowPng(f.found, Narrow(png));
  if (!saved) std::fprintf(stderr, "host: cannot save the Preview window picture %ls\n", png.c_str());
  SendMessageW(f.found, WM_CLOSE, 0, 0);
  h.Pump();
  if (!onlyReads) std::fprintf(stderr, "host: the preview sent more than reads\n");
  if (!ran) std::fprintf(stderr, "host: the preview did not end with a result\n");
  return onlyReads && ran && saved;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring fitsPath, outPath, logPath, shotPath, previewPath, openPngPath, previewWindowPath, pluginPath = ExeFolder() + L"tolvane.dll";
  int page = 0, syntheticWidth = 320, syntheticHeight = 240;
  bool run = true, exitAfterFinalize = false, unloadAfterFinalize = false, unloadDuringRun = false;
  bool fpuSet = false;
  unsigned long fpuX87 = 0, fpuMxcsr = 0;
  for (int i = 1; i < argc; ++i) {
    std::wstring a = argv[i];
    auto next = [&] { return i + 1 < argc ? std::wstring(argv[++i]) : std::wstring(); };
    if (a == L"--fits") fitsPath = next();
    else if (a == L"--out") outPath = next();
    else if (a == L"--log") logPath = next();
    else if (a == L"--shot") shotPath = next();
    else if (a == L"--preview") previewPath = next();
    else if (a == L"--open-png") openPngPath = next();
    else if (a == L"--preview-window") previewWindowPath = next();
    else if (a == L"--page") page = _wtoi(next().c_str());
    else if (a == L"--synthetic") fitsPath.clear();
    else if (a == L"--size") {
      syntheticWidth = std::max(1, _wtoi(next().c_str()));
      syntheticHeight = std::max(1, _wtoi(next().c_str()));
    }
    else if (a == L"--plugin") {
      pluginPath = next();
      if (pluginPath.size() < 2 || (pluginPath[1] != L':' && pluginPath[0] != L'\\')) pluginPath = ExeFolder() + pluginPath;
    } else if (a == L"--no-run") run = false;
    else if (a == L"--exit-after-finalize") exitAfterFinalize = true;
    else if (a == L"--unload-after-finalize") unloadAfterFinalize = true;
    else if (a == L"--unload-during-run") unloadDuringRun = true;
    else if (a == L"--fpu") {
      std::wstring v = next();
      wchar_t* end = nullptr;
      fpuX87 = std::wcstoul(v.c_str(), &end, 16);
      fpuMxcsr = (end && *end == L':') ? std::wcstoul(end + 1, nullptr, 16) : 0x1F80;
      fpuSet = true;
    }
  }

  host::FitsImage img;
  if (fitsPath.empty()) {
    img = Synthetic(syntheticWidth, syntheticHeight);
  } else {
    std::string err;
    if (!host::ReadFits(fitsPath, img, err)) {
      std::fprintf(stderr, "host: cannot read %ls: %s\n", fitsPath.c_str(), err.c_str());
      return 2;
    }
  }

  host::StandInHost h;
  if (fpuSet) h.UseFpuWords(uint16_t(fpuX87), uint32_t(fpuMxcsr));
  if (!h.Load(pluginPath)) {
    std::fprintf(stderr, "host: cannot load %ls or its exports (error %lu)\n", pluginPath.c_str(), GetLastError());
    return 2;
  }
  size_t n = size_t(img.width) * size_t(img.height);
  if (img.planes == 3) {
    h.SetColour(img.width, img.height, {img.data.begin(), img.data.begin() + long(n)},
                {img.data.begin() + long(n), img.data.begin() + long(2 * n)},
                {img.data.begin() + long(2 * n), img.data.end()});
  } else {
    h.SetMono(img.width, img.height, img.data);
  }
  h.Initialize();
  h.Activate();
  h.Pump();
  std::printf("plug-in: %s — %s\n", h.PluginName().c_str(), h.PluginDescription().c_str());
  if (!run) {
    h.Finalize();
    if (exitAfterFinalize) ExitProcess(0);
    if (unloadAfterFinalize) {
      h.UnloadWithoutPumping();
      // The host goes on: whatever the plug-in left would now be called into freed code.
      for (int i = 0; i < 20; ++i) {
        h.Pump();
        Sleep(10);
      }
      std::printf("host: went on after unloading\n");
      return 0;
    }
    h.Pump();
    h.Unload();
    return 0;
  }
  if (!h.SelectPage(page)) std::fprintf(stderr, "host: cannot select page %d\n", page);
  if (!previewWindowPath.empty() && !PreviewWindowShot(h, previewWindowPath)) return 5;
  if (unloadDuringRun) {
    h.ArmOnce(host::StandInHost::TimerAction::FinalizeAndUnload, 1500);
    intptr_t answer = h.SendStart();
    const std::wstring log = h.LogText();  // the dialog's release is still waiting
    std::printf("start request answered %ld, library freed during the run: %s\n", long(answer),
                h.fired && !h.Module() ? "yes" : "no");
    std::printf("--- dialog log ---\n%ls\n------------------\n", log.c_str());
    for (int i = 0; i < 20; ++i) {
      h.Pump();
      Sleep(10);
    }
    const bool gone = host::FindDialogWindow() == nullptr;
    std::printf("host: dialog %s; went on after unloading\n", gone ? "gone" : "still there");
    std::fflush(stdout);
    const bool cancelled = log.find(L"Run cancelled.") != std::wstring::npos;
    return h.fired && gone && cancelled ? 0 : 1;
  }
  intptr_t answer = h.SendStart();
  h.Pump();

  std::wstring log = h.LogText();
  std::printf("start request answered %ld; host commands:", long(answer));
  for (int c : h.Commands()) std::printf(" %d", c);
  std::printf("\n--- dialog log ---\n%ls\n------------------\n", log.c_str());
  // Which FreeImage the plug-in took, if any.
  for (const wchar_t* name : {L"FreeImage64.dll", L"FreeImage.dll"}) {
    wchar_t loaded[MAX_PATH];
    if (HMODULE m = GetModuleHandleW(name); m && GetModuleFileNameW(m, loaded, MAX_PATH))
      std::printf("freeimage: %ls\n", loaded);
  }
  if (!logPath.empty()) {
    std::ofstream f(std::string(logPath.begin(), logPath.end()), std::ios::binary);
    std::string narrow(log.begin(), log.end());
    f << narrow;
  }
  host::FitsImage out = img;
  out.data.clear();
  if (h.IsColour()) {
    for (int idx : {2, 0, 3}) out.data.insert(out.data.end(), h.Plane(idx).begin(), h.Plane(idx).end());
  } else {
    out.data = h.Plane(0);
  }
  if (!outPath.empty()) host::WriteFits(outPath, out);
  if (!shotPath.empty() && !host::SaveWindowPng(h.Dialog(), Narrow(shotPath)))
    std::fprintf(stderr, "host: cannot save the dialog picture %ls\n", shotPath.c_str());
  if (!previewPath.empty() && !host::SaveBeforeAfterPng(img, out, Narrow(previewPath)))
    std::fprintf(stderr, "host: cannot save the preview %ls\n", previewPath.c_str());
  auto cmds = h.Commands();
  bool updated = !cmds.empty() && cmds.back() == 2;
  h.Finalize();
  if (exitAfterFinalize) ExitProcess(updated ? 0 : 1);
  if (unloadAfterFinalize) {
    h.UnloadWithoutPumping();
    for (int i = 0; i < 20; ++i) {
      h.Pump();
      Sleep(10);
    }
  } else {
    h.Pump();
    h.Unload();
  }
  for (const std::string& c : h.fpuChanges) std::fprintf(stderr, "host: floating-point words changed by %s\n", c.c_str());
  if (!h.fpuChanges.empty()) return 3;
  if (!openPngPath.empty() && !OpenPngByBareName(openPngPath)) return 4;
  return updated ? 0 : 1;
}
