#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "dialog/settings_store.h"
#include "platform/platform.h"
#include "toolkit/stdctrls.h"

using namespace tolvane;
using namespace tk;

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

struct Form : ::testing::Test {
  void SetUp() override {
    form.Name = L"FormTolvane";
    auto edit = [&](const wchar_t* n, const wchar_t* text) {
      auto* e = new TEdit(&form);
      e->Name = n;
      e->Tag = kAutosaveTag;
      e->SetText(text);
      return e;
    };
    EdL = edit(L"EdL", L"0.8");
    EdLum = edit(L"EdLum", L"0.9");
    EdLumL = edit(L"EdLumL", L"0.7");
    CBLunar = new TCheckBox(&form);
    CBLunar->Name = L"CBLunar";
    CBLunar->Tag = kAutosaveTag;
    CBModel = new TComboBox(&form);
    CBModel->Name = L"CBModelNXT";
    CBModel->Tag = kAutosaveTag;
    CBModel->Items = {L"Latest", L"2.0"};
    CBModel->SetItemIndex(0);
    auto* untagged = new TEdit(&form);
    untagged->Name = L"EdFree";
    // ctest runs tests side by side: each gets a file of its own.
    path = platform::ToUtf8(platform::TempFolder()) + "tolvane-settings-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
    std::remove(path.c_str());
  }
  void TearDown() override { std::remove(path.c_str()); }
  std::wstring WPath() { return platform::FromUtf8(path); }
  std::wstring Key(const wchar_t* name) { return TAutosaver::EncodeKey(L"FORMTOLVANE", UpperAscii(name)); }

  TComponent form{nullptr};
  TEdit *EdL, *EdLum, *EdLumL;
  TCheckBox* CBLunar;
  TComboBox* CBModel;
  std::string path;
  TAutosaver store;
};

TEST(Keys, ShiftEachCharacterByItsPosition) {
  // 'A'+2, '?'+14, 'B'+10: position 1 uses entry 1 of 7, 2, 14, 10, 4, 17, 8, 12.
  EXPECT_EQ(TAutosaver::EncodeKey(L"a", L"b"), L"CML");
  std::wstring nine = TAutosaver::EncodeKey(L"ABCDEFG", L"H");
  EXPECT_EQ(nine[7], wchar_t(L'?' + 7));  // the eighth character uses entry 0
  EXPECT_EQ(nine[8], wchar_t(L'H' + 2));  // the ninth wraps to entry 1
  std::wstring f, c;
  ASSERT_TRUE(TAutosaver::DecodeKey(TAutosaver::EncodeKey(L"FormTolvane", L"EdSteSharpen"), f, c));
  EXPECT_EQ(f, L"FORMTOLVANE");
  EXPECT_EQ(c, L"EDSTESHARPEN");
}

TEST(Keys, RefuseCharactersOutsideTheSet) {
  EXPECT_THROW(TAutosaver::EncodeKey(L"Form", L"Ed.1"), EncodeIdenError);
  std::wstring f, c;
  std::wstring k = TAutosaver::EncodeKey(L"F", L"ED");
  k[1] = L'#';  // a hand-edited key
  EXPECT_FALSE(TAutosaver::DecodeKey(k, f, c));
  EXPECT_TRUE(f.empty() && c.empty());
  EXPECT_FALSE(TAutosaver::DecodeKey(TAutosaver::EncodeKey(L"", L"ED").substr(0), f, c));  // '?' first
}

TEST_F(Form, SaveWritesBomCrLfAndTaggedComponentsInOrder) {
  store.StoreForm(&form);
  ASSERT_TRUE(store.SaveFile(WPath()));
  std::string expect = "\xEF\xBB\xBF";
  for (auto& [n, v] : std::vector<std::pair<const wchar_t*, const char*>>{
           {L"EdL", "0.8"}, {L"EdLum", "0.9"}, {L"EdLumL", "0.7"}, {L"CBLunar", "0"}, {L"CBModelNXT", "0"}})
    expect += platform::ToUtf8(Key(n)) + "%" + v + "\r\n";
  EXPECT_EQ(ReadBytes(path), expect);
  // Unchanged second save: the same bytes; shared name prefixes never collide.
  store.StoreForm(&form);
  store.SaveFile(WPath());
  EXPECT_EQ(ReadBytes(path), expect);
}

TEST_F(Form, RestoreAppliesValuesAndFiresClickOnChange) {
  int clicks = 0;
  CBLunar->OnClick = [&](TObject*) { ++clicks; };
  store.SetEntry(Key(L"EdLum"), L"0.25");
  store.SetEntry(Key(L"CBLunar"), L"1");
  store.SetEntry(Key(L"CBModelNXT"), L"1");
  store.SetEntry(Key(L"EdL"), L"");
  store.RestoreForm(&form);
  EXPECT_EQ(EdLum->GetText(), L"0.25");
  EXPECT_EQ(EdLumL->GetText(), L"0.7");
  EXPECT_EQ(EdL->GetText(), L"");  // an empty edit value is applied
  EXPECT_TRUE(CBLunar->Checked());
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(CBModel->ItemIndex(), 1);
}

TEST_F(Form, CheckBoxValues) {
  CBLunar->SetChecked(true);
  store.SetEntry(Key(L"CBLunar"), L"");
  store.RestoreForm(&form);
  EXPECT_TRUE(CBLunar->Checked());  // empty: unchanged
  store.SetEntry(Key(L"CBLunar"), L"abc");
  store.RestoreForm(&form);
  EXPECT_FALSE(CBLunar->Checked());  // not a number: 0
}

TEST_F(Form, ForeignAndMalformedLinesStayInPlace) {
  std::wstring other = TAutosaver::EncodeKey(L"OTHERFORM", L"EDL") + L"%5";
  std::vector<std::wstring> foreign = {L"abc", L"no percent here", L"%starts", other};
  std::string bytes = "\xEF\xBB\xBF";
  for (auto& l : foreign) bytes += platform::ToUtf8(l) + "\r\n";
  bytes += platform::ToUtf8(Key(L"EdL")) + "%0.1\r\n";
  bytes += platform::ToUtf8(Key(L"EdL")) + "%0.3\r\n";  // the later line wins
  WriteBytes(path, bytes);
  ASSERT_TRUE(store.LoadFile(WPath()));
  store.RestoreForm(&form);
  EXPECT_EQ(EdL->GetText(), L"0.3");
  EdL->SetText(L"0.6");
  store.StoreForm(&form);
  auto& lines = store.Entries().Lines();
  ASSERT_GE(lines.size(), 6u);
  for (size_t i = 0; i < foreign.size(); ++i) EXPECT_EQ(lines[i], foreign[i]);
  EXPECT_EQ(lines[4], Key(L"EdL") + L"%0.1");  // the earlier duplicate is left alone
  EXPECT_EQ(lines[5], Key(L"EdL") + L"%0.6");  // the later one is updated
}

TEST_F(Form, Utf16FileIsWrittenBackAsUtf16) {
  std::wstring line = Key(L"EdLum") + L"%0.5";
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : line + L"\r\n") {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char(c >> 8));
  }
  WriteBytes(path, bytes);
  ASSERT_TRUE(store.LoadFile(WPath()));
  store.RestoreForm(&form);
  EXPECT_EQ(EdLum->GetText(), L"0.5");
  store.SaveFile(WPath());
  std::string back = ReadBytes(path);
  ASSERT_GE(back.size(), 4u);
  EXPECT_EQ(back.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(back, bytes);
}

// Lines in a file's own encoding, each given as the bytes it holds.
std::string Utf16Bytes(const std::u16string& text, bool le) {
  std::string out;
  for (char16_t c : text) {
    char lo = char(c & 0xFF), hi = char(c >> 8);
    out.push_back(le ? lo : hi);
    out.push_back(le ? hi : lo);
  }
  return out;
}

struct ForeignCase {
  const char* name;
  TextEncoding encoding;
  std::string bom;                  // as read; a file without one is written back with UTF-8's
  std::vector<std::string> before;  // foreign lines before the entry of ours, in the file's bytes
  std::vector<std::string> after;   // and after it; "" is a blank line
};

std::string Encode(TextEncoding e, const std::string& ascii) {
  if (e == TextEncoding::Utf8) return ascii;
  return Utf16Bytes(std::u16string(ascii.begin(), ascii.end()), e == TextEncoding::Utf16LE);
}

std::vector<ForeignCase> ForeignCases() {
  const std::string bom8 = "\xEF\xBB\xBF";
  auto le = [](const std::u16string& t) { return Utf16Bytes(t, true); };
  auto be = [](const std::u16string& t) { return Utf16Bytes(t, false); };
  std::string longLine = "comment=" + std::string(100 * 1024, 'x') + "\xC3\xA9\xE6\x98\x9F" + std::string(999, 'y');
  return {
      {"BlankLinesAndATrailingBlankLine", TextEncoding::Utf8, bom8, {"", "[Tolvane]", "", ""}, {"note", "", ""}},
      {"AnsiBytesWithoutBom", TextEncoding::Utf8, "",
       {"Ort=M\xFCnchen", "\xE9t\xE9 \xB0" "C", "cut \xE2\x82", "overlong \xC0\xAF, surrogate \xED\xA0\x80"},
       {"Gr\xFC\xDF" "e=\xA9 \xFF\xFE", ""}},
      {"Utf16LittleEndian", TextEncoding::Utf16LE, "\xFF\xFE",
       {le(u"Stern=\u661F"), le(u""), le(u"emoji \U0001F600"), le(u"lone \xDC85 half")}, {le(u"\u00E9t\u00E9"), le(u"")}},
      {"Utf16BigEndian", TextEncoding::Utf16BE, "\xFE\xFF",
       {be(u"Stern=\u661F"), be(u"emoji \U0001F600")}, {be(u""), be(u"end"), be(u"")}},
      {"ALineOf100KB", TextEncoding::Utf8, bom8, {longLine}, {"\xA0" + longLine}},
  };
}

TEST_F(Form, ForeignLinesComeBackByteForByte) {
  const std::vector<std::pair<const wchar_t*, const char*>> later = {
      {L"EdLum", "0.9"}, {L"EdLumL", "0.7"}, {L"CBLunar", "0"}, {L"CBModelNXT", "0"}};
  for (const ForeignCase& c : ForeignCases()) {
    SCOPED_TRACE(c.name);
    const std::string eol = Encode(c.encoding, "\r\n");
    auto lines = [&](const std::vector<std::string>& ls) {
      std::string out;
      for (auto& l : ls) out += l + eol;
      return out;
    };
    const std::string ours = platform::ToUtf8(Key(L"EdL"));
    WriteBytes(path, c.bom + lines(c.before) + Encode(c.encoding, ours + "%0.1") + eol + lines(c.after));
    TAutosaver fresh;
    ASSERT_TRUE(fresh.LoadFile(WPath()));
    EXPECT_EQ(fresh.Encoding(), c.encoding);
    fresh.RestoreForm(&form);
    EXPECT_EQ(EdL->GetText(), L"0.1");  // the entry among foreign lines is still found
    EdL->SetText(L"0.8");
    fresh.StoreForm(&form);
    ASSERT_TRUE(fresh.SaveFile(WPath()));
    std::string expect = (c.bom.empty() ? std::string("\xEF\xBB\xBF") : c.bom) + lines(c.before) +
                         Encode(c.encoding, ours + "%0.8") + eol + lines(c.after);
    for (auto& [n, v] : later) expect += Encode(c.encoding, platform::ToUtf8(Key(n)) + "%" + v) + eol;
    const std::string back = ReadBytes(path);
    EXPECT_EQ(back.size(), expect.size());
    EXPECT_TRUE(back == expect);  // compared whole; a 100 KB diff is no help
  }
}

TEST_F(Form, MissingFileKeepsEntriesAndFailsToLoad) {
  store.SetEntry(L"KEEP", L"x");
  EXPECT_FALSE(store.LoadFile(WPath()));
  EXPECT_EQ(store.Entries().Count(), 1);
  EXPECT_FALSE(store.SaveFile(platform::FromUtf8("/nonexistent-folder/x/Tolvane.ini")));
}

TEST(Folders, TrailingDelimiter) {
  const wchar_t d = wchar_t(platform::PathDelimiter());
  EXPECT_EQ(WithTrailingBackslash(L""), L"");
  EXPECT_EQ(WithTrailingBackslash(L"a"), std::wstring(L"a") + d);
  EXPECT_EQ(WithTrailingBackslash(std::wstring(L"a") + d), std::wstring(L"a") + d);
}

}  // namespace
