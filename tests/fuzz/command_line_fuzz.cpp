// The tool's command line for any texts in the parameter edits and any state
// of the boxes and lists: the line keeps its grammar, every option the boxes
// call for is there in its order, and every number has exactly one decimal
// and reads as its edit's value.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dialog/command_line.h"
#include "fuzz_check.h"
#include "toolkit/forms.h"

using namespace tolvane;

namespace {

struct Controls : TolvaneParameters {
  Controls() {
    form = std::make_unique<tk::TForm>(nullptr);
    for (auto*& p : pages) p = new tk::TWinControl(form.get());
    CreateParameterControls(form.get(), pages[0], pages[1], pages[2]);
  }
  std::unique_ptr<tk::TForm> form;
  tk::TWinControl* pages[3];
};

std::vector<std::wstring> Split(const std::wstring& s) {
  std::vector<std::wstring> out;
  size_t at = 0;
  for (;;) {
    size_t blank = s.find(L' ', at);
    out.push_back(s.substr(at, blank - at));
    if (blank == std::wstring::npos) return out;
    at = blank + 1;
  }
}

// "-"? digits "." digit, read back as a number.
bool OneDecimal(const std::wstring& t, double& v) {
  size_t i = t.size() > 0 && t[0] == L'-' ? 1 : 0;
  size_t digitsFrom = i;
  while (i < t.size() && t[i] >= L'0' && t[i] <= L'9') ++i;
  if (i == digitsFrom || i + 2 != t.size() || t[i] != L'.' || t[i + 1] < L'0' || t[i + 1] > L'9')
    return false;
  v = std::strtod(std::string(t.begin(), t.end()).c_str(), nullptr);
  return true;
}

// One expected option: its name, and the edit its number comes from (null:
// no value, or a fixed one given in `fixed`).
struct Opt {
  const wchar_t* name;
  TNumEdit* edit;
  const wchar_t* fixed;
  bool integer;
};

std::vector<Opt> Expected(const Controls& p, int page) {
  std::vector<Opt> o;
  if (page == 1) {
    bool latest = p.CBModelNXT->ItemIndex() == 0, f = p.CBFreqSep->Checked(), lc = p.CBLumCro->Checked();
    if (f && latest) {
      if (lc)
        o.insert(o.end(), {{L"--dihf", p.EdLumH, nullptr, false}, {L"--dilf", p.EdLumL, nullptr, false},
                           {L"--dchf", p.EdCroH, nullptr, false}, {L"--dclf", p.EdCroL, nullptr, false}});
      else
        o.insert(o.end(), {{L"--dhf", p.EdH, nullptr, false}, {L"--dlf", p.EdL, nullptr, false}});
      o.push_back({L"--fs", p.EdScaleFreq, nullptr, false});
    } else if (lc && latest) {
      o.insert(o.end(), {{L"--di", p.EdLum, nullptr, false}, {L"--dc", p.EdCro, nullptr, false}});
    } else {
      o.push_back({L"--dn", p.EdStre, nullptr, false});
    }
    if (latest) o.push_back({L"--it", p.EdIter, nullptr, true});
    else o.push_back({L"--ml-version", nullptr, L"2.0", false});
    if (p.CBCpuNxt->Checked()) o.push_back({L"--device", nullptr, L"cpu", false});
    o.push_back({L"--overlap", p.EdOverlapNxt, nullptr, false});
  } else if (page == 2) {
    if (p.CBCpuSxt->Checked()) o.push_back({L"--device", nullptr, L"cpu", false});
    o.push_back({L"--overlap", p.EdOverlapSxt, nullptr, false});
  } else {
    bool c = p.CBCorrectOnly->Checked(), l = p.CBLunar->Checked(), a = p.CBAutoNon->Checked();
    if (!c && !l) o.insert(o.end(), {{L"--ss", p.EdSteSharpen, nullptr, false}, {L"--ash", p.EdSteHalos, nullptr, false}});
    if ((a || c) && !l) o.insert(o.end(), {{L"--nsd", nullptr, L"0.0", false}, {L"--ansp", nullptr, nullptr, false}});
    else o.insert(o.end(), {{L"--nsd", p.EdNonDiam, nullptr, false}, {L"--no-ansp", nullptr, nullptr, false}});
    if (!c) o.push_back({L"--sn", p.EdNonSharpen, nullptr, false});
    if (c && !l) o.push_back({L"--correct-only", nullptr, nullptr, false});
    if (l) o.push_back({L"--lp", nullptr, nullptr, false});
    if (p.CBCpuBxt->Checked()) o.push_back({L"--device", nullptr, L"cpu", false});
    if (p.CBBxtModel->ItemIndex() > 0) o.push_back({L"--ml-version", nullptr, L"4.0", false});
    o.push_back({L"--overlap", p.EdOverlapBxt, nullptr, false});
  }
  o.push_back({L"--overwrite", nullptr, nullptr, false});
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Controls* p = new Controls;  // built once: the controls are cheap to reset
  if (size < 4) return 0;
  const uint32_t bits = data[0] | data[1] << 8 | data[2] << 16;
  const int page = int(int8_t(data[3]));  // any index; 1 and 2 name pages, all others bxt
  data += 4;
  size -= 4;

  TMyChkBox* boxes[] = {p->CBCorrectOnly, p->CBAutoNon, p->CBLunar, p->CBCpuBxt, p->CBCpuNxt,
                        p->CBFreqSep,     p->CBLumCro,  p->CBCpuSxt};
  for (size_t i = 0; i < 8; ++i) boxes[i]->SetChecked((bits >> i) & 1);
  const int listIndex[4] = {0, 1, -1, 7};
  p->CBBxtModel->SetItemIndex(listIndex[(bits >> 8) & 3]);
  p->CBModelNXT->SetItemIndex(listIndex[(bits >> 10) & 3]);

  // The texts: the rest split at zero bytes, one byte a character, in the order below.
  TNumEdit* edits[] = {p->EdSteSharpen, p->EdSteHalos, p->EdNonDiam, p->EdNonSharpen, p->EdOverlapBxt,
                       p->EdOverlapNxt, p->EdStre,     p->EdIter,    p->EdScaleFreq,  p->EdH,
                       p->EdL,          p->EdLum,      p->EdLumL,    p->EdLumH,       p->EdCro,
                       p->EdCroH,       p->EdCroL,     p->EdOverlapSxt};
  size_t at = 0;
  for (TNumEdit* e : edits) {
    std::wstring t;
    while (at < size && data[at] != 0) t.push_back(wchar_t(data[at++]));
    if (at < size) ++at;
    e->SetText(t);
  }

  const bool extended = (bits >> 12) & 1;
  const std::wstring args = GetToolArgs(page, *p, extended);
  const std::wstring line = BuildCommandLine(L"rc-astro.exe", args, L"C:\\T\\OutTemp0120340567.tif",
                                             L"C:\\T\\Temp0120340567.tif");
  // "exe" args -o "out" "in"
  FUZZ_CHECK(line == L"\"rc-astro.exe\" " + args + L" -o \"C:\\T\\OutTemp0120340567.tif\" \"C:\\T\\Temp0120340567.tif\"");

  const std::vector<std::wstring> tokens = Split(args);
  FUZZ_CHECK(tokens[0] == (page == 1 ? L"nxt" : page == 2 ? L"sxt" : L"bxt"));
  const std::vector<Opt> want = Expected(*p, page == 1 || page == 2 ? page : 0);
  size_t t = 1;
  for (const Opt& o : want) {
    FUZZ_CHECK(t < tokens.size() && tokens[t] == o.name);
    ++t;
    if (o.fixed) {
      FUZZ_CHECK(t < tokens.size() && tokens[t] == o.fixed);
      ++t;
    } else if (o.edit && o.integer) {
      FUZZ_CHECK(t < tokens.size() && tokens[t] == std::to_wstring(o.edit->IntValue()));
      ++t;
    } else if (o.edit) {
      double v = 0;
      FUZZ_CHECK(t < tokens.size() && OneDecimal(tokens[t], v));
      const double value = o.edit->Value();
      // One decimal: within half a tenth, plus the 18 digits' own rounding.
      if (!(std::fabs(v - value) <= 0.05 + 1e-9 + std::fabs(value) * 1e-15))
        std::fprintf(stderr, "%ls %ls for the value %.17g\n", o.name, tokens[t].c_str(), value);
      FUZZ_CHECK(std::fabs(v - value) <= 0.05 + 1e-9 + std::fabs(value) * 1e-15);
      FUZZ_CHECK(!(tokens[t] == L"-0.0"));
      ++t;
    }
  }
  FUZZ_CHECK(t == tokens.size());
  return 0;
}
