// Soak: many whole runs in one host session. The stand-in host keeps the
// plug-in loaded and its dialog open while runs go through the three pages,
// mono and colour images, 16-bit and floating-point files, and between them
// every way the tool fails (no result, unreadable result, result of another
// size, exit in the middle, tool missing, and a run cancelled while the tool
// is silent). Every run's planes are checked against the stand-in tool's
// documented change, computed here. At 10, 100 and N runs the process's
// handles, GDI and USER objects, private bytes and the files in its temporary
// folder are measured; after warm-up handles and objects must stay exactly
// flat, private bytes within a stated bound, and no file may stay. A count
// that cannot be measured here fails the soak. The cancels' latencies are
// printed as figures.
//   soak.exe N [--growth-kib K]     exit code 0 when everything held
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host.h"
#include "soak_cases.h"
// After windows.h, which host.h brings.
#include <psapi.h>

using namespace soak;

namespace {

std::wstring ExeFolder() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring p(buf, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

// ---- measuring -------------------------------------------------------------

// Under Wine, GetProcessHandleCount, GetGuiResources and PrivateUsage answer
// 0. Each has a stand-in that is checked before use (objects are made and the
// count must move by exactly their number): the handles of this process in
// the system's handle list, GDI objects as used entries of the GDI handle
// table the PEB points at (24 bytes an entry, the type in byte 14), USER
// objects as the windows of this process, and private bytes as the committed
// private memory found by walking the address space.
constexpr size_t kGdiEntrySize = 24, kGdiTypeOffset = 14, kGdiMaxHandles = 0x10000;

// NtCurrentTeb reads a segment register at a fixed offset, which GCC's bounds
// check takes for an array of size zero.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
const unsigned char* GdiTable() {
  const unsigned char* teb = reinterpret_cast<const unsigned char*>(NtCurrentTeb());
#ifdef _WIN64
  const unsigned char* peb = *reinterpret_cast<const unsigned char* const*>(teb + 0x60);
  return *reinterpret_cast<const unsigned char* const*>(peb + 0xF8);
#else
  // A 32-bit process beside a 64-bit one finds the table through the 64-bit
  // PEB, whose TEB Wine keeps in GdiBatchCount.
  const uint32_t teb64 = *reinterpret_cast<const uint32_t*>(teb + 0xF70);
  if (teb64) {
    const uint64_t peb64 = *reinterpret_cast<const uint64_t*>(uintptr_t(teb64) + 0x60);
    if (peb64) return reinterpret_cast<const unsigned char*>(uintptr_t(*reinterpret_cast<const uint64_t*>(uintptr_t(peb64) + 0xF8)));
  }
  const unsigned char* peb = *reinterpret_cast<const unsigned char* const*>(teb + 0x30);
  return *reinterpret_cast<const unsigned char* const*>(peb + 0x94);
#endif
}

#pragma GCC diagnostic pop

long CountGdiTable() {
  const unsigned char* t = GdiTable();
  if (!t) return -1;
  long n = 0;
  for (size_t i = 0; i < kGdiMaxHandles; ++i) n += t[i * kGdiEntrySize + kGdiTypeOffset] != 0;
  return n;
}

// The system's handle list (NtQuerySystemInformation, class 16), this process's entries.
long CountSystemHandles() {
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  static Query query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return -1;
  struct Entry {
    ULONG pid;
    UCHAR type, flags;
    USHORT value;
    PVOID object;
    ACCESS_MASK access;
  };
  static std::vector<char> buf(1 << 16);
  ULONG need = 0;
  LONG status;
  while ((status = query(16, buf.data(), ULONG(buf.size()), &need)) == LONG(0xC0000004L)) buf.resize(buf.size() * 2);
  if (status != 0) return -1;
  const ULONG count = *reinterpret_cast<const ULONG*>(buf.data());
  const Entry* e = reinterpret_cast<const Entry*>(buf.data() + sizeof(void*));
  long n = 0;
  for (ULONG i = 0; i < count; ++i) n += e[i].pid == GetCurrentProcessId();
  return n;
}

long long CommittedPrivateBytes() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  long long n = 0;
  MEMORY_BASIC_INFORMATION m;
  const char* p = static_cast<const char*>(si.lpMinimumApplicationAddress);
  while (p < static_cast<const char*>(si.lpMaximumApplicationAddress)) {
    if (VirtualQuery(p, &m, sizeof m) != sizeof m) {
      p += si.dwAllocationGranularity;
      continue;
    }
    if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) n += static_cast<long long>(m.RegionSize);
    p = static_cast<const char*>(m.BaseAddress) + m.RegionSize;
  }
  return n;
}

BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

BOOL CALLBACK CountTop(HWND w, LPARAM count) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid != GetCurrentProcessId()) return TRUE;
  ++*reinterpret_cast<int*>(count);
  EnumChildWindows(w, CountChild, count);
  return TRUE;
}

int CountWindows() {
  int n = 0;
  EnumWindows(CountTop, reinterpret_cast<LPARAM>(&n));
  return n;
}

enum class Source { System, Stand_in, None };

struct Sources {
  Source handles = Source::None, gdi = Source::None, user = Source::None, memory = Source::None;
};

DWORD Gui(DWORD which) { return GetGuiResources(GetCurrentProcess(), which); }
long HandleCount() {
  DWORD n = 0;
  return GetProcessHandleCount(GetCurrentProcess(), &n) ? long(n) : -1;
}
long long PrivateUsage() {
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  pmc.cb = sizeof pmc;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc))
    return -1;
  return static_cast<long long>(pmc.PrivateUsage);
}

// Which count is real here: the system's when it moves with the objects made,
// else the stand-in when that does, else none.
Sources ProbeSources() {
  Sources s;
  {
    const long sys0 = HandleCount(), own0 = CountSystemHandles();
    HANDLE ev[8];
    for (auto& e : ev) e = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const long sys1 = HandleCount(), own1 = CountSystemHandles();
    for (auto& e : ev) CloseHandle(e);
    if (sys0 > 0 && sys1 == sys0 + 8) s.handles = Source::System;
    else if (own0 > 0 && own1 == own0 + 8 && CountSystemHandles() == own0) s.handles = Source::Stand_in;
  }
  {
    const DWORD sys0 = Gui(GR_GDIOBJECTS);
    const long own0 = CountGdiTable();
    HBRUSH b[8];
    for (auto& x : b) x = CreateSolidBrush(RGB(1, 2, 3));
    const DWORD sys1 = Gui(GR_GDIOBJECTS);
    const long own1 = CountGdiTable();
    for (auto& x : b) DeleteObject(x);
    if (sys0 > 0 && sys1 == sys0 + 8) s.gdi = Source::System;
    else if (own0 >= 0 && own1 == own0 + 8 && CountGdiTable() == own0) s.gdi = Source::Stand_in;
  }
  {
    // The first window of a thread may bring helper windows along: one made first.
    HWND first = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    const DWORD sys0 = Gui(GR_USEROBJECTS);
    const int own0 = CountWindows();
    HWND w = CreateWindowExW(0, L"STATIC", L"probe", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    const DWORD sys1 = Gui(GR_USEROBJECTS);
    const int own1 = CountWindows();
    DestroyWindow(w);
    const int own2 = CountWindows();
    DestroyWindow(first);
    if (sys0 > 0 && sys1 > sys0) s.user = Source::System;
    else if (own1 == own0 + 1 && own2 == own0) s.user = Source::Stand_in;
  }
  {
    const long long sys0 = PrivateUsage(), own0 = CommittedPrivateBytes();
    std::vector<char> block(8 << 20, 1);
    const long long sys1 = PrivateUsage(), own1 = CommittedPrivateBytes();
    volatile char keep = block[12345];
    (void)keep;
    if (sys0 > 0 && sys1 >= sys0 + (8 << 20)) s.memory = Source::System;
    else if (own0 > 0 && own1 >= own0 + (8 << 20)) s.memory = Source::Stand_in;
  }
  return s;
}

const char* SourceName(Source s, const char* system, const char* standIn) {
  return s == Source::System ? system : s == Source::Stand_in ? standIn : "nothing (not measured)";
}

struct Sample {
  int runs = 0;
  long handles = -1, gdi = -1, user = -1;
  long long privateBytes = -1;
  int tempFiles = -1;
};

int CountFiles(const std::wstring& folder) {
  int n = 0;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((folder + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do {
    std::wstring name = fd.cFileName;
    if (name != L"." && name != L"..") ++n;
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return n;
}

Sample Measure(int runs, const Sources& src, const std::wstring& temp) {
  Sample s;
  s.runs = runs;
  if (src.handles == Source::System) s.handles = HandleCount();
  if (src.handles == Source::Stand_in) s.handles = CountSystemHandles();
  if (src.gdi == Source::System) s.gdi = long(Gui(GR_GDIOBJECTS));
  if (src.gdi == Source::Stand_in) s.gdi = CountGdiTable();
  if (src.user == Source::System) s.user = long(Gui(GR_USEROBJECTS));
  if (src.user == Source::Stand_in) s.user = CountWindows();
  if (src.memory == Source::System) s.privateBytes = PrivateUsage();
  if (src.memory == Source::Stand_in) s.privateBytes = CommittedPrivateBytes();
  s.tempFiles = CountFiles(temp);
  return s;
}

void Print(const Sample& s) {
  std::printf("soak: runs %d: handles %ld, GDI objects %ld, USER objects %ld, private bytes %lld, temp files %d\n",
              s.runs, s.handles, s.gdi, s.user, s.privateBytes, s.tempFiles);
  std::fflush(stdout);
}

// ---- runs ------------------------------------------------------------------

enum class Failure { None, NoResult, Unreadable, OtherSize, MidExit, Missing, Cancel };

const wchar_t* FailEnv(Failure f) {
  switch (f) {
    case Failure::NoResult: return L"noresult";
    case Failure::Unreadable: return L"unreadable";
    case Failure::OtherSize: return L"othersize";
    case Failure::MidExit: return L"midexit";
    case Failure::Cancel: return L"silent:30";
    default: return nullptr;
  }
}

const char* FailName(Failure f) {
  switch (f) {
    case Failure::NoResult: return "no result";
    case Failure::Unreadable: return "unreadable result";
    case Failure::OtherSize: return "result of another size";
    case Failure::MidExit: return "exit in the middle";
    case Failure::Missing: return "tool missing";
    case Failure::Cancel: return "cancelled";
    default: return "none";
  }
}

// The cancel is sent once the tool has said it is loading its model (and then
// stays silent for 30 s): it is then certainly running. A timer of the host's
// thread looks at the log while the run dispatches messages.
HWND g_dialog = nullptr;
host::StandInHost* g_host = nullptr;
DWORD g_cancelAt = 0;
intptr_t g_cancelAnswer = -1;
void CALLBACK CancelOnceLoading(HWND, UINT, UINT_PTR id, DWORD) {
  if (!g_dialog || !g_host || g_host->LogText().find(L"Loading AI model") == std::wstring::npos) return;
  KillTimer(nullptr, id);
  g_cancelAt = GetTickCount();
  g_cancelAnswer = SendMessageW(g_dialog, 1044, 1023, 1023);
}

std::wstring g_tool, g_hidden;
void PutToolBack() {
  if (!g_hidden.empty() && GetFileAttributesW(g_hidden.c_str()) != INVALID_FILE_ATTRIBUTES)
    MoveFileW(g_hidden.c_str(), g_tool.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int total = argc > 1 ? std::max(1, _wtoi(argv[1])) : 100;
  // Private bytes, from warm-up to the end: the heap grows by a block of 64 KiB
  // once after warm-up and then stays; a leak of 2 KiB a run exceeds this within
  // the 64 runs after warm-up of CI's soak.
  long long growthBound = 128 * 1024LL;
  for (int i = 2; i + 1 < argc; ++i)
    if (std::wstring(argv[i]) == L"--growth-kib") growthBound = _wtoi(argv[i + 1]) * 1024LL;

  const std::wstring bin = ExeFolder();
  // A temporary folder of this process's own, so every file in it is the plug-in's.
  wchar_t sysTemp[MAX_PATH];
  GetTempPathW(MAX_PATH, sysTemp);
  const std::wstring temp = std::wstring(sysTemp) + L"tolvane-soak-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  CreateDirectoryW(temp.c_str(), nullptr);
  SetEnvironmentVariableW(L"TMP", temp.c_str());
  SetEnvironmentVariableW(L"TEMP", temp.c_str());
  SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
  // Settings from the defaults: the plug-in keeps them in Config beside the host.
  const std::wstring config = bin + L"Config\\";
  CreateDirectoryW(config.c_str(), nullptr);
  DeleteFileW((config + L"Tolvane.ini").c_str());
  g_tool = bin + L"rc-astro.exe";
  g_hidden = g_tool + L".soak-" + std::to_wstring(GetCurrentProcessId());
  std::atexit(PutToolBack);

  const Sources src = ProbeSources();
  std::printf("soak: %d runs; handles from %s; GDI objects from %s; USER objects from %s; private bytes from %s\n",
              total, SourceName(src.handles, "GetProcessHandleCount", "the system's handle list (GetProcessHandleCount answers 0)"),
              SourceName(src.gdi, "GetGuiResources", "the GDI handle table (GetGuiResources answers 0)"),
              SourceName(src.user, "GetGuiResources", "the process's windows (GetGuiResources answers 0)"),
              SourceName(src.memory, "PrivateUsage", "committed private memory (PrivateUsage answers 0)"));
  const bool allMeasured = src.handles != Source::None && src.gdi != Source::None && src.user != Source::None &&
                           src.memory != Source::None;
  if (!allMeasured) std::printf("soak: FAIL: some counts cannot be measured here (see the line above)\n");

  host::StandInHost h;
  if (!h.Load(bin + L"tolvane.dll")) {
    std::printf("soak: cannot load tolvane.dll\n");
    return 2;
  }
  h.Initialize();
  h.Activate();
  h.Pump();
  g_dialog = h.Dialog();
  g_host = &h;
  if (!g_dialog) {
    std::printf("soak: no dialog\n");
    return 2;
  }

  // One cycle: twelve good runs (three pages by four image kinds) with a
  // failure after every second one; one of the good runs on a large image.
  const Failure failures[] = {Failure::NoResult, Failure::Unreadable, Failure::OtherSize,
                              Failure::MidExit,  Failure::Missing,    Failure::Cancel};
  const int warmUp = std::min(total, 36);  // two cycles: every path has run twice
  std::vector<Sample> samples;
  Sample base;
  int badRuns = 0, cancelRuns = 0, failureRuns = 0, largeRuns = 0;
  std::vector<DWORD> cancelMs;  // from the cancel request to the run's end
  const DWORD started = GetTickCount();
  for (int run = 1; run <= total; ++run) {
    const int pos = (run - 1) % 18;
    Failure f = pos % 3 == 2 ? failures[pos / 3] : Failure::None;
    const int good = pos - pos / 3;  // 0..11 among the good runs of the cycle
    const int page = good % 3;
    const Kind kind = Kind((good / 3) % 4);
    // The runs where the counts are taken stay small: they compare like with like.
    const bool sampled = run == 10 || run == 100 || run == total || run == warmUp;
    const bool large = f == Failure::None && good == ((run - 1) / 18) % 12 && !sampled;
    const Image im = MakeImage(kind, run, large);
    largeRuns += large;
    if (im.colour) h.SetColour(im.w, im.h, im.red, im.green, im.blue);
    else h.SetMono(im.w, im.h, im.green);

    SetEnvironmentVariableW(L"RCASTRO_FAIL", FailEnv(f));
    if (f == Failure::Missing && !MoveFileW(g_tool.c_str(), g_hidden.c_str())) {
      std::printf("soak: run %d: cannot hide the tool\n", run);
      return 2;
    }
    bool ok = h.SelectPage(page);
    h.ClearCalls();
    UINT_PTR cancelTimer = 0;
    if (f == Failure::Cancel) {
      g_cancelAt = 0;
      g_cancelAnswer = -1;
      cancelTimer = SetTimer(nullptr, 0, 20, CancelOnceLoading);
    }
    const intptr_t answer = h.SendStart();
    const DWORD ended = GetTickCount();
    if (cancelTimer) KillTimer(nullptr, cancelTimer);
    h.Pump();
    if (f == Failure::Missing) PutToolBack();
    SetEnvironmentVariableW(L"RCASTRO_FAIL", nullptr);
    ok = ok && answer == 1;

    const std::vector<int> commands = h.Commands();
    const bool untouched = Same(h.Plane(0), im.green) && (!im.colour || (Same(h.Plane(2), im.red) && Same(h.Plane(3), im.blue)));
    if (f == Failure::None) {
      const Planes want = Expected(kind, page, im);
      ok = ok && commands == std::vector<int>{16, 1, 0, 0, 0, 8, 2} && Same(h.Plane(0), want.p0) &&
           (!im.colour || (Same(h.Plane(2), want.p2) && Same(h.Plane(3), want.p3)));
      const std::pair<int, const std::vector<float>*> planes[] = {{0, &want.p0}, {2, &want.p2}, {3, &want.p3}};
      for (const auto& [index, plane] : planes) {
        if (index != 0 && !im.colour) continue;
        const long at = FirstDiff(h.Plane(index), *plane);
        if (at >= 0 && size_t(at) < plane->size() && size_t(at) < h.Plane(index).size())
          std::printf("soak: run %d: plane %d sample %ld is %.9g, the tool's change gives %.9g\n", run, index, at,
                      double(h.Plane(index)[size_t(at)]), double((*plane)[size_t(at)]));
      }
    } else if (f == Failure::Cancel) {
      // The tool would stay silent for 30 s: a run that ends within 15 s of
      // the request was cancelled, one that does not was not.
      const bool sent = g_cancelAt != 0;
      const DWORD ms = sent ? ended - g_cancelAt : 0;
      if (sent) cancelMs.push_back(ms);
      ok = ok && untouched && sent && g_cancelAnswer == 1 && ms < 15000 &&
           commands == std::vector<int>{16, 1, 0, 0, 0};
      if (!sent) std::printf("soak: run %d: the tool never said it was loading; no cancel was sent\n", run);
      else if (g_cancelAnswer != 1 || ms >= 15000)
        std::printf("soak: run %d: cancel request not honoured (answer %d, run ended %lu ms after it)\n", run,
                    int(g_cancelAnswer), ms);
    } else {
      ok = ok && untouched;
    }
    if (f == Failure::Cancel) ++cancelRuns;
    if (f != Failure::None) ++failureRuns;
    if (!ok) {
      ++badRuns;
      std::wstring log = h.LogText();
      std::printf("soak: run %d (page %d, kind %d, failure: %s) went wrong; commands:", run, page, int(kind), FailName(f));
      for (int c : commands) std::printf(" %d", c);
      std::printf("\n%ls\n", log.c_str());
      if (badRuns > 5) break;
    }

    if (sampled) {
      h.Pump();
      Sample s = Measure(run, src, temp);
      if (run == warmUp) base = s;
      if (run == 10 || run == 100 || run == total) {
        samples.push_back(s);
        Print(s);
      }
    }
  }

  bool pass = badRuns == 0 && allMeasured;
  if (samples.empty()) {
    std::printf("soak: FAIL: no counts were taken\n");
    pass = false;
  }
  const Sample last = samples.empty() ? Sample{} : samples.back();
  for (const Sample& s : samples) {
    if (s.handles < 0 || s.gdi < 0 || s.user < 0 || s.privateBytes < 0 || s.tempFiles < 0) {
      std::printf("soak: FAIL: a count could not be taken at run %d\n", s.runs);
      pass = false;
    }
  }
  for (const Sample& s : samples) {
    if (s.tempFiles != 0) {
      std::printf("soak: FAIL: %d files left in the temporary folder at run %d\n", s.tempFiles, s.runs);
      pass = false;
    }
  }
  if (total > warmUp && base.runs == warmUp) {
    for (const Sample& s : samples) {
      if (s.runs <= warmUp) continue;
      if (s.handles != base.handles || s.gdi != base.gdi || s.user != base.user) {
        std::printf("soak: FAIL: at run %d handles/GDI/USER %ld/%ld/%ld, after warm-up (run %d) %ld/%ld/%ld\n",
                    s.runs, s.handles, s.gdi, s.user, warmUp, base.handles, base.gdi, base.user);
        pass = false;
      }
    }
    const long long growth = last.privateBytes - base.privateBytes;
    std::printf("soak: private bytes grew by %lld from run %d to run %d (bound %lld)\n", growth, warmUp,
                last.runs, growthBound);
    if (growth > growthBound) {
      std::printf("soak: FAIL: private bytes grew more than the bound\n");
      pass = false;
    }
  }
  std::printf("soak: %d runs, %d of them failures of the tool (%d cancelled), %d on a %d x %d image, %d wrong; "
              "%.0f ms a run\n",
              last.runs, failureRuns, cancelRuns, largeRuns, kLargeW, kLargeH, badRuns,
              double(GetTickCount() - started) / std::max(1, last.runs));
  if (!cancelMs.empty()) {
    std::vector<DWORD> sorted = cancelMs;
    std::sort(sorted.begin(), sorted.end());
    std::printf("soak: cancel latency over %zu cancelled runs: min %lu ms, median %lu ms, max %lu ms\n", sorted.size(),
                sorted.front(), sorted[sorted.size() / 2], sorted.back());
  }

  h.Finalize();
  h.Pump();
  h.Unload();
  DeleteFileW((config + L"Tolvane.ini").c_str());
  RemoveDirectoryW(config.c_str());
  RemoveDirectoryW(temp.c_str());
  std::printf("soak: %s\n", pass ? "PASS" : "FAIL");
  return pass ? 0 : 1;
}
