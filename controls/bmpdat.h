// TBMPDat: a non-visual component that carries one bitmap, so a form can keep
// pictures it swaps into controls at run time (the light and dark help glyph).
//
// Stored picture format: a 4-byte little-endian length followed by a complete
// 24-bit BMP file of that length (file header, 40-byte information header,
// bottom-up rows of blue-green-red padded to 4 bytes). An empty bitmap is
// stored as length 0 and nothing else.
#pragma once
#include <cstdint>
#include <vector>

#include "toolkit/classes.h"
#include "toolkit/graphics.h"

namespace tolvane {

class TBMPDat : public tk::TComponent {
 public:
  explicit TBMPDat(tk::TComponent* owner) : tk::TComponent(owner) {}

  // The owned bitmap itself.
  tk::TBitmap& Bitmap() { return bitmap_; }
  // Copies the given bitmap into the owned one (assignment, not adoption).
  void SetBitmap(const tk::TBitmap& b) { bitmap_.Assign(b); }

  // Reads a stored picture into Bitmap; false (Bitmap unchanged) when the
  // record is short, its length disagrees or the BMP cannot be read.
  bool ReadData(const uint8_t* data, size_t size);
  // The stored picture of Bitmap.
  std::vector<uint8_t> WriteData(int pixelsPerMetre = 3779) const;

 private:
  tk::TBitmap bitmap_;
};

// A stored picture (length + 24-bit BMP) of b.
std::vector<uint8_t> EncodeStoredBitmap(const tk::TBitmap& b, int pixelsPerMetre);

// The dialog's help pictures as stored records: a 15-pixel blue disc with a
// white question mark on rgb(227, 229, 227) (light) or, in lighter blues, on
// rgb(88, 88, 88) (dark). 16 x 16, 24 bits: 4 + 822 bytes each.
const std::vector<uint8_t>& HelpGlyphLightData();
const std::vector<uint8_t>& HelpGlyphDarkData();

}  // namespace tolvane
