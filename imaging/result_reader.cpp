#include "imaging/result_reader.h"

#include <FreeImage.h>

#include <cstdint>
#include <cstring>
#include <new>

#include "imaging/result_convert.h"
#include "imaging/tiff_strip_reader.h"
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

FIBITMAP* LoadByFormat(const std::wstring& fileName, int flags, FREE_IMAGE_FORMAT* format) {
  *format = FileTypeByContent(fileName);
  if (*format == FIF_UNKNOWN) *format = FileTypeByName(fileName);
  if (*format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(*format)) return nullptr;
  return Load(*format, fileName, flags);
}

// FreeImage reports a failed allocation only through its message callback,
// which takes no context: the one load that listens (on the run's thread)
// points this at its flag. The callback stays installed (FreeImage has no
// way to ask for the one before) and does nothing between loads.
bool* g_memoryMessage = nullptr;

void OnFreeImageMessage(FREE_IMAGE_FORMAT, const char* message) {
  if (g_memoryMessage && FreeImageSaysOutOfMemory(message)) *g_memoryMessage = true;
}

struct MemoryMessages {
  bool seen = false;
  MemoryMessages() {
    FreeImage_SetOutputMessage(OnFreeImageMessage);
    g_memoryMessage = &seen;
  }
  ~MemoryMessages() { g_memoryMessage = nullptr; }
  MemoryMessages(const MemoryMessages&) = delete;
  MemoryMessages& operator=(const MemoryMessages&) = delete;
};

// FreeImage's allocation message also stands for a picture too large to
// describe. The header alone (no pixels) tells which: a picture within our
// limits could have been held but for memory.
bool SidesWithinLimits(const std::wstring& fileName, FREE_IMAGE_FORMAT format) {
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsNoPixels(format)) return false;
  DibOwner header{Load(format, fileName, FIF_LOAD_NOPIXELS)};
  if (!header.dib) return false;
  const unsigned w = FreeImage_GetWidth(header.dib), h = FreeImage_GetHeight(header.dib);
  return w > 0 && h > 0 && w <= kMaxResultSide && h <= kMaxResultSide;
}

}  // namespace

bool FreeImageSaysOutOfMemory(const char* message) {
  if (!message) return false;
  // FreeImage's own two texts; libtiff's reach the callback through FreeImage's TIFF plug-in.
  return std::strncmp(message, "Memory allocation failed", 24) == 0 ||
         std::strncmp(message, "DIB allocation failed", 21) == 0 || LibtiffSaysOutOfMemory(message);
}

FIBITMAP* LoadResultDib(const std::wstring& fileName, int flags) {
  FREE_IMAGE_FORMAT format;
  return LoadByFormat(fileName, flags, &format);
}

ResultStatus ReadResultImage(const std::wstring& fileName, float* plane0, float* plane2,
                             float* plane3, float inverseScale, int width, int height,
                             bool isInteger) {
  try {
    // TIFF results are read in strips, without a second copy of the image.
    ResultStatus status = ResultStatus::NotLoaded;
    if (ReadTiffResultInStrips(fileName, plane0, plane2, plane3, inverseScale, width, height, isInteger, &status))
      return status;
    return ReadResultImageWithFreeImage(fileName, plane0, plane2, plane3, inverseScale, width, height, isInteger);
  } catch (const std::bad_alloc&) {
    // Only ever before the planes are written: the file name's conversion,
    // the helper's start.
    return ResultStatus::OutOfMemory;
  }
}

ResultStatus ReadResultImageWithFreeImage(const std::wstring& fileName, float* plane0, float* plane2,
                                          float* plane3, float inverseScale, int width, int height,
                                          bool isInteger) {
  FREE_IMAGE_FORMAT format = FIF_UNKNOWN;
  DibOwner picture{nullptr};
  bool memoryMessage = false;
  {
    MemoryMessages listen;
    picture.dib = LoadByFormat(fileName, 0, &format);
    memoryMessage = listen.seen;
  }
  if (!picture.dib)
    return memoryMessage && SidesWithinLimits(fileName, format) ? ResultStatus::OutOfMemory : ResultStatus::NotLoaded;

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
