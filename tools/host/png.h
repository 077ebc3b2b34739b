// A PNG writer for pictures people look at: the demo's screenshot and previews
// and the Windows tests' screenshots. 8-bit RGB, no filtering, zlib-compressed.
// Returns false when the file cannot be written; nothing is left half-written
// on a failure of the compressor (the file is not created then).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// pixels: width x height values 0x00RRGGBB, rows top first.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);

}  // namespace host
