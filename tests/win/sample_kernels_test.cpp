// The vector kernels against the scalar reference in the Windows builds: the
// 32-bit build's SSE2 code is not the 64-bit one's.
#include "native/imaging/sample_kernels_test.cpp"
