// The standard controls: labels, push button, edit, memo, drop-down list,
// group box, page control. Edit, memo, list, tab strip and button are the
// native Win32 controls on Windows, kept in step with the state held here.
#pragma once
#include <string>
#include <vector>

#include "toolkit/classes.h"
#include "toolkit/controls.h"

namespace tk {

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* owner);
  TAlignment Alignment = TAlignment::taLeftJustify;
  bool Transparent = false;
  // The layout gives each label the size of its text at 96 DPI. On another
  // screen the text need not scale exactly with the layout, so a scaled label
  // grows to its text rather than cut it (to the right and down, its top-left
  // corner kept).
  bool AutoSize = true;
  void ChangeScale(int m, int d) override;

 protected:
  void Paint() override;

 private:
  int laidOutWidth_ = 0;   // the width before widening to the text; 0 when not widened
  int laidOutHeight_ = 0;  // the height before growing to the text; 0 when not grown
};

// Fixed size at every DPI.
class TStaticText : public TLabel {
 public:
  explicit TStaticText(TComponent* owner) : TLabel(owner) { AutoSize = false; }
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);
  void CreateParams(TCreateParams& p) override;
  void WndProc(TMessage& m) override;
};

// Plain check box; the control library's own painted boxes replace it in the dialog.
class TCheckBox : public TCustomControl {
 public:
  explicit TCheckBox(TComponent* owner);
  bool Checked() const { return checked_; }
  // From code or the user: fires OnClick when the state changes.
  void SetChecked(bool v);
  void Click() override;
  void KeyPress(wchar_t& key) override;
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;

 protected:
  void Paint() override;

 private:
  bool checked_ = false;
};

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* owner);

  std::wstring GetText() const override;
  void SetText(const std::wstring& s) override;

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  bool AutoSelect = true;
  int MaxLength = 0;

  int SelStart() const;
  int SelLength() const;
  void SetSel(int start, int length);
  void SelectAll() { SetSel(0, int(GetText().size())); }

  TNotifyEvent OnChange;

  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  void WndProc(TMessage& m) override;
  bool IsPainted() const override { return false; }
  bool SkipErase() const override { return false; }

  // The edit's own reaction to a character that got through KeyPress, when
  // there is no window to do it: replace the selection, or delete on backspace.
  void DefaultChar_(wchar_t c);
  // Replaces the selection with text, as a paste does.
  void ReplaceSel_(const std::wstring& s);

 protected:
  virtual void Change();
  void TextChanged() override {}

 private:
  bool readOnly_ = false;
  int selStart_ = 0, selLength_ = 0;
  bool settingText_ = false;
};

class TEdit : public TCustomEdit {
 public:
  explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
};

class TMemo : public TCustomEdit {
 public:
  explicit TMemo(TComponent* owner);
  ~TMemo() override;
  TStrings* Lines() { return &lines_; }
  bool VerticalScrollBar = true;
  bool WordWrap = false;
  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;

 protected:
  void Change() override;

 private:
  void PushLines();
  void ScrollToLastLine();
  TStrings lines_;
  bool pulling_ = false;
};

class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* owner);

  std::vector<std::wstring> Items;  // set before the window exists, or call ItemsChanged
  void ItemsChanged();
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int i);  // fires nothing
  std::wstring GetText() const override;

  TNotifyEvent OnChange;

  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  void WndProc(TMessage& m) override;
  bool IsPainted() const override { return false; }
  bool SkipErase() const override { return false; }
  // A user's choice: sets the index and fires OnChange.
  void Select_(int i);

 private:
  int itemIndex_ = -1;
};

class TGroupBox : public TCustomControl {
 public:
  explicit TGroupBox(TComponent* owner);

 protected:
  void Paint() override;
};

class TPageControl;

class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner);
  TPageControl* PageControl() const { return pageControl_; }
  void SetPageControl(TPageControl* pc);
  int PageIndex() const;
  // The page control places the sheet; only its children scale.
  void ChangeScale(int m, int d) override;
  bool IsPainted() const override { return false; }
  bool SkipErase() const override { return false; }

 private:
  TPageControl* pageControl_ = nullptr;
};

class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* owner);

  int PageCount() const { return int(pages_.size()); }
  TTabSheet* Pages(int i) const { return pages_[size_t(i)]; }
  int ActivePageIndex() const { return active_; }
  // From code: fires nothing.
  void SetActivePageIndex(int i);
  TNotifyEvent OnChange;

  void CreateParams(TCreateParams& p) override;
  void CreateWnd() override;
  void WndProc(TMessage& m) override;
  void Resized() override;
  // Sheets follow the scaled tab strip.
  void ChangeScale(int m, int d) override;
  bool IsPainted() const override { return false; }
  bool SkipErase() const override { return false; }
  // The area the sheets fill, in the page control's client coordinates.
  TRect DisplayRect();
  // A user's choice of tab: sets the page and fires OnChange.
  void Select_(int i);

  void AddPage_(TTabSheet* s);
  void RemovePage_(TTabSheet* s);

 private:
  void ShowActive();
  std::vector<TTabSheet*> pages_;
  int active_ = -1;
};

}  // namespace tk
