// The intermediate TIFF files that the external tool reads: little-endian,
// uncompressed, one image in one strip, grey or interleaved RGB.
//
//   WriteTiff16     unsigned 16-bit samples, header written entry by entry
//                   (128 header bytes: 9 entries, BitsPerSample array at 122).
//   WriteTiffFloat  32-bit IEEE float samples, header copied from a constant
//                   template (208 bytes grey, 240 bytes colour) and patched.
//
// Planes follow the host layout: width x height floats, sample (x, y) at
// y * width + x, row 0 the bottom row. The file stores rows top first. A colour
// pixel is red from plane2, green from plane0, blue from plane3; a grey file
// reads plane0 alone. Samples are multiplied by scale in double precision.
//
// Failure rule for every writer: the first failing file operation abandons the
// writing, the file is still closed (a close failure is ignored) and the result
// is false; a partly written file is left in place. Running out of memory is
// such a failure too: nothing is thrown. Sizes the headers cannot
// describe (see TiffCanDescribe) are refused before anything is created.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace tolvane {

// True when these headers can describe the image: both sides 0..65535 (the
// headers hold 16 bits of each) and a strip of at most 2^32 - 1 bytes (one
// 32-bit byte count), computed in 64 bits. bytesPerSample is 2 for WriteTiff16
// and 4 for WriteTiffFloat; the default asks for the larger, so that the
// answer holds whichever writer the data choose.
bool TiffCanDescribe(int width, int height, bool isColour, int bytesPerSample = 4);

// Why a writer returned false: a file operation failed, or memory ran out
// (for its buffers; a crowded 32-bit host may have none to give).
enum class WriteFailure { None, File, Memory };

bool WriteTiff16(const float* plane0, const float* plane2, const float* plane3, float scale,
                 int width, int height, bool isColour, const std::wstring& fileName,
                 WriteFailure* failure = nullptr);

bool WriteTiffFloat(const float* plane0, const float* plane2, const float* plane3, float scale,
                    int width, int height, bool isColour, const std::wstring& fileName,
                    WriteFailure* failure = nullptr);

// "II", 42, first directory at offset 8, then the 16-bit entry count.
bool WriteTiffHeader(FILE* file, uint16_t entryCount);
// One 12-byte directory entry: tag + type * 65536 as one 32-bit number, then
// count and value as 32-bit numbers (a SHORT value fills the low half).
bool WriteIfdEntry(FILE* file, uint16_t tag, uint16_t type, uint32_t count, uint32_t value);

}  // namespace tolvane
