// The command line of rc-astro.exe: the active page's mode word and options,
// built from the parameter controls, and the one-decimal number format.
#pragma once
#include <array>
#include <string>

#include "dialog/parameters.h"

namespace tolvane {

// Tool names by PCMain's page index, for the log.
extern const std::array<std::wstring, 3> ToolNames;
// The name for any page index: 1 and 2 as listed, every other index the first.
const std::wstring& ToolNameFor(int pageIndex);

// No folder: the system's program search finds the tool.
extern const std::wstring ToolExeFolder;
extern const std::wstring ToolExeName;  // "rc-astro.exe"

// The 32-bit build rounds the one-decimal numbers on 80-bit extended digits,
// the 64-bit build on double digits.
constexpr bool kExtendedOneDecimal = sizeof(void*) == 4;

// "%3.1f": one digit after '.', halves away from zero on the value's first 18
// significant digits (found by multiplying with the power of ten that gives
// 18 integer digits, in double or in extended precision); zero without a sign.
std::wstring FormatOneDecimal(double v, bool extendedPrecision);
inline std::wstring FormatOneDecimal(double v) { return FormatOneDecimal(v, kExtendedOneDecimal); }

// Mode word and options, each option led by one blank.
std::wstring GetBxtArgs(const TolvaneParameters& p, bool extendedPrecision = kExtendedOneDecimal);
std::wstring GetNxtArgs(const TolvaneParameters& p, bool extendedPrecision = kExtendedOneDecimal);
std::wstring GetSxtArgs(const TolvaneParameters& p, bool extendedPrecision = kExtendedOneDecimal);
// Page 1: nxt, page 2: sxt, any other: bxt.
std::wstring GetToolArgs(int pageIndex, const TolvaneParameters& p,
                         bool extendedPrecision = kExtendedOneDecimal);

// The executable path for a folder: ToolExeName alone for an empty folder
// (the program search finds it), else the folder, a '\\' unless it ends in
// one, and ToolExeName.
std::wstring ToolExePath(const std::wstring& folder);

// "\"exe\" args -o \"out\" \"in\"", nothing escaped.
std::wstring BuildCommandLine(const std::wstring& exePath, const std::wstring& args,
                              const std::wstring& outFile, const std::wstring& inFile);

}  // namespace tolvane
