// Writes the base pictures of the format samples (sample_pictures.h) into the
// folder given: quadrants.ppm, rgb16.ppm, grey16.pgm and fax.pgm for ImageMagick to
// convert, and the two files ImageMagick cannot write here: rgb-half.exr
// (OpenEXR) and linear.dng (libtiff; a DNG is a TIFF with DNG tags).
// A native program: the FreeImage under test never writes its own inputs.
#include <ImfRgbaFile.h>
#include <tiffio.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sample_pictures.h"

namespace {

using namespace samples;

// Binary PPM/PGM; 16-bit samples are big-endian, as the format says.
bool WritePnm(const std::string& path, int w, int h, int channels, int maxval, int (*sample)(int, int, int)) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // The header says P6 for three channels and P5 for one.
  std::fprintf(f, "P%d\n%d %d\n%d\n", channels == 3 ? 6 : 5, w, h, maxval);
  // Rows run top to bottom and channels are interleaved per pixel; with maxval above 255 each
  // sample takes two bytes, high byte first, so Red16(1, 0) = 1003 is written as 0x03, 0xEB.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        const int v = sample(x, y, c);
        if (maxval > 255) std::fputc(v >> 8, f);
        std::fputc(v & 0xFF, f);
      }
  // fputc results are not checked; only fclose's result, which also covers flushing the buffer,
  // decides the return value.
  return std::fclose(f) == 0;
}

bool WriteExr(const std::string& path) {
  std::vector<Imf::Rgba> pixels(size_t(kExrWidth) * kExrHeight);
  for (int y = 0; y < kExrHeight; ++y)
    for (int x = 0; x < kExrWidth; ++x) {
      // Row-major with stride kExrWidth, matching the strides passed to setFrameBuffer.
      Imf::Rgba& p = pixels[size_t(y) * kExrWidth + x];
      p.r = ExrSample(x, y, 0);
      p.g = ExrSample(x, y, 1);
      p.b = ExrSample(x, y, 2);
      // Alpha is set, but WRITE_RGB writes only the R, G and B channels.
      p.a = 1.0f;
    }
  try {
    Imf::RgbaOutputFile file(path.c_str(), kExrWidth, kExrHeight, Imf::WRITE_RGB);
    // Strides are in pixels: 1 between neighbours and kExrWidth between rows.
    file.setFrameBuffer(pixels.data(), 1, kExrWidth);
    file.writePixels(kExrHeight);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_samples: %s\n", e.what());
    return false;
  }
  return true;
}

bool WriteDng(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  static const uint8_t version[4] = {1, 4, 0, 0}, backward[4] = {1, 1, 0, 0};
  // XYZ (D65) to the camera's space, here linear sRGB: greys stay grey.
  static const float colorMatrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                                       0.0415f, 0.0557f,  -0.2040f, 1.0570f};
  static const float neutral[3] = {1, 1, 1};
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kDngWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kDngHeight);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 34892);  // LinearRaw
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // A single strip holds every row.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kDngHeight);
  TIFFSetField(tif, TIFFTAG_MAKE, "Tolvane");
  TIFFSetField(tif, TIFFTAG_MODEL, "Linear Test");
  TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
  TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, backward);
  TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Tolvane Linear Test");
  // The nine floats are passed with their count, as libtiff takes this array tag.
  TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, colorMatrix);
  TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21);  // D65
  TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
  std::vector<uint16_t> row(size_t(kDngWidth) * 3);
  bool ok = true;
  for (int y = 0; y < kDngHeight && ok; ++y) {
    for (int x = 0; x < kDngWidth; ++x)
      for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = DngSample(x, y);
    // The loop stops at the first scanline that fails; TIFFClose still runs afterwards.
    ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
  }
  TIFFClose(tif);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the output folder, is accepted; the exit code is 2 for bad usage and 1
  // when a file could not be written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples FOLDER\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  // Captureless lambdas convert to the function pointer WritePnm takes.
  bool ok = WritePnm(dir + "quadrants.ppm", kQuadWidth, kQuadHeight, 3, 255, [](int x, int y, int c) {
    const Rgb8 p = Quadrant(x, y);
    return int(c == 0 ? p.r : c == 1 ? p.g : p.b);
  });
  ok = ok && WritePnm(dir + "rgb16.ppm", kWide16Width, kWide16Height, 3, 65535, [](int x, int y, int c) {
    return int(c == 0 ? Red16(x, y) : c == 1 ? Green16(x, y) : Blue16(x, y));
  });
  ok = ok && WritePnm(dir + "grey16.pgm", kWide16Width, kWide16Height, 1, 65535,
                      [](int x, int y, int) { return int(Grey16(x, y)); });
  ok = ok && WritePnm(dir + "fax.pgm", kFaxWidth, kFaxHeight, 1, 255,
                      [](int x, int y, int) { return FaxBlack(x, y) ? 0 : 255; });
  // The && chain stops at the first failure, so later files are not attempted.
  ok = ok && WriteExr(dir + "rgb-half.exr") && WriteDng(dir + "linear.dng");
  if (!ok) std::fprintf(stderr, "make_samples: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
