// The guard's x87 and SSE instructions, written out for x86 and x86-64 so that
// the MinGW builds and the native test build run the same code. The functions
// stay out of line: a call is where the compiler cannot move arithmetic across.
#include "platform/fp_env.h"

namespace platform {
namespace {

// The innermost guard. Every entry into the plug-in runs on the host's
// user-interface thread, so one chain serves (a thread-local would bring the
// emulated TLS of MinGW and its destructors into a library that is unloaded).
FpEnvGuard* g_innermost = nullptr;

#if defined(__i386__) || defined(__x86_64__)

// FNSTENV / FLDENV image in the 32-bit protected-mode layout (also used in
// 64-bit mode): 28 bytes.
struct X87Env {
  uint32_t control, status, tag, ip, cs, dp, ds;
};

constexpr uint16_t kX87FlagBits = 0x3F;
constexpr uint32_t kX87StatusClear = 0x80FF;  // flags, stack fault, summary, busy

FpWords Read() {
  FpWords w;
  uint16_t status = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(w.x87Control));
  __asm__ __volatile__("fnstsw %0" : "=m"(status));
  __asm__ __volatile__("stmxcsr %0" : "=m"(w.mxcsr));
  w.x87Flags = uint16_t(status & kX87FlagBits);
  return w;
}

void Write(const FpWords& w) {
  // Only flags of masked exceptions: an unmasked one with its flag set would
  // trap at the next x87 instruction.
  const uint16_t flags = uint16_t(w.x87Flags & w.x87Control & kX87FlagBits);
  if (flags == 0) {
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(w.x87Control) : "memory");
  } else {
    X87Env env;
    __asm__ __volatile__("fnstenv %0" : "=m"(env));  // also masks every exception
    env.control = (env.control & 0xFFFF0000u) | w.x87Control;
    env.status = (env.status & ~kX87StatusClear) | flags;
    __asm__ __volatile__("fldenv %0" : : "m"(env) : "memory");
  }
  // SSE flags never trap by themselves: the register is loaded as it was.
  __asm__ __volatile__("ldmxcsr %0" : : "m"(w.mxcsr) : "memory");
}

#else

FpWords Read() { return {}; }
void Write(const FpWords&) {}

#endif

FpWords Own() {
  FpWords w;
  w.x87Control = kOwnX87Control;
  w.mxcsr = kOwnMxcsr;
  return w;
}

}  // namespace

FpWords ReadFpWords() { return Read(); }
void WriteFpWords(const FpWords& words) { Write(words); }

FpEnvGuard::FpEnvGuard() : saved_(Read()), outer_(g_innermost) {
  base_ = outer_ ? outer_->base_ : this;
  g_innermost = this;
  Write(Own());
}

FpEnvGuard::~FpEnvGuard() {
  g_innermost = outer_;
  Write(saved_);  // drops the flags raised since the guard began
}

const FpWords& FpEnvGuard::CallerWords() const { return base_->saved_; }

HostFpScope::HostFpScope(bool keepFlags) : guard_(g_innermost), keepFlags_(keepFlags) {
  if (!guard_) return;
  own_ = Read();
  g_innermost = nullptr;  // a guard entered from the host's code starts a nesting of its own
  Write(guard_->base_->saved_);
}

HostFpScope::~HostFpScope() {
  if (!guard_) return;
  g_innermost = guard_;
  // Whatever the host did to its words (and flags) in the meantime is its own.
  FpWords now = Read();
  if (!keepFlags_) {
    const FpWords& before = guard_->base_->saved_;
    now.x87Flags = before.x87Flags;
    now.mxcsr = (now.mxcsr & ~0x3Fu) | (before.mxcsr & 0x3Fu);
  }
  guard_->base_->saved_ = now;
  Write(own_);
}

}  // namespace platform
