// What the toolkit asks of a windowing back end. backend_win32.cpp gives real
// windows; backend_posix.cpp gives none (controls then live without windows and
// tests drive their handlers directly).
#pragma once
#include <string>
#include <vector>

#include "toolkit/types.h"

namespace tk {
class TControl;
class TWinControl;
class TForm;
class TTimer;

namespace backend {

bool HasWindows();
// Creates the window of c; its parent's window exists already (or c is a form).
void CreateWindowFor(TControl* c);
void DestroyWindowFor(TControl* c);
void SetBounds(TControl* c);
void SetVisible(TControl* c);
void SetEnabled(TControl* c);
void SetText(TControl* c);
// A new font face or size for a native control.
void SetFont(TControl* c);
void Invalidate(TControl* c);
void UpdateNow(TControl* c);  // paints pending invalid parts at once
intptr_t Send(TControl* c, unsigned msg, uintptr_t w, intptr_t l);
void SetFocus(TWinControl* c);
void SetCapture(TControl* c, bool on);
TPoint ClientToScreen(const TControl* c, TPoint p);
void BringToFront(TForm* f);
// Dispatches what waits. A quit message ends it: it is kept by the
// application's hold (TApplication::KeepQuit_) or posted again at once.
void ProcessMessages();
// Posts a quit message with this exit code to the thread's queue.
void PostQuit(int exitCode);
// Enables or disables a window that is not ours (the host's); true when it was
// enabled before. Null or a window that is gone: false.
bool SetWindowEnabled(void* window, bool enabled);
// Destroys the form when the message loop reaches the posted notice.
void PostRelease(TForm* f);
// Gives back what the back end holds for the whole library (window classes,
// its utility window, fonts, brushes) once no form is left; when forms or
// releases are still pending, that happens after the last one is destroyed.
// Everything is made again on demand.
void ReleaseResources();
int MessageBox(void* owner, const std::wstring& text, const std::wstring& caption, unsigned flags);
void StartTimer(TTimer* t, unsigned ms);
// Native controls whose state travels in structures.
std::wstring GetWindowText(TControl* c);
void SetComboItems(TControl* c, const std::vector<std::wstring>& items, int index);
void SetTabs(TControl* c, const std::vector<std::wstring>& captions, int index);
void StopTimer(TTimer* t);
// The window's original procedure (native controls) or the default one; 0 without a window.
intptr_t DefaultProc(TControl* c, unsigned msg, uintptr_t w, intptr_t l);

}  // namespace backend
}  // namespace tk
