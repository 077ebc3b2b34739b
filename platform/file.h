// Opening files by their full (wide) path, the one place where a path becomes
// what the C runtime needs: UTF-16 for _wfopen on Windows, UTF-8 elsewhere.
#pragma once
#include <cstdio>
#include <string>

namespace platform {

// fopen with a wide path; mode as for fopen ("wb", "rb"). Null on failure.
// The caller owns the FILE and closes it with fclose.
FILE* OpenFile(const std::wstring& path, const char* mode);

// True when a new file can be made in the folder (one with a unique name is
// created and deleted again). On Windows a file the system would redirect to
// a per-user copy (file virtualization under Program Files) does not count.
bool CanCreateFilesIn(const std::wstring& folder);

}  // namespace platform
