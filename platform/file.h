#pragma once
#include <cstdio>
#include <string>

namespace platform {
// Opens a file by its wide-character path (stdio modes); nullptr on failure.
FILE* OpenFile(const std::wstring& path, const char* mode);
}  // namespace platform
