#include "imaging/result_reader.h"

#include <FreeImage.h>

#include <cstdint>

#include "imaging/result_convert.h"
#include "platform/platform.h"

namespace tolvane {
namespace {

// FreeImage has wide-character file functions on Windows only; elsewhere the
// path goes in as UTF-8.
#ifdef _WIN32
FREE_IMAGE_FORMAT FileTypeByContent(const std::wstring& f) { return FreeImage_GetFileTypeU(f.c_str(), 0); }
FREE_IMAGE_FORMAT FileTypeByName(const std::wstring& f) { return FreeImage_GetFIFFromFilenameU(f.c_str()); }
FIBITMAP* Load(FREE_IMAGE_FORMAT fif, const std::wstring& f, int flags) { return FreeImage_LoadU(fif, f.c_str(), flags); }
#else
FREE_IMAGE_FORMAT FileTypeByContent(const std::wstring& f) { return FreeImage_GetFileType(platform::ToUtf8(f).c_str(), 0); }
FREE_IMAGE_FORMAT FileTypeByName(const std::wstring& f) { return FreeImage_GetFIFFromFilename(platform::ToUtf8(f).c_str()); }
FIBITMAP* Load(FREE_IMAGE_FORMAT fif, const std::wstring& f, int flags) { return FreeImage_Load(fif, platform::ToUtf8(f).c_str(), flags); }
#endif

// Unloads the picture on every way out.
struct DibOwner {
  FIBITMAP* dib;
  ~DibOwner() {
    if (dib) FreeImage_Unload(dib);
  }
};

}  // namespace

FIBITMAP* LoadResultDib(const std::wstring& fileName, int flags) {
  FREE_IMAGE_FORMAT format = FileTypeByContent(fileName);
  if (format == FIF_UNKNOWN) format = FileTypeByName(fileName);
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return nullptr;
  return Load(format, fileName, flags);
}

ResultStatus ReadResultImage(const std::wstring& fileName, float* plane0, float* plane2,
                             float* plane3, float inverseScale, int width, int height,
                             bool isInteger) {
  DibOwner picture{LoadResultDib(fileName, 0)};
  if (!picture.dib) return ResultStatus::NotLoaded;

  const unsigned w = FreeImage_GetWidth(picture.dib);
  const unsigned h = FreeImage_GetHeight(picture.dib);
  const FREE_IMAGE_TYPE type = FreeImage_GetImageType(picture.dib);
  const uint8_t* bits = FreeImage_GetBits(picture.dib);
  if (w > kMaxResultSide || h > kMaxResultSide) return ResultStatus::TooLarge;
  switch (type) {
    case FIT_UINT16: case FIT_INT16: case FIT_FLOAT:
    case FIT_RGB16: case FIT_RGBA16: case FIT_RGBF:
      break;
    default:
      return ResultStatus::UnsupportedType;
  }
  // A picture of another shape would be poured in with the wrong row length.
  if (width < 0 || height < 0 || w != unsigned(width) || h != unsigned(height))
    return ResultStatus::SizeMismatch;
  if (!bits) return ResultStatus::NotLoaded;

  const int64_t pixelCount = int64_t(width) * int64_t(height);
  const int pw = int(w), ph = int(h);
  switch (type) {
    case FIT_UINT16:
    case FIT_INT16:
      ConvertGrey16(bits, pw, ph, pixelCount, plane0, inverseScale, type == FIT_INT16, isInteger, true);
      break;
    case FIT_RGB16:
    case FIT_RGBA16:
      ConvertRgb16(bits, pw, ph, pixelCount, plane0, plane2, plane3, inverseScale,
                   type == FIT_RGBA16, isInteger, true);
      break;
    case FIT_FLOAT:
      ConvertGreyFloat(bits, pw, ph, pixelCount, plane0, inverseScale);
      break;
    default:  // FIT_RGBF
      ConvertRgbFloat(bits, pw, ph, pixelCount, plane0, plane2, plane3, inverseScale);
      break;
  }
  return ResultStatus::Ok;
}

}  // namespace tolvane
