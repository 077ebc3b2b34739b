// The TIFF strip reader against the FreeImage path: the same planes, bit for
// bit, on files other programs wrote (tests/data/tiff-layouts), on our own
// writers' files and on large strips read a row at a time; what it leaves to
// FreeImage; and damaged files, which must leave the planes as they were.
#include <tiffio.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "imaging/helper_thread.h"
#include "imaging/result_reader.h"
#include "imaging/tiff_strip_reader.h"
#include "imaging/tiff_writer.h"
#include "imaging_test_util.h"

using namespace tolvane;
using namespace imaging_test;

namespace {

constexpr float kUntouched = -7.25f;
const std::string kLayouts = TOLVANE_SOURCE_DIR "/tests/data/tiff-layouts/";

struct Planes {
  int w, h;
  bool mono;  // one array for all three, as a monochrome host gives
  std::vector<float> p0, p2, p3;
  Planes(int w_, int h_, bool mono_ = false)
      : w(w_), h(h_), mono(mono_), p0(size_t(w_) * h_, kUntouched), p2(p0), p3(p0) {}
  float* P2() { return mono ? p0.data() : p2.data(); }
  float* P3() { return mono ? p0.data() : p3.data(); }
  bool Strips(const std::string& path, float inverse, bool isInteger, ResultStatus* status) {
    return ReadTiffResultInStrips(platform::FromUtf8(path), p0.data(), P2(), P3(), inverse, w, h, isInteger, status);
  }
  ResultStatus FreeImage(const std::string& path, float inverse, bool isInteger) {
    return ReadResultImageWithFreeImage(platform::FromUtf8(path), p0.data(), P2(), P3(), inverse, w, h, isInteger);
  }
  bool Untouched() const {
    for (const auto* p : {&p0, &p2, &p3})
      for (float v : *p)
        if (std::memcmp(&v, &kUntouched, 4) != 0) return false;
    return true;
  }
};

// Bit for bit: NaN payloads and the sign of zero count.
::testing::AssertionResult SameBits(const Planes& a, const Planes& b) {
  const std::vector<float>* pa[] = {&a.p0, &a.p2, &a.p3};
  const std::vector<float>* pb[] = {&b.p0, &b.p2, &b.p3};
  for (int k = 0; k < 3; ++k)
    for (size_t i = 0; i < pa[k]->size(); ++i)
      if (std::memcmp(&(*pa[k])[i], &(*pb[k])[i], 4) != 0)
        return ::testing::AssertionFailure() << "plane " << (k == 0 ? 0 : k + 1) << " sample " << i << ": "
                                             << (*pa[k])[i] << " vs " << (*pb[k])[i];
  return ::testing::AssertionSuccess();
}

struct ReadMode {
  float inverse;
  bool isInteger;
  bool mono;
};
// Halves that round to even, no rounding, a large factor, and a monochrome
// host whose one array gets the colour result's blue.
const ReadMode kModes[] = {{1.0f, true, false}, {0.5f, true, false}, {float(1.0 / 16), false, false},
                           {100000.0f, false, false}, {0.5f, true, true}};

// Reads `file` in strips and `reference` through FreeImage in every mode (or
// the first and the last, for large pictures) and compares the planes.
void ExpectSameAsFreeImage(const std::string& file, const std::string& reference, int w, int h,
                           bool allModes = true) {
  for (const ReadMode& m : kModes) {
    if (!allModes && &m != &kModes[0] && &m != &kModes[std::size(kModes) - 1]) continue;
    SCOPED_TRACE(file + " inverse " + std::to_string(m.inverse) + (m.isInteger ? " integer" : "") +
                 (m.mono ? " mono" : ""));
    Planes strips(w, h, m.mono), freeImage(w, h, m.mono);
    ResultStatus status = ResultStatus::NotLoaded;
    ASSERT_TRUE(strips.Strips(file, m.inverse, m.isInteger, &status)) << "left to FreeImage";
    ASSERT_EQ(status, ResultStatus::Ok);
    ASSERT_EQ(freeImage.FreeImage(reference, m.inverse, m.isInteger), ResultStatus::Ok);
    EXPECT_FALSE(strips.Untouched());
    EXPECT_TRUE(SameBits(strips, freeImage));
    // The whole path takes the strip reader's result.
    Planes whole(w, h, m.mono);
    ASSERT_EQ(ReadResultImage(platform::FromUtf8(file), whole.p0.data(), whole.P2(), whole.P3(), m.inverse, w, h,
                              m.isInteger),
              ResultStatus::Ok);
    EXPECT_TRUE(SameBits(whole, strips));
  }
}

struct Layout {
  std::string file, reference;
};

std::vector<Layout> Layouts() {
  std::vector<Layout> out;
  std::ifstream list(kLayouts + "layouts.txt");
  std::string file, reference;
  while (list >> file >> reference) out.push_back({file, reference == "-" ? file : reference});
  return out;
}

TEST(StripReader, FilesOfOtherProgramsGiveFreeImagesPlanes) {
  const std::vector<Layout> layouts = Layouts();
  ASSERT_GE(layouts.size(), 35u) << "tests/data/tiff-layouts/layouts.txt";
  for (const Layout& l : layouts) ExpectSameAsFreeImage(kLayouts + l.file, kLayouts + l.reference, 19, 13);
}

// FreeImage refuses tiled planar files; the strip reader reads them (their
// references above are the same pixels in contiguous strips).
TEST(StripReader, TiledPlanarFilesAreRefusedByFreeImageOnly) {
  for (const char* name : {"rgb16-tiled-planar-lzw.tif", "rgbf-tiled-planar.tif", "rgba16-tiled-planar.tif"}) {
    Planes p(19, 13);
    EXPECT_EQ(p.FreeImage(kLayouts + name, 1.0f, true), ResultStatus::NotLoaded) << name;
    ResultStatus status = ResultStatus::NotLoaded;
    EXPECT_TRUE(p.Strips(kLayouts + name, 1.0f, true, &status)) << name;
    EXPECT_EQ(status, ResultStatus::Ok) << name;
  }
}

// Our writers' files are one strip, which libtiff reads as many small ones;
// copies with one large compressed strip, and planar ones whose strips pass
// kWholeStripBytes, are read a row at a time.
TEST(StripReader, OwnFilesAndLargeStrips) {
  ScratchDir dir;
  const int w = 1031, h = 421;  // a colour float strip of 5.2 MB
  std::vector<float> g(size_t(w) * h), r(g.size()), b(g.size());
  for (size_t i = 0; i < g.size(); ++i) {
    g[i] = float(i % 4096) + 0.25f;
    r[i] = float((i * 7) % 4096) + 0.5f;
    b[i] = float((i * 13) % 4096) + 0.75f;
  }
  ASSERT_TRUE(WriteTiffFloat(g.data(), r.data(), b.data(), 1.0f / 4095, w, h, true, dir.WPath("f.tif")));
  ASSERT_TRUE(WriteTiff16(g.data(), r.data(), b.data(), 16.0f, w, h, true, dir.WPath("s.tif")));
  ASSERT_TRUE(WriteTiff16(g.data(), g.data(), g.data(), 16.0f, w, h, false, dir.WPath("m.tif")));
  ASSERT_GT(size_t(w) * h * 12, kWholeStripBytes);
  std::vector<std::string> files = {"f.tif", "s.tif", "m.tif"};
  if (HaveTool("tiffcp")) {
    for (const char* src : {"f", "s"})
      for (const char* c : {"lzw", "zip", "packbits"}) {
        const std::string out = std::string(src) + "-" + c + ".tif";
        bool ok = false;
        imaging_test::Run("tiffcp -c " + std::string(c) + " -r 100000 " + dir.Path(std::string(src) + ".tif") + " " + dir.Path(out) +
                " 2>&1",
            &ok);
        ASSERT_TRUE(ok) << out;
        files.push_back(out);
      }
  }
  for (const std::string& f : files) ExpectSameAsFreeImage(dir.Path(f), dir.Path(f), w, h, false);

  // Planar: ImageMagick's strips, and one strip a plane of more than kWholeStripBytes.
  if (std::system("test -x /usr/bin/convert") != 0 || !HaveTool("tiffcp")) return;
  const int th = 2047;
  std::vector<float> tall(size_t(w) * th);
  for (size_t i = 0; i < tall.size(); ++i) tall[i] = float((i * 31) % 4096);
  std::vector<float> red(tall.rbegin(), tall.rend());
  ASSERT_TRUE(WriteTiff16(tall.data(), red.data(), tall.data(), 16.0f, w, th, true, dir.WPath("tall.tif")));
  ASSERT_GT(size_t(w) * th * 2, kWholeStripBytes);
  bool ok = false;
  imaging_test::Run("/usr/bin/convert " + dir.Path("tall.tif") + " -interlace plane -compress none " +
                        dir.Path("planar.tif") + " 2>&1 && tiffcp -c zip -r 100000 " + dir.Path("planar.tif") + " " +
                        dir.Path("planar-one.tif") + " 2>&1",
                    &ok);
  ASSERT_TRUE(ok);
  for (const char* f : {"planar.tif", "planar-one.tif"}) ExpectSameAsFreeImage(dir.Path(f), dir.Path(f), w, th, false);
}

// Large pictures are decoded on this thread and converted on a helper, in a
// ring of batches that wraps several times: the planes are those of one
// thread, for strips (rows of 12 KB, 85 to a batch) and for LZW tiles.
TEST(StripReader, TwoThreadsGiveTheSamePlanes) {
  ScratchDir dir;
  const int w = 1031, h = 1000;
  std::vector<float> g(size_t(w) * h), r(g.size()), b(g.size());
  for (size_t i = 0; i < g.size(); ++i) {
    g[i] = float(i % 4093);
    r[i] = float((i * 7) % 4091) + 0.5f;
    b[i] = float((i * 13) % 4099);
  }
  ASSERT_TRUE(WriteTiffFloat(g.data(), r.data(), b.data(), 1.0f / 4099, w, h, true, dir.WPath("strips.tif")));
  {
    TIFF* t = TIFFOpen(dir.Path("tiles.tif").c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 64);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 32);
    std::vector<uint16_t> tile(64 * 32 * 3);
    for (int y = 0; y < h; y += 32)
      for (int x = 0; x < w; x += 64) {
        for (size_t i = 0; i < tile.size(); ++i) tile[i] = uint16_t((x * 5 + y * 3 + i) % 65536);
        ASSERT_GT(TIFFWriteEncodedTile(t, TIFFComputeTile(t, x, y, 0, 0), tile.data(), tmsize_t(tile.size() * 2)), 0);
      }
    TIFFClose(t);
  }
  const size_t saved = ParallelMinimumBytes();
  for (const char* name : {"strips.tif", "tiles.tif"}) {
    Planes one(w, h), two(w, h);
    ResultStatus s1 = ResultStatus::NotLoaded, s2 = ResultStatus::NotLoaded;
    SetParallelMinimumBytes(SIZE_MAX);
    ASSERT_TRUE(one.Strips(dir.Path(name), 0.5f, true, &s1));
    SetParallelMinimumBytes(0);
    ASSERT_TRUE(two.Strips(dir.Path(name), 0.5f, true, &s2));
    SetParallelMinimumBytes(saved);
    EXPECT_EQ(s1, ResultStatus::Ok) << name;
    EXPECT_EQ(s2, ResultStatus::Ok) << name;
    EXPECT_FALSE(one.Untouched()) << name;
    EXPECT_TRUE(SameBits(one, two)) << name;
  }
}

// Another kind of picture, or not a TIFF: FreeImage decides, as before.
TEST(StripReader, OtherPicturesAreLeftToFreeImage) {
  ScratchDir dir;
  auto one = [](int x, int, int) { return 1 + x; };
  ASSERT_TRUE(SaveWithFreeImage<uint8_t>(dir.Path("grey8.tif"), FIT_BITMAP, 4, 2, 1, one));
  ASSERT_TRUE(SaveWithFreeImage<uint32_t>(dir.Path("uint32.tif"), FIT_UINT32, 4, 2, 1, one));
  ASSERT_TRUE(SaveWithFreeImage<double>(dir.Path("double.tif"), FIT_DOUBLE, 4, 2, 1, one));
  ASSERT_TRUE(SaveWithFreeImage<float>(dir.Path("rgbaf.tif"), FIT_RGBAF, 4, 2, 4, one));
  ASSERT_TRUE(SaveWithFreeImage<uint16_t>(dir.Path("grey16.pgm"), FIT_UINT16, 4, 2, 1, one, FIF_PGM, 0));
  for (const char* name : {"grey8.tif", "uint32.tif", "double.tif", "rgbaf.tif", "grey16.pgm", "missing.tif"}) {
    Planes p(4, 2);
    ResultStatus status = ResultStatus::Ok;
    EXPECT_FALSE(p.Strips(dir.Path(name), 1.0f, true, &status)) << name;
    EXPECT_TRUE(p.Untouched()) << name;
  }
  // The PGM still reads, through FreeImage.
  Planes p(4, 2);
  ASSERT_EQ(ReadResultImage(dir.WPath("grey16.pgm"), p.p0.data(), p.p2.data(), p.p3.data(), 1.0f, 4, 2, true),
            ResultStatus::Ok);
  EXPECT_EQ(p.p0[0], 1.0f);
}

// A 16-bit grey picture of 7 x 5 in strips of two rows written by libtiff;
// `damage` may replace the raw bytes of the last strip.
bool WriteDeflateGrey(const std::string& path, bool damage) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  const uint32_t w = 7, h = 5;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 2);
  bool ok = true;
  std::vector<uint16_t> rows(w * 2);
  for (uint32_t s = 0; s < 3; ++s) {
    const uint32_t n = s < 2 ? 2 : 1;
    for (uint32_t i = 0; i < w * n; ++i) rows[i] = uint16_t(1000 + s * 100 + i);
    if (damage && s == 2) {
      const unsigned char junk[] = {0x78, 0x9C, 0xFF, 0xFF, 0x12};
      ok = ok && TIFFWriteRawStrip(t, s, const_cast<unsigned char*>(junk), sizeof junk) > 0;
    } else {
      ok = ok && TIFFWriteEncodedStrip(t, s, rows.data(), tmsize_t(w * n * 2)) > 0;
    }
  }
  TIFFClose(t);
  return ok;
}

// FreeImage passes over a strip it cannot decode and gives the rest; the
// strip reader checks compressed data first, and a damaged file changes nothing.
TEST(StripReader, DamagedCompressedDataLeaveThePlanesAlone) {
  ScratchDir dir;
  ASSERT_TRUE(WriteDeflateGrey(dir.Path("good.tif"), false));
  ASSERT_TRUE(WriteDeflateGrey(dir.Path("bad.tif"), true));
  ExpectSameAsFreeImage(dir.Path("good.tif"), dir.Path("good.tif"), 7, 5);
  Planes p(7, 5);
  ResultStatus status = ResultStatus::Ok;
  ASSERT_TRUE(p.Strips(dir.Path("bad.tif"), 1.0f, true, &status));
  EXPECT_EQ(status, ResultStatus::NotLoaded);
  EXPECT_TRUE(p.Untouched());
  EXPECT_EQ(ReadResultImage(dir.WPath("bad.tif"), p.p0.data(), p.p2.data(), p.p3.data(), 1.0f, 7, 5, true),
            ResultStatus::NotLoaded);
  EXPECT_TRUE(p.Untouched());
}

// An uncompressed file cut short: its last rows are not in the file.
TEST(StripReader, TruncatedFileLeavesThePlanesAlone) {
  ScratchDir dir;
  const int w = 300, h = 200;
  std::vector<float> g(size_t(w) * h, 100.0f);
  ASSERT_TRUE(WriteTiffFloat(g.data(), g.data(), g.data(), 1.0f, w, h, true, dir.WPath("t.tif")));
  std::vector<uint8_t> bytes = ReadBytes(dir.Path("t.tif"));
  for (size_t cut : {size_t(1), size_t(w * 12 * 3 + 5)}) {
    FILE* f = std::fopen(dir.Path("cut.tif").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size() - cut, f);
    std::fclose(f);
    Planes p(w, h);
    EXPECT_EQ(ReadResultImage(dir.WPath("cut.tif"), p.p0.data(), p.p2.data(), p.p3.data(), 1.0f, w, h, true),
              ResultStatus::NotLoaded)
        << cut;
    EXPECT_TRUE(p.Untouched()) << cut;
  }
}

TEST(StripReader, SizesAreJudgedBeforeAnythingIsWritten) {
  struct Case { int w, h; ResultStatus want; } cases[] = {
      {19, 13, ResultStatus::Ok}, {13, 19, ResultStatus::SizeMismatch}, {19, 12, ResultStatus::SizeMismatch},
      {20, 13, ResultStatus::SizeMismatch}};
  for (const Case& c : cases) {
    Planes p(c.w, c.h);
    ResultStatus status = ResultStatus::NotLoaded;
    ASSERT_TRUE(p.Strips(kLayouts + "rgbf-lzw-r4.tif", 1.0f, true, &status));
    EXPECT_EQ(status, c.want) << c.w << "x" << c.h;
    EXPECT_EQ(p.Untouched(), c.want != ResultStatus::Ok);
  }
}

TEST(StripReader, LibtiffAllocationMessages) {
  struct Case { const char* text; bool memory; } cases[] = {
      {"No space for data buffer at scanline 12", true},
      {"No space for strip buffer", true},
      {"No space for LZW state block", true},
      {"Cannot allocate compressor", true},
      {"Failed to allocate memory for to read TIFF directory (3 elements of 12 bytes each)", true},
      {"Out of memory", true},
      {"Not enough data at scanline 3 (short 100 bytes)", false},
      {"Read error on strip 2; got 10 bytes, expected 20", false},
      {"Corrupted LZW table at scanline 1", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LibtiffSaysOutOfMemory(c.text), c.memory) << c.text;
  EXPECT_FALSE(LibtiffSaysOutOfMemory(nullptr));
}

}  // namespace
