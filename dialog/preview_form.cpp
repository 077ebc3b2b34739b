#include "dialog/preview_form.h"

#include <algorithm>
#include <cstring>

#include "controls/drawing.h"
#include "dialog/command_line.h"
#include "dialog/main_form.h"
#include "dialog/skin.h"
#include "dialog/title_bar.h"

namespace tolvane {

using namespace tk;

namespace {

const int kCropSizes[] = {256, 512, 1024};

// The crop's frame on the thumbnail: light inside, dark outside, so that it
// shows on a bright nebula and on the black sky alike.
const TColor kCropInner = RGB(255, 214, 0);
const TColor kCropOuter = RGB(0, 0, 0);

void Frame(TCanvas& c, const TRect& r, TColor colour) {
  c.Brush.Style = TBrushStyle::bsSolid;
  c.Brush.Color = colour;
  c.FrameRect(r);
}

TRect Inflate(const TRect& r, int by) { return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

void CentredText(TCanvas& c, const TFont& font, TRect r, const std::wstring& text) {
  if (text.empty()) return;
  c.Font = font;
  c.Font.Color = clBtnText;
  c.Brush.Style = TBrushStyle::bsClear;
  c.DrawText(text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  c.Brush.Style = TBrushStyle::bsSolid;
}

}  // namespace

// ---- the navigator ---------------------------------------------------------------

TPreviewNavigator::TPreviewNavigator(TComponent* owner) : TCustomControl(owner) {}

void TPreviewNavigator::SetPicture(const TBitmap& thumbnail, int imageWidth, int imageHeight) {
  thumb_.Assign(thumbnail);
  imageW_ = imageWidth;
  imageH_ = imageHeight;
  crop_ = FitCrop(crop_.width > 0 ? crop_ : CentredCrop(imageW_, imageH_, CropSize), imageW_, imageH_);
  Invalidate();
}

void TPreviewNavigator::ClearPicture() {
  thumb_.SetSize(0, 0);
  imageW_ = imageH_ = 0;
  crop_ = PreviewCrop();
  Invalidate();
}

void TPreviewNavigator::SetCrop(const PreviewCrop& crop) {
  crop_ = imageW_ > 0 ? FitCrop(crop, imageW_, imageH_) : crop;
  Invalidate();
}

TRect TPreviewNavigator::PictureRect() const {
  const int w = ScaleValue(thumb_.Width()), h = ScaleValue(thumb_.Height());
  const int l = (Width() - w) / 2, t = (Height() - h) / 2;
  return {l, t, l + w, t + h};
}

TRect TPreviewNavigator::CropRect() const {
  if (!HasPicture()) return {};
  const TRect on = CropOnThumbnail(crop_, imageW_, imageH_, thumb_.Width(), thumb_.Height());
  const TRect pic = PictureRect();
  auto x = [&](int v) { return pic.Left + ScaleValue(v); };
  auto y = [&](int v) { return pic.Top + ScaleValue(v); };
  return {x(on.Left), y(on.Top), x(on.Right), y(on.Bottom)};
}

void TPreviewNavigator::MoveCropTo(int x, int y) {
  if (!HasPicture()) return;
  const TRect pic = PictureRect();
  // Control pixels to thumbnail pixels; a point beside the picture counts as its edge.
  const int tx = std::clamp((x - pic.Left) * thumb_.Width() / std::max(pic.Width(), 1), 0, thumb_.Width() - 1);
  const int ty = std::clamp((y - pic.Top) * thumb_.Height() / std::max(pic.Height(), 1), 0, thumb_.Height() - 1);
  Moved(CropAtThumbnailPoint(tx, ty, thumb_.Width(), thumb_.Height(), imageW_, imageH_, CropSize));
}

void TPreviewNavigator::Moved(const PreviewCrop& crop) {
  if (crop == crop_) return;
  crop_ = crop;
  Repaint();
  if (OnCropMoved) OnCropMoved(crop_);
}

void TPreviewNavigator::KeyDown(uint16_t& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (!HasPicture()) return;
  const int stepX = (shift & ssShift) ? crop_.width : std::max(crop_.width / 8, 1);
  const int stepY = (shift & ssShift) ? crop_.height : std::max(crop_.height / 8, 1);
  PreviewCrop c = crop_;
  switch (key) {
    case VK_LEFT: c.x -= stepX; break;
    case VK_RIGHT: c.x += stepX; break;
    case VK_UP: c.y -= stepY; break;
    case VK_DOWN: c.y += stepY; break;
    default: return;
  }
  key = 0;
  Moved(FitCrop(c, imageW_, imageH_));
}

void TPreviewNavigator::DoEnter() {
  TCustomControl::DoEnter();
  Invalidate();
}

void TPreviewNavigator::DoExit() {
  TCustomControl::DoExit();
  Invalidate();
}

void TPreviewNavigator::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  TCustomControl::MouseDown(b, s, x, y);
  if (b != TMouseButton::mbLeft || !HasPicture()) return;
  dragging_ = true;
  SetMouseCapture(true);
  MoveCropTo(x, y);
}

void TPreviewNavigator::MouseMove(TShiftState s, int x, int y) {
  TCustomControl::MouseMove(s, x, y);
  if (dragging_) MoveCropTo(x, y);
}

void TPreviewNavigator::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  TCustomControl::MouseUp(b, s, x, y);
  if (b != TMouseButton::mbLeft || !dragging_) return;
  dragging_ = false;
  SetMouseCapture(false);
}

void TPreviewNavigator::Paint() {
  TCanvas& c = *Canvas();
  c.Brush.Style = TBrushStyle::bsSolid;
  c.Brush.Color = Color();
  c.FillRect({0, 0, Width(), Height()});
  if (!HasPicture()) {
    Frame(c, {0, 0, Width(), Height()}, clBtnShadow);
    CentredText(c, Font(), {0, 0, Width(), Height()}, L"No image");
    return;
  }
  // Enlarged by the DPI's factor, each thumbnail pixel a block.
  const TRect pic = PictureRect();
  uint32_t* dst = c.Bitmap()->Pixels();
  const uint32_t* src = thumb_.Pixels();
  for (int y = std::max(pic.Top, 0); y < std::min(pic.Bottom, Height()); ++y) {
    const int sy = (y - pic.Top) * thumb_.Height() / pic.Height();
    for (int x = std::max(pic.Left, 0); x < std::min(pic.Right, Width()); ++x) {
      const int sx = (x - pic.Left) * thumb_.Width() / pic.Width();
      dst[size_t(y) * size_t(Width()) + size_t(x)] = src[size_t(sy) * size_t(thumb_.Width()) + size_t(sx)];
    }
  }
  const TRect crop = CropRect();
  Frame(c, crop, kCropInner);
  Frame(c, Inflate(crop, 1), kCropOuter);
  if (Focused()) Frame(c, {0, 0, Width(), Height()}, clHighlight);  // the arrow keys move the crop
}

// ---- a view ------------------------------------------------------------------------

TPreviewView::TPreviewView(TComponent* owner) : TCustomControl(owner) {}

void TPreviewView::ClearPicture() {
  picture_.SetSize(0, 0);
  Invalidate();
}

void TPreviewView::SetNotices(const std::wstring& notice, const std::wstring& stale) {
  if (notice == Notice && stale == StaleNotice) return;
  Notice = notice;
  StaleNotice = stale;
  Invalidate();
}

void TPreviewView::SetPan(TPoint p) {
  pan_ = p;
  ClampPan();
  Invalidate();
}

void TPreviewView::ClampPan() {
  // A side that fits stays centred; one that does not may move until its edge meets the view's.
  const int spareX = std::max(picture_.Width() - Width(), 0), spareY = std::max(picture_.Height() - Height(), 0);
  pan_.X = std::clamp(pan_.X, -(spareX - spareX / 2), spareX / 2);
  pan_.Y = std::clamp(pan_.Y, -(spareY - spareY / 2), spareY / 2);
}

TPoint TPreviewView::PictureOrigin() const {
  return {(Width() - picture_.Width()) / 2 + pan_.X, (Height() - picture_.Height()) / 2 + pan_.Y};
}

void TPreviewView::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  TCustomControl::MouseDown(b, s, x, y);
  if (b != TMouseButton::mbLeft || !HasPicture()) return;
  dragging_ = true;
  dragFrom_ = {x, y};
  panFrom_ = pan_;
  SetMouseCapture(true);
}

void TPreviewView::MouseMove(TShiftState s, int x, int y) {
  TCustomControl::MouseMove(s, x, y);
  if (!dragging_) return;
  const TPoint before = pan_;
  SetPan({panFrom_.X + x - dragFrom_.X, panFrom_.Y + y - dragFrom_.Y});
  if (!(pan_.X == before.X && pan_.Y == before.Y) && OnPanned) OnPanned(pan_);
}

void TPreviewView::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  TCustomControl::MouseUp(b, s, x, y);
  if (b != TMouseButton::mbLeft || !dragging_) return;
  dragging_ = false;
  SetMouseCapture(false);
}

void TPreviewView::Paint() {
  TCanvas& c = *Canvas();
  c.Brush.Style = TBrushStyle::bsSolid;
  c.Brush.Color = Color();
  c.FillRect({0, 0, Width(), Height()});
  if (!HasPicture()) {
    Frame(c, {0, 0, Width(), Height()}, clBtnShadow);
    CentredText(c, Font(), {0, 0, Width(), Height()}, Notice);
    return;
  }
  const TPoint at = PictureOrigin();
  c.CopyRect({at.X, at.Y, at.X + picture_.Width(), at.Y + picture_.Height()}, *picture_.Canvas(),
             {0, 0, picture_.Width(), picture_.Height()});
  if (!StaleNotice.empty()) {
    // A band across the top, in the window's colours, so the notice reads on any picture.
    const int band = std::max(-Font().Height, 8) * 2;
    c.Brush.Color = clBtnFace;
    c.FillRect({0, 0, Width(), band});
    Frame(c, {-1, -1, Width() + 1, band}, clBtnShadow);
    CentredText(c, Font(), {0, 0, Width(), band}, StaleNotice);
  }
}

// ---- the window ----------------------------------------------------------------------

TFormPreview::TFormPreview(TFormTolvane* dialog) : TForm(dialog), dialog_(dialog) {
  Name = L"FormPreview";
  SetCaption(L"Preview");
  // Room for a 512-pixel crop at 1:1 on both sides beside the navigator's
  // column; a smaller screen gets a window that fits its work area.
  SetClientSize(1314, 546);
  Sizeable = true;
  MinClientWidth = 560;
  MinClientHeight = 380;
  StayOnTop = true;
  PopupParent = dialog;
  SetColor(clBtnFace);
  KeyPreview = true;  // Esc stops a preview wherever the focus is
  // Closing the window stops its preview, as the dialog's close box stops a run.
  OnClose = [this](TObject*) {
    if (dialog_->PreviewInProgress()) dialog_->RequestCancel();
  };

  Navigator = new TPreviewNavigator(this);
  Navigator->Name = L"Navigator";
  Navigator->SetParent(this);
  Navigator->ParentColor = true;
  Navigator->OnCropMoved = [this](const PreviewCrop&) { CropMoved(); };
  Navigator->TabStop = true;

  LabCropSize = new TLabel(this);
  LabCropSize->Name = L"LabCropSize";
  LabCropSize->SetCaption(L"Crop");
  LabCropSize->SetParent(this);

  CBCropSize = new skin::TComboBox(this);
  CBCropSize->Name = L"CBCropSize";
  CBCropSize->Items = {L"256 x 256", L"512 x 512", L"1024 x 1024"};
  CBCropSize->SetItemIndex(1);
  CBCropSize->TabStop = true;
  CBCropSize->SetParent(this);
  CBCropSize->OnChange = [this](TObject* s) { CropSizeChange(s); };

  ButRunPreview = new TXMButton(this);
  ButRunPreview->Name = L"ButRunPreview";
  ButRunPreview->SetCaption(L"Run preview");
  ButRunPreview->TabStop = true;
  ButRunPreview->SetParent(this);
  ButRunPreview->OnClick = [this](TObject* s) { ButRunPreviewClick(s); };

  LabCrop = new TLabel(this);
  LabCrop->Name = L"LabCrop";
  LabCrop->AutoSize = false;
  LabCrop->SetParent(this);

  LabBefore = new TLabel(this);
  LabBefore->Name = L"LabBefore";
  LabBefore->SetCaption(L"Before");
  LabBefore->SetParent(this);
  LabAfter = new TLabel(this);
  LabAfter->Name = L"LabAfter";
  LabAfter->SetCaption(L"After");
  LabAfter->SetParent(this);

  ViewBefore = new TPreviewView(this);
  ViewBefore->Name = L"ViewBefore";
  ViewBefore->SetParent(this);
  ViewAfter = new TPreviewView(this);
  ViewAfter->Name = L"ViewAfter";
  ViewAfter->SetParent(this);
  // Both sides show the same part of the crop.
  ViewBefore->OnPanned = [this](TPoint p) { ViewAfter->SetPan(p); };
  ViewAfter->OnPanned = [this](TPoint p) { ViewBefore->SetPan(p); };
  for (TPreviewView* v : {ViewBefore, ViewAfter}) v->ParentColor = true;

  Navigator->SetTabOrder(0);
  CBCropSize->SetTabOrder(1);
  ButRunPreview->SetTabOrder(2);
  Layout();
  UpdateAfterState();
  RunStateChanged();  // made while a run goes, it waits as well
}

void TFormPreview::Layout() {
  // Design pixels at 96 DPI: the navigator column on the left, the two views
  // sharing the rest; only the views grow with the window.
  if (!ViewAfter) return;  // sized while the controls are being made
  auto s = [this](int v) { return ScaleValue(v); };
  const int margin = s(8), gap = s(6);
  const int navSide = s(256) + 2;
  Navigator->SetBounds(margin, margin, navSide, navSide);
  int y = margin + navSide + s(10);
  LabCropSize->SetBounds(margin, y + s(4), s(28), s(13));
  CBCropSize->SetBounds(margin + s(32), y, s(96), s(21));
  ButRunPreview->SetBounds(margin + navSide - s(100), y - s(3), s(100), s(28));
  y += s(34);
  LabCrop->SetBounds(margin, y, navSide, s(13) * 2 + s(4));

  const int left = margin + navSide + s(10);
  const int top = margin + s(18);
  const int w = std::max((ClientWidth() - left - margin - gap) / 2, s(16));
  const int h = std::max(ClientHeight() - top - margin, s(16));
  LabBefore->SetBounds(left, margin, s(60), s(13));
  LabAfter->SetBounds(left + w + gap, margin, s(60), s(13));
  ViewBefore->SetBounds(left, top, w, h);
  ViewAfter->SetBounds(left + w + gap, top, w, h);
}

void TFormPreview::ChangeScale(int m, int d) {
  TForm::ChangeScale(m, d);
  Layout();  // from the scaled client size, whatever the children's own scaling did
  Navigator->Invalidate();
}

void TFormPreview::DoShow() {
  ApplyTheme();
  TForm::DoShow();
}

void TFormPreview::ApplyTheme() { ApplyDarkBorder(this, TitleBarIsDark(), false); }

void TFormPreview::WndProc(TMessage& m) {
  if (m.Msg == WM_SYSCOLORCHANGE) {
    TForm::WndProc(m);  // every child hears of it
    ApplyTheme();
    return;
  }
  TForm::WndProc(m);
}

void TFormPreview::KeyDown(uint16_t& key, TShiftState shift) {
  if (key == VK_ESCAPE && dialog_->PreviewInProgress()) {
    dialog_->RequestCancel();
    key = 0;
    return;
  }
  TForm::KeyDown(key, shift);
}

int TFormPreview::CropSize() const {
  const int i = CBCropSize->ItemIndex();
  return i >= 0 && i < 3 ? kCropSizes[i] : kPreviewCropSize;
}

void TFormPreview::SetCrop(const PreviewCrop& crop) {
  Navigator->SetCrop(crop);
  CropMoved();
}

void TFormPreview::CropSizeChange(TObject*) {
  // The new size keeps the crop's centre where it was.
  const PreviewCrop old = Crop();
  const int size = CropSize();
  Navigator->CropSize = size;
  if (!HasImage()) return;
  PreviewCrop c{old.x + old.width / 2 - size / 2, old.y + old.height / 2 - size / 2, size, size};
  SetCrop(c);
}

void TFormPreview::CropMoved() {
  // The "before" view follows the crop; the host is read, never written.
  if (HasImage() && !ReadBeforeFromHost()) ReadFromHost();
  UpdateAfterState();
}

bool TFormPreview::ReadFromHost() {
  const HostImage im = ReadHostImage();
  if (!im.Usable()) {
    imageW_ = imageH_ = 0;
    Navigator->ClearPicture();
    ViewBefore->ClearPicture();
    ViewBefore->SetNotices(L"Please open an image.", L"");
    UpdateAfterState();
    return false;
  }
  const bool sameSize = im.width == imageW_ && im.height == imageH_;
  imageW_ = im.width;
  imageH_ = im.height;
  stretch_ = MeasureDisplayStretch(im.plane0, im.plane2, im.plane3, im.isColour, im.width, im.height);
  TBitmap thumb;
  RenderThumbnail(im.plane0, im.plane2, im.plane3, im.isColour, im.width, im.height, stretch_, 256, thumb);
  Navigator->CropSize = CropSize();
  if (!sameSize) Navigator->ClearPicture();  // a new image: the crop starts in its middle
  Navigator->SetPicture(thumb, im.width, im.height);
  imageHandle_ = im.handle;
  PreviewPlanes before =
      CopyCrop(im.plane0, im.plane2, im.plane3, im.isColour, im.width, im.height, Navigator->Crop());
  CheckImageAgainstAfter(im, before);
  ShowBefore(before);
  UpdateAfterState();
  return true;
}

bool TFormPreview::ReadBeforeFromHost() {
  const HostImage im = ReadHostImage();
  if (!im.Usable() || im.width != imageW_ || im.height != imageH_) return false;
  PreviewPlanes before =
      CopyCrop(im.plane0, im.plane2, im.plane3, im.isColour, im.width, im.height, Navigator->Crop());
  CheckImageAgainstAfter(im, before);
  ShowBefore(before);
  return true;
}

void TFormPreview::CheckImageAgainstAfter(const HostImage& im, const PreviewPlanes& before) {
  // Only a run of ours tells the window of a change: another image made
  // current in the host, or one edited there, shows only in what it reads.
  if (!haveAfter_ || imageChanged_) return;
  auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
  };
  if (im.handle != ranHandle_ || stretch_.black != ranStretch_.black || stretch_.white != ranStretch_.white)
    imageChanged_ = true;
  else if (Crop() == ranCrop_ &&
           !(before.isColour == ranBefore_.isColour && same(before.plane0, ranBefore_.plane0) &&
             same(before.plane2, ranBefore_.plane2) && same(before.plane3, ranBefore_.plane3)))
    imageChanged_ = true;
}

void TFormPreview::ShowBefore(PreviewPlanes& planes) {
  RenderPlanes(planes, stretch_, ViewBefore->Picture());
  ViewBefore->PictureChanged();
  ViewBefore->SetNotices(L"", L"");
  const PreviewCrop c = Crop();
  LabCrop->SetCaption(std::to_wstring(c.width) + L" x " + std::to_wstring(c.height) + L" pixels at left " +
                      std::to_wstring(c.x) + L", top " + std::to_wstring(c.y));
}

std::wstring TFormPreview::CurrentSettings() const {
  const int page = dialog_->PCMain->ActivePageIndex();
  return std::to_wstring(page) + L"|" + GetToolArgs(page, *dialog_);
}

bool TFormPreview::AfterOutOfDate() const {
  return haveAfter_ && (imageChanged_ || !(ranCrop_ == Crop()) || ranSettings_ != CurrentSettings());
}

void TFormPreview::UpdateAfterState() {
  if (!haveAfter_) {
    ViewAfter->ClearPicture();
    ViewAfter->SetNotices(HasImage() ? L"Run preview to see the result." : L"", L"");
    return;
  }
  ViewAfter->SetNotices(L"", AfterOutOfDate() ? L"Out of date: run preview again." : L"");
}

void TFormPreview::SettingsChanged() { UpdateAfterState(); }

void TFormPreview::RunStateChanged() {
  // While a preview goes this button stops it, as Start does in the dialog.
  const bool previewing = dialog_->PreviewInProgress();
  ButRunPreview->SetCaption(previewing ? L"Stop" : L"Run preview");
  ButRunPreview->SetEnabled(previewing || !dialog_->RunInProgress());
}

void TFormPreview::ImageChanged() {
  imageChanged_ = true;
  if (Visible()) ReadFromHost();  // updates the "after" state too
  else UpdateAfterState();
}

void TFormPreview::ButRunPreviewClick(TObject*) {
  if (dialog_->PreviewInProgress()) {
    dialog_->RequestCancel();
    return;
  }
  if (dialog_->RunInProgress()) return;  // a whole run goes: the dialog's Stop ends it
  HandlerScope handler(this);
  // The thumbnail and "before" as the image is now; then the run reads it the same way.
  if (!ReadFromHost()) {
    dialog_->MemoLog->Lines()->Clear();
    dialog_->MemoLog->Lines()->Add(L"Please open an image.");
    return;
  }
  const PreviewCrop crop = Crop();
  const std::wstring settings = CurrentSettings();
  const bool ok = dialog_->RunPreview(crop);
  if (!ok) {
    UpdateAfterState();
    return;
  }
  // The crop may have moved or changed size while the tool ran: the "before"
  // view then already shows the crop the navigator marks.
  if (Crop() == dialog_->PreviewArea) ShowBefore(dialog_->PreviewBefore);
  RenderPlanes(dialog_->PreviewAfter, stretch_, ViewAfter->Picture());
  ViewAfter->PictureChanged();
  ViewAfter->SetPan(ViewBefore->Pan());
  haveAfter_ = true;
  imageChanged_ = false;
  ranCrop_ = dialog_->PreviewArea;
  ranSettings_ = settings;
  ranHandle_ = imageHandle_;  // read just before the run, which read the same image
  ranStretch_ = stretch_;
  ranBefore_ = dialog_->PreviewBefore;
  UpdateAfterState();
}

}  // namespace tolvane
