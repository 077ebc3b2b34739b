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

ReadHook g_readHook = nullptr;

bool AssignToJob(void* job, void* process) { return AssignProcessToJobObject(H(job), H(process)) != FALSE; }
AssignHook g_assign = &AssignToJob;

void CloseIf(void*& h) {
  if (h) CloseHandle(H(h));
  h = nullptr;
}

// The size CreatePipe uses when it is given 0.
constexpr DWORD kPipeBuffer = 4096;

// Owner-only access for the pipe: only our user's processes may open it.
// Null when the user cannot be had (the default access then applies).
class OwnerOnly {
 public:
  OwnerOnly() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(size);
    const bool ok = size && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
    CloseHandle(token);
    if (!ok) return;
    PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
    auto* acl = reinterpret_cast<PACL>(acl_.data());
    if (!InitializeAcl(acl, DWORD(acl_.size()), ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, sid) ||
        !InitializeSecurityDescriptor(&sd_, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&sd_, TRUE, acl, FALSE))
      return;
    valid_ = true;
  }
  SECURITY_DESCRIPTOR* Get() { return valid_ ? &sd_ : nullptr; }

 private:
  std::vector<char> user_, acl_;
  SECURITY_DESCRIPTOR sd_{};
  bool valid_ = false;
};

// 64 random bits for the pipe's name, so that no other program can guess it
// and make it first; from the system's generator, else from the clock.
unsigned long long RandomPart() {
  unsigned long long v = 0;
  using GenRandom = BOOLEAN(WINAPI*)(PVOID, ULONG);
  if (HMODULE advapi = GetModuleHandleW(L"advapi32.dll"))
    if (auto gen = reinterpret_cast<GenRandom>(reinterpret_cast<void*>(GetProcAddress(advapi, "SystemFunction036"))))
      if (gen(&v, sizeof v)) return v;
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<unsigned long long>(t.QuadPart) * 0x9E3779B97F4A7C15ull;
}

// Makes the pipe: a read end for overlapped reads that no child inherits and
// an inheritable write end for synchronous writes, as the child expects of
// its standard output.
bool MakePipe(HANDLE& readEnd, HANDLE& writeEnd) {
  static std::atomic<unsigned> serial{0};
  wchar_t name[128];
  const unsigned long long random = RandomPart();
  wsprintfW(name, L"\\\\.\\pipe\\tolvane-tool-%lu-%u-%08lx%08lx", GetCurrentProcessId(), serial++,
            static_cast<unsigned long>(random >> 32), static_cast<unsigned long>(random));
  OwnerOnly access;
  SECURITY_ATTRIBUTES own{};
  own.nLength = sizeof own;
  own.lpSecurityDescriptor = access.Get();
  own.bInheritHandle = FALSE;
  // One instance only, and no one else's instance: a pipe of that name made
  // first by another process makes us fail instead of talking to it.
  readEnd = CreateNamedPipeW(
      name, PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
      kPipeBuffer, kPipeBuffer, 0, access.Get() ? &own : nullptr);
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
  return Start(std::wstring(), commandLine, workingFolder);
}

bool ChildProcess::Start(const std::wstring& program, const std::wstring& commandLine,
                         const std::wstring& workingFolder) {
  Close();
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!MakePipe(readEnd, writeEnd)) return false;

  STARTUPINFOEXW six{};
  STARTUPINFOW& si = six.StartupInfo;
  si.cb = sizeof six;
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;  // 257
  si.wShowWindow = SW_HIDE;
  // Our standard input only when the child can inherit it; else none (a
  // handle value the child does not hold would name another of its handles).
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdInput = Inheritable(input) ? input : nullptr;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;

  // The write end and our standard input, when it can be inherited at all
  // (a handle in the list that cannot be makes CreateProcessW fail).
  std::vector<HANDLE> inherit{writeEnd};
  if (si.hStdInput && si.hStdInput != writeEnd) inherit.push_back(si.hStdInput);
  HandleList list(inherit);
  six.lpAttributeList = list.Get();

  HANDLE job = MakeJob();
  // Suspended until it is in the job, so nothing it starts escapes the job.
  // No other flag: a console tool started from a host without a console gets
  // a console of its own, hidden (SW_HIDE), which every console program it
  // starts shares, so they stay hidden as well.
  const DWORD flags = CREATE_SUSPENDED;
  const wchar_t* application = program.empty() ? nullptr : program.c_str();
  const wchar_t* folder = workingFolder.empty() ? nullptr : workingFolder.c_str();
  PROCESS_INFORMATION pi{};
  auto create = [&](bool withList, DWORD extra) {
    si.cb = withList ? sizeof six : sizeof si;
    // CreateProcessW may write into the command line, so it gets a copy.
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(L'\0');
    return CreateProcessW(application, line.data(), nullptr, nullptr, TRUE,
                          flags | extra | (withList ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr, folder,
                          &si, &pi) != FALSE;
  };
  bool listed = list.Get() && create(true, 0);
  bool ok = listed;
  // A system that refuses the list still gets a child; it then inherits
  // every inheritable handle of ours, but never our read end.
  if (!ok && (!list.Get() || GetLastError() == ERROR_INVALID_PARAMETER)) ok = create(false, 0);
  if (!ok) {
    if (job) CloseHandle(job);
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return false;
  }
  // A job of our own may be refused when the host's process is in a job that
  // forbids nesting (before Windows 8). The suspended child, which has run
  // nothing yet, is then started again outside the host's job, where that
  // job allows it; otherwise without a job, and End reaches the child alone.
  bool brokeAway = false;
  if (job && !g_assign(job, pi.hProcess)) {
    PROCESS_INFORMATION first = pi;
    pi = PROCESS_INFORMATION{};
    if (create(listed, CREATE_BREAKAWAY_FROM_JOB) && g_assign(job, pi.hProcess)) {
      brokeAway = true;
      TerminateProcess(first.hProcess, 1);
      CloseHandle(first.hProcess);
      CloseHandle(first.hThread);
    } else {
      if (pi.hProcess) {
        TerminateProcess(pi.hProcess, 1);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
      }
      pi = first;
      CloseHandle(job);
      job = nullptr;
    }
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
  brokeAway_ = brokeAway;
  handlesListed_ = listed;
  started_ = true;
  return true;
}

void SetReadHook(ReadHook hook) { g_readHook = hook; }

void SetAssignHook(AssignHook hook) { g_assign = hook ? hook : &AssignToJob; }

long ChildProcess::ReadFor(char* buffer, size_t maxBytes, int timeoutMs) {
  if (!readEnd_ || !readDone_ || maxBytes == 0) return 0;
  auto* ov = static_cast<OVERLAPPED*>(overlapped_);
  HANDLE done = H(readDone_);
  for (;;) {
    bool ok = true;
    DWORD got = 0;
    if (!(!readPending_ && g_readHook && g_readHook(ok))) {
      if (!readPending_) {
        readBuffer_.resize(maxBytes);
        *ov = OVERLAPPED{};
        ov->hEvent = done;
        ResetEvent(done);
        if (!ReadFile(H(readEnd_), readBuffer_.data(), DWORD(maxBytes), nullptr, ov) &&
            GetLastError() != ERROR_IO_PENDING)
          return 0;  // the pipe has ended (broken) or failed
        readPending_ = true;
      }
      // A timeout of 0 takes only what is there, whatever waits in the queue.
      DWORD r = timeoutMs <= 0 ? WaitForSingleObject(done, timeoutMs < 0 ? INFINITE : 0)
                               : MsgWaitForMultipleObjectsEx(1, &done, DWORD(timeoutMs), QS_ALLINPUT,
                                                             MWMO_INPUTAVAILABLE);
      if (r != WAIT_OBJECT_0) return kNoDataYet;
      ok = GetOverlappedResult(H(readEnd_), ov, &got, FALSE) != FALSE;
      readPending_ = false;
    }
    // A broken pipe (every writer gone) ends reading; so does any other failure.
    if (!ok) return 0;
    // A writer wrote zero bytes, which Windows completes as a read of none:
    // not the end, the tool may write on.
    if (got == 0) continue;
    if (got > maxBytes) got = DWORD(maxBytes);
    std::memcpy(buffer, readBuffer_.data(), got);
    return long(got);
  }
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

bool ChildProcess::Exited() { return !process_ || WaitForSingleObject(H(process_), 0) == WAIT_OBJECT_0; }

void ChildProcess::CloseReadEnd() {
  FinishPendingRead();
  CloseIf(readEnd_);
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
  brokeAway_ = false;
}

}  // namespace platform
