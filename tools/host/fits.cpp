/*
 * Reads and writes FITS images. ReadFits collects 80-byte header cards up to END into a
 * key-to-value map and seeks to the next 2880-byte block. It then decodes big-endian samples for
 * BITPIX 8, 16, 32, -32 or -64, applying BZERO and BSCALE, into floats. WriteFits writes a minimal
 * header and 32-bit float data, each padded to 2880-byte blocks, for one or three planes.
 */
#include "fits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>

namespace host {
namespace {

// Converts each wchar_t to char one by one, so only characters that fit a char pass unchanged.
std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// The key is left-justified in 8 columns, followed by '= ' and the value right-justified to end at
// column 30, then padded with spaces to 80.
std::string Card(const std::string& key, const std::string& value) {
  char buf[81];
  std::snprintf(buf, sizeof buf, "%-8s= %20s", key.c_str(), value.c_str());
  std::string s(buf);
  s.resize(80, ' ');
  return s;
}

}  // namespace

bool ReadFits(const std::wstring& path, FitsImage& out, std::string& error) {
  std::ifstream f(Narrow(path), std::ios::binary);
  if (!f) {
    error = "cannot open";
    return false;
  }
  std::map<std::string, std::string> keys;
  char card[81] = {};
  size_t headerBytes = 0;
  bool end = false;
  while (!end && f.read(card, 80)) {
    headerBytes += 80;
    std::string c(card, 80);
    std::string key = c.substr(0, 8);
    key.erase(key.find_last_not_of(' ') + 1);
    if (key == "END") end = true;
    else if (c.size() > 10 && c[8] == '=') keys[key] = c.substr(10, 70);
  }
  if (!end) {
    error = "no END card";
    return false;
  }
  // Data starts at the next multiple of 2880: 6 cards (480 bytes) give offset 2880, and 37 cards
  // (2960 bytes) give 5760.
  f.seekg(std::streamoff((headerBytes + 2879) / 2880 * 2880));
  auto num = [&](const char* k, double d) { return keys.count(k) ? std::atof(keys[k].c_str()) : d; };
  int bitpix = int(num("BITPIX", 0)), naxis = int(num("NAXIS", 0));
  out.width = int(num("NAXIS1", 0));
  out.height = int(num("NAXIS2", 0));
  // NAXIS3 counts only when NAXIS is 3 or more, and defaults to 1 when missing.
  out.planes = naxis >= 3 ? int(num("NAXIS3", 1)) : 1;
  double bzero = num("BZERO", 0), bscale = num("BSCALE", 1);
  if (naxis < 2 || out.width <= 0 || out.height <= 0 || (out.planes != 1 && out.planes != 3)) {
    error = "unsupported axes";
    return false;
  }
  size_t n = size_t(out.width) * size_t(out.height) * size_t(out.planes);
  // Bytes per sample: BITPIX 16 gives 2, -32 gives 4, -64 gives 8; a missing BITPIX gives 0, which
  // is rejected below.
  size_t bytes = size_t(std::abs(bitpix) / 8);
  std::vector<unsigned char> raw(n * bytes);
  if (bytes == 0 || !f.read(reinterpret_cast<char*>(raw.data()), std::streamsize(raw.size()))) {
    error = "short data";
    return false;
  }
  out.data.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char* p = &raw[i * bytes];
    uint64_t u = 0;
    // Bytes 12 34 give u = 0x1234; u holds the value, so the float and double cases reinterpret
    // its bits in host order.
    for (size_t k = 0; k < bytes; ++k) u = (u << 8) | p[k];  // big-endian
    double v;
    switch (bitpix) {
      case 8: v = double(uint8_t(u)); break;
      case 16: v = double(int16_t(uint16_t(u))); break;
      case 32: v = double(int32_t(uint32_t(u))); break;
      case -32: { uint32_t b = uint32_t(u); float x; std::memcpy(&x, &b, 4); v = x; break; }
      case -64: { double x; std::memcpy(&x, &u, 8); v = x; break; }
      // An unknown BITPIX with a nonzero byte count is caught here, at the first sample, after the
      // data has been read.
      default: error = "unsupported BITPIX"; return false;
    }
    // Physical value = BZERO + BSCALE * stored: a 16-bit -32768 with BZERO 32768 gives 0.
    out.data[i] = float(bzero + bscale * v);
  }
  return true;
}

bool WriteFits(const std::wstring& path, const FitsImage& img) {
  std::string h;
  h += Card("SIMPLE", "T");
  h += Card("BITPIX", "-32");
  h += Card("NAXIS", img.planes == 3 ? "3" : "2");
  h += Card("NAXIS1", std::to_string(img.width));
  h += Card("NAXIS2", std::to_string(img.height));
  if (img.planes == 3) h += Card("NAXIS3", "3");
  std::string end = "END";
  end.resize(80, ' ');
  h += end;
  h.resize((h.size() + 2879) / 2880 * 2880, ' ');
  std::vector<unsigned char> body(img.data.size() * 4);
  for (size_t i = 0; i < img.data.size(); ++i) {
    uint32_t b;
    std::memcpy(&b, &img.data[i], 4);
    // Most significant byte first.
    for (int k = 0; k < 4; ++k) body[i * 4 + size_t(k)] = uint8_t(b >> (24 - 8 * k));
  }
  // The data is padded with zero bytes, the header with spaces.
  body.resize((body.size() + 2879) / 2880 * 2880, 0);
  std::ofstream f(Narrow(path), std::ios::binary);
  f.write(h.data(), std::streamsize(h.size()));
  f.write(reinterpret_cast<const char*>(body.data()), std::streamsize(body.size()));
  // Fails if the open or either write failed.
  return bool(f);
}

}  // namespace host
