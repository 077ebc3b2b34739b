// The tool's process on Windows.
//
// The pipe is a named pipe of one instance whose read end (ours) is opened
// for overlapped reads and is not inheritable; the write end is inheritable
// and is, with our standard input, the only handle the child inherits. The
// overlapped read lets the caller wait for output and window messages at once.
//
// The child starts suspended, joins a job object that ends everything in it
// when the job's last handle closes, and only then runs, so nothing it starts
// can leave the job before End reaches it.
#include "platform/process.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "platform/win32.h"

namespace platform {
namespace {

HANDLE H(void* h) { return static_cast<HANDLE>(h); }

void CloseIf(void*& h) {
  if (h) CloseHandle(H(h));
  h = nullptr;
}

// The size CreatePipe uses when it is given 0.
constexpr DWORD kPipeBuffer = 4096;

// Makes the pipe: a read end for overlapped reads that no child inherits and
// an inheritable write end for synchronous writes, as the child expects of
// its standard output.
bool MakePipe(HANDLE& readEnd, HANDLE& writeEnd) {
  static std::atomic<unsigned> serial{0};
  wchar_t name[96];
  wsprintfW(name, L"\\\\.\\pipe\\tolvane-tool-%lu-%u-%lu", GetCurrentProcessId(), serial++,
            GetTickCount());
  // One instance only, and no one else's instance: a pipe of that name made
  // first by another process makes us fail instead of talking to it.
  readEnd = CreateNamedPipeW(
      name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
      kPipeBuffer, kPipeBuffer, 0, nullptr);
  if (readEnd == INVALID_HANDLE_VALUE) return false;
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof sa;
  sa.lpSecurityDescriptor = nullptr;
  sa.bInheritHandle = TRUE;
  // FILE_READ_ATTRIBUTES as CreatePipe's write end has it: children ask
  // their standard output about itself.
  writeEnd = CreateFileW(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES, 0, &sa, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writeEnd == INVALID_HANDLE_VALUE) {
    CloseHandle(readEnd);
    return false;
  }
  return true;
}

// A job that ends every process in it when its last handle is closed; null
// when the system gives none.
HANDLE MakeJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    CloseHandle(job);
    return nullptr;
  }
  return job;
}

bool Inheritable(HANDLE h) {
  DWORD flags = 0;
  return h && h != INVALID_HANDLE_VALUE && GetHandleInformation(h, &flags) &&
         (flags & HANDLE_FLAG_INHERIT);
}

// The list of handles a child may inherit, for PROC_THREAD_ATTRIBUTE_HANDLE_LIST.
class HandleList {
 public:
  explicit HandleList(const std::vector<HANDLE>& handles) : handles_(handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (size == 0) return;
    memory_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list);
      return;
    }
    list_ = list;
  }
  ~HandleList() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  HandleList(const HandleList&) = delete;
  HandleList& operator=(const HandleList&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;  // must outlive the list
  std::vector<char> memory_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

ChildProcess::~ChildProcess() { Close(); }

bool ChildProcess::Start(const std::wstring& commandLine, const std::wstring& workingFolder) {
  Close();
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!MakePipe(readEnd, writeEnd)) return false;

  STARTUPINFOEXW six{};
  STARTUPINFOW& si = six.StartupInfo;
  si.cb = sizeof six;
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;  // 257
  si.wShowWindow = SW_HIDE;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;

  // The write end and our standard input, when it can be inherited at all
  // (a handle in the list that cannot be makes CreateProcessW fail).
  std::vector<HANDLE> inherit{writeEnd};
  if (Inheritable(si.hStdInput) && si.hStdInput != writeEnd) inherit.push_back(si.hStdInput);
  HandleList list(inherit);
  six.lpAttributeList = list.Get();

  HANDLE job = MakeJob();
  // Suspended until it is in the job, so nothing it starts escapes the job.
  const DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW;
  const wchar_t* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();
  PROCESS_INFORMATION pi{};
  auto create = [&](bool withList) {
    si.cb = withList ? sizeof six : sizeof si;
    // CreateProcessW may write into the command line, so it gets a copy.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                          flags | (withList ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr, folder,
                          &si, &pi) != FALSE;
  };
  bool listed = list.Get() && create(true);
  bool ok = listed;
  // A system that refuses the list still gets a child; it then inherits
  // every inheritable handle of ours, but never our read end.
  if (!ok && (!list.Get() || GetLastError() == ERROR_INVALID_PARAMETER)) ok = create(false);
  if (!ok) {
    if (job) CloseHandle(job);
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return false;
  }
  // A job of our own may be refused, for example when our process is in a job
  // that forbids nesting; then End reaches the child alone.
  if (job && !AssignProcessToJobObject(job, pi.hProcess)) {
    CloseHandle(job);
    job = nullptr;
  }
  ResumeThread(pi.hThread);
  // Only the child (and what it starts) may hold the write end now, so the
  // pipe reports its end when they have finished.
  CloseHandle(writeEnd);

  readDone_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  overlapped_ = new OVERLAPPED{};
  process_ = pi.hProcess;
  thread_ = pi.hThread;
  readEnd_ = readEnd;
  job_ = job;
  processId_ = pi.dwProcessId;
  holdsDescendants_ = job != nullptr;
  handlesListed_ = listed;
  started_ = true;
  return true;
}

long ChildProcess::ReadFor(char* buffer, size_t maxBytes, int timeoutMs) {
  if (!readEnd_ || !readDone_ || maxBytes == 0) return 0;
  auto* ov = static_cast<OVERLAPPED*>(overlapped_);
  if (!readPending_) {
    readBuffer_.resize(maxBytes);
    *ov = OVERLAPPED{};
    ov->hEvent = H(readDone_);
    ResetEvent(ov->hEvent);
    if (!ReadFile(H(readEnd_), readBuffer_.data(), DWORD(maxBytes), nullptr, ov) &&
        GetLastError() != ERROR_IO_PENDING)
      return 0;  // the pipe has ended (broken) or failed
    readPending_ = true;
  }
  HANDLE done = H(readDone_);
  const DWORD wait = timeoutMs < 0 ? INFINITE : DWORD(timeoutMs);
  DWORD r = timeoutMs < 0 ? WaitForSingleObject(done, INFINITE)
                          : MsgWaitForMultipleObjectsEx(1, &done, wait, QS_ALLINPUT,
                                                        MWMO_INPUTAVAILABLE);
  if (r != WAIT_OBJECT_0) return kNoDataYet;
  DWORD got = 0;
  BOOL ok = GetOverlappedResult(H(readEnd_), ov, &got, FALSE);
  readPending_ = false;
  if (!ok) return 0;
  if (got > maxBytes) got = DWORD(maxBytes);
  std::memcpy(buffer, readBuffer_.data(), got);
  return long(got);
}

size_t ChildProcess::Read(char* buffer, size_t maxBytes) {
  long n;
  do n = ReadFor(buffer, maxBytes, -1);
  while (n == kNoDataYet);
  return size_t(n);
}

bool ChildProcess::WaitFor(int timeoutMs) {
  if (!process_) return true;
  HANDLE p = H(process_);
  DWORD r = MsgWaitForMultipleObjectsEx(1, &p, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs),
                                        QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  return r == WAIT_OBJECT_0;
}

int ChildProcess::Wait() {
  if (!process_) return -1;
  WaitForSingleObject(H(process_), INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(H(process_), &code)) return -1;
  return int(code);
}

// The read must be over before its buffer and event go.
void ChildProcess::FinishPendingRead() {
  if (!readPending_) return;
  auto* ov = static_cast<OVERLAPPED*>(overlapped_);
  CancelIoEx(H(readEnd_), ov);
  DWORD got = 0;
  GetOverlappedResult(H(readEnd_), ov, &got, TRUE);
  readPending_ = false;
}

void ChildProcess::ReleaseJob(bool endProcesses) {
  if (!job_) return;
  if (!endProcesses) {
    // An ordinary end leaves whatever the child left running alone: the job
    // stops ending its processes at close.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    SetInformationJobObject(H(job_), JobObjectExtendedLimitInformation, &limits, sizeof limits);
  }
  CloseIf(job_);
}

void ChildProcess::End() {
  if (!started_) return;
  constexpr DWORD kGoneWithin = 2000;  // ms; the system ends them at once
  if (job_) {
    TerminateJobObject(H(job_), 1);
  } else if (process_) {
    TerminateProcess(H(process_), 1);
  }
  if (process_) WaitForSingleObject(H(process_), kGoneWithin);
  if (job_) {
    // What the child started goes with it; wait until the job is empty.
    const DWORD start = GetTickCount();
    for (;;) {
      JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
      if (!QueryInformationJobObject(H(job_), JobObjectBasicAccountingInformation, &info,
                                     sizeof info, nullptr) ||
          info.ActiveProcesses == 0 || GetTickCount() - start >= kGoneWithin)
        break;
      Sleep(5);
    }
  }
  FinishPendingRead();
  ReleaseJob(true);
  Close();
}

void ChildProcess::Close() {
  FinishPendingRead();
  ReleaseJob(false);
  CloseIf(process_);
  CloseIf(thread_);
  CloseIf(readEnd_);
  CloseIf(readDone_);
  delete static_cast<OVERLAPPED*>(overlapped_);
  overlapped_ = nullptr;
  readBuffer_.clear();
  started_ = false;
  processId_ = 0;
  holdsDescendants_ = false;
  handlesListed_ = false;
}

}  // namespace platform
