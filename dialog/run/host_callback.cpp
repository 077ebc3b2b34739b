#include "dialog/run/host_callback.h"

#include "platform/fp_env.h"

namespace tolvane {
namespace {
HostCallback g_callback = nullptr;
}

void SetHostCallback(HostCallback cb) { g_callback = cb; }
HostCallback GetHostCallback() { return g_callback; }

intptr_t CallHost(uint8_t command, intptr_t handle, intptr_t first, intptr_t second) {
  platform::HostFpScope hostWords;  // the host's code runs with its own words
  return g_callback ? g_callback(command, handle, first, second) : 0;
}

}  // namespace tolvane
