// The floating-point guard: our words inside, the caller's words and flags
// after, on every way out; the host's words for host code called from inside.
// The words are set and read here with instructions of the test's own, so a
// fault of the guard's reading or writing cannot hide itself.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "dialog/command_line.h"
#include "platform/fp_env.h"
#include "tests/fpu_words.h"

using platform::FpEnvGuard;
using platform::HostFpScope;

namespace {

#if defined(__i386__) || defined(__x86_64__)

using fpu::Get;
using fpu::Set;
using fpu::Sse;
using fpu::Words;
using fpu::X87;

// The process's own words, put back after every test.
class FpEnv : public ::testing::Test {
 protected:
  void TearDown() override { fpu::SetDefault(); }
};

constexpr uint16_t kPrecision[] = {0, 2, 3};  // 24, 53, 64 bits
constexpr uint16_t kRounding[] = {0, 1, 2, 3};  // nearest, down, up, toward zero

using fpu::kDelphiMxcsr;
using fpu::kDelphiX87;

// Arithmetic that raises invalid, divide-by-zero and overflow in both units.
// Volatile operands keep the compiler from folding it; out of line, with its
// result stored, it is done before whatever the caller does next.
volatile double g_sink = 0;
__attribute__((noinline)) void Troublesome() {
  volatile double zero = 0.0, big = 1e308, nan = std::nan("");
  volatile long double lzero = 0.0L, lbig = 1e4000L;
  double sum = 0;
  if (nan < 1.0) sum += 1;                        // ordered compare of NaN: invalid
  sum += double(std::lrint(nan) & 1);             // NaN to integer: invalid
  sum += 1.0 / zero;                              // divide by zero
  sum += big * 10.0;                              // overflow
  long double l = 1.0L / lzero + lbig * lbig;     // the same on the x87 unit
  if (static_cast<long double>(nan) > lzero) l += 1;
  g_sink = sum + double(l);
}

TEST_F(FpEnv, OwnWordsInsideAndTheCallersAfterForEveryPrecisionAndMode) {
  for (uint16_t p : kPrecision)
    for (uint16_t r : kRounding) {
      const uint16_t control = X87(p, r);
      const uint32_t mxcsr = Sse(r);
      Set(control, mxcsr);
      const Words before = Get();
      {
        FpEnvGuard guard;
        EXPECT_EQ(Get(), (Words{0x037F, 0, 0x1F80})) << "precision " << p << " rounding " << r;
        EXPECT_EQ(guard.CallerWords().x87Control, control);
        EXPECT_EQ(guard.CallerWords().mxcsr, mxcsr);
      }
      EXPECT_EQ(Get(), before) << "precision " << p << " rounding " << r;
    }
}

TEST_F(FpEnv, FlagsWeRaiseAreDroppedTheCallersKept) {
  Set(0x037F, 0x1F80);
  volatile double zero = 0.0;
  volatile long double lzero = 0.0L;
  volatile double a = 1.0 / zero;          // SSE divide-by-zero flag, the caller's own
  volatile long double b = 1.0L / lzero;   // x87 divide-by-zero flag
  (void)a;
  (void)b;
  const Words before = Get();
  ASSERT_EQ(before.flags & 0x04, 0x04);
  ASSERT_EQ(before.mxcsr & 0x04u, 0x04u);
  {
    FpEnvGuard guard;
    EXPECT_EQ(Get().flags, 0);
    Troublesome();
    EXPECT_NE(Get().flags & 0x09, 0);  // invalid and overflow raised inside
    EXPECT_NE(Get().mxcsr & 0x09u, 0u);
  }
  EXPECT_EQ(Get(), before);
}

TEST_F(FpEnv, UnmaskedHostSurvivesNaNAndInfinityInside) {
  Set(kDelphiX87, kDelphiMxcsr);
  const Words host = Get();
  ASSERT_EQ(host.mxcsr, kDelphiMxcsr);
  {
    FpEnvGuard guard;
    Troublesome();  // without the guard: a floating-point trap here
  }
  // Any flag left behind would trap at the next x87 instruction now.
  volatile long double x = 3.0L;
  x = x * x;
  const Words after = Get();
  Set(0x037F, 0x1F80);
  EXPECT_EQ(after, host);
  EXPECT_EQ(double(x), 9.0);
}

TEST_F(FpEnv, ExceptionsLeaveWithTheCallersWords) {
  Set(X87(2, 3, 0x32), Sse(1, 0x1900));
  const Words before = Get();
  try {
    FpEnvGuard guard;
    Troublesome();
    throw std::runtime_error("out");
  } catch (const std::runtime_error&) {
    const Words now = Get();
    Set(0x037F, 0x1F80);
    EXPECT_EQ(now, before);
  }
}

TEST_F(FpEnv, NestedGuardsGiveBackTheOuterGuardsWords) {
  Set(X87(0, 1), Sse(2));
  const Words host = Get();
  {
    FpEnvGuard outer;
    {
      FpEnvGuard inner;
      EXPECT_EQ(inner.CallerWords().x87Control, host.control);  // the host's, not ours
      Troublesome();
    }
    EXPECT_EQ(Get(), (Words{0x037F, 0, 0x1F80}));
  }
  EXPECT_EQ(Get(), host);
}

TEST_F(FpEnv, HostCodeCalledFromInsideRunsWithTheHostsWords) {
  const uint16_t control = X87(2, 0, 0x32);
  Set(control, kDelphiMxcsr);
  {
    FpEnvGuard guard;
    {
      HostFpScope host;
      const Words w = Get();
      EXPECT_EQ(w.control, control);
      EXPECT_EQ(w.mxcsr, kDelphiMxcsr);
      {
        FpEnvGuard callback;  // the host calls us back meanwhile
        EXPECT_EQ(Get(), (Words{0x037F, 0, 0x1F80}));
        {
          HostFpScope again;
          EXPECT_EQ(Get().control, control);
        }
      }
      EXPECT_EQ(Get().control, control);
      // The host changes its own rounding mode in a handler: that is its to keep.
      Set(X87(2, 1, 0x32), kDelphiMxcsr | 0x2000);
    }
    EXPECT_EQ(Get(), (Words{0x037F, 0, 0x1F80}));
  }
  const Words after = Get();
  Set(0x037F, 0x1F80);
  EXPECT_EQ(after, (Words{X87(2, 1, 0x32), 0, kDelphiMxcsr | 0x2000}));
}

// Masked host words (so the arithmetic only raises flags): a system call
// that merely messages the host's windows keeps the host's control words but
// not the flags raised meanwhile; host code proper keeps both.
TEST_F(FpEnv, SystemCallScopeDropsTheFlagsRaisedMeanwhile) {
  for (bool keepFlags : {false, true}) {
    SCOPED_TRACE(keepFlags);
    const uint16_t control = X87(2, 0);
    Set(control, 0x1F80);
    {
      FpEnvGuard guard;
      HostFpScope host(keepFlags);
      EXPECT_EQ(Get().control, control);
      Set(X87(2, 1), 0x1F80 | 0x2000);  // a change of mode is the host's in both cases
      Troublesome();
    }
    const Words after = Get();
    Set(0x037F, 0x1F80);
    EXPECT_EQ(after.control, X87(2, 1));
    EXPECT_EQ(after.mxcsr & ~0x3Fu, 0x1F80u | 0x2000u);
    if (keepFlags) {
      EXPECT_NE(after.flags & 0x09, 0);
      EXPECT_NE(after.mxcsr & 0x09u, 0u);
    } else {
      EXPECT_EQ(after.flags, 0);
      EXPECT_EQ(after.mxcsr & 0x3Fu, 0u);
    }
  }
}

TEST_F(FpEnv, HostScopeWithoutGuardChangesNothing) {
  Set(X87(0, 3), Sse(3));
  const Words before = Get();
  {
    HostFpScope scope;
    EXPECT_EQ(Get(), before);
  }
  EXPECT_EQ(Get(), before);
}

// The command line's numbers do not depend on what the caller left.
TEST_F(FpEnv, OneDecimalDigitsUnderEveryPrecisionAndMode) {
  struct Row {
    double v;
    const wchar_t* dbl;
    const wchar_t* ext;
  };
  const Row rows[] = {{0.35, L"0.4", L"0.3"}, {0.15, L"0.2", L"0.1"}, {0.85, L"0.9", L"0.8"},
                      {0.95, L"1.0", L"0.9"}, {0.25, L"0.3", L"0.3"}, {-0.25, L"-0.3", L"-0.3"},
                      {0.45, L"0.5", L"0.5"}, {9.96, L"10.0", L"10.0"}};
  for (uint16_t p : kPrecision)
    for (uint16_t r : kRounding) {
      Set(X87(p, r), Sse(r));
      const Words before = Get();
      for (const Row& row : rows) {
        const std::wstring dbl = tolvane::FormatOneDecimal(row.v, false);
        const std::wstring ext = tolvane::FormatOneDecimal(row.v, true);
        const Words after = Get();
        Set(0x037F, 0x1F80);  // the checks below in the default words
        EXPECT_EQ(dbl, row.dbl) << row.v << " precision " << p << " rounding " << r;
        EXPECT_EQ(ext, row.ext) << row.v << " precision " << p << " rounding " << r;
        EXPECT_EQ(after, before);
        Set(X87(p, r), Sse(r));
      }
    }
}

#endif

}  // namespace
