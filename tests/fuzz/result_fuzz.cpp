// Any TIFF file bytes as the tool's result, read by the strip reader into host
// planes of exactly the host's size: the planes stay untouched unless the read
// succeeds, and no read or write leaves the picture or the planes (the
// sanitizer watches both; the planes are sized exactly). Only files that are
// TIFF by their first bytes are read: the tool writes TIFF, and the other
// decoders of the system's FreeImage (not built with the sanitizers) have
// faults of their own that say nothing about the reader.
#include <FreeImage.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "imaging/result_reader.h"
#include "imaging/tiff_strip_reader.h"
#include "platform/platform.h"

using namespace tolvane;

namespace {

std::string g_file;
constexpr uint32_t kUntouched = 0x7FA5A5A5u;  // a NaN no conversion writes

// Largest host the exact-size case makes, in pixels.
constexpr uint64_t kMaxHostPixels = uint64_t(1) << 22;

std::vector<float> Plane(size_t n) {
  std::vector<float> p(n);
  for (float& v : p) std::memcpy(&v, &kUntouched, 4);
  return p;
}

bool Untouched(const std::vector<float>& p) {
  for (float v : p) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    if (u != kUntouched) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_file = platform::ToUtf8(platform::TempFolder()) + "tolvane-fuzz-result-" + std::to_string(getpid()) + ".tif";
  std::atexit([] { std::remove(g_file.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Byte 0: bits 0-1 the host's shape (0, 1: the picture's own size; 2: one
  // pixel more in width; 3: one row fewer), bit 2 whole-number data, bits 3-4
  // the planes (colour, mono with its own blue plane, mono in one array),
  // bits 5-7 the inverse scale.
  const uint8_t mode = data[0];
  const bool isInteger = mode & 4;
  const int planes = (mode >> 3) & 3;
  const float inverseScale = float(1 << ((mode >> 5) & 7)) / 4.0f;
  // Classic and big TIFF, either byte order.
  static const uint8_t kTiff[][4] = {{'I', 'I', 42, 0}, {'M', 'M', 0, 42}, {'I', 'I', 43, 0}, {'M', 'M', 0, 43}};
  bool tiff = false;
  for (const auto& magic : kTiff) tiff = tiff || (size >= 5 && std::memcmp(data + 1, magic, 4) == 0);
  if (!tiff) return 0;
  {
    FILE* f = std::fopen(g_file.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
  }
  const std::wstring file = platform::FromUtf8(g_file);

  // The picture's size as FreeImage sees it, for a host of the same size.
  int width = 1, height = 1;
  if (FIBITMAP* dib = LoadResultDib(file, FIF_LOAD_NOPIXELS)) {
    width = int(FreeImage_GetWidth(dib));
    height = int(FreeImage_GetHeight(dib));
    FreeImage_Unload(dib);
  }
  if ((mode & 3) == 2) ++width;
  if ((mode & 3) == 3 && height > 1) --height;
  if (width < 1 || height < 1 || uint64_t(width) * uint64_t(height) > kMaxHostPixels) return 0;

  const size_t n = size_t(width) * size_t(height);
  std::vector<float> p0 = Plane(n), p2, p3;
  float *q0 = p0.data(), *q2 = q0, *q3 = q0;
  if (planes == 0) {
    p2 = Plane(n);
    p3 = Plane(n);
    q2 = p2.data();
    q3 = p3.data();
  } else if (planes == 1) {
    p3 = Plane(n);
    q3 = p3.data();
  }
  // The reader's own path for TIFF results. What it leaves to FreeImage goes
  // to FreeImage's own TIFF decoder, whose assertions in the system's build
  // fire on layouts it cannot take (AssignPixel) and say nothing about ours.
  ResultStatus s = ResultStatus::Ok;
  if (!ReadTiffResultInStrips(file, q0, q2, q3, inverseScale, width, height, isInteger, &s)) {
    FUZZ_CHECK(Untouched(p0) && Untouched(p2) && Untouched(p3));
    return 0;
  }
  if (s != ResultStatus::Ok) FUZZ_CHECK(Untouched(p0) && Untouched(p2) && Untouched(p3));
  return 0;
}
