// The x87 control word and flags and the SSE MXCSR as a test or the stand-in
// host sets and reads them: instructions of their own, so that a fault of the
// plug-in's guard cannot hide itself.
#pragma once
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

namespace fpu {

struct Words {
  uint16_t control = 0x037F;  // x87 control word (bit 6 always reads as set)
  uint16_t flags = 0;         // x87 exception flags, status word bits 0-5
  uint32_t mxcsr = 0x1F80;    // SSE control and flags
  bool operator==(const Words& o) const { return control == o.control && flags == o.flags && mxcsr == o.mxcsr; }
  bool operator!=(const Words& o) const { return !(*this == o); }
  std::string Text() const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "x87 %04X flags %02X mxcsr %08X", control, flags, mxcsr);
    return buf;
  }
};

inline std::ostream& operator<<(std::ostream& os, const Words& w) { return os << w.Text(); }

inline Words Get() {
  Words w;
  uint16_t status = 0;
  // The memory clobber keeps earlier arithmetic whose result went to memory
  // from being moved past the reading.
  __asm__ __volatile__("fnstcw %0" : "=m"(w.control) : : "memory");
  __asm__ __volatile__("fnstsw %0" : "=m"(status) : : "memory");
  __asm__ __volatile__("stmxcsr %0" : "=m"(w.mxcsr) : : "memory");
  w.flags = status & 0x3F;
  return w;
}

// Loads the control words with every flag cleared.
inline void Set(uint16_t control, uint32_t mxcsr) {
  __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(control) : "memory");
  __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr) : "memory");
}

inline void SetDefault() { Set(0x037F, 0x1F80); }

// precision: 0 = 24, 2 = 53, 3 = 64 bits; rounding: 0 nearest, 1 down, 2 up, 3 toward zero.
inline uint16_t X87(uint16_t precision, uint16_t rounding, uint16_t masks = 0x3F) {
  return uint16_t(0x1040 | masks | precision << 8 | rounding << 10);
}
inline uint32_t Sse(uint16_t rounding, uint32_t masks = 0x1F80) { return masks | uint32_t(rounding) << 13; }

// A host built with Delphi: invalid operation, divide by zero and overflow unmasked.
constexpr uint16_t kDelphiX87 = 0x1372;
constexpr uint32_t kDelphiMxcsr = 0x1900;

}  // namespace fpu
