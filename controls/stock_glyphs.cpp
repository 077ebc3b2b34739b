// The stock glyph pictures, drawn as character art: '.' is the key colour
// (white), 'o' the lighter rim, 'O' the disc, 'd' its darker lower-right edge
// and 'w' the near-white question mark.
#include "controls/glyph_art.h"
#include "controls/glyphs.h"

namespace tolvane {

namespace {

constexpr const char* kTick[16] = {
    ".....ooooo......", "...ooOOOOOoo....", "..oOOOOOOOOOo...", ".oOOOOOOOOOOOo..",
    ".oOOOOOOOOO.Od..", "oOOOOOOOOO..OOd.", "oOOOOOOOO..OOOd.", "oOO..OOO..OOOOd.",
    "oOOO..O..OOOOOd.", "oOOOO...OOOOOOd.", ".oOOOO.OOOOOOd..", ".oOOOOOOOOOOOd..",
    "..oOOOOOOOOOd...", "...ooOOOOOdd....", ".....ddddd......", "................"};

constexpr const char* kCross[16] = {
    ".....ooooo......", "...ooOOOOOoo....", "..oOOOOOOOOOo...", ".oOOOOOOOOOOOo..",
    ".oOO..OOO..OOd..", "oOOOO..O..OOOOd.", "oOOOOO...OOOOOd.", "oOOOOO...OOOOOd.",
    "oOOOO..O..OOOOd.", "oOOO..OOO..OOOd.", ".oOOOOOOOOOOOd..", ".oOOOOOOOOOOOd..",
    "..oOOOOOOOOOd...", "...ooOOOOOdd....", ".....ddddd......", "................"};

}  // namespace

const GlyphTable StockGlyphOk = GlyphFromArt(
    kTick, {tk::clWhite, tk::RGB(128, 192, 96), tk::RGB(77, 156, 40), tk::RGB(48, 108, 24), tk::clWhite});
const GlyphTable StockGlyphCancel = GlyphFromArt(
    kCross, {tk::clWhite, tk::RGB(236, 136, 126), tk::RGB(209, 80, 68), tk::RGB(158, 52, 42), tk::clWhite});
const GlyphTable StockGlyphHelp = GlyphFromArt(
    kHelpArt, {tk::clWhite, tk::RGB(112, 160, 204), tk::RGB(67, 119, 168), tk::RGB(40, 80, 124),
               tk::RGB(250, 250, 250)});

}  // namespace tolvane
