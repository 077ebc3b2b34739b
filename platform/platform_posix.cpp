// Native stand-ins for the Windows services: just enough to run everything above
// the platform under tests. Not a product.
#include "platform/platform.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// UTF-8 bytes for the POSIX calls, so a path goes out through ToUtf8 as FromUtf8 would read it
// back.
std::string Narrow(const std::wstring& s) { return ToUtf8(s); }

// The Windows 10 default palette, indexed by COLOR_ number.
constexpr std::array<uint32_t, 31> kLight = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xD77800, 0xF0F0F0};
// A dark palette as a high-contrast or third-party dark theme sets it.
constexpr std::array<uint32_t, 31> kDark = {
    0x303030, 0x000000, 0x404040, 0x303030, 0x2B2B2B, 0x202020, 0x606060, 0xFFFFFF,
    0xFFFFFF, 0xFFFFFF, 0x404040, 0x303030, 0x303030, 0xD77800, 0xFFFFFF, 0x2D2D2D,
    0x505050, 0x8C8C8C, 0xFFFFFF, 0xC0C0C0, 0x606060, 0x141414, 0x464646, 0xFFFFFF,
    0x303030, 0x000000, 0xFFA040, 0x404040, 0x303030, 0xD77800, 0x2B2B2B};

// The table SysColor reads, shared by the whole process: it starts light, UseLightColors and
// UseDarkColors replace all of it, and SetSysColor replaces one entry.
std::array<uint32_t, 31> g_colors = kLight;

}  // namespace

std::wstring TempFolder() {
  const char* t = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp, so s always has a last character to check.
  std::string s = (t && *t) ? t : "/tmp";
  if (s.back() != '/') s += '/';
  return FromUtf8(s);
}

std::wstring ExecutableFolder() {
  char buf[4096];
  // readlink does not add a terminator; the returned length n is used instead. On failure the
  // current folder is used.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return L"./";
  std::string p(buf, size_t(n));
  // For /opt/app/bin/tool this gives /opt/app/bin/; a path with no '/' gives npos + 1 = 0 and so
  // an empty result.
  return FromUtf8(p.substr(0, p.rfind('/') + 1));
}

std::wstring SpecialFolder(int csidl) {
  // Tests point HOME at a scratch folder; the layout mirrors AppData.
  const char* home = std::getenv("HOME");
  if (!home || !*home) return L"";
  // Any value other than CSIDL_APPDATA maps to Local. With HOME=/tmp/h and CSIDL_APPDATA the
  // result is /tmp/h/AppData/Roaming, with no trailing delimiter.
  std::string base = std::string(home) + (csidl == CSIDL_APPDATA ? "/AppData/Roaming" : "/AppData/Local");
  return FromUtf8(base);
}

bool FileExists(const std::wstring& path) {
  struct stat st;
  // stat follows links, so a dangling link fails; anything that is not a directory, sockets and
  // devices included, counts as a file.
  return stat(Narrow(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::wstring& path) {
  struct stat st;
  return stat(Narrow(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::wstring& path) { return unlink(Narrow(path).c_str()) == 0; }

char PathDelimiter() { return '/'; }

uint32_t TickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Milliseconds are truncated to 32 bits, so the value wraps after 2^32 ms, as on Windows;
  // compare two ticks by unsigned subtraction.
  return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

void SleepMs(unsigned ms) {
  // 1500 ms becomes {1 s, 500000000 ns}. A signal ends the sleep early, since the remainder is not
  // slept.
  timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

uint32_t SysColor(int index) {
  // An index outside the table gives 0 rather than a read out of range.
  if (index < 0 || index >= int(g_colors.size())) return 0;
  return g_colors[size_t(index)];
}

void SetSysColor(int index, uint32_t colour) {
  // Only the 0x00BBGGRR bits are stored; an out-of-range index is ignored.
  if (index >= 0 && index < int(g_colors.size())) g_colors[size_t(index)] = colour & 0xFFFFFF;
}

void UseLightColors() { g_colors = kLight; }
void UseDarkColors() { g_colors = kDark; }

int SystemMetric(int index) {
  switch (index) {
    case 2: case 3: case 10: return 17;   // scroll bar and thumb sizes
    case 5: case 6: return 1;             // border
    case 45: case 46: return 2;           // 3-D edge
    default: return 0;
  }
}

// As Windows does: borders and edges keep their pixels, sizes scale (halves up).
int SystemMetricForDpi(int index, int dpi) {
  int v = SystemMetric(index);
  // Example: index 2 at 144 DPI gives (17 * 144 + 48) / 96 = 26, so 25.5 rounds up; a DPI of 0 or
  // less returns the value unscaled.
  if (index == 5 || index == 6 || index == 45 || index == 46 || dpi <= 0) return v;
  return (v * dpi + 48) / 96;
}

uint32_t QueryWindowsBuild() { return 0; }

namespace {
// Key state that SetKeyDown writes and KeyDown reads; keys outside 0..255 read as up and are not
// stored.
bool g_keys[256] = {};
}
bool KeyDown(int virtualKey) { return virtualKey >= 0 && virtualKey < 256 && g_keys[virtualKey]; }
// Native tests hold keys through this; declared in platform_test.h.
void SetKeyDown(int virtualKey, bool down) {
  if (virtualKey >= 0 && virtualKey < 256) g_keys[virtualKey] = down;
}

namespace {
int g_beeps = 0;
}
// No sound is made; the count lets tests check that a beep was asked for.
void Beep(unsigned) { ++g_beeps; }
int BeepCount() { return g_beeps; }

std::wstring FromAnsi(const char* bytes, size_t length) {
  // Latin-1 stands in for the ANSI code page natively.
  std::wstring out;
  out.reserve(length);
  // Each byte becomes the code point of the same value, 0 to 255.
  for (size_t i = 0; i < length; ++i) out.push_back(wchar_t(static_cast<unsigned char>(bytes[i])));
  return out;
}

std::wstring FromUtf8(const std::string& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t n;
    // The lead byte sets the length: 0xxxxxxx is 1 byte, 110xxxxx 2, 1110xxxx 3 and 11110xxx 4.
    // Any other byte becomes one U+FFFD and is skipped.
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
    else if ((c >> 3) == 30) { cp = c & 0x07; n = 4; }
    else { out.push_back(0xFFFD); ++i; continue; }
    // A sequence cut off by the end of the string gives one U+FFFD and ends decoding.
    if (i + n > s.size()) { out.push_back(0xFFFD); break; }
    bool ok = true;
    for (size_t k = 1; k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      // Each continuation byte must be 10xxxxxx. For C3 A9, (0x03 << 6) | 0x29 gives 0xE9. On a
      // bad byte, one U+FFFD is written and decoding starts again at the byte after the lead byte.
      if ((d >> 6) != 2) { ok = false; break; }
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) { out.push_back(0xFFFD); ++i; continue; }
    out.push_back(wchar_t(cp));
    i += n;
  }
  return out;
}

std::string ToUtf8(const std::wstring& w) {
  std::string out;
  for (wchar_t wc : w) {
    // Each wchar_t is taken as a whole code point; U+20AC becomes E2 82 AC.
    uint32_t cp = uint32_t(wc);
    if (cp < 0x80) out.push_back(char(cp));
    else if (cp < 0x800) { out.push_back(char(0xC0 | (cp >> 6))); out.push_back(char(0x80 | (cp & 0x3F))); }
    else if (cp < 0x10000) {
      out.push_back(char(0xE0 | (cp >> 12))); out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (cp >> 18))); out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F))); out.push_back(char(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Nothing is opened: an existing file gives 33, above the header's success bound of 32, and a
// missing one gives 2.
intptr_t ShellOpen(const std::wstring& path) { return FileExists(path) ? 33 : 2; }

}  // namespace platform
