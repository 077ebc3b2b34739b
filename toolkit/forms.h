// Top-level windows and the application object.
#pragma once
#include <string>

#include "toolkit/controls.h"

namespace tk {

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  // Client size; the window's outer size follows from the border.
  void SetClientSize(int w, int h);
  TRect ClientRect() const override { return {0, 0, clientW_, clientH_}; }

  bool StayOnTop = false;
  bool DialogBorder = true;   // fixed size, no minimise or maximise box
  bool CenterOnScreen = true; // centred when first shown (on the owner's monitor)
  // The user can size the window (DialogBorder is then ignored); its client
  // area never goes below the minimum, given in 96-DPI pixels.
  bool Sizeable = false;
  int MinClientWidth = 0, MinClientHeight = 0;
  // The form whose window owns this one (it stays above it and goes with
  // it); null: the application's window, as for the library's first form.
  TForm* PopupParent = nullptr;

  // The DPI the form's bounds and fonts are laid out for (96 as designed).
  int PixelsPerInch() const { return ppi_; }
  // Lays the form out again for a screen of dpi dots per inch: client size,
  // every control's bounds and every font scaled by dpi / PixelsPerInch().
  void ScaleForPixelsPerInch(int dpi);
  void ChangeScale(int m, int d) override;

  // Shows modeless; an already visible form is brought forward.
  void ShowForm();
  // Close box: hides the form, which stays alive.
  void Close();
  // Deferred destruction when the message loop reaches the release notice.
  // A form with one of its handlers (or one of a form it owns) on the stack
  // is never destroyed: its release waits until the outermost handler has returned.
  void Release();

  // Marks a handler of this form as running for the scope's lifetime; it
  // counts for the forms that own this one too (they delete it with them).
  class HandlerScope {
   public:
    explicit HandlerScope(TForm* f);
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

   private:
    TForm* form_;
  };
  bool InHandler() const { return handlerDepth_ > 0; }
  // The back end's release notice arrived: true when the form may be deleted
  // now; otherwise the release is posted again when the last handler returns.
  bool ReleaseDue_();

  // Keys reach the form's KeyDown before the focused control's (which gets
  // nothing when the form sets the key to 0).
  bool KeyPreview = false;

  TWinControl* ActiveControl() const { return active_; }
  void FocusControl_(TWinControl* c);  // records focus and fires exit / enter
  void ControlDestroying_(TWinControl* c);
  // Moves the focus to the next (or previous) tab stop.
  void SelectNext(bool forward);

  TNotifyEvent OnShow;
  TNotifyEvent OnClose;

  void WndProc(TMessage& m) override;
  void CreateParams(TCreateParams& p) override;
  virtual void DoShow();
  bool IsPainted() const override { return false; }
  bool SkipErase() const override { return false; }

  bool shownOnce_ = false;
  // The back end: the user sized the window to this client area.
  void ClientResized_(int w, int h);

 private:
  int clientW_ = 0, clientH_ = 0;
  int ppi_ = 96;
  TWinControl* active_ = nullptr;
  int handlerDepth_ = 0;
  bool releaseWaiting_ = false;
};

class TApplication : public TComponent {
 public:
  TApplication() : TComponent(nullptr) {}
  // Owner window for the library's forms (the host's main window).
  void* Handle = nullptr;
  void ProcessMessages();
  int MessageBox(const std::wstring& text, const std::wstring& caption, unsigned flags);

  // Disables the owner window, as a modal operation does, so that the host's
  // own commands wait. Returns the window when this call disabled it (give it
  // to EnableOwner afterwards); null when there is none or it was disabled already.
  void* DisableOwner();
  void EnableOwner(void* window);

  // While a hold is taken (a run is under way), a quit message that
  // ProcessMessages takes from the queue is kept instead of being posted again
  // at once: the holder ends what it does, and when the last hold goes the
  // quit is posted again with its exit code for the host's own loop.
  void HoldQuit() { ++quitHolds_; }
  void ReleaseQuit();
  bool QuitPending() const { return quitPending_; }
  // The back end took a quit with this exit code from the queue: true when it
  // is kept; false when it must go back to the queue at once.
  bool KeepQuit_(int exitCode);

 private:
  int quitHolds_ = 0;
  bool quitPending_ = false;
  int quitCode_ = 0;
};

// The one application object. It is never destroyed: the library's forms and
// whatever else uses it are gone before the library unloads (the plug-in's
// finalize sees to that), and nothing may run at unload that touches windows.
TApplication& Application();

// The framework's message boxes, owned by the application's window.
int ShowMessageBox(const std::wstring& caption, const std::wstring& text, unsigned flags);
void ErrorBox(const std::wstring& caption, const std::wstring& text);

}  // namespace tk
