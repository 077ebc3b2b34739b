// The floating-point environment our code runs in, whatever the host left.
//
// A host may run the x87 unit at 24- or 53-bit precision, in another rounding
// mode, or with the invalid-operation, divide-by-zero and overflow exceptions
// unmasked (programs built with Delphi do); the images we handle may hold NaN
// and infinities. So every entry into the plug-in (the exports, the window
// procedures) holds an FpEnvGuard: it saves the host's x87 control word, x87
// exception flags and MXCSR, runs our code with every exception masked,
// round-to-nearest and 64-bit x87 precision, and on every way out (exceptions
// included) drops the flags our code raised and gives the host its words back.
//
// Code of the host that we call while a guard is held (its callback, its
// window procedures while we pump messages, a modal loop) runs inside a
// HostFpScope with the host's own words; ours come back afterwards.
//
// Both units are handled in both bitnesses: the 32-bit build computes with the
// x87 unit, FreeImage and the C runtime may use SSE in either.
#pragma once
#include <cstdint>

namespace platform {

struct FpWords {
  uint16_t x87Control = 0;  // x87 control word
  uint16_t x87Flags = 0;    // x87 exception flags (status word bits 0-5)
  uint32_t mxcsr = 0;       // SSE control and status register, flags included
};

// The words our code runs with: all six exceptions masked, round to nearest,
// x87 precision 64 bits; no flush-to-zero nor denormals-are-zero.
constexpr uint16_t kOwnX87Control = 0x037F;
constexpr uint32_t kOwnMxcsr = 0x1F80;

// The current words of this thread.
FpWords ReadFpWords();
// Loads the words. Flags are set only for exceptions masked in the new control
// words, so that loading never raises a pending exception.
void WriteFpWords(const FpWords& words);

class FpEnvGuard {
 public:
  FpEnvGuard();
  ~FpEnvGuard();
  FpEnvGuard(const FpEnvGuard&) = delete;
  FpEnvGuard& operator=(const FpEnvGuard&) = delete;

  // The words of whoever called into us, as the outermost guard of this
  // nesting found them.
  const FpWords& CallerWords() const;

 private:
  friend class HostFpScope;
  FpWords saved_;
  FpEnvGuard* outer_;   // the guard this one nests in, nullptr for the outermost
  FpEnvGuard* base_;    // the outermost guard of this nesting
};

// Inside a guard: the host's words for as long as it lives; a guard entered
// meanwhile (the host calling us back) nests afresh. Changes the host makes to
// its words in that time are kept for the guard's final restore. Without a
// guard it does nothing.
class HostFpScope {
 public:
  HostFpScope() : HostFpScope(true) {}
  // keepFlags false: for a system call that merely sends the host's windows a
  // message or two (showing, focusing, enabling): the host's control words
  // are in force, but exception flags the system raises meanwhile are
  // dropped, so the host finds its flags as it left them.
  explicit HostFpScope(bool keepFlags);
  ~HostFpScope();
  HostFpScope(const HostFpScope&) = delete;
  HostFpScope& operator=(const HostFpScope&) = delete;

 private:
  FpEnvGuard* guard_;  // the innermost guard at entry, nullptr when none
  FpWords own_;        // our words at entry
  bool keepFlags_;
};

}  // namespace platform
