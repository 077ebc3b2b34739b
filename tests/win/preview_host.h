// A host served by a test callback from one of the preview test images
// (preview_cases.h), recording the commands it hears; for the Windows tests
// of the preview and of the Preview window.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "dialog/run/host_callback.h"
#include "preview_cases.h"

namespace winpreview {

inline previewcases::Image g_image;
inline std::vector<int> g_commands;

inline intptr_t TOLVANE_STDCALL Host(uint8_t command, intptr_t, intptr_t first, intptr_t second) {
  g_commands.push_back(command);
  switch (command) {
    case tolvane::hcCurrentImage: return 1;
    case tolvane::hcGetSize:
      *reinterpret_cast<int32_t*>(first) = g_image.w;
      *reinterpret_cast<int32_t*>(second) = g_image.h;
      return 0;
    case tolvane::hcGetPlane: {
      float* p = g_image.p0.data();
      if (g_image.colour && second == 2) p = g_image.p2.data();
      if (g_image.colour && second == 3) p = g_image.p3.data();
      *reinterpret_cast<float**>(first) = p;
      return 0;
    }
    default: return 0;
  }
}

inline bool Same(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

}  // namespace winpreview
