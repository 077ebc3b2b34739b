// Opening files by their full (wide) path, the one place where a path becomes
// what the C runtime needs: UTF-16 for _wfopen on Windows, UTF-8 elsewhere.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// fopen with a wide path; mode as for fopen ("wb", "rb"). Null on failure.
// The caller owns the FILE and closes it with fclose.
FILE* OpenFile(const std::wstring& path, const char* mode);

// The file's whole contents. A file that another process is replacing at
// this moment (see WriteWholeFile) cannot be opened for an instant on
// Windows: that is waited for briefly. False when it cannot be read.
bool ReadWholeFile(const std::wstring& path, std::string& bytes);

// Makes bytes the file's contents, whole or not at all: they go to a new file
// in the same folder, which is flushed to the disk and then takes the old
// file's place. On any failure (disk full, no permission, a crash part-way)
// the old file stays as it was and no new file is left behind. False on failure.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);

// Tests: WriteWholeFile's writes fail after this many bytes, as on a full
// disk; a negative limit (the default) is none.
void SetWriteLimitForTests(int64_t bytes);

}  // namespace platform
