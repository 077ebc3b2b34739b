// SetControlEnabled over the classes of the dialog: which controls really
// change their Enabled state and which only change colours.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "controls/checkbox.h"
#include "controls/speedbutton.h"
#include "controls/xmbutton.h"
#include "dialog/skin.h"
#include "toolkit/forms.h"

using namespace tolvane;
using tk::TColor;

namespace {

// Colours that no rule ever sets, so any pixel still holding them shows that SetControlEnabled
// left that property alone.
constexpr TColor kBack = 0x010203;  // colours no rule ever sets
constexpr TColor kText = 0x040506;

// kEnabled toggles only Enabled. kColours swaps background and font colours but leaves the control
// enabled. kTextColour changes only the font colour. kNothing changes nothing.
enum class Effect { kNothing, kTextColour, kColours, kEnabled };

struct Row {
  const char* name;
  std::function<tk::TControl*(tk::TComponent*)> make;
  Effect effect;
};

// Returns a factory, so each parameterised run builds a fresh control of class T owned by that
// run's form.
template <typename T>
std::function<tk::TControl*(tk::TComponent*)> Make() {
  return [](tk::TComponent* owner) { return new T(owner); };
}

const Row kRows[] = {
    {"label", Make<tk::TLabel>(), Effect::kTextColour},
    {"static_text", Make<tk::TStaticText>(), Effect::kTextColour},
    {"skin_numedit", Make<skin::TNumEdit>(), Effect::kColours},  // stays enabled
    {"check_box", Make<tk::TCheckBox>(), Effect::kEnabled},
    {"my_check_box", Make<TMyChkBox>(), Effect::kEnabled},
    {"my_radio", Make<TMyRadButton>(), Effect::kEnabled},
    {"skin_edit", Make<skin::TEdit>(), Effect::kColours},
    {"skin_memo", Make<skin::TMemo>(), Effect::kColours},
    {"skin_combo", Make<skin::TComboBox>(), Effect::kColours},
    {"xm_button", Make<TXMButton>(), Effect::kEnabled},
    {"speed_button", Make<TSMyButton>(), Effect::kEnabled},
    // Not the skin's classes: left alone.
    {"plain_edit", Make<tk::TEdit>(), Effect::kNothing},
    {"plain_combo", Make<tk::TComboBox>(), Effect::kNothing},
    {"plain_numedit", Make<TNumEdit>(), Effect::kNothing},
    {"group_box", Make<skin::TGroupBox>(), Effect::kNothing},
    {"page_control", Make<skin::TPageControl>(), Effect::kNothing},
};

class SetEnabled : public testing::TestWithParam<Row> {
 protected:
  tk::TForm form{nullptr};
};

// For a kColours row, disabling gives clBtnFace and clGrayText, and enabling gives clWindow and
// clWindowText, not kBack and kText. The original colours are not restored.
TEST_P(SetEnabled, ChangesWhatItsClassAllows) {
  const Row& row = GetParam();
  tk::TControl* c = row.make(&form);
  c->SetParent(&form);
  c->SetColor(kBack);
  c->SetFontColor(kText);

  SetControlEnabled(c, false);
  const bool colours = row.effect == Effect::kColours;
  const bool text = colours || row.effect == Effect::kTextColour;
  // Enabled turns false only for kEnabled rows; every other class stays enabled.
  EXPECT_EQ(c->Enabled(), row.effect != Effect::kEnabled);
  EXPECT_EQ(c->Color(), colours ? tk::clBtnFace : kBack);
  EXPECT_EQ(c->Font().Color, text ? tk::clGrayText : kText);

  SetControlEnabled(c, true);
  EXPECT_TRUE(c->Enabled());
  EXPECT_EQ(c->Color(), colours ? tk::clWindow : kBack);
  EXPECT_EQ(c->Font().Color, text ? tk::clWindowText : kText);
}

INSTANTIATE_TEST_SUITE_P(Classes, SetEnabled, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& i) { return std::string(i.param.name); });

// The nullptr in the first list must be skipped without a crash; the second call passes no null.
TEST(SetEnabledList, AppliesToEveryControlAndSkipsNull) {
  tk::TForm form(nullptr);
  auto* label = new tk::TLabel(&form);
  auto* box = new TMyChkBox(&form);
  auto* edit = new skin::TNumEdit(&form);
  SetControlsEnabled({label, nullptr, box, edit}, false);
  EXPECT_EQ(label->Font().Color, tk::clGrayText);
  EXPECT_FALSE(box->Enabled());
  EXPECT_EQ(edit->Color(), tk::clBtnFace);
  EXPECT_TRUE(edit->Enabled());
  SetControlsEnabled({label, box, edit}, true);
  EXPECT_EQ(label->Font().Color, tk::clWindowText);
  EXPECT_TRUE(box->Enabled());
  EXPECT_EQ(edit->Color(), tk::clWindow);
}

// The skinned numeric edit stays enabled while shown inactive, and only its spin button is dimmed.
// With "1" selected, typing '7' replaces it with "7". StepUp then moves 7 to 7.5, within MaxValue
// 10.
TEST(SetEnabledList, InactiveNumericEditStillTakesTyping) {
  tk::TForm form(nullptr);
  auto* edit = new skin::TNumEdit(&form);
  edit->SetParent(&form);
  edit->MaxValue = 10;
  edit->SetText(L"1");
  SetControlEnabled(edit, false);
  ASSERT_TRUE(edit->SpinButton());
  EXPECT_TRUE(edit->SpinButton()->Dimmed);
  edit->SetSel(0, 1);
  wchar_t key = L'7';
  edit->KeyPress(key);
  edit->DefaultChar_(key);
  EXPECT_EQ(edit->GetText(), L"7");
  edit->StepUp();
  EXPECT_DOUBLE_EQ(edit->Value(), 7.5);
  SetControlEnabled(edit, true);
  EXPECT_FALSE(edit->SpinButton()->Dimmed);
}

}  // namespace
