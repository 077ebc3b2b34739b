#include "platform/process.h"

#include <vector>

#include "platform/win32.h"

namespace platform {

ChildProcess::~ChildProcess() { Close(); }

bool ChildProcess::Start(const std::wstring& commandLine, const std::wstring& workingFolder) {
  Close();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;  // 257
  si.wShowWindow = SW_HIDE;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);

  // Both ends inheritable; the child's copy of the write end is its stdout and stderr.
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof sa;
  sa.lpSecurityDescriptor = nullptr;
  sa.bInheritHandle = TRUE;
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return false;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;

  // CreateProcessW may write into the command line, so it gets a copy.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           workingFolder.empty() ? nullptr : workingFolder.c_str(), &si, &pi);
  if (!ok) {
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return false;
  }
  // Only the child (and what it starts) may hold the write end now, so the
  // pipe reports its end when they have finished.
  CloseHandle(writeEnd);
  process_ = pi.hProcess;
  thread_ = pi.hThread;
  readEnd_ = readEnd;
  started_ = true;
  return true;
}

size_t ChildProcess::Read(char* buffer, size_t maxBytes) {
  if (!readEnd_ || maxBytes == 0) return 0;
  DWORD got = 0;
  if (!ReadFile(static_cast<HANDLE>(readEnd_), buffer, DWORD(maxBytes), &got, nullptr)) return 0;
  return got;
}

int ChildProcess::Wait() {
  if (!process_) return -1;
  WaitForSingleObject(static_cast<HANDLE>(process_), INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(static_cast<HANDLE>(process_), &code)) return -1;
  return int(code);
}

void ChildProcess::Close() {
  if (process_) CloseHandle(static_cast<HANDLE>(process_));
  if (thread_) CloseHandle(static_cast<HANDLE>(thread_));
  if (readEnd_) CloseHandle(static_cast<HANDLE>(readEnd_));
  process_ = thread_ = readEnd_ = nullptr;
  started_ = false;
}

}  // namespace platform
