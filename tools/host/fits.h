// Minimal FITS reading and writing for the stand-in host's demo images:
// a primary array of 8, 16, 32 bit integers or 32/64 bit floats, 2 or 3 axes.
#pragma once
#include <string>
#include <vector>

namespace host {

struct FitsImage {
  int width = 0, height = 0, planes = 0;  // planes: 1 (mono) or 3 (R, G, B)
  std::vector<float> data;                // plane after plane, row 0 = bottom
};

bool ReadFits(const std::wstring& path, FitsImage& out, std::string& error);
bool WriteFits(const std::wstring& path, const FitsImage& image);

}  // namespace host
