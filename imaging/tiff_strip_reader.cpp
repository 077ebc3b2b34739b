#include "imaging/tiff_strip_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/helper_thread.h"
#include "imaging/sample_kernels.h"
#include "platform/file.h"
#include "platform/platform.h"

// On Windows libtiff's header brings <windows.h> (for its file handles): it
// comes after our headers, as platform/win32.h does in the Win32 files.
#include <tiffio.h>

namespace tolvane {
namespace {

// The sample types of the accepted pictures, named as FreeImage types them.
enum class Kind { Uint16, Int16, Float, Rgb16, Rgba16, RgbFloat };

struct Layout {
  Kind kind;
  uint32_t width, height;
  uint16_t samples;  // per pixel in the file
  bool planar;       // one plane a sample (only for several samples)
  bool tiled;
  uint16_t compression;
};

// What libtiff said while reading; nothing of it reaches the host's console.
struct Messages {
  bool outOfMemory = false;
};

int OnError(TIFF*, void* user, const char*, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  if (LibtiffSaysOutOfMemory(text)) static_cast<Messages*>(user)->outOfMemory = true;
  return 1;  // handled: the global handler (FreeImage's, natively) is not called
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The four signatures FreeImage takes as TIFF: classic and BigTIFF, either order.
bool HasTiffSignature(const std::wstring& fileName) {
  FILE* f = platform::OpenFile(fileName, "rb");
  if (!f) return false;
  unsigned char s[4] = {0, 0, 0, 0};
  const bool got = std::fread(s, 1, 4, f) == 4;
  std::fclose(f);
  if (!got) return false;
  return (s[0] == 'I' && s[1] == 'I' && (s[2] == 42 || s[2] == 43) && s[3] == 0) ||
         (s[0] == 'M' && s[1] == 'M' && s[2] == 0 && (s[3] == 42 || s[3] == 43));
}

struct TiffOwner {
  TIFF* tif = nullptr;
  ~TiffOwner() {
    if (tif) TIFFClose(tif);
  }
};

// "m": no memory mapping, which would take the file's size in address space.
// "C": a single uncompressed strip is read as many small ones.
TIFF* Open(const std::wstring& fileName, Messages* messages) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) {
    messages->outOfMemory = true;
    return nullptr;
  }
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, messages);
#ifdef _WIN32
  TIFF* tif = TIFFOpenWExt(fileName.c_str(), "rmC", options);
#else
  TIFF* tif = TIFFOpenExt(platform::ToUtf8(fileName).c_str(), "rmC", options);
#endif
  TIFFOpenOptionsFree(options);  // the handle keeps its own copy
  return tif;
}

// The layouts read here: those FreeImage loads as one of the accepted types
// by copying the decoded samples as they are.
bool Describe(TIFF* tif, Layout* l) {
  uint16_t photometric = 0, bits = 1, samples = 1, planar = PLANARCONFIG_CONTIG;
  uint16_t format = SAMPLEFORMAT_UINT, compression = COMPRESSION_NONE;
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) return false;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l->width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l->height))
    return false;
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &format);  // absent: unsigned, as FreeImage assumes
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (l->width == 0 || l->height == 0) return false;

  if (photometric == PHOTOMETRIC_MINISBLACK && samples == 1) {
    if (bits == 16 && format == SAMPLEFORMAT_UINT) l->kind = Kind::Uint16;
    else if (bits == 16 && format == SAMPLEFORMAT_INT) l->kind = Kind::Int16;
    else if (bits == 32 && format == SAMPLEFORMAT_IEEEFP) l->kind = Kind::Float;
    else return false;
  } else if (photometric == PHOTOMETRIC_RGB && (samples == 3 || samples == 4)) {
    if (bits == 16 && format == SAMPLEFORMAT_UINT) l->kind = samples == 3 ? Kind::Rgb16 : Kind::Rgba16;
    else if (bits == 32 && format == SAMPLEFORMAT_IEEEFP && samples == 3) l->kind = Kind::RgbFloat;
    else return false;
  } else {
    return false;
  }

  switch (compression) {
    case COMPRESSION_NONE: case COMPRESSION_LZW: case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: case COMPRESSION_PACKBITS:
      if (!TIFFIsCODECConfigured(compression)) return false;
      break;
    default:
      return false;
  }
  if (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE) return false;
  l->samples = samples;
  l->planar = planar == PLANARCONFIG_SEPARATE && samples > 1;
  l->tiled = TIFFIsTiled(tif) != 0;
  l->compression = compression;
  return true;
}

// Converts decoded rows into the planes. A file row r is plane row
// height - 1 - r: FreeImage's buffer holds the file's rows bottom first.
class RowSink {
 public:
  RowSink(const Layout& l, float* plane0, float* plane2, float* plane3, float inverseScale, bool isInteger)
      : l_(l), k_(samples::Active()), inverse_(inverseScale), round_(isInteger),
        pixelCount_(int64_t(l.width) * l.height) {
    planes_[0] = plane2;  // red
    planes_[1] = plane0;  // green
    planes_[2] = plane3;  // blue
    const int planeCount = l.kind == Kind::Uint16 || l.kind == Kind::Int16 || l.kind == Kind::Float ? 1 : 3;
    stream_ = pixelCount_ * 4 * planeCount >= (16 << 20);
  }

  // n pixels of file row `row` from column x; `sample` is the plane of a
  // planar file (0 red, 1 green, 2 blue), else 0.
  void Row(uint32_t row, uint32_t x, int sample, const uint8_t* src, size_t n) const {
    const int64_t at = int64_t(l_.height - 1 - row) * l_.width + x;
    if (at >= pixelCount_) return;
    n = size_t(std::min<int64_t>(int64_t(n), pixelCount_ - at));
    float* g = planes_[1] + at;
    switch (l_.kind) {
      case Kind::Uint16:
      case Kind::Int16:
        k_.fromGrey16(src, n, l_.kind == Kind::Int16, inverse_, round_, g, stream_);
        break;
      case Kind::Float:
        k_.fromGreyFloat(src, n, inverse_, g, stream_);
        break;
      case Kind::Rgb16:
      case Kind::Rgba16:
        if (l_.planar) k_.fromGrey16(src, n, false, inverse_, round_, planes_[sample] + at, stream_);
        else k_.fromRgb16(src, n, l_.kind == Kind::Rgba16, inverse_, round_, g, planes_[0] + at, planes_[2] + at, stream_);
        break;
      case Kind::RgbFloat:
        if (l_.planar) k_.fromGreyFloat(src, n, inverse_, planes_[sample] + at, stream_);
        else k_.fromRgbFloat(src, n, inverse_, g, planes_[0] + at, planes_[2] + at, stream_);
        break;
    }
  }

 private:
  const Layout& l_;
  const samples::Kernels& k_;
  float inverse_;
  bool round_;
  int64_t pixelCount_;
  float* planes_[3];
  bool stream_;
};

// Samples of a planar file that land in a plane: an alpha plane is not read.
inline int UsedSamples(const Layout& l) { return l.planar ? std::min<int>(l.samples, 3) : 1; }

std::unique_ptr<uint8_t[]> Buffer(size_t bytes) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
}

enum class Walk { Ok, Failed, OutOfMemory };

// The file as a sequence of units, each decoded whole into a buffer: strips,
// tiles, or (strips larger than kWholeStripBytes) single rows. Units go in
// file order; planar files hold each sample's strips or tiles one after the
// other, so a plane shared by several samples ends with the last one's
// values, as the contiguous kernels store blue last.
class Units {
 public:
  // False when libtiff cannot describe the layout.
  bool Init(TIFF* tif, const Layout& l) {
    tif_ = tif;
    l_ = &l;
    samples_ = l.planar ? std::min<int>(l.samples, 3) : 1;  // an alpha plane is not read
    if (l.tiled) {
      if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw_) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th_) || !tw_ || !th_)
        return false;
      const tmsize_t tile = TIFFTileSize(tif), row = TIFFTileRowSize(tif);
      if (tile <= 0 || row <= 0) return false;
      bytes_ = size_t(tile);
      rowBytes_ = size_t(row);
      across_ = (l.width + tw_ - 1) / tw_;
      perSample_ = size_t(across_) * ((l.height + th_ - 1) / th_);
      mode_ = Mode::Tiles;
      return true;
    }
    const tmsize_t line = TIFFScanlineSize(tif), strip = TIFFStripSize(tif);
    if (line <= 0 || strip <= 0) return false;
    rowBytes_ = size_t(line);
    if (size_t(strip) <= kWholeStripBytes) {
      uint32_t rowsPerStrip = l.height;
      TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
      th_ = std::max<uint32_t>(1, std::min(rowsPerStrip, l.height));
      mode_ = Mode::Strips;
    } else {
      th_ = 1;  // read a row at a time, in order within each strip
      mode_ = Mode::Rows;
    }
    bytes_ = size_t(th_) * rowBytes_;
    perSample_ = (l.height + th_ - 1) / th_;
    return true;
  }

  size_t Count() const { return perSample_ * size_t(samples_); }
  size_t Bytes() const { return bytes_; }

  bool Read(size_t u, uint8_t* buffer) const {
    const Place p = At(u);
    switch (mode_) {
      case Mode::Tiles: {
        const tmsize_t want = tmsize_t(bytes_);
        return TIFFReadEncodedTile(tif_, TIFFComputeTile(tif_, p.x, p.y, 0, p.sample), buffer, want) == want;
      }
      case Mode::Strips: {
        const tmsize_t want = tmsize_t(p.rows) * tmsize_t(rowBytes_);
        return TIFFReadEncodedStrip(tif_, TIFFComputeStrip(tif_, p.y, p.sample), buffer, want) == want;
      }
      case Mode::Rows:
        return TIFFReadScanline(tif_, buffer, p.y, p.sample) == 1;
    }
    return false;
  }

  // Hands the decoded unit's rows to row(file row, column, sample, bytes, pixels).
  template <typename RowFn>
  void Rows(size_t u, const uint8_t* buffer, const RowFn& row) const {
    const Place p = At(u);
    const uint32_t n = mode_ == Mode::Tiles ? std::min(tw_, l_->width - p.x) : l_->width;
    for (uint32_t r = 0; r < p.rows; ++r) row(p.y + r, p.x, p.sample, buffer + size_t(r) * rowBytes_, n);
  }

 private:
  enum class Mode { Strips, Tiles, Rows };
  struct Place {
    uint32_t x, y, rows;
    uint16_t sample;
  };
  Place At(size_t u) const {
    const uint16_t sample = uint16_t(u / perSample_);
    const size_t k = u % perSample_;
    Place p{0, 0, 0, sample};
    if (mode_ == Mode::Tiles) {
      p.x = uint32_t(k % across_) * tw_;
      p.y = uint32_t(k / across_) * th_;
    } else {
      p.y = uint32_t(k) * th_;
    }
    p.rows = std::min(th_, l_->height - p.y);
    return p;
  }

  TIFF* tif_ = nullptr;
  const Layout* l_ = nullptr;
  Mode mode_ = Mode::Strips;
  int samples_ = 1;
  uint32_t tw_ = 0, th_ = 0, across_ = 1;
  size_t bytes_ = 0, rowBytes_ = 0, perSample_ = 0;
};

// Decodes every unit, and nothing more: whether the whole file reads.
Walk CheckDecoding(const Units& units) {
  auto buffer = Buffer(units.Bytes());
  if (!buffer) return Walk::OutOfMemory;
  for (size_t u = 0; u < units.Count(); ++u)
    if (!units.Read(u, buffer.get())) return Walk::Failed;
  return Walk::Ok;
}

// Units are read into batches of about kBatchBytes; large pictures convert
// each batch on a helper thread while this one decodes the next, in a ring of
// kSlots batches (this thread converts too while the ring is full, so nothing
// waits on a helper that starts late).
constexpr size_t kBatchBytes = 1u << 20;
constexpr size_t kSlots = 4;

template <typename RowFn>
Walk ReadAndConvert(const Units& units, const RowFn& row) {
  const size_t count = units.Count();
  const size_t perBatch = std::max<size_t>(1, kBatchBytes / units.Bytes());
  const size_t batches = (count + perBatch - 1) / perBatch;
  const size_t slotBytes = std::min(perBatch, count) * units.Bytes();
  auto readBatch = [&](size_t b, uint8_t* slot) {
    for (size_t u = b * perBatch, i = 0; u < count && i < perBatch; ++u, ++i)
      if (!units.Read(u, slot + i * units.Bytes())) return false;
    return true;
  };
  auto convertBatch = [&](size_t b, const uint8_t* slot) {
    for (size_t u = b * perBatch, i = 0; u < count && i < perBatch; ++u, ++i)
      units.Rows(u, slot + i * units.Bytes(), row);
  };

  std::unique_ptr<uint8_t[]> slots;
  const bool twoThreads = batches > 1 && count * units.Bytes() * 2 >= ParallelMinimumBytes();
  if (twoThreads) slots = Buffer(slotBytes * kSlots);
  if (!slots) {  // one batch on one thread will do, short of memory
    slots = Buffer(slotBytes);
    if (!slots) return Walk::OutOfMemory;
    for (size_t b = 0; b < batches; ++b) {
      if (!readBatch(b, slots.get())) return Walk::Failed;
      convertBatch(b, slots.get());
    }
    return Walk::Ok;
  }

  constexpr size_t kNone = SIZE_MAX;
  HelperLock lock;
  size_t ready = 0, claimed = 0, finished = 0;  // batches read, taken to convert, converted
  size_t converted[kSlots];                     // the last batch converted in each slot
  std::fill(converted, converted + kSlots, kNone);
  bool stop = false;
  auto slot = [&](size_t b) { return slots.get() + (b % kSlots) * slotBytes; };
  // Held on entry and on return; converts the next read batch without it.
  auto convertNext = [&] {
    const size_t b = claimed++;
    lock.Unlock();
    convertBatch(b, slot(b));
    lock.Lock();
    converted[b % kSlots] = b;
    ++finished;
    lock.NotifyAll();
  };
  HelperThread helper;
  helper.Start([&] {
    HelperLockHold hold(lock);
    while (!stop) {
      if (claimed < ready) convertNext();
      else lock.Wait();
    }
  });
  bool ok = true;
  {
    HelperLockHold hold(lock);
    for (size_t b = 0; b < batches && ok; ++b) {
      // Batch b's slot is free once the batch kSlots before it is converted.
      while (b >= kSlots && converted[b % kSlots] != b - kSlots) {
        if (claimed < ready) convertNext();
        else lock.Wait();
      }
      lock.Unlock();
      ok = readBatch(b, slot(b));
      lock.Lock();
      if (ok) {
        ready = b + 1;
        lock.NotifyAll();
      }
    }
    while (claimed < ready) convertNext();
    while (finished < claimed) lock.Wait();
    stop = true;
    lock.NotifyAll();
  }
  helper.Join();
  return ok ? Walk::Ok : Walk::Failed;
}

// Uncompressed data need no trial decoding when every strip or tile lies
// whole within the file: then reading cannot fail short of an I/O error.
bool RawDataWithinFile(TIFF* tif, const Layout& l) {
  if (l.compression != COMPRESSION_NONE) return false;
  const uint64_t fileSize = uint64_t(TIFFGetSizeProc(tif)(TIFFClientdata(tif)));
  const uint32_t count = l.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  uint32_t rowsPerStrip = l.height;
  if (!l.tiled) {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::max<uint32_t>(1, std::min(rowsPerStrip, l.height));
  }
  const uint32_t stripsPerPlane = (l.height + rowsPerStrip - 1) / rowsPerStrip;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t need;
    if (l.tiled) {
      need = uint64_t(TIFFTileSize64(tif));
    } else {
      const uint32_t first = (i % stripsPerPlane) * rowsPerStrip;
      need = uint64_t(TIFFVStripSize64(tif, std::min(rowsPerStrip, l.height - first)));
    }
    int err = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &err);
    const uint64_t bytes = err ? 0 : TIFFGetStrileByteCountWithErr(tif, i, &err);
    if (err || need == 0 || bytes < need || offset > fileSize || bytes > fileSize - offset) return false;
  }
  return true;
}

ResultStatus Failure(Walk w, const Messages& m) {
  return w == Walk::OutOfMemory || m.outOfMemory ? ResultStatus::OutOfMemory : ResultStatus::NotLoaded;
}

}  // namespace

bool LibtiffSaysOutOfMemory(const char* message) {
  if (!message) return false;
  return std::strstr(message, "No space for") || std::strstr(message, "Cannot allocate") ||
         std::strstr(message, "Failed to allocate") || std::strstr(message, "Out of memory") ||
         std::strstr(message, "Not enough memory");
}

bool ReadTiffResultInStrips(const std::wstring& fileName, float* plane0, float* plane2, float* plane3,
                            float inverseScale, int width, int height, bool isInteger,
                            ResultStatus* status) {
  if (!HasTiffSignature(fileName)) return false;
  Messages messages;
  TiffOwner file{Open(fileName, &messages)};
  if (!file.tif) {
    if (!messages.outOfMemory) return false;  // FreeImage then judges it, as always
    *status = ResultStatus::OutOfMemory;
    return true;
  }
  Layout l{};
  if (!Describe(file.tif, &l)) return false;
  if (l.width > kMaxResultSide || l.height > kMaxResultSide) {
    *status = ResultStatus::TooLarge;
    return true;
  }
  if (width < 0 || height < 0 || l.width != uint32_t(width) || l.height != uint32_t(height)) {
    *status = ResultStatus::SizeMismatch;
    return true;
  }

  Units units;
  if (!units.Init(file.tif, l)) return false;
  // Nothing is written until the data are known to decode.
  if (!RawDataWithinFile(file.tif, l)) {
    const Walk check = CheckDecoding(units);
    if (check != Walk::Ok) {
      *status = Failure(check, messages);
      return true;
    }
  }
  const RowSink sink(l, plane0, plane2, plane3, inverseScale, isInteger);
  const Walk done = ReadAndConvert(units, [&](uint32_t row, uint32_t x, int s, const uint8_t* src, size_t n) {
    sink.Row(row, x, s, src, n);
  });
  *status = done == Walk::Ok ? ResultStatus::Ok : Failure(done, messages);
  return true;
}

}  // namespace tolvane
