/*
 * Encodes 0x00RRGGBB pixels as an 8-bit RGB PNG built whole in memory. Each row gets filter byte 0
 * and then three bytes a pixel, and zlib compresses all rows into one IDAT chunk. IHDR, IDAT and
 * IEND each carry a big-endian length and a CRC-32 of type and data. The file is opened only after
 * compression has succeeded.
 */
#include "png.h"

#include <zlib.h>

#include <cstdio>

namespace host {
namespace {

void Put32(std::vector<unsigned char>& out, uint32_t v) {
  // Most significant byte first, as PNG requires.
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

// Length, type, data, then the CRC of type and data (all big-endian).
void Chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  Put32(out, uint32_t(data.size()));
  // The CRC covers the type and the data but not the length.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return false;
  // Each row: filter type 0 (none), then R, G, B per pixel.
  std::vector<unsigned char> raw;
  // Each row takes 1+3w bytes, so width 4 gives 13.
  raw.reserve(size_t(height) * (1 + 3 * size_t(width)));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
      raw.push_back(static_cast<unsigned char>(p >> 16));
      raw.push_back(static_cast<unsigned char>(p >> 8));
      raw.push_back(static_cast<unsigned char>(p));
    }
  }
  // compressBound is the worst-case size. compress2 then replaces packedSize with the real size,
  // which the resize keeps.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6) != Z_OK) return false;
  packed.resize(packedSize);

  std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<unsigned char> header;
  Put32(header, uint32_t(width));
  Put32(header, uint32_t(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter choice, no interlace
  Chunk(file, "IHDR", header);
  Chunk(file, "IDAT", packed);
  Chunk(file, "IEND", {});

  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  // fclose can fail while flushing buffered data, so its result decides success along with
  // fwrite's.
  return std::fclose(f) == 0 && ok;
}

}  // namespace host
