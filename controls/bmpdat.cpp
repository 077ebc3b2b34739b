/*
 * Encodes a bitmap as a stored-picture record (a 4-byte length, then a 24-bit BMP file) and reads
 * such a record back into TBMPDat. EncodeStoredBitmap writes both BMP headers itself and then the
 * pixel rows. It is used by WriteData and by the two help-glyph records, which render the same art
 * with two palettes. ReadData checks the length prefix, then leaves the BMP decoding to
 * TBitmap::LoadFromBmp.
 */
#include "controls/bmpdat.h"

#include "controls/glyph_art.h"
#include "controls/glyphs.h"

namespace tolvane {

namespace {

void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x));
  v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
// Reads four bytes little-endian, the mirror of Put32; the caller must have at least four bytes at
// d.
uint32_t Get32(const uint8_t* d) {
  return uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
}

// Renders kHelpArt with palette p into a 16 x 16 glyph and stores it at 3779 pixels per metre, the
// same default that WriteData uses.
std::vector<uint8_t> FromArt(ArtPalette p) {
  GlyphTable t = GlyphFromArt(kHelpArt, p);
  tk::TBitmap b;
  LoadGlyph16(b, t);
  return EncodeStoredBitmap(b, 3779);
}

}  // namespace

std::vector<uint8_t> EncodeStoredBitmap(const tk::TBitmap& b, int pixelsPerMetre) {
  std::vector<uint8_t> out;
  if (b.Empty()) {
    Put32(out, 0);
    return out;
  }
  const uint32_t w = uint32_t(b.Width()), h = uint32_t(b.Height());
  // Rows are padded to a multiple of 4 bytes: w = 16 gives 48 (already aligned), w = 5 gives 15
  // rounded up to 16.
  const uint32_t stride = (w * 3 + 3) & ~3u;
  const uint32_t imageSize = stride * h;
  // 54 is the 14-byte file header plus the 40-byte information header; for 16 x 16 this is 54 + 48
  // * 16 = 822.
  const uint32_t fileSize = 54 + imageSize;
  out.reserve(4 + fileSize);
  Put32(out, fileSize);
  // File header: "BM", size, two reserved words, offset of the pixels.
  out.push_back('B');
  out.push_back('M');
  Put32(out, fileSize);
  Put32(out, 0);
  Put32(out, 54);
  // Information header: size, width, height (positive: bottom-up), planes,
  // bits per pixel, no compression, image size, resolution, no palette.
  Put32(out, 40);
  Put32(out, w);
  Put32(out, h);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, imageSize);
  Put32(out, uint32_t(pixelsPerMetre));
  Put32(out, uint32_t(pixelsPerMetre));
  Put32(out, 0);
  Put32(out, 0);
  for (uint32_t row = 0; row < h; ++row) {
    // Rows are written from the bitmap's bottom row up, as a positive height requires.
    int y = int(h - 1 - row);
    for (uint32_t x = 0; x < w; ++x) {
      tk::TColor c = b.Canvas()->GetPixel(int(x), y);  // 0x00BBGGRR
      out.push_back(uint8_t(c >> 16));
      out.push_back(uint8_t(c >> 8));
      out.push_back(uint8_t(c));
    }
    for (uint32_t pad = w * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

bool TBMPDat::ReadData(const uint8_t* data, size_t size) {
  if (!data || size < 4) return false;
  uint32_t length = Get32(data);
  // The earlier size check keeps size - 4 from wrapping; extra bytes after the record are allowed.
  if (length > size - 4) return false;
  if (length == 0) {
    bitmap_.SetSize(0, 0);
    return true;
  }
  tk::TBitmap loaded;
  // Decoding into a temporary and assigning only on success leaves bitmap_ untouched when the BMP
  // is bad.
  if (!loaded.LoadFromBmp(data + 4, length)) return false;
  bitmap_.Assign(loaded);
  return true;
}

std::vector<uint8_t> TBMPDat::WriteData(int pixelsPerMetre) const {
  return EncodeStoredBitmap(bitmap_, pixelsPerMetre);
}

const std::vector<uint8_t>& HelpGlyphLightData() {
  // Built once, on the first call, and shared by every later caller.
  static const std::vector<uint8_t> data = FromArt(
      {tk::RGB(227, 229, 227), tk::RGB(96, 148, 212), tk::RGB(40, 100, 180), tk::RGB(24, 64, 128),
       tk::RGB(255, 255, 255)});
  return data;
}

const std::vector<uint8_t>& HelpGlyphDarkData() {
  static const std::vector<uint8_t> data = FromArt(
      {tk::RGB(88, 88, 88), tk::RGB(150, 196, 246), tk::RGB(98, 156, 226), tk::RGB(70, 120, 188),
       tk::RGB(250, 250, 250)});
  return data;
}

}  // namespace tolvane
