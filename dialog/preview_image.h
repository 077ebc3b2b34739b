// What the Preview window shows: the display stretch taken from the whole
// image, the crop and the thumbnail as pictures, and the mapping between the
// thumbnail and the image. For display only: nothing here reaches the tool or
// the host.
#pragma once
#include <cstdint>

#include "dialog/preview.h"
#include "toolkit/graphics.h"

namespace tolvane {

// Sample values shown black and white; a square-root curve between.
struct DisplayStretch {
  float black = 0.0f;
  float white = 1.0f;
};

// Taken from every sample of the image (all three planes of a colour image):
// 10 % of the samples at or below black, 0.1 % at or above white. NaN and
// infinite samples are not counted. An image with one value throughout (or
// none that counts) still gives white > black: when the 0.1 % value is black
// itself, white is the brightest sample, or black + 1 when there is none above.
DisplayStretch MeasureDisplayStretch(const float* plane0, const float* plane2, const float* plane3, bool isColour,
                                     int width, int height);

// 0 at or below black, 255 at or above white, 255 * sqrt((v - black) / (white - black))
// between, rounded; NaN gives 0.
uint8_t StretchLevel(float v, const DisplayStretch& s);

// The planes (host layout: row 0 at the bottom) as a picture, top row first:
// out is sized width x height; a colour image in colour, a monochrome one in grey.
void RenderPlanes(const float* plane0, const float* plane2, const float* plane3, bool isColour, int width,
                  int height, const DisplayStretch& s, tk::TBitmap& out);
inline void RenderPlanes(PreviewPlanes& p, const DisplayStretch& s, tk::TBitmap& out) {
  RenderPlanes(p.P0(), p.P2(), p.P3(), p.isColour, p.width, p.height, s, out);
}

// The longer side of a thumbnail: the image's when smaller, else maxSide; the
// other side in proportion, rounded, at least 1.
struct ThumbnailSize {
  int width = 0, height = 0;
};
ThumbnailSize ThumbnailSizeFor(int imageWidth, int imageHeight, int maxSide = 256);

// The whole image reduced to ThumbnailSizeFor: each thumbnail pixel the mean
// of the image pixels its area covers (whole pixels), then stretched. NaN and
// infinite samples are left out of a mean; a pixel with none left is black.
void RenderThumbnail(const float* plane0, const float* plane2, const float* plane3, bool isColour, int width,
                     int height, const DisplayStretch& s, int maxSide, tk::TBitmap& out);

// The crop as a rectangle on a thumbnail of thumbWidth x thumbHeight:
// scaled edges, at least one pixel each way, inside the thumbnail. It holds
// the thumbnail pixels whose centres CropAtThumbnailPoint maps into the crop
// (edges rounded half down), so a crop taken at a pixel shows around it.
tk::TRect CropOnThumbnail(const PreviewCrop& crop, int imageWidth, int imageHeight, int thumbWidth,
                          int thumbHeight);

// A crop of cropSize (or the whole side when the image is smaller) centred on
// the image point under thumbnail pixel (tx, ty), moved inside the image.
PreviewCrop CropAtThumbnailPoint(int tx, int ty, int thumbWidth, int thumbHeight, int imageWidth,
                                 int imageHeight, int cropSize);

}  // namespace tolvane
