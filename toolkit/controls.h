// Component and control classes of the toolkit. State lives here; a back end
// (backend_win32.cpp or backend_posix.cpp) gives controls windows and routes
// window messages to the virtual handlers below. Without windows (native
// tests) the same handlers are called directly.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "toolkit/graphics.h"
#include "toolkit/messages.h"
#include "toolkit/types.h"

namespace tk {

class TWinControl;
class TForm;

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;  // frees owned components, last created first

  std::wstring Name;
  intptr_t Tag = 0;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return int(components_.size()); }
  TComponent* Components(int i) const { return components_[size_t(i)]; }
  TComponent* FindComponent(const std::wstring& name) const;

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;  // creation order
};

// How a control's window is made (class name and styles as CreateWindowEx takes them).
struct TCreateParams {
  std::wstring WinClass;  // empty: the toolkit's own class for painted controls
  uint32_t Style = WS_CHILD | WS_CLIPSIBLINGS;
  uint32_t ExStyle = 0;
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  // Geometry in the parent's client coordinates.
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  virtual void SetBounds(int l, int t, int w, int h);
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  int ClientWidth() const { return ClientRect().Width(); }
  int ClientHeight() const { return ClientRect().Height(); }
  virtual TRect ClientRect() const { return {0, 0, width_, height_}; }
  TPoint ClientToScreen(TPoint p) const;

  // Multiplies bounds (through their edges) and font height by m / d, as a
  // form does when it is shown on a screen of another DPI.
  virtual void ChangeScale(int m, int d);
  // Dots per inch of the form the control sits on; 96 without a form.
  int PixelsPerInch() const;
  // A size designed at 96 DPI, in this control's pixels.
  int ScaleValue(int v) const;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);
  TForm* ParentForm() const;

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible here and in every parent.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool v);

  TColor Color() const { return color_; }
  void SetColor(TColor c);
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& f);
  void SetFontColor(TColor c);
  bool ParentColor = false;

  // Caption and Text are one string, as in the framework.
  std::wstring Caption() const { return GetText(); }
  void SetCaption(const std::wstring& s) { SetText(s); }
  virtual std::wstring GetText() const { return text_; }
  virtual void SetText(const std::wstring& s);

  // Window of the back end (HWND on Windows), nullptr when none.
  void* Handle() const { return handle_; }
  bool HandleAllocated() const { return handle_ != nullptr; }

  void Invalidate();
  virtual void Repaint();
  // Sends a message to the control (through its window when it has one).
  intptr_t Perform(unsigned msg, uintptr_t w, intptr_t l);

  bool MouseCapture() const { return capture_; }
  void SetMouseCapture(bool on);
  bool MouseInControl() const { return mouseInside_; }

  // Flags of DrawText for the control's reading direction (left to right here).
  unsigned DrawTextBiDiModeFlags(unsigned flags) const { return flags; }
  unsigned DrawTextBiDiModeFlagsReadingOnly() const { return 0; }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

  // ---- handlers the back end calls (tests call them too) ----
  virtual void MouseDown(TMouseButton b, TShiftState s, int x, int y);
  virtual void MouseUp(TMouseButton b, TShiftState s, int x, int y);
  virtual void MouseMove(TShiftState s, int x, int y);
  virtual void Click();
  virtual void DblClick();
  virtual void MouseEnter();
  virtual void MouseLeave();
  // Raw message hook, called before the toolkit's own handling. Set Handled to
  // answer a message; the default dispatches the toolkit's control messages.
  virtual void WndProc(TMessage& m);
  // Lets the window's own procedure answer m now (Result set), so a WndProc
  // can paint after the standard painting. Nothing without a window.
  void DefaultHandler(TMessage& m);
  virtual void CreateParams(TCreateParams& p);
  // After the window exists: push state the window must know.
  virtual void CreateWnd() {}
  // Before the window goes: pull state that only the window knew.
  virtual void DestroyWnd() {}
  virtual void SysColorChanged() { Invalidate(); }
  virtual void EnabledChanged() { Invalidate(); }
  virtual void VisibleChanged() {}
  virtual void TextChanged() { Invalidate(); }
  virtual void FontChanged() { Invalidate(); }
  virtual void ColorChanged() { Invalidate(); }
  virtual void Resized() {}
  // Painted controls: Paint draws the whole control into Canvas.
  virtual bool IsPainted() const { return false; }
  virtual void PaintWindow() {}
  // The picture PaintWindow made, copied to the screen by the back end.
  virtual TBitmap* PaintBuffer() { return nullptr; }
  // Back end: WM_ERASEBKGND answered as done (true) or left to the default.
  virtual bool SkipErase() const { return true; }
  // WM_GETDLGCODE answer.
  virtual intptr_t DialogCode() const { return 0; }

  // Back-end plumbing.
  void SetHandle_(void* h) { handle_ = h; }
  void SetMouseInside_(bool v) { mouseInside_ = v; }
  void SetCaptureFlag_(bool v) { capture_ = v; }
  void UpdateBounds_(int l, int t, int w, int h);

 protected:
  TWinControl* parent_ = nullptr;
  std::wstring text_;

 private:
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  TColor color_ = clBtnFace;
  TFont font_;
  void* handle_ = nullptr;
  bool capture_ = false;
  bool mouseInside_ = false;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  int ControlCount() const { return int(controls_.size()); }
  TControl* Controls(int i) const { return controls_[size_t(i)]; }
  void InsertControl_(TControl* c);
  void RemoveControl_(TControl* c);

  bool TabStop = false;
  int TabOrder() const;
  void SetTabOrder(int order);
  // Children that can take the focus, in tab order.
  std::vector<TWinControl*> TabList() const;

  bool Focused() const;
  virtual bool CanFocus() const;
  virtual void SetFocus();

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  virtual void KeyDown(uint16_t& key, TShiftState shift);
  virtual void KeyUp(uint16_t& key, TShiftState shift);
  virtual void KeyPress(wchar_t& key);
  // Returns true when the wheel was handled; unhandled wheel goes to the parent.
  virtual bool DoMouseWheel(TShiftState shift, int delta, TPoint pos);
  virtual void DoEnter();
  virtual void DoExit();

  // Creates the window of this control and of every child (back end).
  void HandleNeeded();
  void DestroyHandle();
  void ChangeScale(int m, int d) override;  // children too

  std::vector<TControl*> tabOrder_;  // children in tab order (windowed ones)

 private:
  std::vector<TControl*> controls_;
};

// Windowed control that paints itself into Canvas, flushed in one copy.
class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* owner);
  TCanvas* Canvas() { return buffer_.Canvas(); }
  bool IsPainted() const override { return true; }
  void PaintWindow() override;
  TBitmap* PaintBuffer() override { return &buffer_; }
  void Repaint() override;
  // The last painted picture, control-sized.
  TBitmap& Buffer() { return buffer_; }
  // Paint with a window or without: resizes the buffer and calls Paint.
  void PaintNow();

 protected:
  virtual void Paint() {}

 private:
  TBitmap buffer_;
};

// Painted control that never takes the focus.
class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner);
  TCanvas* Canvas() { return buffer_.Canvas(); }
  bool IsPainted() const override { return true; }
  void PaintWindow() override;
  TBitmap* PaintBuffer() override { return &buffer_; }
  void Repaint() override;
  TBitmap& Buffer() { return buffer_; }
  void PaintNow();

 protected:
  virtual void Paint() {}

 private:
  TBitmap buffer_;
};

}  // namespace tk
