#include "imaging/tiff_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "imaging/helper_thread.h"
#include "imaging/sample_kernels.h"
#include "platform/file.h"

namespace tolvane {
namespace {

// File format B headers, copied and then patched in exactly four places:
// width (low 16 bits) at 18-19, height at 30-31 and 102-103 (RowsPerStrip),
// strip byte count (32 bits) at 114-117. The placeholder numbers there (1 x 1
// pixel) are always overwritten; bytes 20-21, 32-33 and 104-105 stay zero.
constexpr uint8_t kFloatMonoTemplate[208] = {
    0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x0E, 0x00,
    0x00, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 256 ImageWidth
    0x01, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 257 ImageLength
    0x02, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00,  // 258 BitsPerSample 32
    0x03, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 259 Compression none
    0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 262 black is zero
    0x11, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0xD0, 0x00, 0x00, 0x00,  // 273 StripOffsets 208
    0x15, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 277 SamplesPerPixel 1
    0x16, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 278 RowsPerStrip
    0x17, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,  // 279 StripByteCounts
    0x1A, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0xB6, 0x00, 0x00, 0x00,  // 282 XResolution @182
    0x1B, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0xBE, 0x00, 0x00, 0x00,  // 283 YResolution @190
    0x28, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 296 no unit
    0x31, 0x01, 0x02, 0x00, 0x09, 0x00, 0x00, 0x00, 0xC6, 0x00, 0x00, 0x00,  // 305 Software @198
    0x53, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,  // 339 IEEE float
    0x00, 0x00, 0x00, 0x00,                                                  // no next directory
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                          // 182: 1/1
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                          // 190: 1/1
    'V', 'e', 'l', 'm', 'o', 'r', 'i', 'x', 0x00,                            // 198
    0x00};                                                                   // 207: pad to 208

constexpr uint8_t kFloatColourTemplate[240] = {
    0x49, 0x49, 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x0F, 0x00,
    0x00, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 256 ImageWidth
    0x01, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 257 ImageLength
    0x02, 0x01, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00, 0xC2, 0x00, 0x00, 0x00,  // 258 BitsPerSample @194
    0x03, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 259 Compression none
    0x06, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,  // 262 RGB
    0x11, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00,  // 273 StripOffsets 240
    0x15, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,  // 277 SamplesPerPixel 3
    0x16, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 278 RowsPerStrip
    0x17, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,  // 279 StripByteCounts
    0x1A, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00,  // 282 XResolution @200
    0x1B, 0x01, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0xD0, 0x00, 0x00, 0x00,  // 283 YResolution @208
    0x1C, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 284 interleaved
    0x28, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // 296 no unit
    0x31, 0x01, 0x02, 0x00, 0x09, 0x00, 0x00, 0x00, 0xD8, 0x00, 0x00, 0x00,  // 305 Software @216
    0x53, 0x01, 0x03, 0x00, 0x03, 0x00, 0x00, 0x00, 0xE2, 0x00, 0x00, 0x00,  // 339 SampleFormat @226
    0x00, 0x00, 0x00, 0x00,                                                  // no next directory
    0x20, 0x00, 0x20, 0x00, 0x20, 0x00,                                      // 194: 32, 32, 32
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                          // 200: 1/1
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                          // 208: 1/1
    'V', 'e', 'l', 'm', 'o', 'r', 'i', 'x', 0x00,                            // 216
    0x00,                                                                    // 225: pad
    0x03, 0x00, 0x03, 0x00, 0x03, 0x00,                                      // 226: 3, 3, 3
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};                         // 232: pad to 240

inline void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

inline void PutLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

bool WriteBytes(FILE* file, const void* data, size_t size) {
  return size == 0 || std::fwrite(data, 1, size, file) == size;
}

bool WriteU16(FILE* file, uint16_t v) {
  uint8_t b[2];
  PutLe16(b, v);
  return WriteBytes(file, b, sizeof b);
}

bool WriteU32(FILE* file, uint32_t v) {
  uint8_t b[4];
  PutLe32(b, v);
  return WriteBytes(file, b, sizeof b);
}

// Ends a write. stdio buffers, so a full disk may only show when the buffer is
// flushed: the flush counts as a write. The close itself is not judged.
bool Finish(FILE* file, bool ok) {
  if (ok) ok = std::fflush(file) == 0;
  std::fclose(file);
  return ok;
}

// The writers' one way out: why they failed, when they did.
bool Report(bool ok, bool outOfMemory, WriteFailure* failure) {
  if (failure) *failure = ok ? WriteFailure::None : outOfMemory ? WriteFailure::Memory : WriteFailure::File;
  return ok;
}

// Opens the file; a failure with errno ENOMEM is a lack of memory (the
// stream's own buffer).
FILE* OpenForWriting(const std::wstring& fileName, bool* outOfMemory) {
  errno = 0;
  FILE* file = platform::OpenFile(fileName, "wb");
  if (!file && errno == ENOMEM) *outOfMemory = true;
  return file;
}

// Rows are converted into blocks of rows and written a block a call: a block
// stays in the processor's cache between its conversion and the copy into the
// file, and there are few calls. Large images are converted on two threads
// (this one and a helper) into a ring of kSlots blocks while this thread
// writes them in order, so converting and writing overlap. A row larger than
// a block gets a block of its own size.
constexpr size_t kBlockBytes = 1024 * 1024;
constexpr size_t kSlots = 4;

struct Blocks {
  int height;
  size_t rowBytes, rowsPerBlock, count;

  Blocks(int h, size_t rb)
      : height(h), rowBytes(rb), rowsPerBlock(std::max<size_t>(1, kBlockBytes / rb)),
        count((size_t(h) + rowsPerBlock - 1) / rowsPerBlock) {}
  size_t Rows(size_t b) const { return std::min(rowsPerBlock, size_t(height) - b * rowsPerBlock); }
  size_t Bytes(size_t b) const { return Rows(b) * rowBytes; }
  size_t SlotBytes() const { return std::min(rowsPerBlock, size_t(height)) * rowBytes; }
};

// Block b holds file rows b * rowsPerBlock onwards; the file stores the top
// row first, which is the planes' last row.
template <typename ConvertRow>
void ConvertBlock(const Blocks& blocks, size_t b, uint8_t* dest, const ConvertRow& convertRow) {
  const size_t first = b * blocks.rowsPerBlock, rows = blocks.Rows(b);
  for (size_t i = 0; i < rows; ++i) convertRow(blocks.height - 1 - int(first + i), dest + i * blocks.rowBytes);
}

template <typename ConvertRow>
bool WriteBlocksHere(FILE* file, const Blocks& blocks, uint8_t* slot, const ConvertRow& convertRow) {
  for (size_t b = 0; b < blocks.count; ++b) {
    ConvertBlock(blocks, b, slot, convertRow);
    if (!WriteBytes(file, slot, blocks.Bytes(b))) return false;
  }
  return true;
}

// Both threads take the next block to convert while its slot is free (the
// block kSlots before it written); this thread writes the blocks in order and
// converts while the one it needs next is not ready. A failed write stops both.
template <typename ConvertRow>
bool WriteBlocksOnTwoThreads(FILE* file, const Blocks& blocks, uint8_t* slots, const ConvertRow& convertRow) {
  const size_t slotBytes = blocks.SlotBytes();
  constexpr size_t kNone = SIZE_MAX;
  HelperLock lock;
  size_t next = 0, written = 0;
  size_t ready[kSlots];
  std::fill(ready, ready + kSlots, kNone);
  bool stop = false;

  // Held: a block to convert, or kNone.
  auto claim = [&] {
    if (stop || next >= blocks.count || next >= written + kSlots) return kNone;
    return next++;
  };
  // Held on entry and on return; converts without it.
  auto convert = [&](size_t b) {
    lock.Unlock();
    ConvertBlock(blocks, b, slots + (b % kSlots) * slotBytes, convertRow);
    lock.Lock();
    ready[b % kSlots] = b;
    lock.NotifyAll();
  };

  HelperThread helper;
  if (!helper.Start([&] {
        HelperLockHold hold(lock);
        while (!stop && next < blocks.count) {
          const size_t b = claim();
          if (b == kNone) lock.Wait();
          else convert(b);
        }
      }))
    return WriteBlocksHere(file, blocks, slots, convertRow);

  bool ok = true;
  {
    HelperLockHold hold(lock);
    for (size_t b = 0; b < blocks.count && ok; ++b) {
      while (ready[b % kSlots] != b) {
        // Block b is taken (every earlier block is written, so it is claimable
        // otherwise): the helper is converting it.
        const size_t c = claim();
        if (c == kNone) lock.Wait();
        else convert(c);
      }
      lock.Unlock();
      ok = WriteBytes(file, slots + (b % kSlots) * slotBytes, blocks.Bytes(b));
      lock.Lock();
      written = b + 1;
      lock.NotifyAll();
    }
    stop = true;
    lock.NotifyAll();
  }
  helper.Join();
  return ok;
}

// Writes plane rows height - 1 down to 0, each converted by
// convertRow(plane row index, destination) into rowBytes. readBytesPerRow is
// what a row's conversion reads, for the choice of one or two threads.
template <typename ConvertRow>
bool WriteRowsTopFirst(FILE* file, int height, size_t rowBytes, size_t readBytesPerRow,
                       const ConvertRow& convertRow, bool* outOfMemory) {
  if (height <= 0 || rowBytes == 0) return true;
  const Blocks blocks(height, rowBytes);
  bool twoThreads = blocks.count > 1 && (rowBytes + readBytesPerRow) * size_t(height) >= ParallelMinimumBytes();
  const size_t slotBytes = blocks.SlotBytes();
  std::unique_ptr<uint8_t[]> slots;
  if (twoThreads) slots.reset(new (std::nothrow) uint8_t[slotBytes * kSlots]);
  // Short of memory (a crowded 32-bit host), one block on one thread will do.
  if (!slots) {
    twoThreads = false;
    slots.reset(new (std::nothrow) uint8_t[slotBytes]);
  }
  if (!slots) {
    *outOfMemory = true;
    return false;
  }
  return twoThreads ? WriteBlocksOnTwoThreads(file, blocks, slots.get(), convertRow)
                    : WriteBlocksHere(file, blocks, slots.get(), convertRow);
}

// WriteRowsTopFirst without exceptions: the helper's start may need memory
// too, and the file must still be closed.
template <typename ConvertRow>
bool WriteRows(FILE* file, int height, size_t rowBytes, size_t readBytesPerRow, const ConvertRow& convertRow,
               bool* outOfMemory) {
  try {
    return WriteRowsTopFirst(file, height, rowBytes, readBytesPerRow, convertRow, outOfMemory);
  } catch (const std::bad_alloc&) {
    *outOfMemory = true;
    return false;
  }
}

}  // namespace

bool TiffCanDescribe(int width, int height, bool isColour, int bytesPerSample) {
  if (width < 0 || height < 0 || width > 65535 || height > 65535 || bytesPerSample <= 0) return false;
  uint64_t strip = uint64_t(width) * uint64_t(height) * (isColour ? 3u : 1u) * uint64_t(bytesPerSample);
  return strip <= 0xFFFFFFFFull;
}

bool WriteTiffHeader(FILE* file, uint16_t entryCount) {
  static const uint8_t kId[4] = {0x49, 0x49, 0x2A, 0x00};
  return WriteBytes(file, kId, sizeof kId) && WriteU32(file, 8) && WriteU16(file, entryCount);
}

bool WriteIfdEntry(FILE* file, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  return WriteU32(file, uint32_t(tag) + uint32_t(type) * 65536u) && WriteU32(file, count) &&
         WriteU32(file, value);
}

bool WriteTiff16(const float* plane0, const float* plane2, const float* plane3, float scale,
                 int width, int height, bool isColour, const std::wstring& fileName,
                 WriteFailure* failure) {
  if (!TiffCanDescribe(width, height, isColour, 2)) return Report(false, false, failure);
  const uint32_t spp = isColour ? 3 : 1;
  // The file is little-endian, as the machines this runs on.
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit samples are stored as the host holds them");
  bool outOfMemory = false;
  FILE* file = OpenForWriting(fileName, &outOfMemory);
  if (!file) return Report(false, outOfMemory, failure);

  const uint32_t w = uint32_t(width), h = uint32_t(height);
  constexpr uint16_t kShort = 3, kLong = 4;
  constexpr uint16_t kEntries = 9;
  constexpr uint32_t kArrayOffset = kEntries * 12 + 14;  // 122: BitsPerSample 16, 16, 16
  constexpr uint32_t kPixelOffset = kEntries * 12 + 20;  // 128
  bool ok = WriteTiffHeader(file, kEntries) &&
            WriteIfdEntry(file, 254, kLong, 1, 0) &&   // NewSubfileType
            WriteIfdEntry(file, 256, kShort, 1, w) &&  // ImageWidth
            WriteIfdEntry(file, 257, kShort, 1, h) &&  // ImageLength
            WriteIfdEntry(file, 258, kShort, spp, isColour ? kArrayOffset : 16) &&
            WriteIfdEntry(file, 259, kShort, 1, 1) &&                   // no compression
            WriteIfdEntry(file, 262, kShort, 1, isColour ? 2 : 1) &&    // RGB / black is zero
            WriteIfdEntry(file, 273, kLong, 1, kPixelOffset) &&         // StripOffsets
            WriteIfdEntry(file, 277, kShort, 1, spp) &&                 // SamplesPerPixel
            WriteIfdEntry(file, 279, kLong, 1, w * h * spp * 2) &&      // StripByteCounts
            WriteU32(file, 0) &&                                        // no next directory
            WriteU16(file, 16) && WriteU16(file, 16) && WriteU16(file, 16);

  const samples::Kernels& k = samples::Active();
  const size_t n = size_t(width);
  ok = ok && WriteRows(file, height, n * spp * 2, n * spp * 4, [&](int y, uint8_t* dest) {
         const size_t base = size_t(y) * n;
         uint16_t* q = reinterpret_cast<uint16_t*>(dest);
         if (isColour) k.toRow16Rgb(plane2 + base, plane0 + base, plane3 + base, n, scale, q);
         else k.toRow16(plane0 + base, n, scale, q);
       }, &outOfMemory);
  return Report(Finish(file, ok), outOfMemory, failure);
}

bool WriteTiffFloat(const float* plane0, const float* plane2, const float* plane3, float scale,
                    int width, int height, bool isColour, const std::wstring& fileName,
                    WriteFailure* failure) {
  if (!TiffCanDescribe(width, height, isColour, 4)) return Report(false, false, failure);
  bool outOfMemory = false;
  FILE* file = OpenForWriting(fileName, &outOfMemory);
  if (!file) return Report(false, outOfMemory, failure);

  const uint32_t spp = isColour ? 3 : 1;
  uint8_t header[sizeof kFloatColourTemplate];
  const size_t headerSize = isColour ? sizeof kFloatColourTemplate : sizeof kFloatMonoTemplate;
  std::memcpy(header, isColour ? kFloatColourTemplate : kFloatMonoTemplate, headerSize);
  PutLe16(header + 18, uint16_t(width));
  PutLe16(header + 30, uint16_t(height));
  PutLe16(header + 102, uint16_t(height));
  PutLe32(header + 114, uint32_t(width) * uint32_t(height) * 4u * spp);
  bool ok = WriteBytes(file, header, headerSize);

  // Floats are stored as the host holds them: IEEE single, little-endian.
  const samples::Kernels& k = samples::Active();
  const size_t n = size_t(width);
  ok = ok && WriteRows(file, height, n * spp * 4, n * spp * 4, [&](int y, uint8_t* dest) {
         const size_t base = size_t(y) * n;
         float* q = reinterpret_cast<float*>(dest);
         if (isColour) k.toRowFloatRgb(plane2 + base, plane0 + base, plane3 + base, n, scale, q);
         else k.toRowFloat(plane0 + base, n, scale, q);
       }, &outOfMemory);
  return Report(Finish(file, ok), outOfMemory, failure);
}

}  // namespace tolvane
