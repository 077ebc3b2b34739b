/*
 * Places the preview's crop in the host image and copies its samples out. CentredCrop builds the
 * default crop and passes it through FitCrop, which every crop can go through to stay inside the
 * image. ReadHostImage asks the host for the current image's size and plane pointers. CopyCrop
 * then copies the crop's rows from those planes into vectors it owns, keeping the host's
 * bottom-first row order.
 */
#include "dialog/preview.h"

#include <algorithm>
#include <cstring>

#include "dialog/run/host_callback.h"

namespace tolvane {

PreviewCrop FitCrop(PreviewCrop crop, int imageWidth, int imageHeight) {
  // Sides first, so the corner's range below is known; e.g. x 900, width 512 in a 1000-wide image
  // gives x 488.
  crop.width = std::clamp(crop.width, 1, std::max(imageWidth, 1));
  crop.height = std::clamp(crop.height, 1, std::max(imageHeight, 1));
  crop.x = std::clamp(crop.x, 0, std::max(imageWidth - crop.width, 0));
  crop.y = std::clamp(crop.y, 0, std::max(imageHeight - crop.height, 0));
  return crop;
}

PreviewCrop CentredCrop(int imageWidth, int imageHeight, int size) {
  PreviewCrop c;
  c.width = std::min(size, imageWidth);
  c.height = std::min(size, imageHeight);
  // E.g. 1000 x 300 with size 512: 512 x 300 at x 244, y 0.
  c.x = (imageWidth - c.width) / 2;
  c.y = (imageHeight - c.height) / 2;
  return FitCrop(c, imageWidth, imageHeight);
}

PreviewPlanes CopyCrop(const float* plane0, const float* plane2, const float* plane3, bool isColour,
                       int imageWidth, int imageHeight, const PreviewCrop& crop) {
  PreviewPlanes p;
  p.width = crop.width;
  p.height = crop.height;
  p.isColour = isColour;
  const size_t count = size_t(crop.width) * size_t(crop.height);
  p.plane0.resize(count);
  if (isColour) {
    p.plane2.resize(count);
    p.plane3.resize(count);
  }
  // The crop's bottom row is host row imageHeight - y - height (row 0 at the bottom).
  const size_t bottom = size_t(imageHeight - crop.y - crop.height);
  for (int r = 0; r < crop.height; ++r) {
    const size_t from = (bottom + size_t(r)) * size_t(imageWidth) + size_t(crop.x);
    const size_t to = size_t(r) * size_t(crop.width);
    const size_t bytes = size_t(crop.width) * sizeof(float);
    std::memcpy(&p.plane0[to], plane0 + from, bytes);
    if (isColour) {
      std::memcpy(&p.plane2[to], plane2 + from, bytes);
      std::memcpy(&p.plane3[to], plane3 + from, bytes);
    }
  }
  return p;
}

HostImage ReadHostImage() {
  HostImage im;
  const intptr_t image = CallHost(hcCurrentImage, kCurrentImageSelector, 0, 0);
  if (image == 0) return im;
  im.handle = image;
  int32_t width = 0, height = 0;
  CallHost(hcGetSize, image, reinterpret_cast<intptr_t>(&width), reinterpret_cast<intptr_t>(&height));
  CallHost(hcGetPlane, image, reinterpret_cast<intptr_t>(&im.plane0), 0);
  CallHost(hcGetPlane, image, reinterpret_cast<intptr_t>(&im.plane2), 2);
  CallHost(hcGetPlane, image, reinterpret_cast<intptr_t>(&im.plane3), 3);
  im.width = width;
  im.height = height;
  // A monochrome image gives plane 0 for every index.
  im.isColour = im.plane0 != im.plane2;
  return im;
}

std::wstring PreviewLogLine(const PreviewCrop& crop, int imageWidth, int imageHeight) {
  // Only ints are formatted, so the line needs no locale.
  auto n = [](int v) { return std::to_wstring(v); };
  return L"Preview of " + n(crop.width) + L" x " + n(crop.height) + L" pixels at left " + n(crop.x) + L", top " +
         n(crop.y) + L" of the " + n(imageWidth) + L" x " + n(imageHeight) + L" image.";
}

}  // namespace tolvane
