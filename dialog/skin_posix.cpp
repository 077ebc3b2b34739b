// Without windows there is no standard painting to replace or to paint over:
// the skinned controls pass every message to the toolkit. (The group box
// paints through the portable Paint in skin.cpp on every platform.)
#include "dialog/skin.h"

namespace tolvane {
namespace skin {

void TPageControl::WndProc(tk::TMessage& m) { tk::TPageControl::WndProc(m); }
void TComboBox::WndProc(tk::TMessage& m) { tk::TComboBox::WndProc(m); }
void TEdit::WndProc(tk::TMessage& m) { tk::TEdit::WndProc(m); }
void TMemo::WndProc(tk::TMessage& m) { tk::TMemo::WndProc(m); }
void TNumEdit::WndProc(tk::TMessage& m) { tolvane::TNumEdit::WndProc(m); }

}  // namespace skin
}  // namespace tolvane
