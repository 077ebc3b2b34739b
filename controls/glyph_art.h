// Builds 16 x 16 colour tables from character art (one string per row). The
// characters are '.' key, 'o' rim, 'O' disc, 'd' dark edge, 'w' mark.
#pragma once
#include <array>

#include "toolkit/types.h"

namespace tolvane {

struct ArtPalette {
  tk::TColor key, rim, disc, edge, mark;
};

constexpr std::array<tk::TColor, 256> GlyphFromArt(const char* const (&rows)[16], ArtPalette p) {
  std::array<tk::TColor, 256> t{};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      char ch = rows[y][x];
      tk::TColor c = ch == 'o' ? p.rim : ch == 'O' ? p.disc : ch == 'd' ? p.edge : ch == 'w' ? p.mark : p.key;
      t[size_t(x + 16 * y)] = c;
    }
  return t;
}

// A disc with a question mark: the help glyph of the buttons and of the
// dialog's light and dark help pictures.
constexpr const char* kHelpArt[16] = {
    ".....ooooo......", "...ooOOOOOoo....", "..oOOOOOOOOOo...", ".oOOOOwwwwOOOo..",
    ".oOOOwwOOwwOOd..", "oOOOOOOOOwwOOOd.", "oOOOOOOOwwOOOOd.", "oOOOOOOwwOOOOOd.",
    "oOOOOOOwwOOOOOd.", "oOOOOOOOOOOOOOd.", ".oOOOOOwwOOOOd..", ".oOOOOOwwOOOOd..",
    "..oOOOOOOOOOd...", "...ooOOOOOdd....", ".....ddddd......", "................"};

}  // namespace tolvane
