// The host's floating-point state: a host may run the x87 unit at 24 or 53
// bits, in any rounding mode, or with exceptions unmasked (programs built with
// Delphi). The command line must not change with it, runs on NaN and infinite
// samples must not trap, and the host must find its words as it left them
// after every call into the plug-in and inside its own code that we call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host.h"
#include "scratch_settings.h"

namespace {

using e2e::BinFolder;

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

std::string Lines(const std::vector<std::string>& v) {
  std::string out;
  for (auto& l : v) out += l + "\n";
  return out;
}

std::wstring LogLine(const std::wstring& log, int index) {
  std::wstringstream in(log);
  std::wstring line;
  for (int i = 0; i <= index && std::getline(in, line); ++i) {
  }
  if (!line.empty() && line.back() == L'\r') line.pop_back();
  return line;
}

struct Found {
  const wchar_t* text;
  HWND window;
};

BOOL CALLBACK FindVisibleText(HWND h, LPARAM l) {
  auto* f = reinterpret_cast<Found*>(l);
  wchar_t t[64];
  GetWindowTextW(h, t, 64);
  if (lstrcmpW(t, f->text) == 0 && IsWindowVisible(h)) {
    f->window = h;
    return FALSE;
  }
  return TRUE;
}

HWND VisibleChildWithText(HWND dialog, const wchar_t* text) {
  Found f{text, nullptr};
  EnumChildWindows(dialog, FindVisibleText, reinterpret_cast<LPARAM>(&f));
  return f.window;
}

class FpuE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<host::StandInHost>();
    ASSERT_TRUE(host_->Load(BinFolder() + L"tolvane.dll"));
    host_->Initialize();
    host_->Activate();
    host_->Pump();
  }
  void TearDown() override {
    host_->Finalize();
    host_->Pump();
    host_->Unload();
    EXPECT_TRUE(host_->fpuChanges.empty()) << Lines(host_->fpuChanges);
    host_.reset();
    fpu::SetDefault();
  }
  // A run as the host starts it, with its timer probing the dialog whenever
  // the plug-in dispatches messages.
  void Run() {
    host_->ClearCalls();
    host_->ArmProbes(false);
    EXPECT_EQ(host_->SendStart(), 1);
    host_->DisarmProbes();
    host_->Pump();
  }
  // The text typed as a user would, each message sent in the host's words.
  void Type(HWND edit, const std::wstring& text) {
    SetFocus(edit);
    host_->SendTo(edit, EM_SETSEL, 0, -1);
    for (wchar_t c : text) host_->SendTo(edit, WM_CHAR, c, 1);
  }

  e2e::ScratchSettings settings_;
  std::unique_ptr<host::StandInHost> host_;
};

// Each precision and rounding mode a host may leave: the second line of the
// log, the tool's arguments, has this build's digits, and the host's words
// are unchanged after every call.
TEST_F(FpuE2E, CommandLineDigitsWhateverThePrecisionAndRoundingTheHostLeft) {
  host_->SetMono(8, 8, std::vector<float>(64, 300.0f));
  ASSERT_TRUE(host_->SelectPage(1));
  HWND strength = VisibleChildWithText(host_->Dialog(), L"0.90");
  HWND overlap = VisibleChildWithText(host_->Dialog(), L"0.2");
  ASSERT_NE(strength, nullptr);
  ASSERT_NE(overlap, nullptr);
  struct Pair {
    const wchar_t *strength, *overlap, *args32, *args64;
  };
  const Pair pairs[] = {
      {L"0.85", L"0.35", L"  nxt --dn 0.8 --it 2 --overlap 0.3 --overwrite",
       L"  nxt --dn 0.9 --it 2 --overlap 0.4 --overwrite"},
      {L"0.95", L"0.15", L"  nxt --dn 0.9 --it 2 --overlap 0.1 --overwrite",
       L"  nxt --dn 1.0 --it 2 --overlap 0.2 --overwrite"},
  };
  for (uint16_t precision : {0, 2, 3})
    for (uint16_t rounding : {0, 1, 2, 3})
      for (const Pair& p : pairs) {
        host_->UseFpuWords(fpu::X87(precision, rounding), fpu::Sse(rounding));
        Type(strength, p.strength);
        Type(overlap, p.overlap);
        Run();
        const std::wstring log = host_->LogText();
        host_->UseDefaultFpuWords();
        const std::wstring want = sizeof(void*) == 4 ? p.args32 : p.args64;
        EXPECT_EQ(LogLine(log, 1), want) << "precision " << precision << " rounding " << rounding << "\n"
                                         << Narrow(log);
        EXPECT_EQ(host_->Commands(), (std::vector<int>{16, 1, 0, 0, 0, 8, 2})) << Narrow(log);
        ASSERT_TRUE(host_->fpuChanges.empty()) << "precision " << precision << " rounding " << rounding << "\n"
                                               << Lines(host_->fpuChanges);
      }
}

struct Image {
  int width, height;
  std::vector<float> red, green, blue;
};

// Samples that trap in a host with exceptions unmasked, among ordinary ones.
// largest: the biggest finite sample (it decides the temporary file's type).
std::vector<float> Troublesome(size_t n, float largest, int shift) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float special[] = {nan, inf, -inf, 0.0f, -0.0f, largest, -largest, 1e-40f, 1000.5f, 17.0f};
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = float((i * 37) % 4000) + 0.25f;
  for (size_t k = 0; k < sizeof special / sizeof special[0]; ++k) v[(k * 7 + size_t(shift)) % n] = special[k];
  return v;
}

struct UnmaskedCase {
  int page;
  bool floatFile;  // a maximum above 65535 gives the floating-point temporary file
  bool colour;
};

class FpuUnmasked : public FpuE2E, public ::testing::WithParamInterface<UnmaskedCase> {
 protected:
  void Load(const Image& img) {
    if (GetParam().colour) host_->SetColour(img.width, img.height, img.red, img.green, img.blue);
    else host_->SetMono(img.width, img.height, img.green);
  }
  std::vector<std::vector<float>> Planes() {
    std::vector<std::vector<float>> out{host_->Plane(0)};
    if (GetParam().colour) {
      out.push_back(host_->Plane(2));
      out.push_back(host_->Plane(3));
    }
    return out;
  }
};

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The host runs with invalid-operation, divide-by-zero and overflow exceptions
// unmasked in both units. The run must give what it gives in the ordinary
// environment, sample for sample, and the host lives on with its words.
TEST_P(FpuUnmasked, RunIsRightAndTheHostKeepsItsWords) {
  const UnmaskedCase& c = GetParam();
  const float largest = c.floatFile ? 3e38f : 60000.0f;
  Image img{13, 7, {}, {}, {}};
  const size_t n = size_t(img.width * img.height);
  img.green = Troublesome(n, largest, 0);
  img.red = Troublesome(n, largest, 3);
  img.blue = Troublesome(n, largest, 5);
  ASSERT_TRUE(host_->SelectPage(c.page));

  Load(img);
  Run();  // the ordinary environment: the reference
  const std::vector<int> wantCommands{16, 1, 0, 0, 0, 8, 2};
  ASSERT_EQ(host_->Commands(), wantCommands) << Narrow(host_->LogText());
  const std::vector<std::vector<float>> reference = Planes();

  Load(img);
  host_->UseFpuWords(fpu::kDelphiX87, fpu::kDelphiMxcsr);
  Run();
  const std::wstring log = host_->LogText();
  host_->UseDefaultFpuWords();
  EXPECT_EQ(host_->Commands(), wantCommands) << Narrow(log);
  const std::vector<std::vector<float>> planes = Planes();
  ASSERT_EQ(planes.size(), reference.size());
  for (size_t p = 0; p < planes.size(); ++p) EXPECT_TRUE(SameBits(planes[p], reference[p])) << "plane " << p;
  EXPECT_FALSE(SameBits(planes[0], img.green)) << "the tool's change is missing";
  EXPECT_TRUE(host_->fpuChanges.empty()) << Lines(host_->fpuChanges);
}

std::string CaseName(const ::testing::TestParamInfo<UnmaskedCase>& i) {
  const char* pages[] = {"Bxt", "Nxt", "Sxt"};
  return std::string(pages[i.param.page]) + (i.param.floatFile ? "Float" : "SixteenBit") +
         (i.param.colour ? "Colour" : "Mono");
}

INSTANTIATE_TEST_SUITE_P(Pages, FpuUnmasked,
                         ::testing::Values(UnmaskedCase{0, false, false}, UnmaskedCase{0, true, true},
                                           UnmaskedCase{1, false, true}, UnmaskedCase{1, true, false},
                                           UnmaskedCase{2, false, false}, UnmaskedCase{2, true, true},
                                           UnmaskedCase{0, false, true}, UnmaskedCase{2, true, false}),
                         CaseName);

}  // namespace
