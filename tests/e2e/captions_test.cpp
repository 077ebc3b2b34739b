// Every caption of the dialog fits its control and keeps clear of the other
// controls' texts and glyphs: the three pages, light and dark, at 96, 120, 144
// and 192 DPI. The dialog is made in this process; the screen's DPI is read
// when a process starts, so each DPI runs as a child under a prefix set to it.
// Every text our painters draw is caught as it is drawn (the canvas's
// text-drawing seam) and measured here with GDI, in the font it was drawn
// with, at the place its control puts it. Positions come from the live
// windows, never from the layout's numbers.
//
// A text's extent is the box its glyphs' ink takes, so the layout's
// overlapping boxes (" only" under "Correct PSF", the static texts over their
// track bars) are judged by what is drawn, not by the boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controls/bispin.h"
#include "controls/checkbox.h"
#include "controls/gauge.h"
#include "controls/track.h"
#include "controls/xmbutton.h"
#include "dialog/main_form.h"
#include "dialog/run/time_left.h"
#include "platform/platform.h"
#include "toolkit/graphics.h"
#include "toolkit/stdctrls.h"
// Windows' headers come after ours.
#include "host.h"
#include "prefix_dpi.h"
#include "scratch_settings.h"
#include "child_by_text.h"
#include "../win/screenshot.h"

using namespace tolvane;

namespace {

const wchar_t kChildVariable[] = L"TOLVANE_CAPTIONS_DPI";

// Windows' Tahoma is not Wine's to the pixel (and Wine draws some sizes a
// little wider than its text extents say): a text keeps this much room from
// other controls' texts and glyphs, and may reach this far past its own box
// sideways. Rows are exact: both draw the same cell.
constexpr int kMargin = 1;
constexpr int kFontSlack = 2;

std::string Narrow(const std::wstring& w) { return platform::ToUtf8(w); }

HWND H(const tk::TControl* c) { return static_cast<HWND>(c->Handle()); }

struct Box {
  int l = 0, t = 0, r = 0, b = 0;
  bool Empty() const { return r <= l || b <= t; }
  Box Intersect(const Box& o) const {
    return {std::max(l, o.l), std::max(t, o.t), std::min(r, o.r), std::min(b, o.b)};
  }
  bool Overlaps(const Box& o) const { return !Intersect(o).Empty(); }
  bool Inside(const Box& o) const { return l >= o.l && t >= o.t && r <= o.r && b <= o.b; }
  Box Widened(int d) const { return {l - d, t, r + d, b}; }
  Box Moved(POINT p) const { return {l + int(p.x), t + int(p.y), r + int(p.x), b + int(p.y)}; }
};

std::string Describe(const Box& b) {
  std::ostringstream s;
  s << "[" << b.l << ".." << b.r << " x " << b.t << ".." << b.b << "]";
  return s.str();
}

// The dialog's client point of a control's client origin.
POINT OriginInDialog(const tk::TControl* c, HWND dialog) {
  POINT p{0, 0};
  MapWindowPoints(H(c), dialog, &p, 1);
  return p;
}

Box WindowInDialog(HWND h, HWND dialog) {
  RECT r;
  GetWindowRect(h, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return {int(r.left), int(r.top), int(r.right), int(r.bottom)};
}

// A text in a font, measured by GDI: the advance width and cell height that
// place it (DrawText centres by them), and the box its ink takes when GDI
// draws it, relative to the drawing origin. The ink is found by drawing, since
// Wine draws Tahoma's small sizes narrower than its text extents say.
struct Measured {
  int width = 0, height = 0;
  Box ink;  // empty when nothing is drawn
};
Measured Measure(const std::wstring& text, const tk::TFont& f) {
  LOGFONTW lf{};
  lf.lfHeight = f.Height;
  lf.lfWeight = (f.Style & tk::fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (f.Style & tk::fsItalic) ? TRUE : FALSE;
  lf.lfUnderline = (f.Style & tk::fsUnderline) ? TRUE : FALSE;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(lf.lfFaceName, f.Name.c_str(), LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&lf);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SIZE sz{0, 0};
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &sz);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  Measured m;
  m.width = int(sz.cx);
  m.height = int(tm.tmHeight);
  // Black on white on a DIB section, as the painters draw, with room all round.
  const int pad = m.height, w = m.width + 2 * pad, h = m.height + 2 * pad;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP surface = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldSurface = SelectObject(dc, surface);
  auto* px = static_cast<uint32_t*>(bits);
  std::fill(px, px + size_t(w) * size_t(h), 0xFFFFFFu);
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  ::TextOutW(dc, pad, pad, text.c_str(), int(text.size()));
  GdiFlush();
  m.ink = {w, h, 0, 0};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((px[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFFu) != 0xFFFFFFu)
        m.ink = {std::min(m.ink.l, x - pad), std::min(m.ink.t, y - pad), std::max(m.ink.r, x - pad + 1),
                 std::max(m.ink.b, y - pad + 1)};
  if (m.ink.Empty()) m.ink = {};
  SelectObject(dc, oldSurface);
  DeleteObject(surface);
  SelectObject(dc, oldFont);
  DeleteDC(dc);
  DeleteObject(font);
  return m;
}

// One text as it was drawn, in the dialog's client pixels.
struct Drawn {
  const tk::TControl* control;
  std::wstring text;
  Box extent;  // where the glyphs' ink lies
  Box clip;    // where the control's drawing of it can show
  std::string Name() const { return Narrow(control->Name) + " \"" + Narrow(text) + "\""; }
};

// Where a TextOut or DrawText puts a single line of text of this size.
Box PlaceText(const tk::TTextDrawing& d, const Measured& m) {
  int x = d.rect.Left, y = d.rect.Top;
  if (!d.textOut) {
    if (d.flags & DT_CENTER) x = d.rect.Left + (d.rect.Width() - m.width) / 2;
    else if (d.flags & DT_RIGHT) x = d.rect.Right - m.width;
    if ((d.flags & DT_SINGLELINE) && (d.flags & DT_VCENTER)) y = d.rect.Top + (d.rect.Height() - m.height) / 2;
    else if ((d.flags & DT_SINGLELINE) && (d.flags & DT_BOTTOM)) y = d.rect.Bottom - m.height;
  }
  return m.ink.Moved({x, y});
}

// Catches the texts the dialog's painters draw while it lives.
class TextRecorder {
 public:
  explicit TextRecorder(TFormTolvane* form) : form_(form) {
    tk::SetTextDrawingObserver([this](const tk::TTextDrawing& d) { seen_.push_back(d); });
  }
  ~TextRecorder() { tk::SetTextDrawingObserver(nullptr); }
  TextRecorder(const TextRecorder&) = delete;
  TextRecorder& operator=(const TextRecorder&) = delete;

  // Repaints the whole dialog now and returns what was drawn on screen.
  std::vector<Drawn> Repaint() {
    seen_.clear();
    HWND dialog = H(form_);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    testwin::PumpMessages();
    std::vector<Drawn> out;
    for (const tk::TTextDrawing& d : seen_) {
      auto* c = static_cast<const tk::TControl*>(d.painting);
      if (!c || !c->HandleAllocated() || !IsWindowVisible(H(c)) || d.text.find_first_not_of(L' ') == std::wstring::npos)
        continue;
      const Measured m = Measure(d.text, d.font);
      RECT client;
      GetClientRect(H(c), &client);
      Box clip{0, 0, int(client.right), int(client.bottom)};
      if (!d.textOut && !(d.flags & DT_NOCLIP)) clip = clip.Intersect({d.rect.Left, d.rect.Top, d.rect.Right, d.rect.Bottom});
      const POINT at = OriginInDialog(c, dialog);
      Drawn t{c, d.text, PlaceText(d, m).Moved(at), clip.Moved(at)};
      const bool again = std::any_of(out.begin(), out.end(), [&](const Drawn& o) {
        return o.control == t.control && o.text == t.text && o.extent.l == t.extent.l && o.extent.t == t.extent.t;
      });
      if (!again) out.push_back(t);
    }
    return out;
  }

 private:
  TFormTolvane* form_;
  std::vector<tk::TTextDrawing> seen_;
};

// What a control draws besides text that a text must keep clear of: the
// check box's square, the track bar's band of knob and groove, and the whole
// box of the controls Windows draws (edits, lists, the log) or that are
// buttons and the gauge.
std::vector<Box> GlyphsOf(tk::TControl* c, HWND dialog) {
  if (!c->HandleAllocated() || !IsWindowVisible(H(c))) return {};
  const POINT at = OriginInDialog(c, dialog);
  if (auto* box = dynamic_cast<TMyChkBox*>(c)) {
    const auto g = box->BoxGeometry();
    return {Box{0, g.top, g.width - 2, g.top + g.height - 2}.Moved(at)};
  }
  if (auto* track = dynamic_cast<TMXTrack*>(c))
    return {Box{0, track->GrooveOffset(), track->Width(), track->GrooveOffset() + track->KnobSize()}.Moved(at)};
  if (dynamic_cast<tk::TCustomEdit*>(c) || dynamic_cast<tk::TComboBox*>(c) || dynamic_cast<TXMButton*>(c) ||
      dynamic_cast<TMyGauge*>(c))
    return {WindowInDialog(H(c), dialog)};
  return {};
}

bool IsAncestorOf(const tk::TControl* a, const tk::TControl* c) {
  for (const tk::TControl* p = c; p; p = p->Parent())
    if (p == a) return true;
  return false;
}

// Windows drawn over a control's pixels: its own children, and at every level
// up to the dialog, the siblings above it in the z-order.
std::vector<std::pair<HWND, Box>> WindowsOver(const tk::TControl* c, HWND dialog) {
  std::vector<std::pair<HWND, Box>> over;
  for (HWND child = GetWindow(H(c), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (IsWindowVisible(child)) over.push_back({child, WindowInDialog(child, dialog)});
  for (HWND w = H(c); w && w != dialog; w = GetParent(w))
    for (HWND above = GetWindow(w, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV))
      if (IsWindowVisible(above)) over.push_back({above, WindowInDialog(above, dialog)});
  return over;
}

std::string WindowName(HWND h) {
  wchar_t cls[64] = {}, text[64] = {};
  GetClassNameW(h, cls, 64);
  GetWindowTextW(h, text, 64);
  return Narrow(cls) + " \"" + Narrow(text) + "\"";
}

// The checks for one picture of the dialog. Texts listed in mayBeCut are cut
// at their control's box by design; what shows of them must still keep clear.
void CheckCaptions(TFormTolvane* form, const std::vector<Drawn>& drawn, const std::set<std::wstring>& mayBeCut = {}) {
  HWND dialog = H(form);
  std::vector<tk::TControl*> controls;
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (auto* c = dynamic_cast<tk::TControl*>(form->Components(i)))
      if (c != form && c->HandleAllocated() && IsWindowVisible(H(c))) controls.push_back(c);

  // What shows of each text: its ink inside its control; for a text cut by
  // design, also short of the windows over its end.
  std::vector<Box> shown;
  for (const Drawn& t : drawn) {
    Box v = t.extent.Intersect(t.clip);
    if (mayBeCut.count(t.text))
      for (const auto& [h, b] : WindowsOver(t.control, dialog))
        if (v.Overlaps(b)) {
          if (b.l > v.l) v.r = std::min(v.r, b.l);
          else v.l = std::max(v.l, b.r);
        }
    shown.push_back(v);
  }

  for (size_t i = 0; i < drawn.size(); ++i) {
    const Drawn& t = drawn[i];
    SCOPED_TRACE(t.Name() + " at " + Describe(t.extent));
    const bool cut = mayBeCut.count(t.text) > 0;
    // The whole text shows inside its control.
    if (!cut) {
      EXPECT_TRUE(t.extent.Inside(t.clip.Widened(kFontSlack)))
          << "cut: it needs " << Describe(t.extent) << ", its control shows " << Describe(t.clip);
    }
    // No window lies over it.
    for (const auto& [h, b] : WindowsOver(t.control, dialog))
      EXPECT_FALSE(shown[i].Overlaps(b)) << "hidden under " << WindowName(h) << " at " << Describe(b);
    // It keeps clear of the other controls' texts (a text cut by design only
    // has to stop before them), and of their glyphs and its own.
    for (size_t j = 0; j < drawn.size(); ++j) {
      if (drawn[j].control == t.control) continue;
      const int room = cut || mayBeCut.count(drawn[j].text) ? 0 : kMargin;
      EXPECT_FALSE(shown[i].Widened(room).Overlaps(shown[j])) << "runs into " << drawn[j].Name() << " at " << Describe(shown[j]);
    }
    for (tk::TControl* c : controls) {
      if (c == t.control && !dynamic_cast<TMyChkBox*>(c)) continue;
      if (IsAncestorOf(c, t.control)) continue;
      for (const Box& g : GlyphsOf(c, dialog))
        EXPECT_FALSE(shown[i].Widened(kMargin).Overlaps(g)) << "runs into the glyph of " << Narrow(c->Name) << " at " << Describe(g);
    }
  }

  // Every control on screen that shows a caption was seen drawing it.
  auto seen = [&](const tk::TControl* c, const std::wstring& text) {
    return std::any_of(drawn.begin(), drawn.end(), [&](const Drawn& d) { return d.control == c && d.text == text; });
  };
  for (tk::TControl* c : controls) {
    const bool captioned = dynamic_cast<tk::TLabel*>(c) || dynamic_cast<TMyChkBox*>(c) ||
                           dynamic_cast<tk::TGroupBox*>(c) || dynamic_cast<TXMButton*>(c);
    if (!captioned || c->Caption().find_first_not_of(L' ') == std::wstring::npos) continue;
    EXPECT_TRUE(seen(c, c->Caption())) << Narrow(c->Name) << " \"" << Narrow(c->Caption()) << "\" was not drawn";
  }
  for (int i = 0; i < form->PCMain->PageCount(); ++i)
    EXPECT_TRUE(seen(form->PCMain, form->PCMain->Pages(i)->Caption())) << "tab " << i;
  const std::wstring gauge = form->GauLog->Text();
  EXPECT_TRUE(seen(form->GauLog, gauge)) << Narrow(gauge);

  // Each tab's caption lies inside its own tab.
  HWND tabs = H(form->PCMain);
  const POINT at = OriginInDialog(form->PCMain, dialog);
  const int selected = int(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
  for (int i = 0; i < form->PCMain->PageCount(); ++i) {
    RECT r{};
    ASSERT_TRUE(SendMessageW(tabs, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r)));
    const int raised = i == selected ? 2 : 0;  // the selected tab stands higher
    const Box tab = Box{int(r.left) + 1, int(r.top) - raised, int(r.right), int(r.bottom)}.Moved(at);
    for (const Drawn& d : drawn) {
      if (d.control != form->PCMain || d.text != form->PCMain->Pages(i)->Caption()) continue;
      EXPECT_TRUE(d.extent.Inside(tab)) << "tab " << i << " " << Describe(d.extent) << " outside " << Describe(tab);
    }
  }
}

std::string Table(const std::vector<Drawn>& drawn) {
  std::ostringstream s;
  for (const Drawn& d : drawn) s << "  " << d.Name() << " " << Describe(d.extent) << " in " << Describe(d.clip) << "\n";
  return s.str();
}

struct Theme {
  const char* name;
  std::vector<uint32_t> colours;  // for kColourIndexes; empty: the prefix's own
};
const int kColourIndexes[] = {COLOR_BTNFACE, COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_BTNTEXT, COLOR_BTNSHADOW, COLOR_GRAYTEXT};
const Theme kThemes[] = {
    {"light", {}},
    {"dark", {RGB(45, 45, 45), RGB(32, 32, 32), RGB(255, 255, 255), RGB(255, 255, 255), RGB(80, 80, 80), RGB(140, 140, 140)}},
};

// The model label's values: the versions the tool names fit whole; any longer
// one (at most four characters) is cut at the label's box.
const wchar_t* const kModelFits[] = {L"5.0", L"4.1"};
const wchar_t* const kModelCut[] = {L"12.3", L"WWWW"};

// The gauge's texts at their longest, as a run writes them: the percentage
// alone, and with the time left in hours. The font's digits share one
// advance (checked below), so two digits of hours are as wide as any under
// 100; the last is the longest time left the progress line's field is read up
// to (a year).
struct GaugeText {
  int percent;
  int secondsLeft;  // -1: the tool gave no time left
  const wchar_t* expected;
};
const GaugeText kGaugeTexts[] = {
    {100, -1, L"100%"},
    {99, 99 * 3600 + 59 * 60 + 59, L"99%, 99:59:59 left"},
    {100, 99 * 3600 + 59 * 60 + 59, L"100%, 99:59:59 left"},
    {100, 366 * 24 * 3600, L"100%, 8784:00:00 left"},
};

void ShowGaugeText(TFormTolvane* form, const GaugeText& g) {
  form->GauLog->SetProgress(g.percent);
  form->GauLog->SetTextSuffix(TimeLeftSuffix(g.secondsLeft));
  EXPECT_EQ(form->GauLog->Text(), g.expected);
}

// The table's last row is the longest time left a progress line can give.
TEST(CaptionsGaugeTexts, LastRowIsTheLongestTimeLeftRead) {
  const int longest = kGaugeTexts[std::size(kGaugeTexts) - 1].secondsLeft;
  EXPECT_EQ(ParseTimeLeft(L" 99%|#########9| 99/100 [00:01<8784:00:00, 1.00it/s]"), longest);
  EXPECT_EQ(ParseTimeLeft(L" 99%|#########9| 99/100 [00:01<8784:00:01, 1.00it/s]"), -1);
}

// ---- the parent: one child per DPI ---------------------------------------------

class Captions : public ::testing::TestWithParam<int> {};

TEST_P(Captions, FitAndKeepClearOnEveryPage) {
  DWORD code;
  {
    e2e::PrefixLogPixels dpi{DWORD(GetParam())};
    ASSERT_TRUE(dpi.Set());
    code = e2e::RunChildAtDpi(kChildVariable, GetParam(), L"CaptionsChild.*");
  }
  EXPECT_EQ(code, 0u) << "the child at " << GetParam() << " DPI failed (its output is above)";
}

INSTANTIATE_TEST_SUITE_P(Prefix, Captions, ::testing::Values(96, 120, 144, 192),
                         [](const auto& info) { return "Dpi" + std::to_string(info.param); });

// ---- the child -------------------------------------------------------------------

TEST(CaptionsChild, EveryPageLightAndDark) {
  const char* v = std::getenv("TOLVANE_CAPTIONS_DPI");
  if (!v) GTEST_SKIP() << "runs as a child of Captions.* under a prefix with the DPI it names";
  const int dpi = std::atoi(v);
  HDC screen = GetDC(nullptr);
  ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), dpi) << "the prefix did not take the DPI";
  ReleaseDC(nullptr, screen);

  e2e::ScratchSettings settings;
  std::unique_ptr<TFormTolvane> form(new TFormTolvane(nullptr));
  form->ShowForm();
  testwin::PumpMessages();
  ASSERT_EQ(form->PixelsPerInch(), dpi);
  TextRecorder recorder(form.get());
  testwin::SysColours colours(kColourIndexes);

  for (const Theme& theme : kThemes) {
    SCOPED_TRACE(theme.name);
    if (!theme.colours.empty()) {
      colours.Set(theme.colours);
      SendMessageW(H(form.get()), WM_SYSCOLORCHANGE, 0, 0);
    }
    for (int page = 0; page < 3; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      form->PCMain->SetActivePageIndex(page);
      form->LabModel->SetVisible(false);
      ShowGaugeText(form.get(), kGaugeTexts[0]);
      std::vector<Drawn> drawn = recorder.Repaint();
      CheckCaptions(form.get(), drawn);
      if (::testing::Test::HasFailure()) std::printf("%s", Table(drawn).c_str());
      if (page != 0) continue;
      // The bottom row is the same on every page: its texts once, the
      // gauge's at each of its longest.
      EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const Drawn& d) {
        return d.control == form->ButPreview && d.text == L"Preview";
      })) << "the Preview button's caption was not drawn";
      // Two digits of hours stand for any under 100 while every digit has one advance.
      for (wchar_t digit = L'1'; digit <= L'9'; ++digit)
        EXPECT_EQ(Measure(std::wstring(1, digit), form->GauLog->Font()).width,
                  Measure(L"0", form->GauLog->Font()).width)
            << Narrow(std::wstring(1, digit));
      for (const GaugeText& g : kGaugeTexts) {
        SCOPED_TRACE("gauge " + Narrow(g.expected));
        ShowGaugeText(form.get(), g);
        drawn = recorder.Repaint();
        CheckCaptions(form.get(), drawn);
        if (::testing::Test::HasFailure()) std::printf("%s", Table(drawn).c_str());
        for (const Drawn& d : drawn)
          if (d.control == form->GauLog)
            std::printf("gauge at %d DPI: \"%s\" ink %d px wide in %d\n", dpi, Narrow(d.text).c_str(),
                        d.extent.r - d.extent.l, d.clip.r - d.clip.l);
      }
      // The pictures show a run's text.
      ShowGaugeText(form.get(), kGaugeTexts[1]);
      form->LabModel->SetVisible(true);
      for (const wchar_t* version : kModelFits) {
        SCOPED_TRACE("model " + Narrow(version));
        form->LabModel->SetCaption(version);
        drawn = recorder.Repaint();
        CheckCaptions(form.get(), drawn);
      }
      const std::string shot = "captions-dpi" + std::to_string(dpi) + "-" + theme.name + ".png";
      EXPECT_TRUE(testwin::SavePng(testwin::CaptureClientSettled(H(form.get())), testwin::ArtifactPath(shot)));
      for (const wchar_t* version : kModelCut) {
        SCOPED_TRACE("model " + Narrow(version));
        form->LabModel->SetCaption(version);
        drawn = recorder.Repaint();
        CheckCaptions(form.get(), drawn, {version});
        if (::testing::Test::HasFailure()) std::printf("%s", Table(drawn).c_str());
      }
      form->LabModel->SetVisible(false);
    }
  }
  form.reset();
  testwin::PumpMessages();
}

// ---- after a run, in a real host ---------------------------------------------------

// The pixels of a window's rectangle in a picture of the dialog.
std::vector<uint32_t> PixelsOf(const testwin::Shot& s, HWND h, HWND dialog) {
  const Box b = WindowInDialog(h, dialog);
  std::vector<uint32_t> out;
  for (int y = b.t; y < b.b; ++y)
    for (int x = b.l; x < b.r; ++x) out.push_back(s.At(x, y));
  return out;
}

// The BlurXterminator page after the demo's run: the model label shows the
// version the tool named inside its own box, and "Overlap" beside it reads as
// it did before the run, to the pixel.
TEST(CaptionsAfterRun, ModelVersionStaysInItsBox) {
  HDC screen = GetDC(nullptr);
  ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96) << "the layout's own pixels";
  ReleaseDC(nullptr, screen);
  e2e::ScratchSettings settings;
  auto host = std::make_unique<host::StandInHost>();
  ASSERT_TRUE(host->Load(e2e::BinFolder() + L"tolvane.dll"));
  host->Initialize();
  host->Activate();
  host->Pump();
  host->SetMono(16, 16, std::vector<float>(256, 300.0f));
  ASSERT_TRUE(host->SelectPage(0));
  HWND d = host->Dialog();
  ASSERT_NE(d, nullptr);
  HWND overlap = e2e::VisibleChildWithText(d, L"Overlap");
  ASSERT_NE(overlap, nullptr);
  const testwin::Shot before = testwin::CaptureClientSettled(d);

  ASSERT_EQ(host->SendStart(), 1);
  host->Pump();
  ASSERT_NE(host->LogText().find(L"ML version 5,"), std::wstring::npos) << Narrow(host->LogText());
  HWND model = e2e::VisibleChildWithText(d, L"5.0");
  ASSERT_NE(model, nullptr) << "the model label shows the version alone";
  const testwin::Shot after = testwin::CaptureClientSettled(d);
  EXPECT_TRUE(testwin::SavePng(after, testwin::ArtifactPath("dialog-bxt-after-run.png")));

  EXPECT_EQ(PixelsOf(after, overlap, d), PixelsOf(before, overlap, d)) << "something is drawn over \"Overlap\"";
  // The version is drawn: the label's box holds more than its background.
  const std::vector<uint32_t> label = PixelsOf(after, model, d);
  ASSERT_FALSE(label.empty());
  EXPECT_GT(std::count_if(label.begin(), label.end(), [&](uint32_t p) { return p != label.front(); }), 0);
  const Box box = WindowInDialog(model, d);
  EXPECT_EQ(box.r - box.l, 21);
  EXPECT_EQ(box.b - box.t, 13);

  host->Finalize();
  host->Pump();
}

}  // namespace
