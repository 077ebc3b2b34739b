// Any bytes as the settings file of the real dialog: it is loaded and restored
// into the dialog's controls when the dialog is made, and stored and saved when
// it goes. Restored values stay within each control's range, lines of other
// forms and unknown lines are kept, and a second round saves the same bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/track.h"
#include "dialog/main_form.h"
#include "dialog/settings_store.h"
#include "fuzz_check.h"
#include "platform/platform.h"

using namespace tolvane;
namespace fs = std::filesystem;

namespace {

fs::path g_ini;

std::string ReadBytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& p, const uint8_t* data, size_t size) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// The lines that carry none of the dialog's keys, in order.
std::vector<std::wstring> ForeignLines(const std::vector<std::wstring>& lines,
                                       const std::vector<std::wstring>& keys) {
  std::vector<std::wstring> out;
  for (const std::wstring& l : lines) {
    bool ours = false;
    for (const std::wstring& k : keys) ours = ours || l.compare(0, k.size() + 1, k + L"%") == 0;
    if (!ours) out.push_back(l);
  }
  return out;
}

void CheckRanges(TFormTolvane& f) {
  for (int i = 0; i < f.ComponentCount(); ++i) {
    tk::TComponent* c = f.Components(i);
    if (auto* e = dynamic_cast<TNumEdit*>(c)) {
      const double v = e->Value();
      FUZZ_CHECK(v == v);
      if (e->MinValue != e->MaxValue) FUZZ_CHECK(v >= e->MinValue && v <= e->MaxValue);
    } else if (auto* t = dynamic_cast<TMXTrack*>(c)) {
      FUZZ_CHECK(t->Value() >= t->MinValue() && t->Value() <= t->MaxValue());
    } else if (auto* l = dynamic_cast<tk::TComboBox*>(c)) {
      FUZZ_CHECK(l->ItemIndex() >= -1 && l->ItemIndex() < int(l->Items.size()));
    }
  }
  FUZZ_CHECK(f.PCMain->ActivePageIndex() >= 0 && f.PCMain->ActivePageIndex() <= 2);
}

// A dialog made and destroyed, as the host does for one use: the file is read
// at the start and written at the end.
std::string OneRound(std::vector<std::wstring>* keys) {
  Autosaver().Entries().Clear();  // a freshly loaded library
  auto* f = new TFormTolvane(nullptr);
  CheckRanges(*f);
  if (keys) {
    for (int i = 0; i < f->ComponentCount(); ++i)
      if (f->Components(i)->Tag == kAutosaveTag)
        keys->push_back(TAutosaver::EncodeKey(L"FORMTOLVANE", UpperAscii(f->Components(i)->Name)));
  }
  delete f;
  return ReadBytes(g_ini);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A home of this process's own, whose per-user settings folder is the host's.
  fs::path home = fs::temp_directory_path() / ("tolvane-fuzz-settings-" + std::to_string(getpid()));
  fs::create_directories(home / "AppData/Local/Velmorix");
  setenv("HOME", home.c_str(), 1);
  g_ini = home / "AppData/Local/Velmorix/Tolvane.ini";
  std::atexit([] { std::error_code ec; fs::remove_all(g_ini.parent_path().parent_path().parent_path().parent_path(), ec); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteBytes(g_ini, data, size);
  TAutosaver input;
  FUZZ_CHECK(input.LoadFile(platform::FromUtf8(g_ini.string())));

  std::vector<std::wstring> keys;
  const std::string first = OneRound(&keys);
  TAutosaver saved;
  FUZZ_CHECK(saved.LoadFile(platform::FromUtf8(g_ini.string())));
  FUZZ_CHECK(saved.Encoding() == input.Encoding());
  FUZZ_CHECK(ForeignLines(saved.Entries().Lines(), keys) == ForeignLines(input.Entries().Lines(), keys));
  // Every control's entry is there.
  for (const std::wstring& k : keys) {
    bool found = false;
    for (const std::wstring& l : saved.Entries().Lines()) found = found || l.compare(0, k.size() + 1, k + L"%") == 0;
    FUZZ_CHECK(found);
  }

  const std::string second = OneRound(nullptr);
  FUZZ_CHECK(second == first);
  return 0;
}
