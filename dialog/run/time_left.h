// The time the tool expects to need still, from the progress bar's timing
// field "[elapsed<remaining, rate]" (as tqdm prints it: "[00:04<00:05,
// 10.00it/s]", hours as "1:02:03<0:10:00"), and how the gauge says it.
#pragma once
#include <string>

namespace tolvane {

// Seconds remaining from the timing field on the progress line that holds the
// first percent sign of text: the first "[" after that sign on the same line,
// then "elapsed<remaining" and "," or "]". remaining is [[H:]M:]S, digits
// only. -1 when there is no such field, or the remaining time is unknown ("?")
// or unreadable.
int ParseTimeLeft(const std::wstring& text);

// "0:05", "12:34", "1:02:03": minutes (or hours) without a leading zero.
std::wstring FormatTimeLeft(int seconds);

// What the gauge writes after its percentage: ", 0:05 left", or nothing
// when seconds < 0.
std::wstring TimeLeftSuffix(int seconds);

}  // namespace tolvane
