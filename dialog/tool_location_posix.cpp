#include "dialog/tool_location.h"

namespace tolvane {

namespace {

// Windowless builds have no file dialog: nothing is chosen.
std::wstring ChooseNothing(tk::TForm*) { return std::wstring(); }

}  // namespace

std::wstring (*AskForToolFile)(tk::TForm* owner) = ChooseNothing;

}  // namespace tolvane
