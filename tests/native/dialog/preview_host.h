// A dialog without windows whose host serves one of the preview test images
// (preview_cases.h), for the preview's tests and the Preview window's.
#pragma once
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "preview_cases.h"
#include "standin_tool.h"

namespace standin {

class PreviewHostTest : public StandInToolTest {
 protected:
  void Serve(const previewcases::Image& im) {
    host.width = im.w;
    host.height = im.h;
    host.colour = im.colour;
    host.plane0 = im.p0;
    host.plane2 = im.p2;
    host.plane3 = im.p3;
  }
  bool HostUnchanged(const previewcases::Image& im) {
    auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
      // memcmp must not see the null data of an empty (mono) plane
      return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
    };
    return same(host.plane0, im.p0) && same(host.plane2, im.p2) && same(host.plane3, im.p3);
  }
  // The tool found first on the program search: says it started, then stays
  // silent for 300 s, as the real tool does while loading its model.
  void UseSilentTool() {
    fs::create_directories(root / "silent");
    {
      std::ofstream f(root / "silent/rc-astro.exe");
      f << "#!/bin/sh\necho \"Loading the model\"\nsleep 300\n";
    }
    fs::permissions(root / "silent/rc-astro.exe", fs::perms::owner_all);
    setenv("PATH", ((root / "silent").string() + ":" + std::getenv("PATH")).c_str(), 1);
  }
  void UseStandIn() { setenv("PATH", (std::string(TOLVANE_STANDIN_TOOL_DIR) + ":" + oldPath).c_str(), 1); }
};

}  // namespace standin
