// The Preview window: a navigator over the whole image, the crop before and
// after at 1:1, and the button that runs the active page's tool on the crop.
// Owned by the dialog, above it, sizeable; it reads the host's image and
// never writes it.
#pragma once
#include <functional>
#include <string>

#include "controls/xmbutton.h"
#include "dialog/preview.h"
#include "dialog/preview_image.h"
#include "toolkit/forms.h"
#include "toolkit/stdctrls.h"

namespace tolvane {

class TFormTolvane;

// The thumbnail of the whole image with the crop's rectangle on it. A click
// or a drag centres the crop on the point under the mouse (kept inside the
// image). The thumbnail is drawn enlarged by the DPI's factor.
class TPreviewNavigator : public tk::TCustomControl {
 public:
  explicit TPreviewNavigator(tk::TComponent* owner);

  // thumbnail: the whole image of imageWidth x imageHeight, reduced.
  void SetPicture(const tk::TBitmap& thumbnail, int imageWidth, int imageHeight);
  void ClearPicture();
  bool HasPicture() const { return !thumb_.Empty(); }
  const tk::TBitmap& Thumbnail() const { return thumb_; }
  const PreviewCrop& Crop() const { return crop_; }
  void SetCrop(const PreviewCrop& crop);
  // Where the thumbnail lies in the control, and the crop's rectangle there.
  tk::TRect PictureRect() const;
  tk::TRect CropRect() const;

  int CropSize = kPreviewCropSize;
  std::function<void(const PreviewCrop&)> OnCropMoved;  // by the user

  void MouseDown(tk::TMouseButton b, tk::TShiftState s, int x, int y) override;
  void MouseMove(tk::TShiftState s, int x, int y) override;
  void MouseUp(tk::TMouseButton b, tk::TShiftState s, int x, int y) override;
  void CaptureLost() override { dragging_ = false; }
  // The arrow keys move the crop an eighth of its side (Shift: a whole side).
  void KeyDown(uint16_t& key, tk::TShiftState shift) override;
  intptr_t DialogCode() const override { return tk::DLGC_WANTARROWS; }
  void DoEnter() override;
  void DoExit() override;

 protected:
  void Paint() override;

 private:
  void MoveCropTo(int x, int y);
  void Moved(const PreviewCrop& crop);
  tk::TBitmap thumb_;
  int imageW_ = 0, imageH_ = 0;
  PreviewCrop crop_;
  bool dragging_ = false;
};

// One side of the comparison: a picture at 1:1, centred when it fits and
// panned by a drag when it does not; a notice in the middle when there is no
// picture, and a band over it when the picture is out of date.
class TPreviewView : public tk::TCustomControl {
 public:
  explicit TPreviewView(tk::TComponent* owner);

  tk::TBitmap& Picture() { return picture_; }
  bool HasPicture() const { return !picture_.Empty(); }
  void ClearPicture();
  void PictureChanged() { ClampPan(); Invalidate(); }
  std::wstring Notice;         // shown without a picture
  std::wstring StaleNotice;    // shown over the picture when not empty
  void SetNotices(const std::wstring& notice, const std::wstring& stale);

  // The picture's offset from centred (both views keep the same one).
  tk::TPoint Pan() const { return pan_; }
  void SetPan(tk::TPoint p);
  // The picture's top-left corner in the control.
  tk::TPoint PictureOrigin() const;
  std::function<void(tk::TPoint)> OnPanned;  // by the user's drag

  void MouseDown(tk::TMouseButton b, tk::TShiftState s, int x, int y) override;
  void MouseMove(tk::TShiftState s, int x, int y) override;
  void MouseUp(tk::TMouseButton b, tk::TShiftState s, int x, int y) override;
  void CaptureLost() override { dragging_ = false; }
  void Resized() override { ClampPan(); }

 protected:
  void Paint() override;

 private:
  void ClampPan();
  tk::TBitmap picture_;
  tk::TPoint pan_{0, 0};
  tk::TPoint dragFrom_{0, 0}, panFrom_{0, 0};
  bool dragging_ = false;
};

class TFormPreview : public tk::TForm {
 public:
  explicit TFormPreview(TFormTolvane* dialog);

  TPreviewNavigator* Navigator = nullptr;
  tk::TLabel* LabCropSize = nullptr;
  tk::TComboBox* CBCropSize = nullptr;  // 256, 512 or 1024 pixels a side
  tk::TLabel* LabCrop = nullptr;         // where the crop lies
  TXMButton* ButRunPreview = nullptr;    // reads "Stop" while a preview goes
  tk::TLabel* LabBefore = nullptr;
  tk::TLabel* LabAfter = nullptr;
  TPreviewView* ViewBefore = nullptr;
  TPreviewView* ViewAfter = nullptr;

  // Reads the host's image again (commands 16, 1 and 0 only): the display
  // stretch, the thumbnail and the "before" view. False when no image is open.
  bool ReadFromHost();
  // Runs the preview on the crop (Stop while one goes).
  void ButRunPreviewClick(tk::TObject* sender);
  // The dialog's settings changed: the "after" view may be out of date.
  void SettingsChanged();
  // A run or a preview began or ended: Run preview reads "Stop" during a
  // preview and waits (disabled) during a run.
  void RunStateChanged();
  // A run changed the host's image: the "after" view is out of date, and an
  // open window reads the image again.
  void ImageChanged();

  PreviewCrop Crop() const { return Navigator->Crop(); }
  void SetCrop(const PreviewCrop& crop);  // fitted inside the image
  int CropSize() const;
  bool HasImage() const { return imageW_ > 0; }
  const DisplayStretch& Stretch() const { return stretch_; }
  // The "after" view shows a result for another crop or other settings.
  bool AfterOutOfDate() const;

  void WndProc(tk::TMessage& m) override;
  void KeyDown(uint16_t& key, tk::TShiftState shift) override;  // Esc stops a preview
  void Resized() override { Layout(); }
  void ChangeScale(int m, int d) override;
  void DoShow() override;

 private:
  void Layout();
  void CropSizeChange(tk::TObject* sender);
  void CropMoved();
  // The host's crop into the "before" view; false when the image is gone or changed size.
  bool ReadBeforeFromHost();
  void ShowBefore(PreviewPlanes& planes);
  void ApplyTheme();
  std::wstring CurrentSettings() const;
  void UpdateAfterState();
  // The host's image as just read, and the crop read from it: another image,
  // or other pixels where the "after" view's preview ran, put that view out of date.
  void CheckImageAgainstAfter(const HostImage& im, const PreviewPlanes& before);

  TFormTolvane* dialog_;
  DisplayStretch stretch_;
  int imageW_ = 0, imageH_ = 0;
  bool haveAfter_ = false;
  bool imageChanged_ = false;  // by a run, or found on reading, since the "after" view's preview
  intptr_t imageHandle_ = 0;  // the host's image as last read
  PreviewCrop ranCrop_;       // the crop of the result in the "after" view
  std::wstring ranSettings_;  // the page and arguments it ran with
  intptr_t ranHandle_ = 0;    // the image it ran on, its stretch and its crop's samples
  DisplayStretch ranStretch_;
  PreviewPlanes ranBefore_;
};

}  // namespace tolvane
