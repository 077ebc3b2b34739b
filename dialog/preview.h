// The preview's crop: where it lies in the host image and its samples copied
// into planes of our own, so that a preview never writes into the host's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

// A rectangle of the host image as the picture shows it: x counts columns from
// the left, y rows from the top (the host's planes hold the bottom row first).
struct PreviewCrop {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PreviewCrop& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

constexpr int kPreviewCropSize = 512;

// The crop moved and cut so that it lies inside an image of imageWidth x
// imageHeight (both at least 1): each side limited to 1..the image's, then
// the corner moved in.
PreviewCrop FitCrop(PreviewCrop crop, int imageWidth, int imageHeight);

// size x size in the middle (halves toward the top left), or the whole side
// where the image is smaller.
PreviewCrop CentredCrop(int imageWidth, int imageHeight, int size = kPreviewCropSize);

// Planes of a crop in the host's layout: width x height floats each, sample
// (x, y) at y * width + x, row 0 the crop's bottom row. A monochrome crop
// keeps plane0 alone, and P2 and P3 give it, as the host does.
struct PreviewPlanes {
  int width = 0, height = 0;
  bool isColour = false;
  std::vector<float> plane0, plane2, plane3;

  float* P0() { return plane0.data(); }
  float* P2() { return isColour ? plane2.data() : plane0.data(); }
  float* P3() { return isColour ? plane3.data() : plane0.data(); }
  bool Empty() const { return plane0.empty(); }
};

// Copies crop (inside the image) out of the host's planes; for a monochrome
// image plane2 and plane3 are not read.
PreviewPlanes CopyCrop(const float* plane0, const float* plane2, const float* plane3, bool isColour,
                       int imageWidth, int imageHeight, const PreviewCrop& crop);

// The host's current image as commands 16, 1 and 0 give it (the only
// commands a preview sends). The planes are the host's: read them, never
// write them, and never keep them past the handler that asked.
struct HostImage {
  intptr_t handle = 0;  // 0: no image is open (nothing else was asked)
  int width = 0, height = 0;
  bool isColour = false;
  float* plane0 = nullptr;
  float* plane2 = nullptr;
  float* plane3 = nullptr;
  bool Usable() const {
    return width > 0 && height > 0 && plane0 != nullptr && (!isColour || (plane2 != nullptr && plane3 != nullptr));
  }
};
// Without an open image (or a host): an empty one.
HostImage ReadHostImage();

// The preview's first log line: that it is a preview and where its crop lies.
std::wstring PreviewLogLine(const PreviewCrop& crop, int imageWidth, int imageHeight);

}  // namespace tolvane
