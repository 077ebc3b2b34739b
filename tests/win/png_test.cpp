// The PNG writer of the screenshots and the demo's pictures: its chunks and
// their checksums, read back here byte by byte and inflated with zlib.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/host/png.h"

#include "platform/win32.h"

namespace {

// Reads four bytes as a big-endian number, the byte order PNG uses for chunk lengths, sizes and
// checksums; for example, bytes 00 00 00 03 give 3. The caller keeps at + 3 inside b.
uint32_t Be32(const std::vector<unsigned char>& b, size_t at) {
  return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

TEST(PngWriter, ChunksChecksumsAndPixelsReadBack) {
  char folder[MAX_PATH];
  GetTempPathA(MAX_PATH, folder);
  // The process id in the name keeps test runs in separate processes from writing the same file.
  std::string path = std::string(folder) + "TolvanePngWriter" + std::to_string(GetCurrentProcessId()) + ".png";
  const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
  ASSERT_TRUE(host::WritePng(path, 3, 2, pixels));
  // A 3 by 3 image needs nine pixels, but only six are given.
  EXPECT_FALSE(host::WritePng(path + ".bad", 3, 3, pixels));  // too few pixels

  std::vector<unsigned char> b;
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  for (int c; (c = std::fgetc(f)) != EOF;) b.push_back(static_cast<unsigned char>(c));
  std::fclose(f);
  std::remove(path.c_str());

  const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GE(b.size(), 8u);
  EXPECT_TRUE(std::equal(signature, signature + 8, b.begin()));
  std::vector<std::string> types;
  std::vector<unsigned char> idat;
  // Each chunk is a 4-byte length, a 4-byte type, len data bytes and a 4-byte CRC, so it takes 12
  // + len bytes.
  for (size_t at = 8; at + 12 <= b.size();) {
    uint32_t len = Be32(b, at);
    ASSERT_LE(at + 12 + len, b.size());
    std::string type(b.begin() + long(at + 4), b.begin() + long(at + 8));
    types.push_back(type);
    // The CRC covers the type and the data but not the length, hence len + 4 bytes from at + 4.
    EXPECT_EQ(Be32(b, at + 8 + len), uint32_t(crc32(0, b.data() + at + 4, uInt(len + 4)))) << type;
    if (type == "IHDR") {
      EXPECT_EQ(Be32(b, at + 8), 3u);
      EXPECT_EQ(Be32(b, at + 12), 2u);
      EXPECT_EQ(b[at + 16], 8);  // bits per sample
      EXPECT_EQ(b[at + 17], 2);  // RGB
    }
    // The data may be split over several IDAT chunks, so they are joined before inflating.
    if (type == "IDAT") idat.insert(idat.end(), b.begin() + long(at + 8), b.begin() + long(at + 8 + len));
    at += 12 + len;
  }
  EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // Each of the 2 rows holds one filter byte plus 3 pixels × 3 bytes, which is 10 bytes, so 20 in
  // all.
  std::vector<unsigned char> raw(2 * (1 + 3 * 3));
  uLongf rawSize = uLongf(raw.size());
  ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), uLong(idat.size())), Z_OK);
  EXPECT_EQ(rawSize, raw.size());
  // Each row opens with filter byte 0, and each 0xRRGGBB pixel becomes the bytes R, G, B.
  const std::vector<unsigned char> expected = {0, 255, 0, 0, 0, 255, 0, 0, 0, 255,
                                               0, 0x12, 0x34, 0x56, 255, 255, 255, 0, 0, 0};
  EXPECT_EQ(raw, expected);
}

}  // namespace
