#include "imaging/result_convert.h"

#include <algorithm>

#include "imaging/helper_thread.h"
#include "imaging/sample_kernels.h"

namespace tolvane {
namespace {

// Offset of the row after one that ends at `offset`, from the buffer's start.
inline size_t NextRow(size_t offset, bool padded) { return padded ? (offset + 3) & ~size_t(3) : offset; }

// Planes of more than this many bytes in all are stored past the cache: they
// would not stay in it anyway, and the stores then need not read them first.
constexpr int64_t kStreamBytes = 16 << 20;

constexpr int kParts = 8;

inline bool Stream(int64_t pixelCount, int planes) { return pixelCount * 4 * planes >= kStreamBytes; }

// Walks the buffer row by row; convertRow(source, first pixel index, pixels)
// converts one row, or its first part when pixelCount ends inside it. Rows
// start every `pitch` bytes: padded rows are 4-byte aligned. Large pictures are
// cut into kParts bands of rows, converted by this thread and a helper into
// parts of the planes of their own.
template <typename ConvertRow>
void ForEachRow(const uint8_t* bits, int width, int height, int64_t pixelCount, size_t pixelBytes,
                bool padded, int planes, ConvertRow convertRow) {
  if (width <= 0 || height <= 0 || pixelCount <= 0) return;
  const size_t rowBytes = size_t(width) * pixelBytes;
  const size_t pitch = NextRow(rowBytes, padded);
  const int rows = int(std::min<int64_t>(height, (pixelCount + width - 1) / width));
  auto convertRows = [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const int64_t count = int64_t(y) * width;
      const size_t n = size_t(std::min<int64_t>(width, pixelCount - count));
      convertRow(bits + size_t(y) * pitch, size_t(count), n);
    }
  };
  const size_t work = size_t(pixelCount) * (pixelBytes + 4 * size_t(planes));
  if (rows < 2 || work < ParallelMinimumBytes()) {
    convertRows(0, rows);
    return;
  }
  const int parts = std::min(kParts, rows);
  RunInParts(parts, [&](int part) {
    convertRows(int(int64_t(rows) * part / parts), int(int64_t(rows) * (part + 1) / parts));
  });
}

}  // namespace

void ConvertGrey16(const uint8_t* bits, int width, int height, int64_t pixelCount, float* plane0,
                   float inverseScale, bool isSigned, bool round, bool padded) {
  const samples::Kernels& k = samples::Active();
  ForEachRow(bits, width, height, pixelCount, 2, padded, 1, [&](const uint8_t* src, size_t at, size_t n) {
    k.fromGrey16(src, n, isSigned, inverseScale, round, plane0 + at, Stream(pixelCount, 1));
  });
}

void ConvertRgb16(const uint8_t* bits, int width, int height, int64_t pixelCount, float* plane0,
                  float* plane2, float* plane3, float inverseScale, bool hasAlpha, bool round,
                  bool padded) {
  const samples::Kernels& k = samples::Active();
  ForEachRow(bits, width, height, pixelCount, hasAlpha ? 8 : 6, padded, 3,
             [&](const uint8_t* src, size_t at, size_t n) {
               k.fromRgb16(src, n, hasAlpha, inverseScale, round, plane0 + at, plane2 + at, plane3 + at,
                           Stream(pixelCount, 3));
             });
}

void ConvertGreyFloat(const uint8_t* bits, int width, int height, int64_t pixelCount,
                      float* plane0, float inverseScale) {
  const samples::Kernels& k = samples::Active();
  ForEachRow(bits, width, height, pixelCount, 4, false, 1, [&](const uint8_t* src, size_t at, size_t n) {
    k.fromGreyFloat(src, n, inverseScale, plane0 + at, Stream(pixelCount, 1));
  });
}

void ConvertRgbFloat(const uint8_t* bits, int width, int height, int64_t pixelCount,
                     float* plane0, float* plane2, float* plane3, float inverseScale) {
  const samples::Kernels& k = samples::Active();
  ForEachRow(bits, width, height, pixelCount, 12, false, 3, [&](const uint8_t* src, size_t at, size_t n) {
    k.fromRgbFloat(src, n, inverseScale, plane0 + at, plane2 + at, plane3 + at, Stream(pixelCount, 3));
  });
}

}  // namespace tolvane
