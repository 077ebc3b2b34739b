// FreeImage reads every format of the official 3.18 DLL, with its format
// numbers, names and extensions, from files other programs wrote
// (make_samples.sh). On Windows this is our FreeImage DLL through its import
// library (the official export names); natively it is Debian's libfreeimage
// 3.18, which checks the list and the samples themselves.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/result_reader.h"
#include "formats/samples/sample_pictures.h"

namespace {

using namespace samples;

std::string Sample(const std::string& name) { return std::string(TOLVANE_FORMAT_SAMPLES) + "/" + name; }

// ---- the format list --------------------------------------------------------

struct Format {
  int fif;
  const char* name;
  const char* extensions;
  const char* description;
  bool writes;
};

// FreeImage 3.18's plug-ins in their registration order, which numbers them.
const Format kOfficialFormats[] = {
    {0, "BMP", "bmp", "Windows or OS/2 Bitmap", true},
    {1, "ICO", "ico", "Windows Icon", true},
    {2, "JPEG", "jpg,jif,jpeg,jpe", "JPEG - JFIF Compliant", true},
    {3, "JNG", "jng", "JPEG Network Graphics", true},
    {4, "KOALA", "koa", "C64 Koala Graphics", false},
    {5, "IFF", "iff,lbm", "IFF Interleaved Bitmap", false},
    {6, "MNG", "mng", "Multiple-image Network Graphics", false},
    {7, "PBM", "pbm", "Portable Bitmap (ASCII)", true},
    {8, "PBMRAW", "pbm", "Portable Bitmap (RAW)", true},
    {9, "PCD", "pcd", "Kodak PhotoCD", false},
    {10, "PCX", "pcx", "Zsoft Paintbrush", false},
    {11, "PGM", "pgm", "Portable Greymap (ASCII)", true},
    {12, "PGMRAW", "pgm", "Portable Greymap (RAW)", true},
    {13, "PNG", "png", "Portable Network Graphics", true},
    {14, "PPM", "ppm", "Portable Pixelmap (ASCII)", true},
    {15, "PPMRAW", "ppm", "Portable Pixelmap (RAW)", true},
    {16, "RAS", "ras", "Sun Raster Image", false},
    {17, "TARGA", "tga,targa", "Truevision Targa", true},
    {18, "TIFF", "tif,tiff", "Tagged Image File Format", true},
    {19, "WBMP", "wap,wbmp,wbm", "Wireless Bitmap", true},
    {20, "PSD", "psd,psb", "Adobe Photoshop", true},
    {21, "CUT", "cut", "Dr. Halo", false},
    {22, "XBM", "xbm", "X11 Bitmap Format", false},
    {23, "XPM", "xpm", "X11 Pixmap Format", true},
    {24, "DDS", "dds", "DirectX Surface", false},
    {25, "GIF", "gif", "Graphics Interchange Format", true},
    {26, "HDR", "hdr", "High Dynamic Range Image", true},
    {27, "G3", "g3", "Raw fax format CCITT G.3", false},
    {28, "SGI", "sgi,rgb,rgba,bw", "SGI Image Format", false},
    {29, "EXR", "exr", "ILM OpenEXR", true},
    {30, "J2K", "j2k,j2c", "JPEG-2000 codestream", true},
    {31, "JP2", "jp2", "JPEG-2000 File Format", true},
    {32, "PFM", "pfm", "Portable floatmap", true},
    {33, "PICT", "pct,pict,pic", "Macintosh PICT", false},
    {34, "RAW",
     "3fr,arw,bay,bmq,cap,cine,cr2,crw,cs1,dc2,dcr,drf,dsc,dng,erf,fff,ia,iiq,k25,kc2,kdc,mdc,mef,mos,mrw,nef,nrw,"
     "orf,pef,ptx,pxn,qtk,raf,raw,rdc,rw2,rwl,rwz,sr2,srf,srw,sti,x3f",
     "RAW camera image", false},
    {35, "WebP", "webp", "Google WebP image format", true},
    {36, "JPEG-XR", "jxr,wdp,hdp", "JPEG XR image format", true},
};

TEST(FreeImageFormats, CountAndListMatchTheOfficialOrder) {
  ASSERT_EQ(FreeImage_GetFIFCount(), int(sizeof kOfficialFormats / sizeof kOfficialFormats[0]));
  for (const Format& f : kOfficialFormats) {
    const auto fif = FREE_IMAGE_FORMAT(f.fif);
    SCOPED_TRACE(f.name);
    EXPECT_STREQ(FreeImage_GetFormatFromFIF(fif), f.name);
    EXPECT_EQ(FreeImage_GetFIFFromFormat(f.name), fif);
    EXPECT_STREQ(FreeImage_GetFIFExtensionList(fif), f.extensions);
    EXPECT_STREQ(FreeImage_GetFIFDescription(fif), f.description);
    EXPECT_EQ(bool(FreeImage_FIFSupportsWriting(fif)), f.writes);
#ifdef _WIN32
    EXPECT_TRUE(FreeImage_FIFSupportsReading(fif));
#else
    // Debian's build leaves out the G3 reader (it needs libtiff's private headers).
    if (fif != FIF_FAXG3) {
      EXPECT_TRUE(FreeImage_FIFSupportsReading(fif));
    }
#endif
  }
  // The header's numbers are the same list.
  EXPECT_EQ(int(FIF_TIFF), 18);
  EXPECT_EQ(int(FIF_JXR), 36);
  // Every extension leads back to its first format.
  EXPECT_EQ(FreeImage_GetFIFFromFilename("a.JPEG"), FIF_JPEG);
  EXPECT_EQ(FreeImage_GetFIFFromFilename("a.dng"), FIF_RAW);
  EXPECT_EQ(FreeImage_GetFIFFromFilename("a.hdp"), FIF_JXR);
  EXPECT_EQ(FreeImage_GetFIFFromFilename("a.j2c"), FIF_J2K);
}

// ---- loading samples ----------------------------------------------------------

// A pixel of an 8-bit picture (a 4- or 8-bit palette, 24 or 32 bits), y from
// the file's top row.
Rgb8 Pixel8(FIBITMAP* dib, int x, int y) {
  const BYTE* line = FreeImage_GetScanLine(dib, int(FreeImage_GetHeight(dib)) - 1 - y);
  const unsigned bpp = FreeImage_GetBPP(dib);
  if (bpp <= 8) {
    const int index = bpp == 8 ? line[x] : (x % 2 ? line[x / 2] & 0x0F : line[x / 2] >> 4);  // 4 bits: high nibble first
    const RGBQUAD& q = FreeImage_GetPalette(dib)[index];
    return {q.rgbRed, q.rgbGreen, q.rgbBlue};
  }
  const BYTE* p = line + x * int(bpp / 8);
  return {p[FI_RGBA_RED], p[FI_RGBA_GREEN], p[FI_RGBA_BLUE]};
}

struct Bitmap {
  FIBITMAP* dib;
  explicit Bitmap(FIBITMAP* d) : dib(d) {}
  ~Bitmap() {
    if (dib) FreeImage_Unload(dib);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
};

struct EightBitCase {
  const char* file;
  FREE_IMAGE_FORMAT fif;
  unsigned bpp;
  int tolerance;  // per sample, for a lossy codec
};

class EightBitSample : public ::testing::TestWithParam<EightBitCase> {};

// The quadrants' inner pixels (two pixels from every edge a codec may blur)
// and the four corners.
TEST_P(EightBitSample, LoadsWithItsSizeTypeAndPixels) {
  const EightBitCase& c = GetParam();
  const std::string path = Sample(c.file);
  EXPECT_EQ(FreeImage_GetFileType(path.c_str(), 0), c.fif);
  Bitmap b(FreeImage_Load(c.fif, path.c_str(), 0));
  ASSERT_NE(b.dib, nullptr) << path;
  EXPECT_EQ(FreeImage_GetImageType(b.dib), FIT_BITMAP);
  EXPECT_EQ(FreeImage_GetBPP(b.dib), c.bpp);
  ASSERT_EQ(int(FreeImage_GetWidth(b.dib)), kQuadWidth);
  ASSERT_EQ(int(FreeImage_GetHeight(b.dib)), kQuadHeight);
  const int w = kQuadWidth, h = kQuadHeight, xs[] = {0, 2, w / 2 - 3, w / 2 + 2, w - 3, w - 1},
            ys[] = {0, 2, h / 2 - 3, h / 2 + 2, h - 3, h - 1};
  for (int y : ys)
    for (int x : xs) {
      const Rgb8 got = Pixel8(b.dib, x, y), want = Quadrant(x, y);
      EXPECT_NEAR(got.r, want.r, c.tolerance) << x << "," << y;
      EXPECT_NEAR(got.g, want.g, c.tolerance) << x << "," << y;
      EXPECT_NEAR(got.b, want.b, c.tolerance) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, EightBitSample,
                         ::testing::Values(EightBitCase{"rgb8.png", FIF_PNG, 24, 0},
                                           EightBitCase{"quadrants.jpg", FIF_JPEG, 24, 4},
                                           EightBitCase{"quadrants.gif", FIF_GIF, 4, 0},
                                           EightBitCase{"quadrants.webp", FIF_WEBP, 24, 0},
                                           EightBitCase{"quadrants.jp2", FIF_JP2, 24, 0},
                                           EightBitCase{"quadrants.j2k", FIF_J2K, 24, 0}),
                         [](const ::testing::TestParamInfo<EightBitCase>& i) {
                           std::string n = i.param.file;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(FreeImageSamples, SixteenBitPngRgbAndGrey) {
  Bitmap rgb(FreeImage_Load(FIF_PNG, Sample("rgb16.png").c_str(), 0));
  Bitmap grey(FreeImage_Load(FIF_PNG, Sample("grey16.png").c_str(), 0));
  ASSERT_NE(rgb.dib, nullptr);
  ASSERT_NE(grey.dib, nullptr);
  EXPECT_EQ(FreeImage_GetImageType(rgb.dib), FIT_RGB16);
  EXPECT_EQ(FreeImage_GetImageType(grey.dib), FIT_UINT16);
  for (FIBITMAP* d : {rgb.dib, grey.dib}) {
    ASSERT_EQ(int(FreeImage_GetWidth(d)), kWide16Width);
    ASSERT_EQ(int(FreeImage_GetHeight(d)), kWide16Height);
  }
  // Every sample: the odd width pads each row.
  for (int y = 0; y < kWide16Height; ++y) {
    const int row = kWide16Height - 1 - y;
    const auto* p = reinterpret_cast<const FIRGB16*>(FreeImage_GetScanLine(rgb.dib, row));
    const auto* g = reinterpret_cast<const uint16_t*>(FreeImage_GetScanLine(grey.dib, row));
    for (int x = 0; x < kWide16Width; ++x) {
      ASSERT_EQ(p[x].red, Red16(x, y)) << x << "," << y;
      ASSERT_EQ(p[x].green, Green16(x, y)) << x << "," << y;
      ASSERT_EQ(p[x].blue, Blue16(x, y)) << x << "," << y;
      ASSERT_EQ(g[x], Grey16(x, y)) << x << "," << y;
    }
  }
}

TEST(FreeImageSamples, OpenExrHalfRgb) {
  const std::string path = Sample("rgb-half.exr");
  EXPECT_EQ(FreeImage_GetFileType(path.c_str(), 0), FIF_EXR);
  Bitmap b(FreeImage_Load(FIF_EXR, path.c_str(), 0));
  ASSERT_NE(b.dib, nullptr);
  EXPECT_EQ(FreeImage_GetImageType(b.dib), FIT_RGBF);
  ASSERT_EQ(int(FreeImage_GetWidth(b.dib)), kExrWidth);
  ASSERT_EQ(int(FreeImage_GetHeight(b.dib)), kExrHeight);
  for (int y = 0; y < kExrHeight; ++y) {
    const auto* p = reinterpret_cast<const FIRGBF*>(FreeImage_GetScanLine(b.dib, kExrHeight - 1 - y));
    for (int x = 0; x < kExrWidth; ++x) {
      ASSERT_EQ(p[x].red, ExrSample(x, y, 0)) << x << "," << y;
      ASSERT_EQ(p[x].green, ExrSample(x, y, 1)) << x << "," << y;
      ASSERT_EQ(p[x].blue, ExrSample(x, y, 2)) << x << "," << y;
    }
  }
}

// By content a DNG is a TIFF; through the RAW plug-in (LibRaw) it is developed
// into linear 16-bit RGB. Its colour matrix makes the camera's space linear
// sRGB and its neutral is grey, so the samples come back within rounding.
TEST(FreeImageSamples, LinearDngThroughTheRawPlugin) {
  const std::string path = Sample("linear.dng");
  EXPECT_EQ(FreeImage_GetFIFFromFilename(path.c_str()), FIF_RAW);
  Bitmap b(FreeImage_Load(FIF_RAW, path.c_str(), RAW_DEFAULT));
  ASSERT_NE(b.dib, nullptr);
  EXPECT_EQ(FreeImage_GetImageType(b.dib), FIT_RGB16);
  ASSERT_EQ(int(FreeImage_GetWidth(b.dib)), kDngWidth);
  ASSERT_EQ(int(FreeImage_GetHeight(b.dib)), kDngHeight);
  for (int y : {2, kDngHeight / 2, kDngHeight - 3})
    for (int x : {3, kDngWidth / 2 - 3, kDngWidth / 2 + 2, kDngWidth - 4}) {
      const FIRGB16& s = reinterpret_cast<const FIRGB16*>(FreeImage_GetScanLine(b.dib, kDngHeight - 1 - y))[x];
      const double want = DngSample(x, y), slack = 0.01 * want + 2;
      EXPECT_NEAR(s.red, want, slack) << x << "," << y;
      EXPECT_NEAR(s.green, want, slack) << x << "," << y;
      EXPECT_NEAR(s.blue, want, slack) << x << "," << y;
    }
}

// A raw G3 fax page (ImageMagick's G3 writer) as a 1-bit picture. The page
// ends with the return-to-control code, six EOLs, which the reader decodes as
// six more white rows, as libtiff's fax2tiff does.
TEST(FreeImageSamples, RawG3Fax) {
#ifndef _WIN32
  GTEST_SKIP() << "Debian's libfreeimage has no G3 reader";
#endif
  const std::string path = Sample("fax.g3");
  EXPECT_EQ(FreeImage_GetFIFFromFilename(path.c_str()), FIF_FAXG3);
  Bitmap b(FreeImage_Load(FIF_FAXG3, path.c_str(), 0));
  ASSERT_NE(b.dib, nullptr);
  EXPECT_EQ(FreeImage_GetImageType(b.dib), FIT_BITMAP);
  ASSERT_EQ(FreeImage_GetBPP(b.dib), 1u);
  ASSERT_EQ(int(FreeImage_GetWidth(b.dib)), kFaxWidth);
  const int h = kFaxHeight + 6;
  ASSERT_EQ(int(FreeImage_GetHeight(b.dib)), h);
  const RGBQUAD* palette = FreeImage_GetPalette(b.dib);
  for (int y : {0, 9, 10, 20, 29, 30, kFaxHeight - 1, kFaxHeight, h - 1})
    for (int x : {0, 99, 100, 200, 299, 300, kFaxWidth - 1}) {
      const BYTE* line = FreeImage_GetScanLine(b.dib, h - 1 - y);
      const int bit = (line[x / 8] >> (7 - x % 8)) & 1;
      EXPECT_EQ(palette[bit].rgbGreen, FaxBlack(x, y) ? 0 : 255) << x << "," << y;
    }
}

// The result reader takes a 16-bit PNG or an EXR result as it takes a TIFF.
TEST(FreeImageSamples, ResultReaderTakesPngAndExr) {
  const int n16 = kWide16Width * kWide16Height;
  std::vector<float> g(n16, -1), r(n16, -1), b(n16, -1);
  const std::string png = Sample("rgb16.png");
  ASSERT_EQ(tolvane::ReadResultImage(std::wstring(png.begin(), png.end()), g.data(), r.data(), b.data(), 2.0f,
                                     kWide16Width, kWide16Height, true),
            tolvane::ResultStatus::Ok);
  // Host row 0 is the bottom row, as FreeImage's first row.
  const int x = 5, y = 7, i = (kWide16Height - 1 - y) * kWide16Width + x;
  EXPECT_EQ(r[i], 2.0f * Red16(x, y));
  EXPECT_EQ(g[i], 2.0f * Green16(x, y));
  EXPECT_EQ(b[i], 2.0f * Blue16(x, y));

  const int nExr = kExrWidth * kExrHeight;
  std::vector<float> eg(nExr, -1), er(nExr, -1), eb(nExr, -1);
  const std::string exr = Sample("rgb-half.exr");
  ASSERT_EQ(tolvane::ReadResultImage(std::wstring(exr.begin(), exr.end()), eg.data(), er.data(), eb.data(), 8.0f,
                                     kExrWidth, kExrHeight, false),
            tolvane::ResultStatus::Ok);
  const int ex = 3, ey = 9, j = (kExrHeight - 1 - ey) * kExrWidth + ex;
  EXPECT_EQ(er[j], 8.0f * ExrSample(ex, ey, 0));
  EXPECT_EQ(eg[j], 8.0f * ExrSample(ex, ey, 1));
  EXPECT_EQ(eb[j], 8.0f * ExrSample(ex, ey, 2));
}

}  // namespace
