// The host's one function, through which the plug-in reads and writes the image.
#pragma once
#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define TOLVANE_STDCALL __attribute__((stdcall))
#else
#define TOLVANE_STDCALL
#endif

namespace tolvane {

// command: only the low byte counts; handle: the image (4096 asks for the
// current one); first, second: addresses the host fills in, or small integers.
using HostCallback = intptr_t(TOLVANE_STDCALL*)(uint8_t command, intptr_t handle, intptr_t first,
                                                intptr_t second);

enum HostCommand : uint8_t {
  hcGetPlane = 0,       // first: address of a float pointer; second: plane index 0, 2 or 3
  hcGetSize = 1,        // first, second: addresses of int32 width and height
  hcImageUpdated = 2,   // first: 1
  hcBeforeUpdate = 8,
  hcCurrentImage = 16,  // handle 4096; result: image handle, 0 when none is open
};

constexpr intptr_t kCurrentImageSelector = 4096;

// Kept for the library's lifetime; set by pi_initialize.
void SetHostCallback(HostCallback cb);
HostCallback GetHostCallback();
// Calls the host; 0 when no callback was given.
intptr_t CallHost(uint8_t command, intptr_t handle, intptr_t first, intptr_t second);

}  // namespace tolvane
