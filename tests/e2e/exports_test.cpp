// The three exports under their plain names, and in the 32-bit build with the
// callee removing its arguments (16, 8 and 4 bytes).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host.h"
#include "scratch_settings.h"

namespace {

std::set<std::string> ExportNames(HMODULE m) {
  auto base = reinterpret_cast<const unsigned char*>(m);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  auto exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  auto names = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
  std::set<std::string> out;
  for (DWORD i = 0; i < exp->NumberOfNames; ++i) out.insert(reinterpret_cast<const char*>(base + names[i]));
  return out;
}

HMODULE LoadPlugin() { return LoadLibraryW((e2e::BinFolder() + L"tolvane.dll").c_str()); }

TEST(Exports, ExactlyTheThreePlainNames) {
  HMODULE m = LoadPlugin();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(ExportNames(m), (std::set<std::string>{"pi_activate", "pi_finalize", "pi_initialize"}));
  FreeLibrary(m);
}

#if defined(__i386__)
// Calls fn with n zero arguments and returns how many bytes the callee popped.
uintptr_t BytesPoppedByCallee(void* fn, int n) {
  // Everything in registers: the stack pointer moves under the compiler's feet here.
  uintptr_t popped;
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "1: testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "pushl $0\n\t"
      "decl %%ecx\n\t"
      "jmp 1b\n\t"
      "2: movl %%esp, %%edi\n\t"
      "call *%%ebx\n\t"
      "movl %%esp, %%eax\n\t"
      "subl %%edi, %%eax\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(popped), "+c"(n)
      : "b"(fn)
      : "edx", "esi", "edi", "memory", "cc");
  return popped;
}

TEST(Exports, CalleeRemovesItsArguments) {
  HMODULE m = LoadPlugin();
  ASSERT_NE(m, nullptr);
  // pi_initialize with a null callback and null buffers, then finalize with nothing to release.
  EXPECT_EQ(BytesPoppedByCallee(reinterpret_cast<void*>(GetProcAddress(m, "pi_initialize")), 4), 16u);
  EXPECT_EQ(BytesPoppedByCallee(reinterpret_cast<void*>(GetProcAddress(m, "pi_finalize")), 1), 4u);
  // The stand-in host calls pi_activate through a stdcall pointer; measure it the same way.
  EXPECT_EQ(BytesPoppedByCallee(reinterpret_cast<void*>(GetProcAddress(m, "pi_activate")), 2), 8u);
  reinterpret_cast<host::FinalizeFn>(reinterpret_cast<void*>(GetProcAddress(m, "pi_finalize")))(0);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  FreeLibrary(m);
}
#endif

}  // namespace
