// Natively FreeImage is the system's shared library, bound when the program starts.
#include "imaging/freeimage_library.h"

namespace tolvane {

bool FreeImageAvailable(std::wstring*) { return true; }

}  // namespace tolvane
