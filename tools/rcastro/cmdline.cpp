/*
 * Checks a command line against the one grammar the plug-in writes and fills a Request from it.
 * ParseCommandLine first cuts off the quoted program name and the trailing -o "out" "in" by
 * position. It splits what lies between into words at single blanks and hands them to a Cursor
 * that starts past the mode word. Each mode's checker pulls options from the Cursor in a fixed
 * order, ends with Overlap, which also demands that nothing is left, and then tests combinations.
 * Cursor writes into the same error string the checkers use, so the line is accepted only when
 * that string stays empty.
 */
#include "cmdline.h"

namespace rcastro {
namespace {

// True only for a non-empty range of ASCII digits; an empty range fails, so a lone '-' or a '.'
// with nothing before it is rejected by the callers.
bool IsDigits(const std::wstring& s, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i)
    if (s[i] < L'0' || s[i] > L'9') return false;
  return true;
}

// -?D+.D
bool IsOneDecimal(const std::wstring& s) {
  // Worked cases: "-0.5" and "12.0" pass, while "5.", ".5" and "0.50" fail; the first '.' found
  // must be the second-to-last character.
  size_t from = !s.empty() && s[0] == L'-' ? 1 : 0;
  size_t dot = s.find(L'.');
  return dot != std::wstring::npos && dot + 2 == s.size() && IsDigits(s, from, dot) &&
         IsDigits(s, dot + 1, s.size());
}

// A lone '-' fails because the digit range after it is empty.
bool IsInteger(const std::wstring& s) {
  size_t from = !s.empty() && s[0] == L'-' ? 1 : 0;
  return IsDigits(s, from, s.size());
}

// Walks the options in their one order.
class Cursor {
 public:
  // Holds references to the word list and the caller's error string, so both must outlive the
  // Cursor.
  Cursor(const std::vector<std::wstring>& t, std::wstring& error) : t_(t), error_(error) {}
  bool AtEnd() const { return i_ >= t_.size(); }
  bool Is(const wchar_t* word) const { return !AtEnd() && t_[i_] == word; }
  bool Take(const wchar_t* word) {
    if (Is(word)) {
      ++i_;
      return true;
    }
    return false;
  }
  bool Need(const wchar_t* word) {
    if (Take(word)) return true;
    return Fail(std::wstring(L"expected ") + word);
  }
  // Consumes the word only when it passes IsOneDecimal; a null value pointer just skips over it.
  bool Value(const wchar_t* option, std::wstring* value = nullptr) {
    if (AtEnd() || !IsOneDecimal(t_[i_]))
      return Fail(std::wstring(L"option ") + option + L" needs a value with one decimal");
    if (value) *value = t_[i_];
    ++i_;
    return true;
  }
  bool Integer(const wchar_t* option) {
    if (AtEnd() || !IsInteger(t_[i_])) return Fail(std::wstring(L"option ") + option + L" needs an integer");
    ++i_;
    return true;
  }
  // Like Value, but also refuses a leading '-' and always stores the text.
  bool Version(std::wstring* value) {
    if (AtEnd() || !IsOneDecimal(t_[i_]) || t_[i_][0] == L'-')
      return Fail(L"option --ml-version needs a version number");
    *value = t_[i_++];
    return true;
  }
  // Always returns false, so callers can return its result directly; the message names the word
  // found, or says the options ran out.
  bool Fail(const std::wstring& what) {
    if (AtEnd()) error_ = what + L" at the end of the options";
    else error_ = what + L", found unknown or misplaced '" + t_[i_] + L"'";
    return false;
  }
  bool End() {
    if (AtEnd()) return true;
    error_ = L"unknown or misplaced option '" + t_[i_] + L"'";
    return false;
  }

 private:
  const std::vector<std::wstring>& t_;
  std::wstring& error_;
  size_t i_ = 1;  // after the mode word
};

// The tail every mode shares: --overlap with a value, then --overwrite, then nothing more.
bool Overlap(Cursor& c) {
  return c.Need(L"--overlap") && c.Value(L"--overlap") && c.Need(L"--overwrite") && c.End();
}

// Order: optional --ss V --ash V, --nsd V, --ansp or --no-ansp, optional --sn V, --correct-only,
// --lp, --device cpu, --ml-version, then the Overlap tail.
bool CheckBxt(Cursor& c, Request& r, std::wstring& error) {
  bool ss = false;
  if (c.Take(L"--ss")) {
    if (!c.Value(L"--ss") || !c.Need(L"--ash") || !c.Value(L"--ash")) return false;
    ss = true;
  }
  std::wstring nsd;
  if (!c.Need(L"--nsd") || !c.Value(L"--nsd", &nsd)) return false;
  bool ansp = c.Take(L"--ansp");
  if (!ansp && !c.Need(L"--no-ansp")) return false;
  // Compared as text, so only the exact spelling 0.0 allows --ansp.
  if (ansp && nsd != L"0.0") {
    error = L"--ansp needs --nsd 0.0";
    return false;
  }
  bool sn = false;
  if (c.Take(L"--sn")) {
    if (!c.Value(L"--sn")) return false;
    sn = true;
  }
  bool correctOnly = c.Take(L"--correct-only");
  bool lp = c.Take(L"--lp");
  if (c.Take(L"--device") && !c.Need(L"cpu")) return false;
  if (c.Take(L"--ml-version") && !c.Version(&r.mlVersion)) return false;
  if (!Overlap(c)) return false;

  // The plug-in's combinations: --lp without --sn means "correct only" too.
  bool correct = correctOnly || (lp && !sn);
  // --ss/--ash must appear exactly when neither correct nor --lp holds. Example: --nsd 0.0 --ansp
  // --correct-only gives correct true with ss and sn false and passes every test; adding --sn
  // would trip the second test because sn would equal correct.
  if (ss != (!correct && !lp)) error = L"--ss and --ash go with neither --correct-only nor --lp";
  else if (sn == correct) error = L"--sn goes only without --correct-only";
  else if (correctOnly && lp) error = L"--correct-only and --lp exclude each other";
  else if (correct && !lp && !ansp) error = L"--correct-only needs --nsd 0.0 --ansp";
  else if (lp && ansp) error = L"--lp needs --nsd with --no-ansp";
  // Cursor failures return earlier, so an empty error here means every test passed; this needs
  // ParseCommandLine to have cleared it.
  return error.empty();
}

// One of four denoise forms, then --it N or the literal --ml-version 2.0, an optional --device
// cpu, and the Overlap tail; only --dn is allowed without --it.
bool CheckNxt(Cursor& c, std::wstring& error) {
  bool special = true;  // a form that only the latest model has
  if (c.Take(L"--dihf")) {
    if (!(c.Value(L"--dihf") && c.Need(L"--dilf") && c.Value(L"--dilf") && c.Need(L"--dchf") &&
          c.Value(L"--dchf") && c.Need(L"--dclf") && c.Value(L"--dclf") && c.Need(L"--fs") &&
          c.Value(L"--fs")))
      return false;
  } else if (c.Take(L"--dhf")) {
    if (!(c.Value(L"--dhf") && c.Need(L"--dlf") && c.Value(L"--dlf") && c.Need(L"--fs") &&
          c.Value(L"--fs")))
      return false;
  } else if (c.Take(L"--di")) {
    if (!(c.Value(L"--di") && c.Need(L"--dc") && c.Value(L"--dc"))) return false;
  } else if (c.Take(L"--dn")) {
    if (!c.Value(L"--dn")) return false;
    special = false;
  } else {
    return c.Fail(L"expected a denoise option");
  }
  bool latest = c.Take(L"--it");
  if (latest) {
    if (!c.Integer(L"--it")) return false;
  } else {
    if (!c.Need(L"--ml-version") || !c.Need(L"2.0")) return false;
  }
  if (c.Take(L"--device") && !c.Need(L"cpu")) return false;
  if (!Overlap(c)) return false;
  if (special && !latest) error = L"frequency and luma/chroma options need the latest model";
  return error.empty();
}

}  // namespace

bool ParseCommandLine(const std::wstring& line, Request& r, std::wstring& error) {
  error.clear();
  // Reset first so a failed parse leaves no fields from an earlier call.
  r = Request{};
  // "exe" first.
  if (line.empty() || line[0] != L'"') {
    error = L"the program name must be quoted";
    return false;
  }
  size_t exeEnd = line.find(L'"', 1);
  if (exeEnd == std::wstring::npos || exeEnd + 1 >= line.size() || line[exeEnd + 1] != L' ') {
    error = L"the quoted program name must be followed by one blank";
    return false;
  }
  r.exe = line.substr(1, exeEnd - 1);
  // -o "out" "in" last.
  const std::wstring tailError = L"the command line must end with -o \"output\" \"input\"";
  size_t n = line.size();
  if (line[n - 1] != L'"') {
    error = tailError;
    return false;
  }
  // The input's opening quote is the last quote before the final one, so neither file name can
  // hold a quote; the two characters before it must be the output's closing quote and a blank.
  size_t inOpen = line.rfind(L'"', n - 2);
  if (inOpen == std::wstring::npos || inOpen < exeEnd + 6 || line[inOpen - 1] != L' ' ||
      line[inOpen - 2] != L'"') {
    error = tailError;
    return false;
  }
  size_t outOpen = line.rfind(L'"', inOpen - 3);
  if (outOpen == std::wstring::npos || outOpen <= exeEnd + 4 ||
      line.compare(outOpen - 4, 4, L" -o ") != 0) {
    error = tailError;
    return false;
  }
  // Example: for "t" bxt -o "a" "b" (length 18), exeEnd is 2, inOpen 15 and outOpen 11, so inFile
  // is substr(16, 1) = b, outFile is substr(12, 1) = a, and the options below are substr(4, 3) =
  // bxt.
  r.inFile = line.substr(inOpen + 1, n - 2 - inOpen);
  r.outFile = line.substr(outOpen + 1, inOpen - 3 - outOpen);
  if (r.inFile.empty() || r.outFile.empty()) {
    error = L"empty file name";
    return false;
  }
  std::wstring args = line.substr(exeEnd + 2, outOpen - 4 - (exeEnd + 2));
  // Words separated by single blanks.
  std::vector<std::wstring> words;
  size_t start = 0;
  for (;;) {
    size_t sp = args.find(L' ', start);
    std::wstring w = args.substr(start, sp == std::wstring::npos ? std::wstring::npos : sp - start);
    // A doubled, leading or trailing blank gives an empty word; since the loop pushes a word
    // before it can break, words[0] below always exists.
    if (w.empty()) {
      error = L"empty word in the options (two blanks in a row?)";
      return false;
    }
    words.push_back(w);
    if (sp == std::wstring::npos) break;
    start = sp + 1;
  }
  r.mode = words[0];
  r.options.assign(words.begin() + 1, words.end());
  // Starting at index 1, the Cursor never reads the mode word again.
  Cursor c(words, error);
  if (r.mode == L"bxt") return CheckBxt(c, r, error);
  if (r.mode == L"nxt") return CheckNxt(c, error);
  // sxt takes only an optional --device cpu before the tail.
  if (r.mode == L"sxt") return c.Take(L"--device") ? (c.Need(L"cpu") && Overlap(c)) : Overlap(c);
  error = L"unknown mode '" + r.mode + L"'";
  return false;
}

}  // namespace rcastro
