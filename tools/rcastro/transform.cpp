/*
 * Builds the result: a new bitmap of the input's type and depth after one per-mode change. bxt
 * halves each sample, nxt mirrors each row and swaps red and blue, and sxt zeroes samples above a
 * threshold. MakeResult picks the operation and sample width, and TransformRows applies Apply16 or
 * ApplyF to each channel.
 */
#include "transform.h"

#include <cstdint>
#include <cstring>

namespace rcastro {
namespace {

enum class Op { Halve, Mirror, Cut };

// Halving truncates, so 7 becomes 3; Cut zeroes values above 58981 but keeps 58981 itself.
uint16_t Apply16(Op op, uint16_t v) {
  if (op == Op::Halve) return uint16_t(v / 2);
  if (op == Op::Cut) return v > 58981 ? 0 : v;
  return v;
}

float ApplyF(Op op, float v) {
  if (op == Op::Halve) return v * 0.5f;
  if (op == Op::Cut) return v > 0.9f ? 0.0f : v;
  return v;
}

template <typename Sample>
void TransformRows(FIBITMAP* in, FIBITMAP* out, unsigned channels, Op op) {
  unsigned w = FreeImage_GetWidth(in), h = FreeImage_GetHeight(in);
  for (unsigned y = 0; y < h; ++y) {
    const Sample* src = reinterpret_cast<const Sample*>(FreeImage_GetScanLine(in, int(y)));
    Sample* dst = reinterpret_cast<Sample*>(FreeImage_GetScanLine(out, int(y)));
    for (unsigned x = 0; x < w; ++x) {
      // Mirror reads the source pixel at w-1-x: with w of 19, output column 0 takes input column
      // 18.
      const Sample* s = src + size_t(op == Op::Mirror ? w - 1 - x : x) * channels;
      Sample* d = dst + size_t(x) * channels;
      for (unsigned c = 0; c < channels; ++c) {
        // Mirror swaps red (0) and blue (2) of RGB.
        unsigned from = (op == Op::Mirror && channels == 3) ? 2 - c : c;
        if constexpr (sizeof(Sample) == 2) d[c] = Apply16(op, s[from]);
        else d[c] = ApplyF(op, s[from]);
      }
    }
  }
}

}  // namespace

bool SupportedType(FREE_IMAGE_TYPE type) {
  return type == FIT_UINT16 || type == FIT_RGB16 || type == FIT_FLOAT || type == FIT_RGBF;
}

FIBITMAP* MakeResult(FIBITMAP* in, const std::wstring& mode, bool wider) {
  FREE_IMAGE_TYPE type = FreeImage_GetImageType(in);
  if (!SupportedType(type)) return nullptr;
  Op op;
  if (mode == L"bxt") op = Op::Halve;
  else if (mode == L"nxt") op = Op::Mirror;
  else if (mode == L"sxt") op = Op::Cut;
  else return nullptr;
  unsigned w = FreeImage_GetWidth(in), h = FreeImage_GetHeight(in);
  // The caller owns the returned bitmap; TransformRows walks only the input's width.
  FIBITMAP* out = FreeImage_AllocateT(type, int(w + (wider ? 1 : 0)), int(h), int(FreeImage_GetBPP(in)));
  if (!out) return nullptr;
  for (unsigned y = 0; y < h; ++y)  // the extra column starts as zero
    std::memset(FreeImage_GetScanLine(out, int(y)), 0, FreeImage_GetLine(out));
  switch (type) {
    case FIT_UINT16: TransformRows<uint16_t>(in, out, 1, op); break;
    case FIT_RGB16: TransformRows<uint16_t>(in, out, 3, op); break;
    case FIT_FLOAT: TransformRows<float>(in, out, 1, op); break;
    // Only FIT_RGBF can reach here, because SupportedType passes exactly four types.
    default: TransformRows<float>(in, out, 3, op); break;
  }
  return out;
}

}  // namespace rcastro
