// Small helpers shared by the imaging tests: a scratch folder, file bytes,
// little-endian byte building, and running the libtiff tools.
#pragma once
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace imaging_test {

// A fresh folder under the temporary folder, removed with its files at the end.
class ScratchDir {
 public:
  ScratchDir() {
    std::string t = platform::ToUtf8(platform::TempFolder()) + "tolvane-imaging-XXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back('\0');
    path_ = mkdtemp(buf.data()) ? buf.data() : "";
  }
  ~ScratchDir() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  std::wstring WPath(const std::string& name) const { return platform::FromUtf8(Path(name)); }

 private:
  std::string path_;
};

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::vector<uint8_t> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

inline bool Exists(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// Little-endian bytes, built field by field.
struct Le {
  std::vector<uint8_t> b;
  Le& u16(uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); return *this; }
  Le& u32(uint32_t v) { u16(v & 0xFFFF); return u16(v >> 16); }
  Le& f32(float v) { uint32_t u; std::memcpy(&u, &v, 4); return u32(u); }
  Le& text(const char* s, size_t n) { b.insert(b.end(), s, s + n); return *this; }
  Le& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
  // A directory entry: tag, type, count, then a 32-bit value (SHORTs in its low half).
  Le& entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    return u16(tag).u16(type).u32(count).u32(value);
  }
};

inline uint16_t GetLe16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
inline uint32_t GetLe32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline float GetLeFloat(const std::vector<uint8_t>& b, size_t at) {
  uint32_t u = GetLe32(b, at);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Standard output (and error when asked) of a shell command; ok false when it
// could not run or exited non-zero.
inline std::string Run(const std::string& command, bool* ok = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    if (ok) *ok = false;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  if (ok) *ok = status == 0;
  return out;
}

inline bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The strip bytes as libtiff decodes them (tiffinfo -d), in file order.
inline std::vector<uint8_t> LibtiffStripBytes(const std::string& path, std::string* info = nullptr) {
  bool ok = false;
  std::string text = Run("tiffinfo -d '" + path + "' 2>&1", &ok);
  if (info) *info = text;
  std::vector<uint8_t> bytes;
  size_t at = text.find("Strip 0:");
  if (!ok || at == std::string::npos) return bytes;
  const char* p = text.c_str() + at + 8;
  while (*p) {
    char* end;
    unsigned long v = std::strtoul(p, &end, 16);
    if (end == p) break;
    bytes.push_back(uint8_t(v));
    p = end;
  }
  return bytes;
}

// Saves a picture of the given type through FreeImage (uncompressed TIFF
// unless told otherwise); value(x, y, channel) gives each sample, y counted
// from the bottom row as the buffer stores it.
template <typename Sample, typename Fn>
bool SaveWithFreeImage(const std::string& path, FREE_IMAGE_TYPE type, int w, int h, int channels,
                       Fn value, FREE_IMAGE_FORMAT fif = FIF_TIFF, int flags = TIFF_NONE) {
  FIBITMAP* dib = FreeImage_AllocateT(type, w, h);
  if (!dib) return false;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<Sample*>(FreeImage_GetScanLine(dib, y));
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) row[x * channels + c] = Sample(value(x, y, c));
  }
  bool ok = FreeImage_Save(fif, dib, path.c_str(), flags) != 0;
  FreeImage_Unload(dib);
  return ok;
}

}  // namespace imaging_test
