// The run's pure arithmetic: measuring the host image, choosing the scale
// into the 16-bit range, and naming the temporary files.
#pragma once
#include <cstdint>
#include <string>

namespace tolvane {

struct ImageMeasure {
  float maxValue = 0;  // largest finite sample, at least 0
  bool isInteger = true;
};

// Maximum over every plane given (plane2, plane3 only when isColour), leaving
// out NaN and infinite samples; whole-number test on plane0 at every 256th index.
ImageMeasure MeasureImage(const float* plane0, const float* plane2, const float* plane3,
                          int width, int height, bool isColour);

// False for an image with a side over the result reader's limit (24000
// pixels): the reader would refuse the tool's result after its whole run.
bool ResultReaderTakes(int width, int height);

// Scale factor from the maximum; clears isInteger for small maxima.
float ChooseScale(float maxValue, bool& isInteger);

// 1 / scale computed in double precision, rounded to single.
float InverseScale(float scale);

// "Temp%.3d%.3d%.4d.tif" from the dialog's screen position and the tick count.
std::wstring TempFileName(int left, int top, uint32_t tickCount);

}  // namespace tolvane
