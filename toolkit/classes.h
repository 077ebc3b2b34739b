// Non-visual helpers of the framework: a list of text lines and a message timer.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "toolkit/controls.h"

namespace tk {

class TStrings {
 public:
  virtual ~TStrings() = default;

  int Count() const { return int(lines_.size()); }
  const std::wstring& operator[](int i) const { return lines_[size_t(i)]; }
  std::wstring Get(int i) const { return lines_[size_t(i)]; }
  void Put(int i, const std::wstring& s);
  int Add(const std::wstring& s);  // a text with line breaks adds several lines
  void Insert(int i, const std::wstring& s);
  void Delete(int i);
  void Clear();
  int IndexOf(const std::wstring& s) const;
  // Lines joined, each followed by CR LF.
  std::wstring Text() const;
  void SetText(const std::wstring& s);
  const std::vector<std::wstring>& Lines() const { return lines_; }

  std::function<void()> OnChange;

 protected:
  virtual void Changed();
  std::vector<std::wstring> lines_;
};

using TStringList = TStrings;

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  TNotifyEvent OnTimer;

  // Called by the back end when the interval has passed (tests call it too).
  void Tick();

 private:
  void Update();
  unsigned interval_ = 1000;
  bool enabled_ = true;
};

}  // namespace tk
