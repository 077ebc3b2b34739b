// The version a user sees in tolvane.dll's file properties: the resource that
// Windows reads with GetFileVersionInfoW.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_settings.h"
#include "tolvane_version.h"

namespace {

// Holds the raw version block of a file; Load must succeed before String or Fixed, which both
// query data.
struct VersionInfo {
  std::vector<char> data;
  bool Load(const std::wstring& file) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    // A size of 0 means the file has no version resource or could not be read.
    if (size == 0) return false;
    data.resize(size);
    return GetFileVersionInfoW(file.c_str(), 0, size, data.data()) != 0;
  }
  std::wstring String(const wchar_t* name) {
    void* p = nullptr;
    UINT len = 0;
    std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(data.data(), path.c_str(), &p, &len) || !p) return L"<none>";
    // len counts wide characters and may include the terminating null, which is dropped: "Tolvane"
    // with len 8 gives 7 characters.
    return std::wstring(static_cast<const wchar_t*>(p), len && static_cast<const wchar_t*>(p)[len - 1] == 0 ? len - 1 : len);
  }
  const VS_FIXEDFILEINFO* Fixed() {
    void* p = nullptr;
    UINT len = 0;
    // The root path "\\" returns the fixed block; a shorter result gives null.
    if (!VerQueryValueW(data.data(), L"\\", &p, &len) || len < sizeof(VS_FIXEDFILEINFO)) return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(p);
  }
};

TEST(VersionResource, PluginCarriesTheReleaseVersion) {
  VersionInfo info;
  ASSERT_TRUE(info.Load(e2e::BinFolder() + L"tolvane.dll")) << "no version resource, error " << GetLastError();
  EXPECT_EQ(info.String(L"FileVersion"), TOLVANE_VERSION_W);
  EXPECT_EQ(info.String(L"ProductVersion"), TOLVANE_VERSION_W);
  EXPECT_EQ(info.String(L"ProductName"), L"Tolvane");
  EXPECT_EQ(info.String(L"OriginalFilename"), L"tolvane.dll");
  EXPECT_NE(info.String(L"FileDescription").find(L"RC-Astro"), std::wstring::npos);
  EXPECT_EQ(info.String(L"LegalCopyright").rfind(L"Copyright", 0), 0u);

  const VS_FIXEDFILEINFO* fixed = info.Fixed();
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));
  // "1.01" is major 1, minor 1: the numbers Explorer shows as 1.1.0.0.
  const std::string v = TOLVANE_VERSION;
  // stoul stops at the first non-digit: "1.01" gives major 1 and minor stoul("01") = 1; "1.2.3"
  // would give minor 2.
  const DWORD major = DWORD(std::stoul(v.substr(0, v.find('.')))), minor = DWORD(std::stoul(v.substr(v.find('.') + 1)));
  // For 1.01 this is (1 << 16) | 1 = 0x00010001.
  EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, (major << 16) | minor);
}

}  // namespace
