// The pictures behind the format samples, as formulas: make_samples.cpp
// writes them (directly, or as PPM/PGM that ImageMagick then converts), and
// the Windows tests compute the pixels they expect from the same formulas.
// Coordinates: x from the left, y from the top row of the file.
#pragma once
#include <cstdint>

namespace samples {

struct Rgb8 { uint8_t r, g, b; };

// 8-bit colour: four flat quadrants of 32 x 24, so that a lossy codec keeps
// their inner pixels and a flipped or mirrored picture shows.
constexpr int kQuadWidth = 64, kQuadHeight = 48;
inline Rgb8 Quadrant(int x, int y) {
  const bool right = x >= kQuadWidth / 2, bottom = y >= kQuadHeight / 2;
  if (!bottom) return right ? Rgb8{20, 180, 60} : Rgb8{200, 30, 40};
  return right ? Rgb8{240, 240, 240} : Rgb8{30, 60, 220};
}

// 16-bit RGB and grey: every sample different, odd width (padded rows).
constexpr int kWide16Width = 37, kWide16Height = 23;
inline uint16_t Red16(int x, int y) { return uint16_t(1000 * x + 7 * y + 3); }
inline uint16_t Green16(int x, int y) { return uint16_t(65535 - 1500 * x - 11 * y); }
inline uint16_t Blue16(int x, int y) { return uint16_t(257 * y + x); }
inline uint16_t Grey16(int x, int y) { return uint16_t(1700 * x + 13 * y + 5); }

// Half-float RGB (EXR): quarters and eighths, exact in half precision.
constexpr int kExrWidth = 19, kExrHeight = 11;
inline float ExrSample(int x, int y, int channel) { return 0.5f * float(x) + 0.25f * float(y) + 0.125f * float(channel); }

// A linear DNG: three 16-bit samples a pixel, a dark left half and a bright
// right half, every pixel grey.
constexpr int kDngWidth = 32, kDngHeight = 24;
inline uint16_t DngSample(int x, int /*y*/) { return x < kDngWidth / 2 ? 4000 : 40000; }

// A raw G3 fax page of the standard width: white with one black rectangle.
constexpr int kFaxWidth = 1728, kFaxHeight = 40;
inline bool FaxBlack(int x, int y) { return x >= 100 && x < 300 && y >= 10 && y < 30; }

}  // namespace samples
