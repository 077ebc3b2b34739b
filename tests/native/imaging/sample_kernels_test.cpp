// The vector row kernels against the scalar reference, bit for bit: a table of
// awkward samples at every position and every row length up to a few vectors,
// every 16-bit sample, a large random sweep, each under every MXCSR rounding
// mode and with denormals flushed. Also built into the Windows test programs,
// where the 32-bit build's SSE2 code differs from the 64-bit one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "imaging/sample_kernels.h"

namespace {

using namespace tolvane::samples;

// Reinterprets a 32-bit pattern as a float through memcpy, so the tables can hold exact NaN
// payloads, signalling NaNs and denormals that no literal spells.
float Bits(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
// Used wherever results are compared by bits: == would treat -0 and +0 as equal and would never
// match a NaN, even against itself.
uint32_t BitsOf(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Samples where a conversion can go wrong.
std::vector<float> AwkwardSamples() {
  std::vector<float> v = {
      0.0f, -0.0f, 0.5f, -0.5f, 1.5f, 2.5f, 3.5f, -1.5f, -2.5f, 0.49999997f, 0.50000006f,
      65535.0f, 65535.5f, 65535.49f, 65535.51f, 65534.5f, 65536.0f, 65536.5f, -0.49999997f, -0.50000006f,
      32767.5f, 32768.5f, 1e10f, -1e10f, FLT_MAX, -FLT_MAX, FLT_MIN, -FLT_MIN,
      Bits(0x00000001), Bits(0x80000001), Bits(0x007FFFFF), Bits(0x00400000), 1e-40f, -1e-40f,
      INFINITY, -INFINITY, NAN, -NAN, Bits(0x7FC12345), Bits(0xFFC00001), Bits(0x7F800001) /* signalling */,
      1073741824.5f, 2147483648.0f, -2147483648.0f, 4294967296.0f, 16777216.0f, 16777215.0f, 8388607.5f,
      4095.0f, 4095.5f, 0.9f, 1.0f / 3.0f, 12345.5f, 12346.5f};
  // Halves and their neighbours at every magnitude of the 16-bit range and beyond.
  for (int k = 0; k < 24; ++k) {
    // whole runs through 2^0 to 2^23, so the loop adds 12 values for each k (288 in all). For k =
    // 16 it adds 65536.5, 65537.5 and 65535.5, each with its two neighbours and its negation. At k
    // = 23 the float spacing is 1, so the additions themselves round and the values there are
    // whole numbers.
    const float whole = std::ldexp(1.0f, k);
    for (float h : {whole + 0.5f, whole + 1.5f, whole - 0.5f}) {
      v.push_back(h);
      // The floats just below and just above a half must round away from it, down and up, which
      // catches a kernel that rounds early or in float where the reference does not.
      v.push_back(std::nextafter(h, 0.0f));
      v.push_back(std::nextafter(h, INFINITY));
      v.push_back(-h);
    }
  }
  return v;
}

// Scale factors the run chooses, and awkward ones.
const float kScales[] = {1.0f, 16.0f, 0.5f, 218.45f, float(65535.0 / 4095.0), 1.0f / 100000.0f,
                         1.0f / 3.0f, 65535.0f, 6.5535e7f, 0.25f, -1.0f, 1e-30f, 3e38f, 1e-39f /* denormal */};

// Applies fn under each MXCSR setting: the four rounding modes, and (unless
// told not to) nearest with denormals flushed to zero on input and output.
template <typename Fn>
void UnderEachMode(Fn fn, bool withFlush = true) {
#if defined(__SSE2__)
  // MXCSR is restored after every call, so each mode starts from the same base and the test leaves
  // the control word as it found it.
  const unsigned saved = _mm_getcsr();
  // Clears the rounding-control field (0x6000), flush-to-zero (0x8000) and denormals-are-zero
  // (0x0040) and keeps every other bit, so each entry of modes sets exactly its own bits.
  const unsigned base = saved & ~(0x6000u | 0x8000u | 0x0040u);
  const unsigned modes[] = {0x0000, 0x2000 /* down */, 0x4000 /* up */, 0x6000 /* toward zero */,
                            0x8000 | 0x0040 /* FTZ + DAZ */};
  const char* names[] = {"nearest", "down", "up", "toward zero", "flush denormals"};
  for (int m = 0; m < (withFlush ? 5 : 4); ++m) {
    _mm_setcsr(base | modes[m]);
    fn(std::string(names[m]));
    _mm_setcsr(saved);
  }
#else
  // Without SSE2 there is no MXCSR to set, so fn runs once, under a mode it names "default".
  fn(std::string("default"));
#endif
}

// The scalar level is left out because it is the reference. On a machine with no vector level the
// comparison tests loop zero times.
std::vector<Level> VectorLevels() {
  std::vector<Level> out;
  for (Level l : {Level::Sse2, Level::Avx2})
    if (Available(l)) out.push_back(l);
  return out;
}

// Output arrays with a guard after the end, which no kernel may touch.
constexpr size_t kGuard = 9;

template <typename T>
std::vector<T> Guarded(size_t n) {
  // Live slots get 0xA5 bytes and guard slots get 0x7B bytes, in both the got and the want
  // buffers. A slot the reference writes but the kernel skips therefore keeps a pattern that
  // differs. A write past n by the kernel alone breaks a guard that the reference leaves alone.
  std::vector<T> v(n + kGuard);
  for (size_t i = 0; i < v.size(); ++i) std::memset(&v[i], i < n ? 0xA5 : 0x7B, sizeof(T));
  return v;
}

template <typename T>
void ExpectSameBits(const std::vector<T>& got, const std::vector<T>& want, const std::string& what) {
  // Reports only the first differing element and stops. The "of" count subtracts kGuard, so it
  // gives the live length for buffers made by Guarded.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    if (std::memcmp(&got[i], &want[i], sizeof(T)) != 0) {
      double g = double(got[i]), w = double(want[i]);
      ADD_FAILURE() << what << ": index " << i << " of " << got.size() - kGuard << " gives " << g
                    << " where the reference gives " << w;
      return;
    }
  }
}

// Every row length from 0 to 41 (each remainder modulo 4, 8, 16 and 32) at
// start positions spread over the table; and the whole table from each of the
// first 8 positions, so every value meets every lane.
template <typename Fn>
void ForEachSlice(size_t total, Fn fn) {
  // Starts step by 13 while start + n fits, so short rows, empty ones included, are tried at many
  // alignments. The second loop feeds the table's tail from each of the first eight starts.
  for (size_t n = 0; n <= 41 && n <= total; ++n)
    for (size_t start = 0; start + n <= total; start += 13) fn(start, n);
  for (size_t start = 0; start < 8 && start < total; ++start) fn(start, total - start);
}

// ---- The reference itself ----

TEST(SampleReference, SixteenBitSampleIsClampedThenRoundedHalfToEven) {
  // Each want is sample × scale, clamped to 0..65535 and rounded half to even, with NaN giving 0.
  // For example, 0.9 × 16 = 14.4 gives 14, 5000 × 16 = 80000 clamps to 65535, 32767.5 gives 32768,
  // and 1e-40 × 1e30 = 1e-10 gives 0.
  struct Case { float sample, scale; uint16_t want; } cases[] = {
      {0.5f, 1, 0}, {1.5f, 1, 2}, {2.5f, 1, 2}, {3.5f, 1, 4}, {65534.5f, 1, 65534}, {65535.5f, 1, 65535},
      {70000, 1, 65535}, {-0.5f, 1, 0}, {-3, 16, 0}, {0.9f, 16, 14}, {4095, 16, 65520}, {5000, 16, 65535},
      {NAN, 16, 0}, {INFINITY, 1, 65535}, {-INFINITY, 1, 0}, {1e-40f, 1e30f, 0}, {32767.5f, 1, 32768},
      {3, 0.5f, 2} /* 1.5 */, {5, 0.5f, 2} /* 2.5 */, {Bits(0x00000001), 3e38f, 0}};
  for (const Case& c : cases) EXPECT_EQ(To16(c.sample, c.scale), c.want) << c.sample << " x " << c.scale;
}

// The third argument chooses rounding: 8/16 = 0.5 becomes 0 and 24/16 = 1.5 becomes 2 (half to
// even). With false, 31/16 stays 1.9375. 0.123456 × 100000 = 12345.6 rounds to 12346.
TEST(SampleReference, ResultSampleRoundsTheDoubleProduct) {
  EXPECT_EQ(FromSample(8, 1.0f / 16, true), 0.0f);
  EXPECT_EQ(FromSample(24, 1.0f / 16, true), 2.0f);
  EXPECT_EQ(FromSample(31, 1.0f / 16, false), 1.9375f);
  EXPECT_EQ(FromSample(0.123456, 100000.0f, true), 12346.0f);
  EXPECT_EQ(BitsOf(FromSample(-3, 0.1f, true)), BitsOf(0.0f));  // -0.3 rounds to +0
  EXPECT_TRUE(std::isnan(FromSample(NAN, 2, true)));
}

// ---- Writers ----

TEST(SampleKernels, SixteenBitRowsMatchTheReference) {
  const std::vector<float> table = AwkwardSamples();
  // The same table in the three planes, rotated, so a pixel mixes kinds.
  std::vector<float> r(table.rbegin(), table.rend()), b(table);
  std::rotate(b.begin(), b.begin() + 7, b.end());
  // The scalar kernels stand as the reference. Both they and the vector kernels run under the same
  // MXCSR setting each time.
  const Kernels& ref = KernelsFor(Level::Scalar);
  for (Level level : VectorLevels()) {
    const Kernels& k = KernelsFor(level);
    UnderEachMode([&](const std::string& mode) {
      for (float scale : kScales) {
        ForEachSlice(table.size(), [&](size_t s, size_t n) {
          std::string what = std::string(LevelName(level)) + " " + mode + " scale " + std::to_string(scale) +
                             " start " + std::to_string(s) + " length " + std::to_string(n);
          auto got = Guarded<uint16_t>(n), want = Guarded<uint16_t>(n);
          // Starting at table.data() + s gives source rows at every float alignment, so vector
          // loads meet both aligned and unaligned heads.
          k.toRow16(table.data() + s, n, scale, got.data());
          ref.toRow16(table.data() + s, n, scale, want.data());
          ExpectSameBits(got, want, "grey " + what);
          auto got3 = Guarded<uint16_t>(3 * n), want3 = Guarded<uint16_t>(3 * n);
          k.toRow16Rgb(r.data() + s, table.data() + s, b.data() + s, n, scale, got3.data());
          ref.toRow16Rgb(r.data() + s, table.data() + s, b.data() + s, n, scale, want3.data());
          ExpectSameBits(got3, want3, "colour " + what);
        });
        // This returns only from the lambda, so the remaining modes and levels still run.
        // HasFailure stays true from then on, so each of them stops after its first scale, which
        // keeps the output short.
        if (testing::Test::HasFailure()) return;
      }
    });
  }
}

// The 16-bit samples are whole numbers: no rounding mode may change them.
// (Flushing denormals changes the inputs themselves, so it is left out.)
TEST(SampleKernels, SixteenBitRowsDoNotFollowTheRoundingMode) {
  const std::vector<float> table = AwkwardSamples();
  for (Level level : {Level::Scalar, Level::Sse2, Level::Avx2}) {
    if (!Available(level)) continue;
    const Kernels& k = KernelsFor(level);
    for (float scale : kScales) {
      // The expected row is computed before any mode is set, under the MXCSR the test started
      // with. The scalar level is included here, because the claim is about every level.
      std::vector<uint16_t> nearest(table.size());
      k.toRow16(table.data(), table.size(), scale, nearest.data());
      UnderEachMode([&](const std::string& mode) {
        std::vector<uint16_t> got(table.size());
        k.toRow16(table.data(), table.size(), scale, got.data());
        EXPECT_EQ(got, nearest) << LevelName(level) << " " << mode << " scale " << scale;
      }, false);
    }
  }
}

TEST(SampleKernels, FloatRowsMatchTheReference) {
  const std::vector<float> table = AwkwardSamples();
  std::vector<float> r(table.rbegin(), table.rend()), b(table);
  // The rotation is 5 here, not the 7 used for 16-bit rows, so blue pixels pair with other
  // neighbours.
  std::rotate(b.begin(), b.begin() + 5, b.end());
  const Kernels& ref = KernelsFor(Level::Scalar);
  for (Level level : VectorLevels()) {
    const Kernels& k = KernelsFor(level);
    UnderEachMode([&](const std::string& mode) {
      for (float scale : kScales) {
        ForEachSlice(table.size(), [&](size_t s, size_t n) {
          std::string what = std::string(LevelName(level)) + " " + mode + " scale " + std::to_string(scale) +
                             " start " + std::to_string(s) + " length " + std::to_string(n);
          auto got = Guarded<float>(n), want = Guarded<float>(n);
          k.toRowFloat(table.data() + s, n, scale, got.data());
          ref.toRowFloat(table.data() + s, n, scale, want.data());
          ExpectSameBits(got, want, "grey " + what);
          auto got3 = Guarded<float>(3 * n), want3 = Guarded<float>(3 * n);
          k.toRowFloatRgb(r.data() + s, table.data() + s, b.data() + s, n, scale, got3.data());
          ref.toRowFloatRgb(r.data() + s, table.data() + s, b.data() + s, n, scale, want3.data());
          ExpectSameBits(got3, want3, "colour " + what);
        });
        if (testing::Test::HasFailure()) return;
      }
    });
  }
}

// ---- Reader ----

const float kInverses[] = {1.0f / 16, 0.5f, 1.0f, float(1.0 / 218.45), 100000.0f, 1.0f / 3.0f, 0.1f,
                           -0.1f, 1e30f, 3e38f, 1e-39f /* denormal */, 0.0f, -0.0f, 65536.0f, 32768.5f};

// Three guarded output planes. The tests compare p0 as green, p2 as red and p3 as blue.
struct Planes {
  std::vector<float> p0, p2, p3;
  explicit Planes(size_t n) : p0(Guarded<float>(n)), p2(Guarded<float>(n)), p3(Guarded<float>(n)) {}
};

// Every 16-bit sample value, signed and unsigned, rounded and not, grey and colour.
TEST(SampleKernels, SixteenBitResultsMatchTheReferenceForEverySample) {
  // Sample i sits at byte 2i in grey, 6i in rgb and 8i in rgba, so grey holds each 16-bit value
  // exactly once. The 16 spare bytes leave room past the last pixel.
  std::vector<uint8_t> grey(65536 * 2 + 16), rgb(65536 * 6 + 16), rgba(65536 * 8 + 16);
  for (uint32_t i = 0; i < 65536; ++i) {
    const uint16_t v = uint16_t(i), w = uint16_t(i * 40503u), x = uint16_t(65535 - i);
    std::memcpy(&grey[2 * i], &v, 2);
    // The fourth value is alpha and reaches only the RGBA buffer; the RGB copy takes the first
    // three values.
    const uint16_t px[4] = {v, w, x, uint16_t(i * 7)};
    std::memcpy(&rgb[6 * i], px, 6);
    std::memcpy(&rgba[8 * i], px, 8);
  }
  const Kernels& ref = KernelsFor(Level::Scalar);
  for (Level level : VectorLevels()) {
    const Kernels& k = KernelsFor(level);
    UnderEachMode([&](const std::string& mode) {
      for (float inv : kInverses)
        for (bool round : {false, true}) {
          // Every factor in the default mode, a few in the others.
          if (mode != "nearest" && !(inv == 0.1f || inv == -0.1f || inv == 1.0f / 16 || inv == 1e-39f ||
                                     inv == 100000.0f))
            continue;
          std::string what = std::string(LevelName(level)) + " " + mode + " inverse " + std::to_string(inv) +
                             (round ? " rounded" : "");
          for (bool isSigned : {false, true}) {
            // Odd offsets and lengths: rows start anywhere in FreeImage's buffer.
            {
              const size_t off = isSigned ? 1 : 0;
              // Signed rows start one sample in. Example: unsigned rows have 65533 samples and
              // signed rows have 65532, each ending before the buffer does.
              const size_t n = 65536 - off - 3;
              // The streamed pass writes from a plane position off 16 bytes.
              const size_t at = isSigned ? 3 : 0;
              auto got = Guarded<float>(at + n), want = Guarded<float>(at + n);
              // The last argument is the streaming flag. Only signed rows stream, into a plane
              // offset by 3 floats; the reference never streams.
              k.fromGrey16(grey.data() + 2 * off, n, isSigned, inv, round, got.data() + at, isSigned);
              ref.fromGrey16(grey.data() + 2 * off, n, isSigned, inv, round, want.data() + at, false);
              ExpectSameBits(got, want, (isSigned ? "signed grey, streamed " : "grey ") + what);
            }
          }
          for (bool alpha : {false, true}) {
            const size_t n = 65536 - 5;
            // Skipping the first pixel starts the row 6 or 8 bytes in. n is 65531 pixels, and
            // alpha also turns on streaming into a plane offset by 1 float.
            const uint8_t* src = (alpha ? rgba.data() : rgb.data()) + (alpha ? 8 : 6);
            const size_t at = alpha ? 1 : 0;
            Planes got(at + n), want(at + n);
            k.fromRgb16(src, n, alpha, inv, round, got.p0.data() + at, got.p2.data() + at, got.p3.data() + at, alpha);
            ref.fromRgb16(src, n, alpha, inv, round, want.p0.data() + at, want.p2.data() + at, want.p3.data() + at,
                          false);
            ExpectSameBits(got.p0, want.p0, "green " + what);
            ExpectSameBits(got.p2, want.p2, "red " + what);
            ExpectSameBits(got.p3, want.p3, "blue " + what);
          }
          if (testing::Test::HasFailure()) return;
        }
    });
  }
}

TEST(SampleKernels, FloatResultsMatchTheReference) {
  std::vector<float> table = AwkwardSamples();
  // Products that land on halves: odd multiples of small powers of two.
  for (int i = -40; i <= 40; ++i) table.push_back(float(2 * i + 1) / 2 / 100000.0f);
  const Kernels& ref = KernelsFor(Level::Scalar);
  for (Level level : VectorLevels()) {
    const Kernels& k = KernelsFor(level);
    UnderEachMode([&](const std::string& mode) {
      for (float inv : kInverses) {
        // Lengths count pixels of three floats, so s + 3n stays inside the table for colour reads.
        ForEachSlice(table.size() / 3, [&](size_t s, size_t n) {
          std::string what = std::string(LevelName(level)) + " " + mode + " inverse " + std::to_string(inv) +
                             " start " + std::to_string(s) + " length " + std::to_string(n);
          const uint8_t* src = reinterpret_cast<const uint8_t*>(table.data() + s);
          for (bool stream : {false, true}) {
            // Streamed stores start past a head that brings the planes to 16 bytes.
            const size_t at = stream ? s % 4 : 0;
            const std::string how = stream ? " streamed" : "";
            auto got = Guarded<float>(at + n), want = Guarded<float>(at + n);
            k.fromGreyFloat(src, n, inv, got.data() + at, stream);
            ref.fromGreyFloat(src, n, inv, want.data() + at, false);
            ExpectSameBits(got, want, "grey" + how + " " + what);
            Planes g3(at + n), w3(at + n);
            k.fromRgbFloat(src, n, inv, g3.p0.data() + at, g3.p2.data() + at, g3.p3.data() + at, stream);
            ref.fromRgbFloat(src, n, inv, w3.p0.data() + at, w3.p2.data() + at, w3.p3.data() + at, false);
            ExpectSameBits(g3.p0, w3.p0, "green" + how + " " + what);
            ExpectSameBits(g3.p2, w3.p2, "red" + how + " " + what);
            ExpectSameBits(g3.p3, w3.p3, "blue" + how + " " + what);
          }
        });
        if (testing::Test::HasFailure()) return;
      }
    });
  }
}

// A monochrome host gives one array for all planes: the last value stored
// (blue) stays, as in the reference; with two arrays green stays in the shared one.
TEST(SampleKernels, ColourResultsIntoSharedPlanesKeepTheReferenceOrder) {
  std::vector<float> table = AwkwardSamples();
  std::vector<uint8_t> rgb16(table.size() * 2);
  for (size_t i = 0; i < table.size(); ++i) {
    // Builds 16-bit samples from bits of each table float, so the rows hold varied values without
    // a second table.
    uint16_t v = uint16_t(BitsOf(table[i]) >> 9);
    std::memcpy(&rgb16[2 * i], &v, 2);
  }
  const size_t n = table.size() / 3 - 1;
  const uint8_t* f = reinterpret_cast<const uint8_t*>(table.data());
  const Kernels& ref = KernelsFor(Level::Scalar);
  for (Level level : VectorLevels()) {
    const Kernels& k = KernelsFor(level);
    for (int shared = 0; shared < 2; ++shared) {
      auto run = [&](const Kernels& kk, std::vector<float>& a, std::vector<float>& c, int which) {
        // p0 and p2 always share a. With shared set, p3 is a too, which gives one array for all
        // three planes, as a monochrome host does.
        float* p3 = shared ? a.data() : c.data();
        // Asked to stream, which shared planes must not.
        if (which == 0) kk.fromRgbFloat(f, n, 1e5f, a.data(), a.data(), p3, true);
        else kk.fromRgb16(rgb16.data(), n, false, 1.0f / 16, which == 1, a.data(), a.data(), p3, true);
      };
      for (int which = 0; which < 3; ++which) {
        auto ga = Guarded<float>(n), gc = Guarded<float>(n), wa = Guarded<float>(n), wc = Guarded<float>(n);
        run(k, ga, gc, which);
        run(ref, wa, wc, which);
        std::string what = std::string(LevelName(level)) + (shared ? " one array" : " two arrays") + " kind " +
                           std::to_string(which);
        ExpectSameBits(ga, wa, what);
        ExpectSameBits(gc, wc, what);
      }
    }
  }
}

// ---- Measuring scan ----

TEST(SampleKernels, MaxFiniteMatchesTheReference) {
  const std::vector<float> table = AwkwardSamples();
  const Kernels& ref = KernelsFor(Level::Scalar);
  for (Level level : VectorLevels()) {
    const Kernels& k = KernelsFor(level);
    // The start value seeds the maximum. Starts above every finite table value check that it
    // survives the scan.
    for (float start : {0.0f, 1.0f, 65535.0f, 1e30f}) {
      ForEachSlice(table.size(), [&](size_t s, size_t n) {
        const float got = k.maxFinite(table.data() + s, n, start);
        const float want = ref.maxFinite(table.data() + s, n, start);
        EXPECT_EQ(BitsOf(got), BitsOf(want)) << LevelName(level) << " start " << start << " at " << s
                                             << " length " << n;
      });
    }
    // One large value at each position of a long row, among non-finite ones.
    std::vector<float> row(300, 7.0f);
    // Indices that are multiples of 3 alternate between -inf (even) and NaN (odd), for example 0 →
    // -inf and 3 → NaN. So 300 values span several vectors and a tail, with non-finite lanes
    // throughout.
    for (size_t i = 0; i < row.size(); i += 3) row[i] = (i % 2) ? NAN : -INFINITY;
    for (size_t at = 0; at < row.size(); ++at) {
      std::vector<float> r = row;
      r[at] = 9.0f;
      // The 9 is moved through all 300 positions, including ones that held a NaN or -inf, so every
      // lane and the tail must carry it. A +inf in its place must be ignored, which leaves 7.
      EXPECT_EQ(k.maxFinite(r.data(), r.size(), 0.0f), 9.0f) << LevelName(level) << " at " << at;
      r[at] = INFINITY;
      EXPECT_EQ(k.maxFinite(r.data(), r.size(), 0.0f), 7.0f) << LevelName(level) << " inf at " << at;
    }
  }
}

// ---- Random sweep ----

TEST(SampleKernels, RandomSweepMatchesTheReference) {
  // A fixed seed makes every run, and any failure, repeat identically.
  std::mt19937 rng(20261213);
  const size_t n = 1 << 17;
  std::vector<float> a(n), b(n), c(n);
  auto fill = [&](std::vector<float>& v) {
    for (float& x : v) {
      switch (rng() % 4) {
        case 0: x = Bits(rng()); break;                                        // any bits: NaN, denormals...
        case 1: x = std::uniform_real_distribution<float>(-10, 70000)(rng); break;
        // rng() % 131072 × 0.5 gives exact halves from 0 to 65535.5, the cases where rounding
        // ties.
        case 2: x = float(rng() % 131072) * 0.5f; break;                      // halves
        default: x = std::uniform_real_distribution<float>(-2, 2)(rng); break;
      }
    }
  };
  fill(a);
  fill(b);
  fill(c);
  // Eight random bytes per pixel is enough for n RGBA pixels of 16-bit samples.
  std::vector<uint8_t> u16(n * 8);
  for (auto& byte : u16) byte = uint8_t(rng());
  const Kernels& ref = KernelsFor(Level::Scalar);
  for (Level level : VectorLevels()) {
    const Kernels& k = KernelsFor(level);
    for (int round = 0; round < 6; ++round) {
      const float scale = round == 0 ? 16.0f : Bits(0x3C000000u + (rng() & 0x0FFFFFFFu));  // 2^-7 .. 2^25
      // The inverse is computed in double and then narrowed, and the same value is passed to both
      // kernel sets.
      const float inv = float(1.0 / scale);
      const std::string what = std::string(LevelName(level)) + " scale " + std::to_string(scale);
      std::vector<uint16_t> g16(3 * n), w16(3 * n);
      k.toRow16Rgb(a.data(), b.data(), c.data(), n, scale, g16.data());
      ref.toRow16Rgb(a.data(), b.data(), c.data(), n, scale, w16.data());
      EXPECT_TRUE(g16 == w16) << "16-bit colour " << what;
      std::vector<float> gf(3 * n), wf(3 * n);
      k.toRowFloatRgb(a.data(), b.data(), c.data(), n, scale, gf.data());
      ref.toRowFloatRgb(a.data(), b.data(), c.data(), n, scale, wf.data());
      // memcmp is used because an element-wise float comparison would fail on matching NaNs.
      EXPECT_EQ(std::memcmp(gf.data(), wf.data(), gf.size() * 4), 0) << "float colour " << what;
      const uint8_t* src = reinterpret_cast<const uint8_t*>(a.data());
      // a is read as n / 3 pixels of three floats. Odd rounds stream; only p0 and p3 are compared.
      Planes g(n / 3), w(n / 3);
      k.fromRgbFloat(src, n / 3, inv, g.p0.data(), g.p2.data(), g.p3.data(), round % 2);
      ref.fromRgbFloat(src, n / 3, inv, w.p0.data(), w.p2.data(), w.p3.data(), false);
      EXPECT_EQ(std::memcmp(g.p0.data(), w.p0.data(), n / 3 * 4), 0) << "float result " << what;
      EXPECT_EQ(std::memcmp(g.p3.data(), w.p3.data(), n / 3 * 4), 0) << "float result " << what;
      Planes g2(n), w2(n);
      // Alpha is on in odd rounds, and streaming is on in rounds 0 and 3.
      k.fromRgb16(u16.data(), n, round % 2, inv, true, g2.p0.data(), g2.p2.data(), g2.p3.data(), round % 3 == 0);
      ref.fromRgb16(u16.data(), n, round % 2, inv, true, w2.p0.data(), w2.p2.data(), w2.p3.data(), false);
      EXPECT_EQ(std::memcmp(g2.p2.data(), w2.p2.data(), n * 4), 0) << "16-bit result " << what;
      // The grey pass reuses the p0 planes as its output, reading signed samples with rounding on.
      k.fromGrey16(u16.data(), n, true, inv, true, g2.p0.data(), round % 2);
      ref.fromGrey16(u16.data(), n, true, inv, true, w2.p0.data(), false);
      EXPECT_EQ(std::memcmp(g2.p0.data(), w2.p0.data(), n * 4), 0) << "signed 16-bit result " << what;
      EXPECT_EQ(BitsOf(k.maxFinite(a.data(), n, 0.0f)), BitsOf(ref.maxFinite(a.data(), n, 0.0f))) << what;
    }
  }
}

}  // namespace
