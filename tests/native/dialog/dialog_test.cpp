// The dialog without windows: settings restored and saved, the links between
// track bars and edits, the enabling rules, help, and the colour routine.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "controls/drawing.h"
#include "dialog/command_line.h"
#include "dialog/enabling_rules.h"
#include "dialog/settings_store.h"
#include "dialog/main_form.h"
#include "platform/platform.h"
#include "toolkit/backend_test.h"

using namespace tolvane;
using namespace tk;
namespace fs = std::filesystem;

namespace {

// A scratch home whose per-user settings folder is "Velmorix".
struct DialogTest : ::testing::Test {
  // Each test gets its own scratch home and points HOME at it, so the form's per-user settings
  // folder and Tolvane.ini land there. Clearing the autosaver and the recorded message boxes, and
  // forcing light colours, makes every test start as a first start with a known theme.
  void SetUp() override {
    // The process id and the test's name keep parallel runs and the tests of one run from sharing
    // a folder.
    home = fs::temp_directory_path() / ("tolvane-dialog-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removing before creating drops any folder left behind by an earlier run that stopped before
    // TearDown.
    fs::remove_all(home);
    fs::create_directories(home / "AppData/Local/Velmorix");
    oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    // The autosaver's entries outlive a form. Clearing them makes the next form read the file, or
    // use defaults when there is none.
    Autosaver().Entries().Clear();
    platform::UseLightColors();
    backend::ClearMessageBoxes();
  }
  void TearDown() override {
    // Deleting the form also saves it. After Close the pointer is null, so this delete does
    // nothing.
    delete form;
    setenv("HOME", oldHome.c_str(), 1);
    fs::remove_all(home);
  }
  // Tests check the form right after this call, so by then settings are restored and the enabling
  // rules applied.
  TFormTolvane* Open() {
    form = new TFormTolvane(nullptr);
    form->ShowForm();
    return form;
  }
  void Close() {
    delete form;  // destruction saves
    // Resetting the pointer keeps TearDown from deleting the same form twice.
    form = nullptr;
  }
  fs::path Ini() { return home / "AppData/Local/Velmorix/Tolvane.ini"; }
  // Binary mode with getline splits on '\n' only, so each line keeps its '\r'. The tests check for
  // it.
  std::vector<std::string> IniLines() {
    std::ifstream f(Ini(), std::ios::binary);
    std::vector<std::string> out;
    std::string l;
    while (std::getline(f, l)) out.push_back(l);
    return out;
  }
  // An edit counts as active by its background colour, not by Enabled. Inactive edits stay
  // enabled, as the first-start test shows.
  bool Active(TNumEdit* e) { return e->Color() == EnabledBackColor(true); }

  fs::path home;
  std::string oldHome;
  TFormTolvane* form = nullptr;
};

TEST_F(DialogTest, FirstStartUsesDefaultsAndRules) {
  Open();
  EXPECT_EQ(form->SettingsFolder, platform::FromUtf8((home / "AppData/Local/Velmorix/").string()));
  EXPECT_EQ(form->PCMain->ActivePageIndex(), 0);
  EXPECT_TRUE(form->CBAutoNon->Checked());
  EXPECT_FALSE(Active(form->EdNonDiam));
  EXPECT_TRUE(Active(form->EdSteSharpen));
  EXPECT_TRUE(Active(form->EdSteHalos));
  EXPECT_TRUE(Active(form->EdNonSharpen));
  EXPECT_TRUE(Active(form->EdStre));
  EXPECT_TRUE(Active(form->EdIter));
  for (TNumEdit* e : {form->EdScaleFreq, form->EdH, form->EdL, form->EdLum, form->EdCro, form->EdLumH})
    EXPECT_FALSE(Active(e)) << std::string(e->Name.begin(), e->Name.end());
  EXPECT_TRUE(form->EdNonDiam->Enabled());  // inactive edits stay usable
  EXPECT_FALSE(form->LabModel->Visible());
  // On a first start the log memo holds three lines.
  EXPECT_EQ(form->MemoLog->Lines()->Count(), 3);
}

TEST_F(DialogTest, FirstMemoLineNamesTheVersionOfTheVersionFile) {
  std::ifstream f(TOLVANE_SOURCE_DIR "/VERSION");
  std::string version;
  ASSERT_TRUE(std::getline(f, version));
  while (!version.empty() && std::isspace(static_cast<unsigned char>(version.back()))) version.pop_back();
  Open();
  EXPECT_EQ(form->MemoLog->Lines()->Get(0), L"Plugin for RC-Astro CLI tools, version " + platform::FromUtf8(version) + L".");
}

TEST_F(DialogTest, FirstSaveWritesTheTaggedControlsInDesignOrder) {
  Open();
  Close();
  auto lines = IniLines();
  ASSERT_EQ(lines.size(), 29u);
  const char* names[] = {"EdSteSharpen", "EdSteHalos", "CBCorrectOnly", "EdNonDiam", "EdNonSharpen", "CBAutoNon",
                         "EdOverlapBxt", "CBCpuBxt", "CBLunar", "CBBxtModel", "EdOverlapNxt", "CBCpuNxt", "EdStre",
                         "EdIter", "EdScaleFreq", "CBFreqSep", "EdH", "EdL", "CBModelNXT", "EdLum", "EdLumL",
                         "EdLumH", "EdCro", "EdCroH", "EdCroL", "CBLumCro", "EdOverlapSxt", "CBCpuSxt",
                         "EdPageIndex"};
  for (size_t i = 0; i < 29; ++i) {
    std::wstring n(names[i], names[i] + std::strlen(names[i]));
    // Each key is the scrambled pair of the form name and the upper-cased control name, followed
    // by '%' and the value.
    std::string key = platform::ToUtf8(TAutosaver::EncodeKey(L"FORMTOLVANE", UpperAscii(n)));
    std::string line = lines[i];
    // The first line starts with the three-byte UTF-8 byte-order mark, which is cut before
    // comparing.
    if (i == 0) line = line.substr(3);  // byte-order mark
    EXPECT_EQ(line.substr(0, key.size() + 1), key + "%") << names[i];
    EXPECT_EQ(line.back(), '\r');
  }
  // The offsets cancel to find('%') + 1, the position right after the '%' in the raw line; find
  // already counts the mark. EdSteSharpen's default is saved as "0.5".
  EXPECT_EQ(lines[0].substr(3 + lines[0].find('%') - 3 + 1), "0.5\r");
  auto first = IniLines();
  Open();
  Close();
  // A second open and close with no changes must write the file byte for byte the same.
  EXPECT_EQ(IniLines(), first);  // an unchanged dialog saves the same lines
}

TEST_F(DialogTest, ToolFolderIsOneMoreEntryOnlyWhileSet) {
  // Spaces, a '%' and non-ASCII letters test that the value is written as UTF-8 exactly as set.
  const std::wstring folder = L"D:\\RC Astro 100%\\t\u00e9l\u00e9scope\\";
  const std::string key = platform::ToUtf8(TAutosaver::EncodeKey(L"FORMTOLVANE", L"TOOLFOLDER"));
  Open();
  EXPECT_TRUE(form->ToolFolder.empty());
  form->ToolFolder = folder;
  Close();
  auto lines = IniLines();
  // The 29 control lines, plus the tool folder line only because it is set.
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_EQ(lines.back(), key + "%" + platform::ToUtf8(folder) + "\r");  // scrambled key, value as set
  // A foreign line after it stays; the entry is found again and kept in its place.
  {
    // Appending a line the form does not know tests that saving keeps foreign lines.
    std::ofstream f(Ini(), std::ios::binary | std::ios::app);
    f << "foreign line\r\n";
  }
  // Clearing the entries forces the form to read the folder back from the file.
  Autosaver().Entries().Clear();
  Open();
  EXPECT_EQ(form->ToolFolder, folder);
  Close();
  lines = IniLines();
  // This gives 31 lines: the 29 controls, the tool folder at index 29, and the foreign line after
  // it at index 30.
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[29], key + "%" + platform::ToUtf8(folder) + "\r");
  EXPECT_EQ(lines[30], "foreign line\r");
}

TEST_F(DialogTest, ToolFolderWithAQuoteIsNotUsed) {
  // The file holds the mark and a single tool folder entry whose value contains a double quote.
  // The form must leave ToolFolder empty.
  std::ofstream(Ini(), std::ios::binary)
      << "\xEF\xBB\xBF" << platform::ToUtf8(TAutosaver::EncodeKey(L"FORMTOLVANE", L"TOOLFOLDER")) << "%C:\\a\" b\\\r\n";
  Autosaver().Entries().Clear();
  Open();
  EXPECT_TRUE(form->ToolFolder.empty());
}

TEST_F(DialogTest, SettingsAndPageSurviveARestart) {
  Open();
  form->EdNonDiam->SetText(L"6.5");
  form->CBLunar->SetChecked(true);
  form->CBModelNXT->SetItemIndex(1);
  form->PCMain->SetActivePageIndex(1);
  Close();
  Autosaver().Entries().Clear();  // as after the library was unloaded
  Open();
  EXPECT_EQ(form->EdNonDiam->GetText(), L"6.5");
  EXPECT_EQ(form->TBNonDiam->Value(), 65);  // restored text fired the link
  EXPECT_TRUE(form->CBLunar->Checked());
  EXPECT_FALSE(form->CBCorrectOnly->Enabled());  // restored click re-applied the rules
  EXPECT_EQ(form->CBModelNXT->ItemIndex(), 1);
  EXPECT_EQ(form->PCMain->ActivePageIndex(), 1);
}

TEST_F(DialogTest, StoredPageIndexIsClamped) {
  // Each stored text maps to the page shown: "7" is clamped to 2, the highest index accepted here,
  // while "-1" and "abc" fall back to 0.
  for (auto [stored, page] : std::vector<std::pair<const wchar_t*, int>>{{L"7", 2}, {L"-1", 0}, {L"abc", 0}, {L"1", 1}}) {
    Autosaver().Entries().Clear();
    Autosaver().SetEntry(TAutosaver::EncodeKey(L"FORMTOLVANE", L"EDPAGEINDEX"), stored);
    // The entry is written to the file first, so that the form opened next restores it.
    Autosaver().SaveFile(platform::FromUtf8(Ini().string()));
    Open();
    EXPECT_EQ(form->PCMain->ActivePageIndex(), page) << std::string(stored, stored + wcslen(stored));
    // Deleting the form saves it, but the next pass clears the entries and rewrites the file
    // before opening again.
    delete form;
    form = nullptr;
  }
}

TEST_F(DialogTest, EditsMoveTheirTrackBars) {
  Open();
  struct Case {
    TNumEdit* edit;
    const wchar_t* text;
    TMXTrack* track;
    // Sharpen edits map to the track bar by times 100, so 0.333 gives 33. Diameter maps by times
    // 10, and a comma is accepted as the decimal separator, so "2,5" gives 25.
    int value;
  } cases[] = {{form->EdSteSharpen, L"0.333", form->TBSteSharpen, 33},
               {form->EdSteSharpen, L"0.125", form->TBSteSharpen, 12},  // halves to even
               {form->EdSteHalos, L"3", form->TbSteHalos, 50},          // the track bar's end
               {form->EdNonSharpen, L"0.37", form->TBNonSharpen, 37},
               {form->EdNonDiam, L"2,5", form->TBNonDiam, 25}};
  for (auto& c : cases) {
    c.edit->SetText(c.text);
    EXPECT_EQ(c.track->Value(), c.value) << std::string(c.edit->Name.begin(), c.edit->Name.end());
  }
  // When the track bar clamps at its end, the edit's own text is not rewritten.
  EXPECT_EQ(form->EdSteHalos->GetText(), L"3");  // the edit keeps its own value
}

TEST_F(DialogTest, DraggingATrackBarWritesItsEdit) {
  Open();
  // The drag presses at the current value's position and releases at the target's, both at half
  // the track bar's height.
  auto drag = [](TMXTrack* t, int to) {
    int y = t->Height() / 2;
    t->MouseDown(TMouseButton::mbLeft, ssLeft, t->ValueToPos(t->Value()), y);
    t->MouseMove(ssLeft, t->ValueToPos(to), y);
    t->MouseUp(TMouseButton::mbLeft, 0, t->ValueToPos(to), y);
  };
  drag(form->TBSteSharpen, 55);
  // Dragging maps back the other way: 55 writes "0.55", and 35 on the diameter bar writes "3.5".
  EXPECT_EQ(form->EdSteSharpen->GetText(), L"0.55");
  EXPECT_EQ(form->TBSteSharpen->Value(), 55);
  drag(form->TBNonDiam, 35);
  EXPECT_EQ(form->EdNonDiam->GetText(), L"3.5");
}

TEST_F(DialogTest, SwitchesApplyTheRules) {
  Open();
  form->CBLunar->SetChecked(true);
  EXPECT_FALSE(form->CBCorrectOnly->Enabled());
  EXPECT_FALSE(form->CBAutoNon->Enabled());
  EXPECT_EQ(form->LabCorrectOnly->Font().Color, EnabledTextColor(false));
  EXPECT_FALSE(Active(form->EdSteSharpen));
  EXPECT_FALSE(Active(form->EdNonDiam));
  EXPECT_TRUE(Active(form->EdNonSharpen));
  form->CBLunar->SetChecked(false);
  form->CBCorrectOnly->SetChecked(true);
  EXPECT_FALSE(Active(form->EdSteSharpen));
  EXPECT_FALSE(Active(form->EdNonSharpen));
  EXPECT_FALSE(form->CBAutoNon->Enabled());
  EXPECT_TRUE(form->CBAutoNon->Checked());  // a disabled box keeps its state
  // Lunar mode on top: Correct PSF is greyed but stays checked, so --sn is still not
  // sent and the non-stellar Sharpen must still look inactive.
  form->CBLunar->SetChecked(true);
  EXPECT_FALSE(form->CBCorrectOnly->Enabled());
  EXPECT_TRUE(form->CBCorrectOnly->Checked());
  EXPECT_FALSE(Active(form->EdNonSharpen));
  // GetToolArgs builds the tool's arguments. Here they must not contain --sn.
  EXPECT_EQ(GetToolArgs(0, *form, false).find(L"--sn"), std::wstring::npos);
  form->CBLunar->SetChecked(false);
  // Choosing the second NXT model makes iterations inactive while strength stays active.
  form->CBModelNXT->Select_(1);
  EXPECT_FALSE(Active(form->EdIter));
  EXPECT_TRUE(Active(form->EdStre));
}

TEST_F(DialogTest, ModelListShowsTheVersionLabelOnlyForLatest) {
  Open();
  form->CBBxtModel->Select_(1);
  EXPECT_FALSE(form->LabModel->Visible());
  form->CBBxtModel->Select_(0);
  EXPECT_TRUE(form->LabModel->Visible());
}

TEST_F(DialogTest, HelpWithoutTheDocumentSaysWhere) {
  Open();
  form->ButHelp->Click();
  ASSERT_EQ(backend::MessageBoxes().size(), 1u);
  auto& box = backend::MessageBoxes()[0];
  EXPECT_EQ(box.caption, L"Error");
  EXPECT_EQ(box.text, L"\"Tolvane-Readme.htm\" not found.\rYou may find this file inside the zip archive.");
  // The error box is top-most, task-modal and shows the error icon.
  EXPECT_EQ(box.flags, MB_TOPMOST | MB_TASKMODAL | MB_ICONERROR);
}

TEST_F(DialogTest, ColourRoutineFollowsTheTheme) {
  Open();
  // Under light colours the log gauge draws in RGB(128, 160, 232).
  EXPECT_EQ(form->GauLog->ForeColor(), RGB(128, 160, 232));
  platform::UseDarkColors();
  // WM_SYSCOLORCHANGE re-runs the colour routine after the theme changes to dark.
  form->Perform(WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(form->GauLog->ForeColor(), RGB(56, 88, 160));
  EXPECT_EQ(form->GauLog->BackColor(), ColorToRGB(clBtnFace));
  // Light colours are restored so the shared platform state does not carry over to later tests.
  platform::UseLightColors();
}

// Inputs for ComputeEnabling, followed by the ten expected flags in the order of the
// EnablingStates fields compared below.
struct RuleCase {
  EnablingInputs in;
  bool stellar, correctOnly, diameter, nonSharpen, iterations, scaleFreq, strength, highLow, lumCroFreq, lumCro;
};

TEST(EnablingRules, Table) {
  const RuleCase cases[] = {
      // lunar corr auto freq lumcro latest
      {{false, false, true, false, false, true}, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0},
      {{true, false, false, false, false, true}, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0},
      {{false, true, false, false, false, true}, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0},
      // Correct PSF checked, then lunar mode: the box is disabled but still checked and
      // --sn is not sent, so the non-stellar Sharpen must not look active.
      {{true, true, false, false, false, true}, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0},
      {{true, true, true, false, false, true}, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0},
      {{true, false, true, false, false, true}, 0, 0, 0, 1, 1, 0, 1, 0, 0, 0},
      {{false, false, false, true, false, true}, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0},
      {{false, false, false, true, true, true}, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0},
      {{false, false, false, false, true, true}, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1},
      {{false, false, false, true, true, false}, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0},  // model 2.0
      {{false, false, false, false, true, false}, 1, 1, 1, 1, 0, 0, 1, 0, 0, 0},
  };
  // Failures name the case by its index in the table (the pointer difference) and the field by its
  // position in got and want.
  for (const RuleCase& c : cases) {
    EnablingStates s = ComputeEnabling(c.in);
    bool got[] = {s.stellar, s.correctOnly, s.diameter, s.nonSharpen, s.iterations,
                  s.scaleFreq, s.strength, s.highLow, s.lumCroFreq, s.lumCro};
    bool want[] = {c.stellar, c.correctOnly, c.diameter, c.nonSharpen, c.iterations,
                   c.scaleFreq, c.strength, c.highLow, c.lumCroFreq, c.lumCro};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], want[i]) << "case " << (&c - cases) << " field " << i;
  }
}

}  // namespace
