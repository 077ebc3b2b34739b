// Test seams of the native platform (platform_posix.cpp only).
#pragma once

namespace platform {
void SetKeyDown(int virtualKey, bool down);
int BeepCount();
}  // namespace platform
