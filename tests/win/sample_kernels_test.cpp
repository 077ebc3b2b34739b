// The vector kernels against the scalar reference in the Windows builds: the
// 32-bit build's SSE2 code is not the 64-bit one's.
#include "native/imaging/sample_kernels_test.cpp"

namespace {

// Both builds are made for SSE2 (the tool itself needs AVX): a build that
// fell back to the scalar kernels would run several times slower.
TEST(SampleKernelsWin, BuiltWithTheVectorKernels) {
  EXPECT_TRUE(tolvane::samples::Available(tolvane::samples::Level::Sse2));
  EXPECT_NE(tolvane::samples::ActiveLevel(), tolvane::samples::Level::Scalar);
}

}  // namespace
