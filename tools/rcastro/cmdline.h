// The stand-in tool's strict reading of its command line. It accepts exactly
// what the plug-in writes:
//   "exe" MODE OPTIONS -o "out" "in"
// with the options of each mode in their one order, real values with exactly
// one digit after '.', and combinations that the plug-in can produce. An
// unknown or misplaced option is an error, as a real tool would treat it.
#pragma once
#include <string>
#include <vector>

namespace rcastro {

struct Request {
  std::wstring exe;
  std::wstring mode;  // "bxt", "nxt" or "sxt"
  std::vector<std::wstring> options;
  std::wstring outFile, inFile;
  std::wstring mlVersion;  // bxt --ml-version, or empty
};

// False with a message in error when the line breaks the grammar.
bool ParseCommandLine(const std::wstring& line, Request& out, std::wstring& error);

}  // namespace rcastro
