#include "dialog/command_line.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/fp_env.h"

namespace tolvane {

const std::array<std::wstring, 3> ToolNames = {L"BlurXterminator", L"NoiseXterminator",
                                               L"StarXterminator"};

const std::wstring& ToolNameFor(int pageIndex) {
  return ToolNames[pageIndex == 1 || pageIndex == 2 ? size_t(pageIndex) : 0];
}

const std::wstring ToolExeFolder;
const std::wstring ToolExeName = L"rc-astro.exe";

namespace {

constexpr uint64_t kLow18 = 100000000000000000ULL;   // 10^17: smallest 18-digit number
constexpr uint64_t kHigh18 = 1000000000000000000ULL; // 10^18

// a * 10^k rounded to an integer, with the multiplication in double.
uint64_t ScaledDouble(double a, int k) {
  // Powers of ten up to 10^22 are exact in double.
  int n = k >= 0 ? k : -k;
  double pow10 = 1.0;
  if (n <= 22) {
    for (int i = 0; i < n; ++i) pow10 *= 10.0;
  } else {
    pow10 = std::pow(10.0, n);
  }
  // Through memory, so a 387 build rounds the product to double here.
  volatile double product = k >= 0 ? a * pow10 : a / pow10;
  double p = product;
  if (!(p < 1.8e19)) return UINT64_MAX;
  return uint64_t(std::nearbyint(p));
}

// The same with the multiplication in 80-bit extended precision.
uint64_t ScaledExtended(double a, int k) {
  long double pow10 = 1.0L;
  // Powers of ten up to 10^27 are exact in extended precision.
  for (int i = 0; i < (k >= 0 ? k : -k); ++i) pow10 *= 10.0L;
  long double p = k >= 0 ? (long double)a * pow10 : (long double)a / pow10;
  if (!(p < 1.8e19L)) return UINT64_MAX;
  return uint64_t(std::nearbyint(p));
}

// Adds one to a string of decimal digits.
void Increment(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

std::wstring FormatOneDecimal(double v, bool extendedPrecision) {
  // The digits follow the x87 precision and both units' rounding modes: fixed
  // here, whoever calls.
  platform::FpEnvGuard fpEnv;
  if (std::isnan(v)) return L"NAN";
  if (std::isinf(v)) return v < 0 ? L"-INF" : L"INF";
  double a = std::fabs(v);
  if (a < 0.01) return L"0.0";  // rounds to zero in any precision

  // 18 significant digits: D = a * 10^k with 10^17 <= D < 10^18.
  int k = 17 - int(std::floor(std::log10(a)));
  uint64_t d = 0;
  for (int tries = 0; tries < 4; ++tries) {
    d = extendedPrecision ? ScaledExtended(a, k) : ScaledDouble(a, k);
    // Exactly 10^18 is a rounding carry, handled below; stepping k back for
    // it could leave d from one scale and k from the other.
    if (d > kHigh18) --k;
    else if (d < kLow18) ++k;
    else break;
  }
  if (d >= kHigh18) {  // rounding carried into a 19th digit: it is 10^18
    d /= 10;
    --k;
  }
  std::string digits = std::to_string(d);  // 18 digits; the point stands before digit (18 - k)
  int point = 18 - k;
  if (point < 1) {
    digits.insert(0, size_t(1 - point), '0');
    point = 1;
  }
  if (int(digits.size()) < point + 2) digits.append(size_t(point + 2 - int(digits.size())), '0');
  // Cut after the first decimal; a next digit of 5 or more rounds away from zero.
  std::string kept = digits.substr(0, size_t(point) + 1);
  if (digits[size_t(point) + 1] >= '5') Increment(kept);
  size_t nz = kept.find_first_not_of('0');
  if (nz == std::string::npos) return L"0.0";
  std::string whole = kept.substr(0, kept.size() - 1);
  size_t lead = whole.find_first_not_of('0');
  whole = lead == std::string::npos ? "0" : whole.substr(lead);
  std::string out = (v < 0 ? "-" : "") + whole + "." + kept.back();
  return std::wstring(out.begin(), out.end());
}

std::wstring GetBxtArgs(const TolvaneParameters& p, bool ext) {
  auto f = [ext](TNumEdit* e) { return FormatOneDecimal(e->Value(), ext); };
  bool c = p.CBCorrectOnly->Checked();
  bool l = p.CBLunar->Checked();
  bool a = p.CBAutoNon->Checked();
  std::wstring s = L"bxt";
  if (!c && !l) s += L" --ss " + f(p.EdSteSharpen) + L" --ash " + f(p.EdSteHalos);
  if ((a && !l) || (c && !l)) s += L" --nsd 0.0 --ansp";
  else s += L" --nsd " + f(p.EdNonDiam) + L" --no-ansp";
  if (!c) s += L" --sn " + f(p.EdNonSharpen);
  if (c && !l) s += L" --correct-only";
  if (l) s += L" --lp";
  if (p.CBCpuBxt->Checked()) s += L" --device cpu";
  if (p.CBBxtModel->ItemIndex() > 0) s += L" --ml-version " + p.CBBxtModel->GetText();
  s += L" --overlap " + f(p.EdOverlapBxt) + L" --overwrite";
  return s;
}

std::wstring GetNxtArgs(const TolvaneParameters& p, bool ext) {
  auto f = [ext](TNumEdit* e) { return FormatOneDecimal(e->Value(), ext); };
  bool latest = p.CBModelNXT->ItemIndex() == 0;
  bool fs = p.CBFreqSep->Checked();
  bool lc = p.CBLumCro->Checked();
  std::wstring s = L"nxt";
  if (fs && latest) {
    if (lc) {
      s += L" --dihf " + f(p.EdLumH) + L" --dilf " + f(p.EdLumL);
      s += L" --dchf " + f(p.EdCroH) + L" --dclf " + f(p.EdCroL);
    } else {
      s += L" --dhf " + f(p.EdH) + L" --dlf " + f(p.EdL);
    }
    s += L" --fs " + f(p.EdScaleFreq);
  } else if (lc && latest) {
    s += L" --di " + f(p.EdLum);
    s += L" --dc " + f(p.EdCro);
  } else {
    s += L" --dn " + f(p.EdStre);
  }
  if (latest) s += L" --it " + std::to_wstring(p.EdIter->IntValue());
  else s += L" --ml-version 2.0";
  if (p.CBCpuNxt->Checked()) s += L" --device cpu";
  s += L" --overlap " + f(p.EdOverlapNxt) + L" --overwrite";
  return s;
}

std::wstring GetSxtArgs(const TolvaneParameters& p, bool ext) {
  std::wstring s = L"sxt";
  if (p.CBCpuSxt->Checked()) s += L" --device cpu";
  s += L" --overlap " + FormatOneDecimal(p.EdOverlapSxt->Value(), ext) + L" --overwrite";
  return s;
}

std::wstring GetToolArgs(int pageIndex, const TolvaneParameters& p, bool ext) {
  if (pageIndex == 1) return GetNxtArgs(p, ext);
  if (pageIndex == 2) return GetSxtArgs(p, ext);
  return GetBxtArgs(p, ext);
}

std::wstring ToolExePath(const std::wstring& folder) {
  if (folder.empty()) return ToolExeFolder + ToolExeName;
  const bool delimited = folder.back() == L'\\' || folder.back() == L'/';
  return folder + (delimited ? L"" : L"\\") + ToolExeName;
}

std::wstring BuildCommandLine(const std::wstring& exePath, const std::wstring& args,
                              const std::wstring& outFile, const std::wstring& inFile) {
  return L"\"" + exePath + L"\" " + args + L" -o \"" + outFile + L"\" \"" + inFile + L"\"";
}

}  // namespace tolvane
