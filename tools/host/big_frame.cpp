// A camera frame through a whole run in a stand-in host: a colour image of
// floating-point samples above 65535 (so the float file is written and read),
// BlurXterminator's page, started by message 1044. Built for 32-bit hosts
// without large-address-awareness, so the host has 2 GB of address space, as
// a real 32-bit host has; the planes of a 61 MP frame take 726 MB of it.
//   bigframe.exe [width height]     (default 9504 x 6336)
// Every sample of the result is checked against the stand-in tool's change
// (halved), computed here sample by sample, so nothing the size of the image
// is added. Prints the run's time and the host's working set before the run
// and at its peak. Exit code 0 when the image was updated and every sample is
// right.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "soak_cases.h"

#include <psapi.h>  // after windows.h, which host.h brings

namespace {

double MiB(size_t bytes) { return double(bytes) / 1048576.0; }

std::wstring ExeFolder() {
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  const std::wstring p(buf, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

PROCESS_MEMORY_COUNTERS Memory() {
  PROCESS_MEMORY_COUNTERS m{};
  m.cb = sizeof m;
  GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m);
  return m;
}

// The soak's colour float image (tools/host/soak_cases.h), at any size.
float Red(size_t i) { return 2500.5f * float(i % 133) + 0.25f; }
float Green(size_t i) { return 1000.5f * float(i % 133); }
float Blue(size_t i) { return 300.25f * float(i % 133) + 7.0f; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int w = argc > 2 ? _wtoi(argv[1]) : 9504, h = argc > 2 ? _wtoi(argv[2]) : 6336;
  const size_t n = size_t(w) * size_t(h);
  std::printf("bigframe: %d x %d colour float, %.0f MiB of planes, %d-bit host\n", w, h, MiB(n * 12),
              int(sizeof(void*) * 8));
  std::vector<float> red(n), green(n), blue(n);
  float maxValue = 0;
  for (size_t i = 0; i < n; ++i) {
    red[i] = Red(i);
    green[i] = Green(i);
    blue[i] = Blue(i);
    maxValue = std::max({maxValue, red[i], green[i], blue[i]});
  }
  host::StandInHost host;
  if (!host.Load(ExeFolder() + L"tolvane.dll")) {
    std::fprintf(stderr, "bigframe: cannot load tolvane.dll\n");
    return 2;
  }
  host.SetColour(w, h, std::move(red), std::move(green), std::move(blue));
  host.Initialize();
  host.Activate();
  host.Pump();
  host.SelectPage(0);  // bxt: every sample halved
  const PROCESS_MEMORY_COUNTERS before = Memory();
  LARGE_INTEGER t0, t1, freq;
  QueryPerformanceFrequency(&freq);
  QueryPerformanceCounter(&t0);
  host.SendStart();
  host.Pump();
  QueryPerformanceCounter(&t1);
  const PROCESS_MEMORY_COUNTERS after = Memory();
  const std::wstring log = host.LogText();
  std::printf("--- dialog log ---\n%ls\n------------------\n", log.c_str());
  const auto commands = host.Commands();
  const bool updated = !commands.empty() && commands.back() == 2;

  // As soak::Expected does for one sample of the colour float kind on page 0.
  const float scale = soak::Single(1.0 / double(maxValue));
  const float inv = soak::Single(1.0 / double(scale));
  auto expected = [&](float v) {
    float s = soak::Single(double(v) * double(scale));
    s = soak::Single(s * 0.5f);
    return soak::Single(soak::RoundEven(double(s) * double(inv)));
  };
  size_t wrong = 0, firstWrong = 0;
  const std::vector<float>& r = host.Plane(2);
  const std::vector<float>& g = host.Plane(0);
  const std::vector<float>& b = host.Plane(3);
  for (size_t i = 0; i < n; ++i)
    if (r[i] != expected(Red(i)) || g[i] != expected(Green(i)) || b[i] != expected(Blue(i))) {
      if (wrong++ == 0) firstWrong = i;
    }
  std::printf("bigframe: run %.2f s; working set before the run %.1f MiB, peak %.1f MiB (+%.1f MiB)\n",
              double(t1.QuadPart - t0.QuadPart) / double(freq.QuadPart), MiB(before.WorkingSetSize),
              MiB(after.PeakWorkingSetSize),
              MiB(after.PeakWorkingSetSize > before.WorkingSetSize ? after.PeakWorkingSetSize - before.WorkingSetSize : 0));
  if (wrong) std::printf("bigframe: %zu samples wrong, the first at %zu\n", wrong, firstWrong);
  std::printf("bigframe: %s\n", updated && wrong == 0 ? "image updated, every sample right" : "FAILED");
  host.Finalize();
  host.Pump();
  host.Unload();
  return updated && wrong == 0 ? 0 : 1;
}
