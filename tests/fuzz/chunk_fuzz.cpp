// Tool output of any bytes in any chunking, handled as the run handles each
// pipe read: at most 511 bytes, cut at the first zero byte, decoded, then
// turned into progress, log lines, the model label or nothing.
#include <cstdint>
#include <cstring>
#include <string>

#include "controls/gauge.h"
#include "dialog/run/tool_runner.h"
#include "fuzz_check.h"
#include "platform/platform.h"
#include "toolkit/classes.h"

using namespace tolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Byte 0: the page and model the chunk meets (page 3 is an index no page has);
  // byte 1: the seed of the chunk lengths.
  const int page = data[0] % 4;
  const int model = (data[0] >> 2) % 3;
  uint32_t state = 2654435761u * (data[1] + 1u);
  data += 2;
  size -= 2;

  TMyGauge gauge(nullptr);
  gauge.SetMaxValue(100);  // as the dialog's gauge
  tk::TStrings log;
  size_t at = 0;
  while (at < size) {
    state = state * 1103515245u + 12345u;
    size_t len = 1 + (state >> 16) % 511;
    if (len > size - at) len = size - at;
    char buffer[512];
    std::memcpy(buffer, data + at, len);
    buffer[len] = '\0';
    at += len;
    const std::wstring chunk = platform::FromAnsi(buffer, std::strlen(buffer));

    const ChunkAction a = HandleChunk(chunk, page, model);
    FUZZ_CHECK(a.progress >= -1);
    FUZZ_CHECK(!(a.dropped && (a.logged || a.progress >= 0 || a.setModelLabel)));
    if (a.progress >= 0) {
      gauge.SetProgress(a.progress);
      FUZZ_CHECK(gauge.Progress() >= 0 && gauge.Progress() <= 100);
    }
    if (a.logged) {
      const int before = log.Count();
      log.Add(a.logText);
      FUZZ_CHECK(log.Count() > before);
      for (int i = before; i < log.Count(); ++i) FUZZ_CHECK(log[i].size() <= chunk.size());
    }
    if (a.setModelLabel) {
      FUZZ_CHECK(page == 0 && model == 0 && a.logged);
      // The version alone, at most four characters and trimmed (so maybe none).
      FUZZ_CHECK(a.modelCaption.size() <= 4);
      FUZZ_CHECK(a.modelCaption.empty() || (a.modelCaption.front() > L' ' && a.modelCaption.back() > L' '));
    }
  }
  return 0;
}
