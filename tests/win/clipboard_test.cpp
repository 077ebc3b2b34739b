// The clipboard as the numeric edit uses it without a window of its own: set
// with an owner window (without one, SetClipboardData fails on Windows), a
// brief wait while another holds it, and text read no further than its block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/clipboard.h"
// Windows' headers come after ours.
#include "platform/win32.h"

namespace {

struct Window {
  Window() : h(CreateWindowExW(0, L"STATIC", L"clipboard test", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
  ~Window() { DestroyWindow(h); }
  HWND h;
};

TEST(Clipboard, TextGoesInWithAnOwnerAndComesBack) {
  for (const wchar_t* text : {L"1e-3", L"", L"0,5 \u661F"}) {
    ASSERT_TRUE(platform::SetClipboardText(text));
    EXPECT_EQ(platform::ClipboardText(), text);
  }
  Window ours;
  ASSERT_TRUE(platform::SetClipboardText(L"7", ours.h));
  EXPECT_EQ(GetClipboardOwner(), ours.h);  // opened with our window
  EXPECT_EQ(platform::ClipboardText(ours.h), L"7");
}

// Another thread stands for another program: it holds the clipboard open
// until the first of our attempts has failed, then lets go.
TEST(Clipboard, AnotherHolderIsWaitedForBriefly) {
  struct Holder {
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    static DWORD WINAPI Run(void* p) {
      auto* self = static_cast<Holder*>(p);
      Window w;
      if (!OpenClipboard(w.h)) return 1;
      SetEvent(self->opened);
      WaitForSingleObject(self->release, 60000);
      CloseClipboard();
      return 0;
    }
  } holder;
  HANDLE thread = CreateThread(nullptr, 0, &Holder::Run, &holder, 0, nullptr);
  ASSERT_EQ(WaitForSingleObject(holder.opened, 30000), WAIT_OBJECT_0);
  int busy = 0;
  platform::SetClipboardBusyHookForTests([&] {
    ++busy;
    SetEvent(holder.release);
  });
  const bool set = platform::SetClipboardText(L"after the wait");
  platform::SetClipboardBusyHookForTests(nullptr);
  SetEvent(holder.release);
  WaitForSingleObject(thread, 30000);
  DWORD code = 99;
  GetExitCodeThread(thread, &code);
  CloseHandle(thread);
  CloseHandle(holder.opened);
  CloseHandle(holder.release);
  EXPECT_EQ(code, 0u);
  EXPECT_GE(busy, 1) << "the clipboard was not held: the test proves nothing";
  EXPECT_TRUE(set);
  EXPECT_EQ(platform::ClipboardText(), L"after the wait");
}

// Text that another program put without a terminating zero: only its block is read.
TEST(Clipboard, TextWithoutATerminatorIsReadWithinItsBlock) {
  Window other;
  ASSERT_TRUE(OpenClipboard(other.h));
  ASSERT_TRUE(EmptyClipboard());
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_NE(g, nullptr);
  const size_t size = GlobalSize(g);
  void* p = GlobalLock(g);
  std::memset(p, 0x41, size);  // every unit U+4141, no zero anywhere
  GlobalUnlock(g);
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, g), nullptr);
  CloseClipboard();
  // What the clipboard hands back is a block of its own: its size decides.
  ASSERT_TRUE(OpenClipboard(other.h));
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  const size_t handedBack = h ? GlobalSize(h) : 0;
  CloseClipboard();
  ASSERT_GE(handedBack, 8u);
  // Wine ends the text with a zero inside the block itself (its last unit);
  // Windows hands the block back as it was put.
  const std::wstring text = platform::ClipboardText();
  EXPECT_GE(text.size(), 3u);
  EXPECT_LE(text.size(), handedBack / 2) << "read past the clipboard's block";
  EXPECT_EQ(text, std::wstring(text.size(), wchar_t(0x4141)));
}

}  // namespace
