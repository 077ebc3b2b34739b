#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "dialog/settings_store.h"
#include "platform/file.h"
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

// ---- replacing the file whole ------------------------------------------------------

// Names in the file's folder that begin with the file's own name, other than
// the file itself: what a save left behind.
std::vector<std::string> LeftBeside(const std::string& path) {
  const std::string folder = path.substr(0, path.rfind('/') + 1), name = path.substr(folder.size());
  std::vector<std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n != name && n.compare(0, name.size(), name) == 0) out.push_back(n);
    }
    closedir(d);
  }
  return out;
}

// A file with foreign lines in UTF-16 and a store that would write more.
struct CutShort : Form {
  void SetUp() override {
    Form::SetUp();
    std::string bytes = "\xFF\xFE";
    bytes += Utf16Bytes(u"[Tolvane]\r\nStern=\u661F\r\n", true);
    bytes += Utf16Bytes(std::u16string(u"\U0001F600 kept") + u"\r\n", true);
    WriteBytes(path, bytes);
    old = bytes;
    ASSERT_TRUE(store.LoadFile(WPath()));
    store.StoreForm(&form);
    for (int i = 0; i < 200; ++i) store.Entries().Add(L"line " + std::to_wstring(i) + L" of a longer file");
  }
  std::string old;
};

// A write that stops part-way (a full disk, a crash) must leave the old file
// as it was: in place, it would be empty or cut off, and every setting and
// foreign line in it lost at the next start.
TEST_F(CutShort, AWriteCutShortLeavesTheOldFile) {
  struct Case {
    const char* how;
    int64_t bytes;  // where the write stops
    bool fileSizeLimit;  // by RLIMIT_FSIZE, else through the seam
  } cases[] = {
      {"seam, nothing written", 0, false}, {"seam, within the byte-order mark", 1, false},
      {"seam, part-way", 100, false},      {"seam, one byte short", -1, false},
      {"file size limit, nothing", 0, true}, {"file size limit, part-way", 4000, true},
  };
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of ending the process
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TAutosaver probe = store;  // how long the whole file would be
    const std::string whole = path + ".whole";
    ASSERT_TRUE(probe.SaveFile(platform::FromUtf8(whole)));
    const int64_t size = int64_t(ReadBytes(whole).size());
    std::remove(whole.c_str());
    ASSERT_GT(size, 4000);
    const int64_t cut = c.bytes < 0 ? size - 1 : c.bytes;
    bool ok;
    if (c.fileSizeLimit) {
      rlimit small = saved;
      small.rlim_cur = rlim_t(cut);
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
      ok = store.SaveFile(WPath());
      setrlimit(RLIMIT_FSIZE, &saved);
    } else {
      platform::SetWriteLimitForTests(cut);
      ok = store.SaveFile(WPath());
      platform::SetWriteLimitForTests(-1);
    }
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ReadBytes(path) == old) << "the old file was changed";
    EXPECT_EQ(LeftBeside(path), std::vector<std::string>{});
  }
  // With room again the same store writes the whole file, foreign lines intact.
  ASSERT_TRUE(store.SaveFile(WPath()));
  const std::string back = ReadBytes(path);
  ASSERT_GT(back.size(), old.size());
  EXPECT_TRUE(back.compare(0, old.size(), old) == 0);
  EXPECT_EQ(LeftBeside(path), std::vector<std::string>{});
}

// Two hosts closing at the same moment: each save replaces the file whole, so
// a reader at any moment, and the file at the end, holds one whole save.
TEST_F(Form, TwoProcessesSavingAtOnceLeaveOneWholeFile) {
  std::string whole[2];
  TAutosaver stores[2];
  for (int k = 0; k < 2; ++k) {
    // Large enough that one write is many system calls.
    for (int i = 0; i < 3000; ++i)
      stores[k].Entries().Add(std::wstring(k ? L"second" : L"first") + L" process, line " + std::to_wstring(i));
    const std::string ref = path + ".ref" + std::to_string(k);
    ASSERT_TRUE(stores[k].SaveFile(platform::FromUtf8(ref)));
    whole[k] = ReadBytes(ref);
    std::remove(ref.c_str());
  }
  ASSERT_NE(whole[0], whole[1]);
  WriteBytes(path, whole[0]);
  constexpr int kSaves = 300;
  pid_t children[2];
  for (int k = 0; k < 2; ++k) {
    children[k] = fork();
    ASSERT_GE(children[k], 0);
    if (children[k] == 0) {
      int failed = 0;
      for (int i = 0; i < kSaves; ++i) failed += !stores[k].SaveFile(WPath());
      _exit(failed == 0 ? 0 : 1);
    }
  }
  int reads = 0, broken = 0, status[2] = {0, 0};
  bool ended[2] = {false, false};
  while (!ended[0] || !ended[1]) {
    const std::string now = ReadBytes(path);
    ++reads;
    broken += now != whole[0] && now != whole[1];
    for (int k = 0; k < 2; ++k)
      if (!ended[k]) ended[k] = waitpid(children[k], &status[k], WNOHANG) == children[k];
  }
  for (int k = 0; k < 2; ++k) {
    EXPECT_TRUE(WIFEXITED(status[k]) && WEXITSTATUS(status[k]) == 0) << "a save of process " << k << " failed";
  }
  EXPECT_EQ(broken, 0) << "of " << reads << " reads";
  const std::string last = ReadBytes(path);
  EXPECT_TRUE(last == whole[0] || last == whole[1]);
  EXPECT_EQ(LeftBeside(path), std::vector<std::string>{});
}

TEST(Folders, TrailingDelimiter) {
  const wchar_t d = wchar_t(platform::PathDelimiter());
  EXPECT_EQ(WithTrailingBackslash(L""), L"");
  EXPECT_EQ(WithTrailingBackslash(L"a"), std::wstring(L"a") + d);
  EXPECT_EQ(WithTrailingBackslash(std::wstring(L"a") + d), std::wstring(L"a") + d);
}

}  // namespace
