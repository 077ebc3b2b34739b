#include "dialog/preview_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace tolvane {

namespace {

inline uint32_t BitsOf(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
// Infinities and NaNs have every exponent bit set.
inline bool FiniteBits(uint32_t b) { return (b & 0x7F800000u) != 0x7F800000u; }
// A float's bits turned into an unsigned key that sorts as the values do
// (negatives reversed, positives above them), so that ranks can be found on
// integers.
inline uint32_t OrderKey(uint32_t b) { return (b & 0x80000000u) ? ~b : (b | 0x80000000u); }
inline float FromOrderKey(uint32_t k) {
  const uint32_t b = (k & 0x80000000u) ? (k & 0x7FFFFFFFu) : ~k;
  float v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// The bucket of a 65536-bucket histogram that holds the sample of the given
// rank (0 = the least), and that sample's rank inside the bucket.
void FindRank(const std::vector<uint64_t>& hist, uint64_t rank, uint32_t& bucket, uint64_t& rankInBucket) {
  uint64_t below = 0;
  for (uint32_t b = 0; b < hist.size(); ++b) {
    if (below + hist[b] > rank) {
      bucket = b;
      rankInBucket = rank - below;
      return;
    }
    below += hist[b];
  }
  bucket = uint32_t(hist.size() - 1);
  rankInBucket = 0;
}

// a * num / den rounded half down, for a >= 0 and num, den > 0.
int ScaleHalfDown(int64_t a, int64_t num, int64_t den) {
  const int64_t n = 2 * a * num - den, d = 2 * den;
  return int(n >= 0 ? (n + d - 1) / d : -((-n) / d));
}

// The first image pixel of thumbnail pixel t, when n image pixels make tn
// thumbnail pixels.
inline int BlockStart(int t, int n, int tn) { return int(int64_t(t) * n / tn); }

inline uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

}  // namespace

// Exact at every size, by histogram refinement (a radix selection on the
// order keys): one pass counts the keys' upper 16 bits, a second counts the
// lower 16 bits of the samples in the two buckets that hold the wanted ranks.
// Two reads of the planes and no copy of them: a 61 MP colour frame (183 M
// samples) takes under a second, a sixth of a selection on a copy.
DisplayStretch MeasureDisplayStretch(const float* plane0, const float* plane2, const float* plane3, bool isColour,
                                     int width, int height) {
  DisplayStretch s;
  if (!plane0 || width <= 0 || height <= 0) return s;
  if (isColour && (!plane2 || !plane3)) return s;
  const size_t n = size_t(width) * size_t(height);
  const float* planes[3] = {plane0, plane2, plane3};
  const int planeCount = isColour ? 3 : 1;

  // Four interleaved counters per bucket: a sky background puts most samples
  // into a few buckets, and one counter would make each increment wait for the
  // last. 32-bit counters, emptied into the totals every kChunk samples.
  constexpr size_t kChunk = size_t(1) << 30;
  std::vector<uint64_t> upper(65536, 0);
  std::vector<uint32_t> part(4 * 65536);
  for (int p = 0; p < planeCount; ++p) {
    for (size_t start = 0; start < n; start += kChunk) {
      const float* src = planes[p] + start;
      const size_t m = std::min(kChunk, n - start);
      std::fill(part.begin(), part.end(), 0u);
      uint32_t* h = part.data();
      size_t i = 0;
      for (; i + 4 <= m; i += 4) {
        ++h[OrderKey(BitsOf(src[i])) >> 16];
        ++h[65536 + (OrderKey(BitsOf(src[i + 1])) >> 16)];
        ++h[2 * 65536 + (OrderKey(BitsOf(src[i + 2])) >> 16)];
        ++h[3 * 65536 + (OrderKey(BitsOf(src[i + 3])) >> 16)];
      }
      for (; i < m; ++i) ++h[OrderKey(BitsOf(src[i])) >> 16];
      for (size_t b = 0; b < 65536; ++b)
        upper[b] += uint64_t(h[b]) + h[65536 + b] + h[2 * 65536 + b] + h[3 * 65536 + b];
    }
  }
  // The infinities and NaNs fill whole buckets of their own: 0x0000-0x007F
  // (sign set) and 0xFF80-0xFFFF (sign clear). They are not counted.
  std::fill(upper.begin(), upper.begin() + 0x80, 0);
  std::fill(upper.begin() + 0xFF80, upper.end(), 0);
  uint64_t counted = 0;
  for (uint64_t c : upper) counted += c;
  if (counted == 0) return s;

  // black: the least value with at least 10 % of the samples at or below it;
  // white: the greatest with at least 0.1 % at or above it.
  const uint64_t blackRank = (counted + 9) / 10 - 1;
  const uint64_t whiteRank = counted - (counted + 999) / 1000;
  uint32_t blackBucket, whiteBucket;
  uint64_t blackIn, whiteIn;
  FindRank(upper, blackRank, blackBucket, blackIn);
  FindRank(upper, whiteRank, whiteBucket, whiteIn);

  std::vector<uint64_t> lowerBlack(65536, 0), lowerWhite(65536, 0);
  for (int p = 0; p < planeCount; ++p) {
    const float* src = planes[p];
    for (size_t i = 0; i < n; ++i) {
      const uint32_t k = OrderKey(BitsOf(src[i]));  // both buckets are finite ones
      const uint32_t hi = k >> 16;
      if (hi == blackBucket) ++lowerBlack[k & 0xFFFFu];
      if (hi == whiteBucket) ++lowerWhite[k & 0xFFFFu];
    }
  }
  uint32_t blackLow, whiteLow;
  uint64_t unused;
  FindRank(lowerBlack, blackIn, blackLow, unused);
  FindRank(lowerWhite, whiteIn, whiteLow, unused);
  s.black = FromOrderKey(blackBucket << 16 | blackLow);
  s.white = FromOrderKey(whiteBucket << 16 | whiteLow);

  // Nearly all samples alike (a dark frame with a few stars): the brightest
  // sample shows white; a constant image a unit above black. white > black
  // always, so a stretch never divides by zero.
  if (!(s.white > s.black)) {
    float brightest = s.black;
    for (int p = 0; p < planeCount; ++p)
      for (size_t i = 0; i < n; ++i)
        if (std::isfinite(planes[p][i])) brightest = std::max(brightest, planes[p][i]);
    s.white = brightest > s.black ? brightest : s.black + 1.0f;
    if (!(s.white > s.black)) s.white = std::nextafter(s.black, std::numeric_limits<float>::infinity());
  }
  return s;
}

uint8_t StretchLevel(float v, const DisplayStretch& s) {
  if (!(v > s.black)) return 0;  // NaN too
  if (v >= s.white) return 255;
  // In double: white - black may be too small or too large for float.
  const double t = (double(v) - double(s.black)) / (double(s.white) - double(s.black));
  return uint8_t(std::lround(255.0 * std::sqrt(t)));
}

void RenderPlanes(const float* plane0, const float* plane2, const float* plane3, bool isColour, int width,
                  int height, const DisplayStretch& s, tk::TBitmap& out) {
  out.SetSize(width, height);
  uint32_t* px = out.Pixels();
  // No picture (or no memory for one): nothing to paint.
  if (!px || out.Width() != width || out.Height() != height || !plane0) return;
  if (isColour && (!plane2 || !plane3)) return;
  for (int r = 0; r < height; ++r) {
    const size_t from = size_t(height - 1 - r) * size_t(width);  // plane row 0 is the bottom
    uint32_t* dst = px + size_t(r) * size_t(width);
    if (isColour) {
      for (int x = 0; x < width; ++x)
        dst[x] = Rgb(StretchLevel(plane0[from + x], s), StretchLevel(plane2[from + x], s),
                     StretchLevel(plane3[from + x], s));
    } else {
      for (int x = 0; x < width; ++x) {
        const uint8_t l = StretchLevel(plane0[from + x], s);
        dst[x] = Rgb(l, l, l);
      }
    }
  }
}

ThumbnailSize ThumbnailSizeFor(int imageWidth, int imageHeight, int maxSide) {
  if (imageWidth <= 0 || imageHeight <= 0) return {};
  maxSide = std::max(maxSide, 1);
  const int64_t longer = std::max(imageWidth, imageHeight), shorter = std::min(imageWidth, imageHeight);
  const int64_t side = std::min<int64_t>(longer, maxSide);
  const int other = std::max(1, int((2 * shorter * side + longer) / (2 * longer)));  // rounded
  return imageWidth >= imageHeight ? ThumbnailSize{int(side), other} : ThumbnailSize{other, int(side)};
}

// One pass over the image, a band of rows per thumbnail row, summed in double.
// NaN and infinite samples are left out of a mean, as the stretch leaves them
// out; a block with none that counts shows black.
void RenderThumbnail(const float* plane0, const float* plane2, const float* plane3, bool isColour, int width,
                     int height, const DisplayStretch& s, int maxSide, tk::TBitmap& out) {
  const ThumbnailSize ts = ThumbnailSizeFor(width, height, maxSide);
  out.SetSize(ts.width, ts.height);
  uint32_t* px = out.Pixels();
  if (!px || out.Width() != ts.width || out.Height() != ts.height || !plane0) return;
  if (isColour && (!plane2 || !plane3)) return;
  const float* planes[3] = {plane0, plane2, plane3};
  const int planeCount = isColour ? 3 : 1;
  const int tw = ts.width, th = ts.height;

  std::vector<int> colStart(size_t(tw) + 1);
  for (int tx = 0; tx <= tw; ++tx) colStart[size_t(tx)] = BlockStart(tx, width, tw);
  std::vector<double> sum(size_t(tw) * 3);
  std::vector<int64_t> skipped(size_t(tw) * 3);
  for (int ty = 0; ty < th; ++ty) {
    std::fill(sum.begin(), sum.end(), 0.0);
    std::fill(skipped.begin(), skipped.end(), 0);
    const int y0 = BlockStart(ty, height, th), y1 = BlockStart(ty + 1, height, th);
    for (int y = y0; y < y1; ++y) {
      const size_t row = size_t(height - 1 - y) * size_t(width);  // picture row y; plane row 0 is the bottom
      for (int p = 0; p < planeCount; ++p) {
        const float* src = planes[p] + row;
        for (int tx = 0; tx < tw; ++tx) {
          double acc = 0;
          int64_t bad = 0;
          const int x1 = colStart[size_t(tx) + 1];
          for (int x = colStart[size_t(tx)]; x < x1; ++x) {
            const float v = src[x];
            const bool ok = FiniteBits(BitsOf(v));
            acc += ok ? double(v) : 0.0;
            bad += ok ? 0 : 1;
          }
          sum[size_t(p) * size_t(tw) + size_t(tx)] += acc;
          skipped[size_t(p) * size_t(tw) + size_t(tx)] += bad;
        }
      }
    }
    uint32_t* dst = px + size_t(ty) * size_t(tw);
    for (int tx = 0; tx < tw; ++tx) {
      const int64_t area = int64_t(y1 - y0) * (colStart[size_t(tx) + 1] - colStart[size_t(tx)]);
      uint8_t level[3];
      for (int p = 0; p < planeCount; ++p) {
        const int64_t counted = area - skipped[size_t(p) * size_t(tw) + size_t(tx)];
        const float mean = counted > 0 ? float(sum[size_t(p) * size_t(tw) + size_t(tx)] / double(counted))
                                       : std::numeric_limits<float>::quiet_NaN();
        level[p] = StretchLevel(mean, s);
      }
      dst[tx] = isColour ? Rgb(level[0], level[1], level[2]) : Rgb(level[0], level[0], level[0]);
    }
  }
}

// The rectangle holds the thumbnail pixels whose centres CropAtThumbnailPoint
// maps into the crop: pixel t's centre lies on image column
// floor((t + 0.5) * W / tw), which is at or right of column a exactly when
// t >= a * tw / W - 0.5, hence the edges rounded half down.
tk::TRect CropOnThumbnail(const PreviewCrop& crop, int imageWidth, int imageHeight, int thumbWidth,
                          int thumbHeight) {
  if (imageWidth <= 0 || imageHeight <= 0 || thumbWidth <= 0 || thumbHeight <= 0) return {};
  const PreviewCrop c = FitCrop(crop, imageWidth, imageHeight);
  auto edges = [](int from, int size, int n, int tn, int& lo, int& hi) {
    lo = std::clamp(ScaleHalfDown(from, tn, n), 0, tn - 1);
    hi = std::clamp(ScaleHalfDown(int64_t(from) + size, tn, n), lo + 1, tn);
  };
  tk::TRect r;
  edges(c.x, c.width, imageWidth, thumbWidth, r.Left, r.Right);
  edges(c.y, c.height, imageHeight, thumbHeight, r.Top, r.Bottom);
  return r;
}

PreviewCrop CropAtThumbnailPoint(int tx, int ty, int thumbWidth, int thumbHeight, int imageWidth,
                                 int imageHeight, int cropSize) {
  if (imageWidth <= 0 || imageHeight <= 0) return {};
  if (thumbWidth <= 0 || thumbHeight <= 0) return CentredCrop(imageWidth, imageHeight, cropSize);
  // A point dragged past the thumbnail's edge counts as on the edge.
  tx = std::clamp(tx, 0, thumbWidth - 1);
  ty = std::clamp(ty, 0, thumbHeight - 1);
  const int ix = int((2 * int64_t(tx) + 1) * imageWidth / (2 * int64_t(thumbWidth)));
  const int iy = int((2 * int64_t(ty) + 1) * imageHeight / (2 * int64_t(thumbHeight)));
  PreviewCrop c;
  c.width = std::clamp(cropSize, 1, imageWidth);
  c.height = std::clamp(cropSize, 1, imageHeight);
  // Halves toward the top left, as CentredCrop: an even side has the point
  // just right of (below) its middle.
  c.x = ix - c.width / 2;
  c.y = iy - c.height / 2;
  return FitCrop(c, imageWidth, imageHeight);
}

}  // namespace tolvane
