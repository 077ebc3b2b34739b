// The imaging layer on Windows: wide file names through _wfopen and
// FreeImage's wide functions, binary writes, and our FreeImage DLL loading
// every accepted sample type with the official DLL's export names.
#include <gtest/gtest.h>

#include <windows.h>

#include <FreeImage.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/helper_thread.h"
#include "imaging/result_reader.h"
#include "imaging/tiff_strip_reader.h"
#include "imaging/tiff_writer.h"
#include "platform/file.h"
#include "platform/platform.h"

using namespace tolvane;

namespace {

// A scratch folder with a non-ASCII name in the temporary folder.
struct ScratchDir {
  std::wstring path;
  std::vector<std::wstring> files;
  ScratchDir() {
    path = platform::TempFolder() + L"tolvane-\u00e9toile-\u661f-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path.c_str(), nullptr);
  }
  ~ScratchDir() {
    for (const auto& f : files) DeleteFileW(f.c_str());
    RemoveDirectoryW(path.c_str());
  }
  std::wstring File(const std::wstring& name) {
    files.push_back(path + L"\\" + name);
    return files.back();
  }
};

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::vector<uint8_t> out;
  if (FILE* f = platform::OpenFile(path, "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
    std::fclose(f);
  }
  return out;
}

TEST(ImagingWin, FreeImageDllIsTheExpectedBuild) {
  EXPECT_STREQ(FreeImage_GetVersion(), "3.18.0");
#ifdef _WIN64
  HMODULE dll = GetModuleHandleW(L"FreeImage64.dll");
#else
  HMODULE dll = GetModuleHandleW(L"FreeImage.dll");
#endif
  ASSERT_NE(dll, nullptr);
  // The names the official DLLs export: MSVC __stdcall decoration on 32-bit.
  struct Export { const char* name; int stackBytes; } exports[] = {
      {"FreeImage_GetFileTypeU", 8}, {"FreeImage_GetFIFFromFilenameU", 4},
      {"FreeImage_FIFSupportsReading", 4}, {"FreeImage_LoadU", 12}, {"FreeImage_GetWidth", 4},
      {"FreeImage_GetHeight", 4}, {"FreeImage_GetImageType", 4}, {"FreeImage_GetBits", 4},
      {"FreeImage_Unload", 4}, {"FreeImage_FIFSupportsNoPixels", 4}, {"FreeImage_SetOutputMessage", 4}};
  for (const Export& e : exports) {
#ifdef _WIN64
    std::string name = e.name;
#else
    std::string name = std::string("_") + e.name + "@" + std::to_string(e.stackBytes);
#endif
    EXPECT_NE(GetProcAddress(dll, name.c_str()), nullptr) << name;
  }
  // Format numbers follow the official registration order.
  EXPECT_EQ(FreeImage_GetFIFFromFilenameU(L"x.tif"), FIF_TIFF);
  EXPECT_EQ(int(FIF_TIFF), 18);
}

// Samples whose bytes include 0x0A and 0x1A: a text-mode write would change them.
TEST(ImagingWin, WritersProduceExactBinaryFilesUnderWideNames) {
  ScratchDir dir;
  std::vector<float> plane = {10, 2570, 26, 6682, 13, 10};
  struct Case { bool isFloat, colour; size_t size; } cases[] = {
      {false, false, 140}, {false, true, 164}, {true, false, 232}, {true, true, 312}};
  for (const Case& c : cases) {
    const std::wstring file = dir.File(L"\u661f-" + std::to_wstring(c.size) + L".tif");
    auto write = c.isFloat ? WriteTiffFloat : WriteTiff16;
    ASSERT_TRUE(write(plane.data(), plane.data(), plane.data(), 1.0f, 3, 2, c.colour, file, nullptr));
    std::vector<uint8_t> bytes = ReadAll(file);
    ASSERT_EQ(bytes.size(), c.size);
    EXPECT_EQ(bytes[0], 0x49);
    EXPECT_EQ(bytes[2], 0x2A);
    // Back through FreeImage's wide functions into the planes.
    std::vector<float> g(6, -1), r(6, -1), b(6, -1);
    ASSERT_EQ(ReadResultImage(file, g.data(), c.colour ? r.data() : g.data(), b.data(), 1.0f, 3, 2, true),
              ResultStatus::Ok);
    EXPECT_EQ(g, plane);
    if (c.colour) {
      EXPECT_EQ(r, plane);
      EXPECT_EQ(b, plane);
    }
  }
}

TEST(ImagingWin, MissingFolderFailsAndMissingResultIsNotLoaded) {
  ScratchDir dir;
  float sample = 1;
  EXPECT_FALSE(WriteTiff16(&sample, &sample, &sample, 1, 1, 1, false, dir.path + L"\\none\\x.tif"));
  EXPECT_FALSE(WriteTiffFloat(&sample, &sample, &sample, 1, 1, 1, false, dir.path + L"\\none\\x.tif"));
  EXPECT_EQ(ReadResultImage(dir.path + L"\\none.tif", &sample, &sample, &sample, 1, 1, 1, true),
            ResultStatus::NotLoaded);
  EXPECT_EQ(sample, 1.0f);
}

// Every accepted sample type as this DLL saves it, odd width for padded rows.
TEST(ImagingWin, ReaderAcceptsEachTypeFromTheDll) {
  ScratchDir dir;
  struct Case { FREE_IMAGE_TYPE type; int channels; int bytes; bool isSigned, isFloat; } cases[] = {
      {FIT_UINT16, 1, 2, false, false}, {FIT_INT16, 1, 2, true, false}, {FIT_FLOAT, 1, 4, false, true},
      {FIT_RGB16, 3, 2, false, false},  {FIT_RGBA16, 4, 2, false, false}, {FIT_RGBF, 3, 4, false, true}};
  const int w = 5, h = 3;
  for (const Case& c : cases) {
    FIBITMAP* dib = FreeImage_AllocateT(c.type, w, h);
    ASSERT_NE(dib, nullptr);
    for (int y = 0; y < h; ++y) {
      BYTE* line = FreeImage_GetScanLine(dib, y);
      for (int x = 0; x < w; ++x)
        for (int ch = 0; ch < c.channels; ++ch) {
          double v = (c.isSigned ? -1 : 1) * (100 * y + 10 * x + ch + 1);
          int k = x * c.channels + ch;
          if (c.isFloat) reinterpret_cast<float*>(line)[k] = float(v);
          else if (c.isSigned) reinterpret_cast<int16_t*>(line)[k] = int16_t(v);
          else reinterpret_cast<uint16_t*>(line)[k] = uint16_t(v);
        }
    }
    const std::wstring file = dir.File(L"type" + std::to_wstring(int(c.type)) + L".tif");
    ASSERT_TRUE(FreeImage_SaveU(FIF_TIFF, dib, file.c_str(), TIFF_NONE));
    FreeImage_Unload(dib);
    std::vector<float> g(w * h, -7), r(w * h, -7), b(w * h, -7);
    ASSERT_EQ(ReadResultImage(file, g.data(), r.data(), b.data(), 1.0f, w, h, true), ResultStatus::Ok)
        << int(c.type);
    for (int i = 0; i < w * h; ++i) {
      const int x = i % w, y = i / w;
      const float s = c.isSigned ? -1.0f : 1.0f;
      const float first = s * float(100 * y + 10 * x + 1);
      if (c.channels == 1) {
        EXPECT_EQ(g[i], first) << int(c.type) << " " << i;
        EXPECT_EQ(r[i], -7.0f);
      } else {
        EXPECT_EQ(r[i], first) << int(c.type) << " " << i;
        EXPECT_EQ(g[i], first + 1) << int(c.type) << " " << i;
        EXPECT_EQ(b[i], first + 2) << int(c.type) << " " << i;
      }
    }
  }
  // An 8-bit picture is refused and leaves the planes alone.
  FIBITMAP* grey8 = FreeImage_Allocate(w, h, 8);
  const std::wstring file = dir.File(L"grey8.tif");
  ASSERT_TRUE(FreeImage_SaveU(FIF_TIFF, grey8, file.c_str(), TIFF_NONE));
  FreeImage_Unload(grey8);
  std::vector<float> g(w * h, -7);
  EXPECT_EQ(ReadResultImage(file, g.data(), g.data(), g.data(), 1.0f, w, h, true), ResultStatus::UnsupportedType);
  EXPECT_EQ(g, std::vector<float>(w * h, -7));
}

// TIFF results written by other programs (tests/data/tiff-layouts: ImageMagick
// and tiffcp; strips and tiles, contiguous and planar, both byte orders, four
// compressions): read in strips they give the FreeImage DLL's planes, bit for
// bit. Tiled planar files, which FreeImage refuses, give those of the same
// pixels in strips.
TEST(ImagingWin, StripReaderGivesTheFreeImagePlanes) {
  const std::wstring folder = platform::ExecutableFolder() + L"tiff-layouts\\";
  std::vector<std::pair<std::string, std::string>> layouts;
  if (FILE* list = platform::OpenFile(folder + L"layouts.txt", "r")) {
    char file[128], reference[128];
    while (std::fscanf(list, "%127s %127s", file, reference) == 2)
      layouts.emplace_back(file, std::string(reference) == "-" ? file : reference);
    std::fclose(list);
  }
  ASSERT_GE(layouts.size(), 35u);
  const int w = 19, h = 13;
  struct Mode { float inverse; bool isInteger, mono; } modes[] = {
      {1.0f, true, false}, {0.5f, true, false}, {float(1.0 / 16), false, false}, {100000.0f, false, false},
      {0.5f, true, true}};
  for (const auto& l : layouts)
    for (const Mode& m : modes) {
      const std::wstring file = folder + platform::FromUtf8(l.first), reference = folder + platform::FromUtf8(l.second);
      std::vector<float> a0(w * h, -7), a2(a0), a3(a0), b0(a0), b2(a0), b3(a0);
      float* a2p = m.mono ? a0.data() : a2.data();
      float* a3p = m.mono ? a0.data() : a3.data();
      float* b2p = m.mono ? b0.data() : b2.data();
      float* b3p = m.mono ? b0.data() : b3.data();
      ResultStatus status = ResultStatus::NotLoaded;
      ASSERT_TRUE(ReadTiffResultInStrips(file, a0.data(), a2p, a3p, m.inverse, w, h, m.isInteger, &status)) << l.first;
      ASSERT_EQ(status, ResultStatus::Ok) << l.first;
      ASSERT_EQ(ReadResultImageWithFreeImage(reference, b0.data(), b2p, b3p, m.inverse, w, h, m.isInteger),
                ResultStatus::Ok)
          << l.second;
      EXPECT_NE(a0, std::vector<float>(w * h, -7)) << l.first;
      EXPECT_EQ(std::memcmp(a0.data(), b0.data(), a0.size() * 4), 0) << l.first << " " << m.inverse;
      EXPECT_EQ(std::memcmp(a2.data(), b2.data(), a2.size() * 4), 0) << l.first << " " << m.inverse;
      EXPECT_EQ(std::memcmp(a3.data(), b3.data(), a3.size() * 4), 0) << l.first << " " << m.inverse;
    }
}

// A colour float picture in one strip (LZW, contiguous) and in one strip a
// plane (uncompressed, planar), each larger than kWholeStripBytes: read a row
// at a time, with libtiff holding a little of the strip at once.
TEST(ImagingWin, LargeStripsAreReadARowAtATime) {
  ScratchDir dir;
  const uint32_t w = 1031, h = 1031;
  ASSERT_GT(size_t(w) * h * 4, kWholeStripBytes);
  auto sample = [](uint32_t x, uint32_t y, int c) { return float((x * 7 + y * 13 + c * 1000) % 4096) / 4095.0f; };
  struct Case { const wchar_t* name; uint16_t compression, planar; } cases[] = {
      {L"lzw-contig.tif", COMPRESSION_LZW, PLANARCONFIG_CONTIG},
      {L"none-planar.tif", COMPRESSION_NONE, PLANARCONFIG_SEPARATE}};
  for (const Case& c : cases) {
    const std::wstring file = dir.File(c.name);
    TIFF* t = TIFFOpenW(file.c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, c.planar);
    TIFFSetField(t, TIFFTAG_COMPRESSION, c.compression);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<float> row(w * 3);
    bool ok = true;
    if (c.planar == PLANARCONFIG_CONTIG) {
      for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; ++x)
          for (int ch = 0; ch < 3; ++ch) row[x * 3 + ch] = sample(x, y, ch);
        ok = ok && TIFFWriteScanline(t, row.data(), y, 0) == 1;
      }
    } else {
      for (uint16_t ch = 0; ch < 3; ++ch)
        for (uint32_t y = 0; y < h; ++y) {
          for (uint32_t x = 0; x < w; ++x) row[x] = sample(x, y, ch);
          ok = ok && TIFFWriteScanline(t, row.data(), y, ch) == 1;
        }
    }
    TIFFClose(t);
    ASSERT_TRUE(ok);
    std::vector<float> a0(w * h, -7), a2(a0), a3(a0), b0(a0), b2(a0), b3(a0);
    ResultStatus status = ResultStatus::NotLoaded;
    ASSERT_TRUE(ReadTiffResultInStrips(file, a0.data(), a2.data(), a3.data(), 4095.0f, w, h, false, &status));
    ASSERT_EQ(status, ResultStatus::Ok);
    ASSERT_EQ(ReadResultImageWithFreeImage(file, b0.data(), b2.data(), b3.data(), 4095.0f, w, h, false),
              ResultStatus::Ok);
    EXPECT_EQ(a0, b0);
    EXPECT_EQ(a2, b2);
    EXPECT_EQ(a3, b3);
    // The file's top row is the planes' last; red, green, blue go to planes 2, 0, 3.
    EXPECT_EQ(a2[size_t(h - 1) * w + 5], std::nearbyint(sample(5, 0, 0) * 4095.0));
    EXPECT_EQ(a0[6], std::nearbyint(sample(6, h - 1, 1) * 4095.0));
    EXPECT_EQ(a3[7], std::nearbyint(sample(7, h - 1, 2) * 4095.0));
  }
}

// The helper is a pool thread, not the caller; Join returns only after the
// work has returned; every part of RunInParts runs once.
TEST(ImagingWin, HelperWorksOnAnotherThreadAndJoinWaitsForIt) {
  DWORD helperThread = 0;
  volatile bool finished = false;
  {
    HelperThread helper;
    ASSERT_TRUE(helper.Start([&] {
      helperThread = GetCurrentThreadId();
      Sleep(100);
      finished = true;
    }));
    helper.Join();
    EXPECT_TRUE(finished);
  }
  EXPECT_NE(helperThread, 0u);
  EXPECT_NE(helperThread, GetCurrentThreadId());

  std::vector<LONG> runs(64, 0);
  std::vector<DWORD> threads(64, 0);
  RunInParts(64, [&](int part) {
    InterlockedIncrement(&runs[size_t(part)]);
    threads[size_t(part)] = GetCurrentThreadId();
    Sleep(5);  // leaves the helper time to start, even on a crowded machine
  });
  EXPECT_EQ(runs, std::vector<LONG>(64, 1));
  EXPECT_NE(std::count(threads.begin(), threads.end(), GetCurrentThreadId()), 64) << "the helper took no part";
}

}  // namespace
