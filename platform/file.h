// Opening files by their full (wide) path, the one place where a path becomes
// what the C runtime needs: UTF-16 for _wfopen on Windows, UTF-8 elsewhere.
#pragma once
#include <cstdio>
#include <string>

namespace platform {

// fopen with a wide path; mode as for fopen ("wb", "rb"). Null on failure.
// The caller owns the FILE and closes it with fclose.
FILE* OpenFile(const std::wstring& path, const char* mode);

}  // namespace platform
