#include "toolkit/forms.h"

#include <algorithm>

#include "toolkit/backend.h"
#include "toolkit/scaling.h"

namespace tk {

TForm::TForm(TComponent* owner) : TWinControl(owner) { SetVisible(false); }

TForm::~TForm() {
  // Children first, while the form is still a form, so focus bookkeeping holds.
  while (ControlCount() > 0) delete Controls(ControlCount() - 1);
  if (HandleAllocated()) backend::DestroyWindowFor(this);
}

void TForm::SetClientSize(int w, int h) {
  clientW_ = w;
  clientH_ = h;
  SetBounds(Left(), Top(), w, h);  // the back end adds the frame when it makes the window
}

void TForm::ClientResized_(int w, int h) {
  if (w == clientW_ && h == clientH_) return;
  clientW_ = w;
  clientH_ = h;
  UpdateBounds_(Left(), Top(), w, h);  // Resized lays the children out; the window has its size already
}

void TForm::ScaleForPixelsPerInch(int dpi) {
  if (dpi <= 0 || dpi == ppi_) return;
  // Through the designed 96 DPI: scaling up from there and back down is
  // exact, so a form moved between screens never drifts by a rounding.
  // The DPI is set first, so that controls laying out their parts see it.
  if (ppi_ != kDesignPixelsPerInch) {
    int old = ppi_;
    ppi_ = kDesignPixelsPerInch;
    ChangeScale(kDesignPixelsPerInch, old);
  }
  if (dpi != kDesignPixelsPerInch) {
    ppi_ = dpi;
    ChangeScale(dpi, kDesignPixelsPerInch);
  }
  Invalidate();
}

void TForm::ChangeScale(int m, int d) {
  // The form keeps its place; only its client size, font and children scale.
  SetClientSize(MulDivRound(clientW_, m, d), MulDivRound(clientH_, m, d));
  TFont f = Font();
  f.Height = ScaleFontHeight(f.Height, m, d);
  SetFont(f);
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(m, d);
}

void TForm::ShowForm() {
  HandleNeeded();
  if (!shownOnce_) {
    shownOnce_ = true;
    if (active_ == nullptr) {
      auto tabs = TabList();
      if (!tabs.empty()) active_ = tabs.front();
    }
  }
  bool wasVisible = Visible();
  SetVisible(true);
  if (HandleAllocated()) backend::BringToFront(this);
  if (!wasVisible) DoShow();
}

void TForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TForm::Close() {
  if (OnClose) OnClose(this);
  SetVisible(false);
}

void TForm::Release() { backend::PostRelease(this); }

// A form owned by another form is deleted with it: a handler of the owned
// form holds the owner's release as well, so that neither goes from under it.
TForm::HandlerScope::HandlerScope(TForm* f) : form_(f) {
  for (TForm* o = form_; o; o = dynamic_cast<TForm*>(o->Owner())) ++o->handlerDepth_;
}

TForm::HandlerScope::~HandlerScope() {
  for (TForm* o = form_; o; o = dynamic_cast<TForm*>(o->Owner())) {
    if (--o->handlerDepth_ == 0 && o->releaseWaiting_) {
      o->releaseWaiting_ = false;
      backend::PostRelease(o);  // destroyed from the message loop, not from under this handler
    }
  }
}

bool TForm::ReleaseDue_() {
  if (handlerDepth_ == 0) return true;
  releaseWaiting_ = true;
  return false;
}

void TForm::FocusControl_(TWinControl* c) {
  if (c == active_) return;
  TWinControl* old = active_;
  active_ = c;
  if (old) old->DoExit();
  if (c) c->DoEnter();
}

void TForm::ControlDestroying_(TWinControl* c) {
  if (active_ == c) active_ = nullptr;
}

void TForm::SelectNext(bool forward) {
  auto tabs = TabList();
  if (tabs.empty()) return;
  auto it = std::find(tabs.begin(), tabs.end(), active_);
  size_t i = it == tabs.end() ? 0 : size_t(it - tabs.begin());
  if (it != tabs.end()) i = forward ? (i + 1) % tabs.size() : (i + tabs.size() - 1) % tabs.size();
  tabs[i]->SetFocus();
}

void TForm::WndProc(TMessage& m) {
  if (m.Msg == WM_SYSCOLORCHANGE) {
    // Every child hears of it as the framework's control message.
    std::vector<TControl*> all;
    std::vector<TWinControl*> stack{this};
    while (!stack.empty()) {
      TWinControl* w = stack.back();
      stack.pop_back();
      for (int i = 0; i < w->ControlCount(); ++i) {
        all.push_back(w->Controls(i));
        if (auto* cw = dynamic_cast<TWinControl*>(w->Controls(i))) stack.push_back(cw);
      }
    }
    for (TControl* c : all) c->Perform(CM_SYSCOLORCHANGE, 0, 0);
    Invalidate();
    return;  // the default handling still runs
  }
  TWinControl::WndProc(m);
}

void TForm::CreateParams(TCreateParams& p) {
  p.WinClass.clear();
  p.Style = 0;  // the back end chooses the top-level style from the flags above
}

void TApplication::ProcessMessages() { backend::ProcessMessages(); }

void* TApplication::DisableOwner() { return backend::SetWindowEnabled(Handle, false) ? Handle : nullptr; }

void TApplication::EnableOwner(void* window) {
  if (window) backend::SetWindowEnabled(window, true);
}

void TApplication::ReleaseQuit() {
  if (quitHolds_ > 0 && --quitHolds_ == 0 && quitPending_) {
    quitPending_ = false;
    backend::PostQuit(quitCode_);
  }
}

bool TApplication::KeepQuit_(int exitCode) {
  if (quitHolds_ == 0) return false;
  // The first quit counts; a host posts one.
  if (!quitPending_) quitCode_ = exitCode;
  quitPending_ = true;
  return true;
}

int TApplication::MessageBox(const std::wstring& text, const std::wstring& caption, unsigned flags) {
  return backend::MessageBox(Handle, text, caption, flags);
}

TApplication& Application() {
  static TApplication* app = new TApplication;
  return *app;
}

int ShowMessageBox(const std::wstring& caption, const std::wstring& text, unsigned flags) {
  return Application().MessageBox(text, caption, flags);
}

void ErrorBox(const std::wstring& caption, const std::wstring& text) {
  ShowMessageBox(caption, text, MB_TOPMOST | MB_TASKMODAL | MB_ICONERROR);
}

}  // namespace tk
