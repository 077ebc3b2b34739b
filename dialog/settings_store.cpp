/*
 * Keeps the settings file as a list of lines and remembers its encoding, so a save writes the same
 * encoding back. LoadFile finds the encoding from the byte-order mark: UTF-16 LE, UTF-16 BE, or
 * UTF-8 with or without a mark. StoreForm writes one "key%value" line per tagged component through
 * SetEntry, with the key built by EncodeKey. RestoreForm reads every line back, decodes its key
 * with DecodeKey and hands the value to RestoreControl when the form name matches. Bytes that are
 * not UTF-8 go through a load and a save unchanged, and the path helpers at the end choose the
 * folder for the file.
 */
#include "dialog/settings_store.h"

#include <cstdio>
#include <vector>

#include "controls/checkbox.h"
#include "platform/file.h"
#include "platform/platform.h"
#include "toolkit/stdctrls.h"

namespace tolvane {

using namespace tk;

namespace {

// Position i of a key is shifted by kKeyShift[(i + 1) % 8], so position 0 uses entry 1, position 7
// uses entry 0, and the pattern repeats every eight characters.
constexpr int kKeyShift[8] = {7, 2, 14, 10, 4, 17, 8, 12};
// Stands for a component of a kind StoreForm does not handle, so nothing is stored for it; an edit
// whose text is exactly this string is also skipped.
const wchar_t kNoData[] = L"--NoData--";

// Lower-case letters fail, so names must be upper-cased before EncodeKey.
bool AllowedIdentChar(unsigned c) {
  c &= 0xFF;
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '?' || c == '_';
}

int ToInt(const std::wstring& v) {
  // A decimal integer, else 0.
  if (v.empty()) return 0;
  size_t i = 0;
  bool neg = false;
  if (v[0] == L'-' || v[0] == L'+') {
    neg = v[0] == L'-';
    i = 1;
  }
  if (i >= v.size()) return 0;
  long long n = 0;
  for (; i < v.size(); ++i) {
    if (v[i] < L'0' || v[i] > L'9') return 0;
    n = n * 10 + (v[i] - L'0');
    // The limit is one past the int range so that "-2147483648" parses; "+2147483648" reaches this
    // bound and is rejected just below.
    if (n > 2147483648LL) return 0;
  }
  if (neg) n = -n;
  if (n > 2147483647LL || n < -2147483648LL) return 0;
  return int(n);
}

// Bytes that are not UTF-8 (a file edited by hand in an ANSI code page) are each
// kept as a lone low surrogate U+DC80..U+DCFF, which no valid text holds, and
// written back as the same byte: a foreign line survives a load and a save as it was.
constexpr uint32_t kRawByteBase = 0xDC00;

// Example with 16-bit wchar_t: U+1F600 becomes c = 0xF600, which gives the high unit 0xD83D and
// the low unit 0xDE00.
void AppendCodePoint(std::wstring& out, uint32_t c) {
  if (sizeof(wchar_t) == 2 && c >= 0x10000) {
    c -= 0x10000;
    out.push_back(wchar_t(0xD800 + (c >> 10)));
    out.push_back(wchar_t(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(wchar_t(c));
  }
}

std::wstring DecodeUtf8(const std::string& bytes, size_t start) {
  std::wstring out;
  out.reserve(bytes.size() - start);
  auto b = [&](size_t i) { return uint32_t(static_cast<unsigned char>(bytes[i])); };
  for (size_t i = start; i < bytes.size();) {
    const uint32_t c0 = b(i);
    size_t n = 0;
    uint32_t c = 0, min = 0;
    if (c0 < 0x80) n = 1, c = c0;
    else if (c0 >= 0xC2 && c0 < 0xE0) n = 2, c = c0 & 0x1F, min = 0x80;
    else if (c0 >= 0xE0 && c0 < 0xF0) n = 3, c = c0 & 0x0F, min = 0x800;
    else if (c0 >= 0xF0 && c0 < 0xF5) n = 4, c = c0 & 0x07, min = 0x10000;
    bool ok = n > 0 && i + n <= bytes.size();
    for (size_t k = 1; ok && k < n; ++k) {
      ok = (b(i + k) & 0xC0) == 0x80;
      c = (c << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, values above U+10FFFF, encoded surrogates and cut-off sequences all fall
    // back to a raw byte.
    ok = ok && c >= min && c <= 0x10FFFF && !(c >= 0xD800 && c < 0xE000);
    // Only the lead byte is kept raw; any continuation bytes after it fail on their own later.
    // Example: a lone 0xE9 followed by 'x' becomes U+DCE9 and then 'x'.
    if (!ok) {
      out.push_back(wchar_t(kRawByteBase + c0));
      ++i;
      continue;
    }
    AppendCodePoint(out, c);
    i += n;
  }
  return out;
}

// Does not validate: a surrogate outside the raw-byte range is written as a three-byte form.
void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (c >> 18)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

void EncodeUtf8(std::string& out, const std::wstring& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = uint32_t(s[i]) & (sizeof(wchar_t) == 2 ? 0xFFFF : 0xFFFFFFFF);
    // This is the reverse of the fallback in DecodeUtf8, so each kept byte is written back exactly
    // as it was read.
    if (c >= 0xDC80 && c <= 0xDCFF) {
      out.push_back(char(c - kRawByteBase));  // a byte kept from the file
      continue;
    }
    // On 16-bit wchar_t a valid pair is joined into one code point first; an unpaired high
    // surrogate is encoded on its own.
    if (sizeof(wchar_t) == 2 && c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() &&
        uint32_t(s[i + 1]) >= 0xDC00 && uint32_t(s[i + 1]) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(s[i + 1]) - 0xDC00);
      ++i;
    }
    AppendUtf8(out, c);
  }
}

// Pairs are joined only where wchar_t is 32 bits; with 16-bit wchar_t the units are copied
// unchanged.
void AppendUtf16(std::wstring& out, const std::vector<uint16_t>& units) {
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t u = units[i];
    if (sizeof(wchar_t) == 4 && u >= 0xD800 && u < 0xDC00 && i + 1 < units.size() &&
        units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(wchar_t(u));
  }
}

// Splits code points above U+FFFF into surrogate pairs; with 16-bit wchar_t they are already pairs
// and are copied unchanged.
std::vector<uint16_t> ToUtf16(const std::wstring& s) {
  std::vector<uint16_t> out;
  for (wchar_t wc : s) {
    uint32_t c = uint32_t(wc);
    if (c >= 0x10000) {
      c -= 0x10000;
      out.push_back(uint16_t(0xD800 + (c >> 10)));
      out.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(uint16_t(c));
    }
  }
  return out;
}

// Lines end at CR LF, CR or LF. Every line break ends a line, so a blank last
// line is kept; text after the last break is a line of its own.
std::vector<std::wstring> SplitFileLines(const std::wstring& s) {
  std::vector<std::wstring> out;
  size_t begin = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != L'\r' && s[i] != L'\n') continue;
    out.emplace_back(s, begin, i - begin);
    // CR LF counts as one break. Example: "a\r\nb\n" gives "a" and "b", and "a\n\n" gives "a" and
    // "".
    if (s[i] == L'\r' && i + 1 < s.size() && s[i + 1] == L'\n') ++i;
    begin = i + 1;
  }
  if (begin < s.size()) out.emplace_back(s, begin, s.size() - begin);
  return out;
}

}  // namespace

// A function-local static, built on the first call.
TAutosaver& Autosaver() {
  static TAutosaver store;
  return store;
}

// A missing or unreadable file returns false and leaves the entries and the encoding as they were.
bool TAutosaver::LoadFile(const std::wstring& fileName) {
  if (!platform::FileExists(fileName)) return false;
  std::string bytes;
  if (!platform::ReadWholeFile(fileName, bytes)) return false;
  std::wstring text;
  TextEncoding enc = TextEncoding::Utf8;
  auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 2 && (b(0) == 0xFF && b(1) == 0xFE)) enc = TextEncoding::Utf16LE;
  else if (bytes.size() >= 2 && (b(0) == 0xFE && b(1) == 0xFF)) enc = TextEncoding::Utf16BE;
  if (enc == TextEncoding::Utf8) {
    size_t start = (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) ? 3 : 0;
    text = DecodeUtf8(bytes, start);
  } else {
    std::vector<uint16_t> units;
    units.reserve(bytes.size() / 2);
    // Units start after the two-byte mark; an odd last byte is dropped.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      units.push_back(enc == TextEncoding::Utf16LE ? uint16_t(b(i) | b(i + 1) << 8) : uint16_t(b(i) << 8 | b(i + 1)));
    AppendUtf16(text, units);
  }
  entries_.Clear();
  for (const std::wstring& line : SplitFileLines(text)) entries_.Insert(entries_.Count(), line);
  encoding_ = enc;
  return true;
}

// UTF-8 is always written with a byte-order mark, even when the file was read without one.
bool TAutosaver::SaveFile(const std::wstring& fileName) {
  std::wstring text = entries_.Text();
  std::string bytes;
  if (encoding_ == TextEncoding::Utf8) {
    bytes = "\xEF\xBB\xBF";
    EncodeUtf8(bytes, text);
  } else {
    bool le = encoding_ == TextEncoding::Utf16LE;
    bytes = le ? "\xFF\xFE" : "\xFE\xFF";
    for (uint16_t u : ToUtf16(text)) {
      char lo = char(u & 0xFF), hi = char(u >> 8);
      bytes.push_back(le ? lo : hi);
      bytes.push_back(le ? hi : lo);
    }
  }
  // Never rewritten in place: a crash, a full disk or a second host saving at
  // the same time would leave a cut-off file, and every setting and foreign
  // line in it would be lost at the next start.
  return platform::WriteWholeFile(fileName, bytes);
}

// Lines of other forms and lines whose key does not decode are passed over but stay in the
// entries. Lines are applied in order, so the last line for a control wins.
void TAutosaver::RestoreForm(TComponent* form) {
  const std::wstring formName = UpperAscii(form->Name);
  // Restoring may fire handlers; work on a copy so they cannot disturb the walk.
  const std::vector<std::wstring> lines = entries_.Lines();
  for (const std::wstring& line : lines) {
    if (line.size() < 6) continue;
    // No shifted key character can be '%', so the first '%' ends the key and the value may itself
    // contain '%'.
    size_t p = line.find(L'%');
    if (p == std::wstring::npos || p == 0) continue;
    std::wstring f, c;
    if (!DecodeKey(line.substr(0, p), f, c)) continue;
    if (f != formName) continue;
    try {
      RestoreControl(form, c, line.substr(p + 1));
    } catch (...) {
      // A value the control rejects is passed over; the next line follows.
    }
  }
}

// The first tagged component whose upper-cased name matches gets the value. An edit takes any
// value, even an empty one. For the other kinds a non-numeric value reads as 0, which means
// unchecked or item 0.
void TAutosaver::RestoreControl(TComponent* form, const std::wstring& componentName, const std::wstring& value) {
  for (int i = 0; i < form->ComponentCount(); ++i) {
    TComponent* c = form->Components(i);
    if (c->Tag != kAutosaveTag || UpperAscii(c->Name) != componentName) continue;
    if (auto* e = dynamic_cast<TCustomEdit*>(c)) {
      e->SetText(value);
      return;
    }
    if (value.empty()) return;
    const int n = ToInt(value);
    if (auto* cb = dynamic_cast<TCheckBox*>(c)) {
      cb->SetChecked(n != 0);
      return;
    }
    // The library's own check box and radio button.
    if (auto* cb = dynamic_cast<TMyCheckControl*>(c)) {
      cb->SetChecked(n != 0);
      return;
    }
    if (auto* combo = dynamic_cast<TComboBox*>(c)) {
      combo->SetItemIndex(n);
      return;
    }
  }
}

// When a component matches several casts, the last matching cast sets the value. EncodeKey can
// throw partway through, and entries set before the throw stay.
void TAutosaver::StoreForm(TComponent* form) {
  const std::wstring formName = UpperAscii(form->Name);
  for (int i = 0; i < form->ComponentCount(); ++i) {
    TComponent* c = form->Components(i);
    if (c->Tag != kAutosaveTag) continue;
    std::wstring value = kNoData;
    if (auto* e = dynamic_cast<TCustomEdit*>(c)) value = e->GetText();
    if (auto* cb = dynamic_cast<TCheckBox*>(c)) value = cb->Checked() ? L"1" : L"0";
    if (auto* cb = dynamic_cast<TMyCheckControl*>(c)) value = cb->Checked() ? L"1" : L"0";
    if (auto* combo = dynamic_cast<TComboBox*>(c)) value = std::to_wstring(combo->ItemIndex());
    if (value == kNoData) continue;
    SetEntry(EncodeKey(formName, UpperAscii(c->Name)), value);
  }
}

// Replaces the last line with this key, which is the one RestoreForm applies last. Earlier
// duplicates are left untouched, and a new key is appended at the end.
void TAutosaver::SetEntry(const std::wstring& key, const std::wstring& value) {
  if (key.empty()) return;
  const std::wstring prefix = key + L"%";
  for (int i = entries_.Count() - 1; i >= 0; --i) {
    if (entries_[i].compare(0, prefix.size(), prefix) == 0) {
      entries_.Put(i, prefix + value);
      return;
    }
  }
  entries_.Add(prefix + value);
}

bool TAutosaver::FindEntry(const std::wstring& key, std::wstring& value) const {
  if (key.empty()) return false;
  const std::wstring prefix = key + L"%";
  for (int i = entries_.Count() - 1; i >= 0; --i) {
    if (entries_[i].compare(0, prefix.size(), prefix) == 0) {
      value = entries_[i].substr(prefix.size());
      return true;
    }
  }
  return false;
}

// The shift is taken modulo 0x10000, so each character stays a single UTF-16 unit.
std::wstring TAutosaver::EncodeKey(const std::wstring& formName, const std::wstring& componentName) {
  std::wstring s = UpperAscii(formName + L"?" + componentName);
  for (size_t i = 0; i < s.size(); ++i) {
    if (!AllowedIdentChar(unsigned(s[i]))) throw EncodeIdenError();
    s[i] = wchar_t((unsigned(s[i]) + unsigned(kKeyShift[(i + 1) % 8])) & 0xFFFF);
  }
  return s;
}

// Reverses EncodeKey. A result character outside the allowed set means the line was not written by
// EncodeKey.
bool TAutosaver::DecodeKey(const std::wstring& key, std::wstring& formName, std::wstring& componentName) {
  formName.clear();
  componentName.clear();
  std::wstring s = key;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned c = (unsigned(s[i]) - unsigned(kKeyShift[(i + 1) % 8])) & 0xFFFF;
    if (!AllowedIdentChar(c)) return false;
    s[i] = wchar_t(c);
  }
  size_t q = s.find(L'?');
  // 1-based: 1 < q < length.
  if (q == std::wstring::npos || q == 0 || q + 1 >= s.size()) return false;
  formName = s.substr(0, q);
  componentName = s.substr(q + 1);
  return true;
}

// Only ASCII a-z change; all other characters are kept as they are.
std::wstring UpperAscii(std::wstring s) {
  for (auto& c : s)
    if (c >= L'a' && c <= L'z') c = wchar_t(c - L'a' + L'A');
  return s;
}

// An empty path stays empty and gets no delimiter.
std::wstring WithTrailingBackslash(const std::wstring& path) {
  const wchar_t d = wchar_t(platform::PathDelimiter());
  if (path.empty() || path.back() == d) return path;
  return path + d;
}

std::wstring SpecialFolder(int csidl) { return WithTrailingBackslash(platform::SpecialFolder(csidl)); }

std::wstring ConfigFolder(const std::wstring& appName) {
  return ConfigFolderIn(platform::ExecutableFolder(), appName);
}

// programFolder is joined directly to "Config", so it must already end in a delimiter.
std::wstring ConfigFolderIn(const std::wstring& programFolder, const std::wstring& appName) {
  const wchar_t d = wchar_t(platform::PathDelimiter());
  std::wstring candidate = programFolder + L"Config" + d;
  // An existing Config folder is the host's own choice: a file placed there by
  // an administrator or an older version is read from there, whether or not
  // it can be written.
  if (platform::DirectoryExists(candidate)) return candidate;
  // The per-user folder is used only when it already exists; no folder is created here.
  candidate = SpecialFolder(platform::CSIDL_LOCAL_APPDATA) + appName + d;
  return platform::DirectoryExists(candidate) ? candidate : std::wstring();
}

}  // namespace tolvane
